/*
 * Chooses the camera mode that follows one player and sends its view to the camera output. Update
 * runs three steps whose order matters: UpdateCameraVolume picks or swaps the mode from the volume
 * around the player, the mode list then updates its modes, and SetCamera outputs the current or
 * blended pose. Other code steers this through m_bSnap, which turns the next change into a cut,
 * and m_bVolumeLookupOff, which leaves the default camera. Shakes occupy a fixed set of slots and
 * are applied at output, on top of whatever mode is active.
 */
#include "game/core/Dosk_GameCamera.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Entity_Renderable.h"
#include "engine/render/Orvan_Render.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/core/Dosk_CameraMode.h"
#include "game/core/Dosk_CameraMode_Default.h"
#include "game/core/Dosk_CameraOutput.h"
#include "game/core/Dosk_ClientEntity_CameraVolume.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Pi divided by 180.
constexpr float DEGREES_TO_RADIANS = 0.017453292f;
// Default fields of view in degrees: 4:3 and 16:9, one camera and two.
constexpr float FOV_DEGREES[2][2] = {{46.826f, 24.433f}, {60.0f, 32.204f}};
constexpr float TYPE_CHANGE_FADE_TIME = 0.5f;
// Used in place of a blend time of zero, so UpdateInterpolation gets a positive time from this
// code even for a cut.
constexpr float INSTANT_BLEND = 0.00001f;
// Half a degree: a smaller drift of the field of view is not sent.
constexpr float FOV_TOLERANCE = 0.008726646f;

// A null mode is of no type, so callers can pass an empty list slot or a missing current mode
// without testing it first.
bool IsOfType(const Dosk_CameraMode* pxMode, int iType) { return pxMode && pxMode->GetType() == iType; }
} // namespace

Dosk_GameCamera::Dosk_GameCamera(const Dosk_ClientEntity_Player& rxPlayer) : m_rxPlayer(rxPlayer)
{
    m_xModeList.SetOwner(this);
}

Dosk_GameCamera::~Dosk_GameCamera()
{
    // The modes were constructed with this camera as an argument, so the list is emptied while the
    // camera's members still exist.
    m_xModeList.Reset();
    for (Dosk_CameraShake& rxShake : m_axShakes)
        rxShake.Stop();
    m_bFullScreenChat = false;
}

const Dosk_Player_ControlData* Dosk_GameCamera::GetControlData() const { return m_rxPlayer.GetControlData(); }

unsigned int Dosk_GameCamera::GetDefaultTarget() const { return m_rxPlayer.GetGUID(); }

unsigned int Dosk_GameCamera::GetCamerasInPlay()
{
    // A Vela moment counts as one camera whatever the number of players: two local players give 2
    // normally and 1 while it lasts.
    return Dosk_Settings::IsVelaMoment() ? 1 : Dosk_Settings::s_uNumberOfLocalPlayers;
}

bool Dosk_GameCamera::IsWidescreen() { return Dosk_CameraOutput::IsWidescreen(); }

// The first index is the screen shape, the second whether there are two or more cameras.
// Widescreen with two cameras reads [1][1], 32.204 degrees, and returns about 0.562 radians.
float Dosk_GameCamera::GetDefaultFOV()
{
    const int iCameras = Dosk_CameraOutput::GetNumberOfCameras();
    return FOV_DEGREES[IsWidescreen() ? 1 : 0][iCameras >= 2 ? 1 : 0] * DEGREES_TO_RADIANS;
}

bool Dosk_GameCamera::IsDefaultCameraActive() const
{
    return IsOfType(GetCameraMode(), Dosk_CameraVolumeData::TYPE_DEFAULT);
}

bool Dosk_GameCamera::IsStaticCameraActive() const
{
    return IsOfType(GetCameraMode(), Dosk_CameraVolumeData::TYPE_STATIC);
}

bool Dosk_GameCamera::IsFixedCameraActive() const
{
    return IsOfType(GetCameraMode(), Dosk_CameraVolumeData::TYPE_FIXED_ANGLE);
}

bool Dosk_GameCamera::IsFullscreenChatCamActive() const
{
    const Dosk_CameraMode* pxMode = GetCameraMode();
    // The type test comes first because it is false for a null mode, which keeps the call behind
    // it from being reached without one.
    return IsOfType(pxMode, Dosk_CameraVolumeData::TYPE_CHAT) && pxMode->IsEnabledFullScreenChatCam();
}

