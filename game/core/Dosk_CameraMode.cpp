/*
 * Holds what the camera modes share: finding the target, aiming at it, and building the right mode
 * from a camera volume's data. Create makes a mode and gives it the volume's settings; after that,
 * UpdateTargetPosOrient must run before the mode's Update so that the position and aim are worked
 * out from this frame's target. Dosk_CameraMode_Shared changes the target, look-at offset and
 * field of view through virtual calls, so the base code follows a volume's flags without knowing
 * about them.
 */
#include "game/core/Dosk_CameraMode.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"
#include "engine/entity/Orvan_Entity_Renderable.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/core/Dosk_CameraMode_Default.h"
#include "game/core/Dosk_CameraMode_FixedAngle.h"
#include "game/core/Dosk_CameraMode_PimmWings.h"
#include "game/core/Dosk_CameraMode_Rail.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/core/Dosk_Settings.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// The float one step above 4/3: the 4:3 picture's width over its height.
constexpr float FOUR_THIRDS_WIDENED = 1.3333335f;
// Mini-game types, by the fourth letter of their level names: s, b, h.
constexpr u32 GAME_TYPE_MOMENT_S = 5;
constexpr u32 GAME_TYPE_MOMENT_B = 7;
constexpr u32 GAME_TYPE_MOMENT_H = 8;
} // namespace

float GetDesiredDistance()
{
    if (Dosk_Settings::s_eGameType == GAME_TYPE_MOMENT_H)
        return 15.0f;
    if (Dosk_Settings::s_eGameType == GAME_TYPE_MOMENT_B)
        return 5.0f;
    return Dosk_CameraMode_Default::s_fDesiredDistance;
}

Dosk_CameraMode::Dosk_CameraMode(const Dosk_GameCamera& rxCamera)
    : m_rxCamera(rxCamera), m_xPosition(Orvan_Maths::ZeroVector3), m_xOrientation(Orvan_Maths::IdentityMatrix3x3),
      m_xTargetPosition(Orvan_Maths::ZeroVector3), m_xTargetOrientation(Orvan_Maths::IdentityMatrix3x3),
      m_xLookAtOffset(Orvan_Maths::ZeroVector3)
{
}

const Dosk_ClientEntity_Player& Dosk_CameraMode::GetPlayer() const { return m_rxCamera.GetPlayer(); }

unsigned int Dosk_CameraMode::GetTarget() const { return m_rxCamera.GetDefaultTarget(); }

float Dosk_CameraMode::GetFOV() const { return Dosk_GameCamera::GetDefaultFOV(); }

// Tries the target GUID as a player, then a physical object, then a renderable. NO_GUID, or a GUID
// that none of the lists knows, falls through to the camera's own player, so there is a target in
// every case.
void Dosk_CameraMode::UpdateTargetPosOrient()
{
    const unsigned int uTarget = GetTarget();
    const bool bOverride = IsEnabledOverrideLookAtOffset();
    const float fOffset = GetLookAtOffset();
    // The world's y axis points down, so subtracting this vector raises the point: an offset of
    // 1.5 takes a target at y 0 to y -1.5.
    const Orvan_Vector_3 xDrop(0.0f, fOffset, 0.0f);
    const Dosk_ClientEntity_Player* pxPlayer = nullptr;
    if (uTarget != Dosk_CameraVolumeData::NO_GUID)
    {
        pxPlayer = Dosk_ClientEntity_Player::s_xList.FindLive(uTarget);
        if (!pxPlayer)
        {
            if (const Orvan_ClientEntity_PhysicalObject* pxObject =
                    Orvan_ClientEntity_PhysicalObject::s_xList.FindLive(uTarget))
            {
                m_xTargetPosition = pxObject->GetCurrentPosition();
                if (bOverride)
                    m_xTargetPosition -= xDrop;
                m_xTargetOrientation = pxObject->GetCurrentOrientation();
                // GetLookAtPoint adds this offset, so it is cleared to aim straight at the object.
                // The player path below leaves it alone, and a value set earlier still counts
                // there.
                m_xLookAtOffset = Orvan_Maths::ZeroVector3;
                return;
            }
            if (const Orvan_Entity_Renderable* pxRenderable = Orvan_Entity_Renderable::s_xList.FindLive(uTarget))
            {
                // The offset is taken off without asking bOverride. That relies on GetLookAtOffset
                // giving 0 while the override is off, as it does in both the base and the shared
                // mode.
                m_xTargetPosition = pxRenderable->GetCurrentPosition() - xDrop;
                m_xTargetOrientation = pxRenderable->GetCurrentOrientation();
                m_xLookAtOffset = Orvan_Maths::ZeroVector3;
                return;
            }
        }
    }
    if (!pxPlayer)
        pxPlayer = &GetPlayer();
    // With the override on, the volume's height is measured from the player's position and
    // replaces the player's own look-at point; the two are not added together.
    m_xTargetPosition = bOverride ? pxPlayer->GetPlayerPosition() - xDrop : pxPlayer->GetLookAtPosition();
    m_xTargetOrientation = pxPlayer->GetPlayerOrientation();
}