// Reads the current mode's own look orientation, not the blended one that was last output. Without
// a mode all three angles are zero.
Orvan_Euler_3 Dosk_GameCamera::GetCameraLookOrient() const
{
    Orvan_Euler_3 xAngles(0.0f, 0.0f, 0.0f);
    if (const Dosk_CameraMode* pxMode = GetCameraMode())
        xAngles.FromMatrix(pxMode->GetLookOrientation());
    return xAngles;
}

// Works from the orientation stored by the last SetCamera, blending included but without shake.
// Only the y angle survives: (0.3, 1.2, 0.1) becomes (0, 1.2, 0), which gives a level heading.
void Dosk_GameCamera::GetFlatCameraOri(Orvan_Matrix_3x3& rxOut) const
{
    Orvan_Euler_3 xAngles;
    xAngles.FromMatrix(m_xOrientation);
    Orvan_Euler_3(0.0f, xAngles.y, 0.0f).ToMatrix(rxOut);
}

void Dosk_GameCamera::SetDefaultCameraOrient(float fPitch, float fYaw)
{
    // With no mode at all there would be nothing to orient, so a default one is added first. If
    // another type is current and the list holds no default mode, the call changes nothing.
    if (!GetCameraMode())
        m_xModeList.AddNewMode(new (std::nothrow) Dosk_CameraMode_Default(*this, true), true);
    // Every default mode in the list is set, not just the current one, so one that is still
    // blending out gets the same angles. The type test also skips empty slots and is what
    // justifies the static_cast.
    for (int i = 0; i < Dosk_CameraModeList::MAX_MODES; ++i)
        if (IsOfType(m_xModeList.GetMode(i), Dosk_CameraVolumeData::TYPE_DEFAULT))
            static_cast<Dosk_CameraMode_Default*>(m_xModeList.GetMode(i))->SetOrient(fPitch, fYaw);
}

void Dosk_GameCamera::Update()
{
    UpdateCameraVolume();
    m_xModeList.Update();
    SetCamera();
}

void Dosk_GameCamera::FadeOutOwnCamera() const
{
    Dosk_Game_Core::FadeOut(Dosk_Game_Core::GetCameraIDFromGuid(m_rxPlayer.GetGUID()), TYPE_CHANGE_FADE_TIME);
}

// Handles five situations: a new volume, the same volume as before, no volume and no mode yet, a
// volume just left, and the default camera simply staying on. The first, third and fourth change
// the mode; the other two only pass a blend time to the mode list.
void Dosk_GameCamera::UpdateCameraVolume()
{
    const Dosk_CameraMode* pxCurrent = GetCameraMode();
    // NO_VOLUME here means that there is no mode at all. It is distinct from NO_GUID, the value
    // that the default camera is swapped in under further down.
    const unsigned int uCurrentGuid = pxCurrent ? pxCurrent->GetCameraVolumeGuid() : Dosk_CameraVolumeData::NO_VOLUME;
    const Dosk_ClientEntity_CameraVolume* pxVolume = nullptr;
    // With the lookup off the pointer stays null, so a camera in a volume takes the leaving branch
    // below and returns to the default mode. A volume that is not of the game's own class also
    // ends up null through the dynamic_cast.
    if (!m_bVolumeLookupOff)
        pxVolume = dynamic_cast<const Dosk_ClientEntity_CameraVolume*>(Orvan_ClientEntity_CameraVolume::FindVolume(
            m_rxPlayer.GetPlayerPosition(), uCurrentGuid, m_rxPlayer.GetGUID()));

    if (pxVolume)
    {
        const Dosk_CameraVolumeData& rxData = pxVolume->GetProperty();
        const Dosk_CameraVolumeData::Shared& rxShared = rxData.GetProperties_Shared();
        const unsigned int uGuid = pxVolume->GetGUID();
        const bool bHandOfOshan = rxShared.iType == Dosk_CameraVolumeData::TYPE_HAND_OF_OSHAN;
        if (uGuid != uCurrentGuid)
        {
            // The Hand of Oshan camera blends even when a snap is pending. Any other volume blends
            // only if its data allows it from the previous volume and no snap was asked for.
            const bool bBlend = bHandOfOshan || (rxData.ShouldInterpolateFrom(uCurrentGuid) && !m_bSnap);
            if (bHandOfOshan)
                FadeOutOwnCamera();
            // The swap is tried first, and a new mode is created only when it reports false.
            if (!m_xModeList.TrySwapModes(uGuid, bBlend))
                m_xModeList.AddNewMode(Dosk_CameraMode::Create(*this, rxData, uGuid), bBlend);
        }
        else
        {
            // A volume's own blend time counts only with its flag set; otherwise it is 1. A
            // flagged time of 0 becomes 0.00001, and the Hand of Oshan ignores its data and uses
            // 1. A pending snap is tested last and so overrides all of these, unlike on entry.
            float fBlendTime = (rxShared.uFlags & Dosk_CameraVolumeData::FLAG_USE_BLEND_TIME) ? rxShared.fBlendTime
                                                                                               : 1.0f;
            if (bHandOfOshan)
                fBlendTime = 1.0f;
            if (m_bSnap || fBlendTime <= 0.0f)
                fBlendTime = INSTANT_BLEND;
            m_xModeList.UpdateInterpolation(fBlendTime);
        }
    }
    else if (!pxCurrent)
    {
        m_xModeList.AddNewMode(new (std::nothrow) Dosk_CameraMode_Default(*this, true), true);
    }
    else if (uCurrentGuid != Dosk_CameraVolumeData::NO_GUID)
    {
        const bool bHandOfOshan = IsOfType(pxCurrent, Dosk_CameraVolumeData::TYPE_HAND_OF_OSHAN);
        if (bHandOfOshan)
            FadeOutOwnCamera();
        const bool bBlend = bHandOfOshan || !m_bSnap;
        if (!m_xModeList.TrySwapModes(Dosk_CameraVolumeData::NO_GUID, bBlend))
            m_xModeList.AddNewMode(new (std::nothrow) Dosk_CameraMode_Default(*this, true), bBlend);
    }
    else
    {
        m_xModeList.UpdateInterpolation(m_bSnap ? INSTANT_BLEND : 1.0f);
    }
    // A snap lasts for one update. It is cleared whichever branch ran, even if no mode changed.
    m_bSnap = false;
}

void Dosk_GameCamera::SetCamera()
{
    // While a cutscene has control nothing is output. The stored position and orientation keep
    // their last values, and the shakes do not advance, since they are updated only in the other
    // SetCamera.
    if (Orvan_Render::GetCutsceneHasCameraControl())
        return;
    // The debug fly camera takes precedence over the modes and works even when there is no current
    // mode.
    if (const Dosk_CameraMode* pxFly = m_xModeList.GetDebugFlyCam())
    {
        SetCamera(pxFly->GetPosition(), pxFly->GetOrientation(), pxFly->GetFOV(), false);
        return;
    }
    Dosk_CameraMode* pxCurrent = GetCameraMode();
    if (!pxCurrent)
        return;
    // A weight below 1 means that the current mode is still blending in, so position, look-at
    // point and field of view come from the mode list's interpolation.
    if (pxCurrent->GetWeight() < 1.0f)
    {
        Orvan_Vector_3 xPosition, xLookAt;
        m_xModeList.GetInterpolatedPosition(xPosition);
        m_xModeList.GetInterpolatedLookAtPosition(xLookAt);
        Orvan_Matrix_3x3 xOrientation = Orvan_Maths::IdentityMatrix3x3;
        const Orvan_Vector_3 xDirection = xLookAt - xPosition;
        // If the blended position and look-at point coincide there is no direction to build an
        // orientation from, and the identity set above is used.
        if (xDirection.Length() != 0.0f)
            Orvan_Maths::OrientationFromDirection(xOrientation, xDirection);
        float fFOV = 0.0f;
        bool bChanging = false;
        m_xModeList.GetInterpolatedFOV(fFOV, bChanging);
        // The mode judges the blended position and may demand a cut. The blend is then reset and
        // the mode's own pose is output at once, instead of the one in between.
        if (pxCurrent->IsCutForced(xPosition))
        {
            m_xModeList.ResetBlended(true);
            SetCamera(pxCurrent->GetPosition(), pxCurrent->GetOrientation(), pxCurrent->GetFOV(), false);
            return;
        }
        SetCamera(xPosition, xOrientation, fFOV, bChanging);
        return;
    }
    SetCamera(pxCurrent->GetPosition(), pxCurrent->GetOrientation(), pxCurrent->GetFOV(), false);
}