void Dosk_CameraMode::LookAtTarget()
{
    const Orvan_Vector_3 xDirection = GetLookAtPoint() - m_xPosition;
    if (xDirection.Length() == 0.0f)
        m_xOrientation = Orvan_Maths::IdentityMatrix3x3;
    else
        Orvan_Maths::OrientationFromDirection(m_xOrientation, xDirection);
}

// The result is relative to the target, not yet a position in the world. The turn is applied first
// and the frame after it, so with no pitch or yaw and an identity frame a distance of 5 gives (0,
// 0, 5).
Orvan_Vector_3 Dosk_CameraMode::OrbitOffset(const Orvan_Matrix_3x3& xFrame, float fPitch, float fYaw, float fDistance)
{
    Orvan_Matrix_3x3 xTurn;
    Orvan_Euler_3(fPitch, fYaw, 0.0f).ToMatrix(xTurn);
    return (xFrame * xTurn) * Orvan_Vector_3(0.0f, 0.0f, fDistance);
}

// The new mode belongs to the caller. Null means either a type that has no mode here or a failed
// allocation, so callers must check for it.
Dosk_CameraMode* Dosk_CameraMode::Create(const Dosk_GameCamera& rxCamera, const Dosk_CameraVolumeData& xData,
                                         unsigned int uVolumeGUID)
{
    Dosk_CameraMode* pxMode = nullptr;
    switch (xData.GetProperties_Shared().iType)
    {
    case Dosk_CameraVolumeData::TYPE_FIXED_ANGLE:
        pxMode = new (std::nothrow) Dosk_CameraMode_FixedAngle(rxCamera);
        break;
    case Dosk_CameraVolumeData::TYPE_STATIC:
        pxMode = new (std::nothrow) Dosk_CameraMode_StaticCam(rxCamera);
        break;
    case Dosk_CameraVolumeData::TYPE_CHAT:
        pxMode = new (std::nothrow) Dosk_CameraMode_ChatCam(rxCamera);
        break;
    case Dosk_CameraVolumeData::TYPE_DEFAULT:
        pxMode = new (std::nothrow) Dosk_CameraMode_Default(rxCamera, true);
        break;
    case Dosk_CameraVolumeData::TYPE_HAND_OF_OSHAN:
        pxMode = new (std::nothrow) Dosk_CameraMode_HandOfOshanCam(rxCamera);
        break;
    case Dosk_CameraVolumeData::TYPE_RAIL:
        pxMode = new (std::nothrow) Dosk_CameraMode_RailCam(rxCamera);
        break;
    case Dosk_CameraVolumeData::TYPE_SPIRAL:
        pxMode = new (std::nothrow) Dosk_CameraMode_SpiralCam(rxCamera);
        break;
    case Dosk_CameraVolumeData::TYPE_PIMM_WINGS:
        pxMode = new (std::nothrow) Dosk_CameraMode_PimmWings(rxCamera, true);
        break;
    default:
        return nullptr;
    }
    if (!pxMode)
        return nullptr;
    // SetData is virtual, so it is called once the mode is fully built and reaches the derived
    // version. The base version ignores the data.
    pxMode->SetData(xData);
    // Dosk_CameraModeList::TrySwapModes finds a mode again by this GUID.
    pxMode->m_uVolumeGuid = uVolumeGUID;
    return pxMode;
}

Dosk_CameraMode_Shared::Dosk_CameraMode_Shared(const Dosk_GameCamera& rxCamera)
    : Dosk_CameraMode(rxCamera), m_xShared(Dosk_CameraVolumeData::s_xSharedDefault)
{
}

bool Dosk_CameraMode_Shared::IsEnabledOverrideLookAtOffset() const
{
    return (m_xShared.uFlags & Dosk_CameraVolumeData::FLAG_USE_LOOK_AT_OFFSET) != 0;
}

// Has to be 0 when the flag is off, whatever the volume stores, because the renderable branch of
// UpdateTargetPosOrient subtracts it unconditionally.
float Dosk_CameraMode_Shared::GetLookAtOffset() const
{
    return IsEnabledOverrideLookAtOffset() ? m_xShared.fLookAtOffset : 0.0f;
}

// A volume with its own target may still hold NO_GUID, in which case UpdateTargetPosOrient goes
// back to the camera's player.
unsigned int Dosk_CameraMode_Shared::GetTarget() const
{
    if (m_xShared.uFlags & Dosk_CameraVolumeData::FLAG_OWN_TARGET)
        return m_xShared.uTargetGuid;
    return Dosk_CameraMode::GetTarget();
}

float Dosk_CameraMode_Shared::GetFOV() const
{
    float fFOV = (m_xShared.uFlags & Dosk_CameraVolumeData::FLAG_USE_FOV) ? m_xShared.fFOV
                                                                           : Dosk_GameCamera::GetDefaultFOV();
    // Widening scales the tangent of the half angle, not the angle itself, so the result stays
    // below a half turn. A field of 90 degrees has a half-angle tangent of 1, which becomes 1.3333
    // and gives about 106 degrees.
    if (Dosk_GameCamera::IsWidescreen() && Dosk_Settings::s_eGameType == GAME_TYPE_MOMENT_S)
        fFOV = 2.0f * std::atan2(FOUR_THIRDS_WIDENED * std::tan(0.5f * fFOV), 1.0f);
    return fFOV;
}