void Dosk_GameCamera::SetCamera(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, float fFOV,
                                bool bFOVChanging)
{
    Orvan_Vector_3 xShakePosition = xPosition;
    Orvan_Matrix_3x3 xShaken = xOrientation;
    // The shakes work on one shared matrix, so several running at once add up in slot order.
    for (Dosk_CameraShake& rxShake : m_axShakes)
    {
        rxShake.Update(&xShakePosition);
        rxShake.Apply(&xShaken);
    }
    // Has to come before the other output calls: they take no camera index, and the field of view
    // read back below is the one to compare for this camera.
    Dosk_CameraOutput::SelectCamera(m_uCameraIndex);
    Dosk_CameraOutput::SetPose(xPosition, xShaken);

    const bool bFullScreen = IsFullscreenChatCamActive();
    const unsigned int uCameras = bFullScreen ? 1 : GetCamerasInPlay();
    // Sent only during a change, after a drift beyond the tolerance, or when full-screen chat
    // starts or ends. The last case matters because the second argument depends on the number of
    // cameras, even if the angle stays the same.
    if (bFOVChanging || std::fabs(fFOV - Dosk_CameraOutput::GetHorizontalFieldOfView()) > FOV_TOLERANCE ||
        bFullScreen != m_bFullScreenChat)
        Dosk_CameraOutput::SetHorizontalFieldOfView(fFOV, uCameras == 1 ? 1.0f : 0.5f);
    const unsigned int uSlot = bFullScreen ? 0 : m_uCameraIndex;
    // With two cameras the calls are (0.5, 1, 0, 0) for index 0 and (0.5, 1, 0.5, 0) for index 1,
    // two halves side by side. Full-screen chat counts as one camera in slot 0 and gets (1, 1, 0,
    // 0).
    Dosk_CameraOutput::SetViewingArea(uCameras > 1 ? 1.0f / static_cast<float>(uCameras) : 1.0f, 1.0f,
                                      0.5f * static_cast<float>(uSlot), 0.0f);
    // The pose is stored without shake, so a running shake affects neither GetFlatCameraOri nor
    // the range test of the next shake.
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
    m_bFullScreenChat = bFullScreen;
}

void Dosk_GameCamera::StartShake(float fAmplitude, float fFrequency, float fDuration, unsigned int uSourceGUID,
                                 float fRange)
{
    // Refused because StartShakeAt takes this value to mean a shake at a fixed position.
    if (uSourceGUID == Dosk_CameraShake::NO_SOURCE)
        return;
    const Orvan_Entity_Renderable* pxSource = Orvan_Entity_Renderable::s_xList.FindLive(uSourceGUID);
    if (!pxSource)
        return;
    StartShakeAt(pxSource->GetCurrentPosition(), fAmplitude, fFrequency, fDuration, uSourceGUID, fRange);
}

void Dosk_GameCamera::StartShake(float fAmplitude, float fFrequency, float fDuration, const Orvan_Vector_3& xPosition,
                                 float fRange)
{
    StartShakeAt(xPosition, fAmplitude, fFrequency, fDuration, Dosk_CameraShake::NO_SOURCE, fRange);
}

void Dosk_GameCamera::StartShakeAt(const Orvan_Vector_3& xSource, float fAmplitude, float fFrequency, float fDuration,
                                   unsigned int uSourceGUID, float fRange)
{
    // Measured from the camera's last output position. The bound itself is outside: with a range
    // of 10, a source at 9.9 starts a shake and one at 10 does not. Written as a negated
    // comparison, it also rejects a distance that is not a number.
    if (!((xSource - m_xPosition).Length() < fRange))
        return;
    // Takes the first idle slot. If all are active the new shake is dropped and the running ones
    // are left alone.
    for (Dosk_CameraShake& rxShake : m_axShakes)
    {
        if (rxShake.IsActive())
            continue;
        // With a source entity the shake is given its GUID instead of a point; the position was
        // needed only for the range test above.
        if (uSourceGUID == Dosk_CameraShake::NO_SOURCE)
            rxShake.Start(fAmplitude, fFrequency, fDuration, xSource, fRange);
        else
            rxShake.Start(fAmplitude, fFrequency, fDuration, uSourceGUID, fRange);
        return;
    }
}
