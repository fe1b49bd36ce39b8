// The client actor's presentation each frame: blob shadow and ground ring,
// posing, animation-flag events, the brain's animation requests with idle
// fidgets, and gamescene animation sequences.
#include "ai/core/Rulk_Sound_Registry.h"
#include "ai/core/gamescene/Rulk_Gamescene_AnimTemplate_System.h"
#include "engine/animation/Orvan_AnimTable.h"
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Animation_Posable.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/sound/Orvan_Sound_Event.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_ClientEntity_Actor.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Moves.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/core/Dosk_LOS.h"
#include "game/core/Dosk_Material_Sound_System.h"
#include "game/core/Dosk_OnModelAnimation_System.h"
#include "game/render/Dosk_Material_System.h"
#include "game/render/Dosk_SpecialFX.h"

#include <algorithm>
#include <cmath>

// Shadow tuning, used by GetBlobShadowScale and IsShadowProbeVisible. The scale is largest close
// to the ground and shrinks with height, so the maximum scale goes with the minimum distance.
float Dosk_ClientEntity_Actor::s_fMaxBlobShadowScale = 1.3f;
float Dosk_ClientEntity_Actor::s_fMinBlobShadowScale = 0.5f;
float Dosk_ClientEntity_Actor::s_fMaxBlobShadowDistance = 10.0f;
float Dosk_ClientEntity_Actor::s_fMinBlobShadowDistance = 0.5f;
float Dosk_ClientEntity_Actor::s_fBlobShadowBBSizeFactor = 1.4f;
float Dosk_ClientEntity_Actor::s_fBlobShadowCameraDistanceThreshold = 40.0f;

// Pitch in x and yaw in y, in radians: the hips may pitch from -20 to 15 degrees and yaw 45
// degrees to either side, while the head may pitch 30 degrees either way. UpdatePosing writes a
// roll of 0, so z has no effect there.
const Orvan_Vector_3 Dosk_ClientEntity_Actor::s_xPoseAimLimitsHigh(0.2617994f, 0.7853982f, 0.0f);
const Orvan_Vector_3 Dosk_ClientEntity_Actor::s_xPoseAimLimitsLow(-0.3490659f, -0.7853982f, 0.0f);
const Orvan_Vector_3 Dosk_ClientEntity_Actor::s_xPoseHeadLimitsHigh(0.5235988f, 0.7853982f, 0.0f);
const Orvan_Vector_3 Dosk_ClientEntity_Actor::s_xPoseHeadLimitsLow(-0.5235988f, -0.7853982f, 0.0f);

namespace
{
// Marks that no ground was found under the actor. It is compared with ==, so it must stay the same
// value that m_fShadowY is initialised with in the header.
constexpr float NO_SHADOW = -1.0e30f;
// Marks a sequence record whose start time is not in use. It lies below real times, so a plain
// "has it started" test would pass for an empty slot; test for this value first.
constexpr float NO_START_TIME = -1.0e30f;
constexpr float PI = 3.14159265358979f;
constexpr float TWO_PI = 6.28318530717959f;
constexpr u32 SHADOW_EFFECT = 0xd2eabd06;
constexpr u32 RING_EFFECT = 0xCA032248;
constexpr u32 MOB_RING_EFFECT = 0x900B93AF;
constexpr unsigned short SHADOW_FLAGS = 15;
constexpr unsigned short RING_FLAGS = 0x8F;
// Serves as both the length of the downward probe and the limit a hit must be under to count as
// ground.
constexpr float SHADOW_PROBE_LENGTH = 50.0f;
// Gamescene entry flags that choose play flags.
constexpr u32 ENTRY_LOOP = 0x80000000u;
// Does two jobs: the entry blends in and out over 0.2 seconds instead of cutting, and a stop that
// arrives while it is current is put in the pending slot.
constexpr u32 ENTRY_BLEND = 0x40000000u;
constexpr u32 ENTRY_20000 = 0x20000000u;
constexpr u32 ENTRY_40000 = 0x04000000u;

// Brings an angle into -PI up to but not including PI. fmod leaves a value between -TWO_PI and
// TWO_PI with the input's sign, so one correction is enough: 4.0 becomes 4.0 - 6.283 = -2.283.
float Wrap(float f)
{
    f = std::fmod(f, TWO_PI);
    if (f < -PI)
        f += TWO_PI;
    else if (f >= PI)
        f -= TWO_PI;
    return f;
}

// A blink's length, and the gap between blinks: the least and its random spread.
constexpr float BLINK_TIME = 0.1f;
// The next gap is this least time plus a random share of the spread, so from 2 to about 5 seconds.
constexpr float BLINK_INTERVAL_LEAST = 2.0f;
constexpr float BLINK_INTERVAL_SPREAD = 3.0f;

// A uniform draw in [0, 1) from the shared generator.
float UniformDraw() { return static_cast<float>(Orvan_Random::s_xSharedGenerator.Step() >> 1) / 2147483648.0f; }

// Marks the effect finished and leaves its removal to the particle system. The id is zeroed even
// when the effect no longer exists, so the caller does not keep a stale one.
void EndEffect(u32& ruID)
{
    if (Orvan_PFX_Effect* pxEffect = Orvan_PFX_System::s_xHandler.GetEffect(ruID))
        pxEffect->m_iState = Orvan_PFX_Effect::STATE_FINISHED;
    ruID = 0;
}
} // namespace

// Registers the statics by address. The shadow code reads them afresh at each use, so a changed
// value needs no further notice.
void Dosk_ClientEntity_Actor::AddConsoleCommands()
{
    const struct
    {
        const Orvan_WChar* pszName;
        float* pfValue;
    } axVars[] = {
        {u"Rendering.BlobShadows.MaxBlobShadowScale", &s_fMaxBlobShadowScale},
        {u"Rendering.BlobShadows.MinBlobShadowScale", &s_fMinBlobShadowScale},
        {u"Rendering.BlobShadows.MaxBlobShadowDistance", &s_fMaxBlobShadowDistance},
        {u"Rendering.BlobShadows.MinBlobShadowDistance", &s_fMinBlobShadowDistance},
        {u"Rendering.BlobShadows.BlobShadowBBSizeFactor", &s_fBlobShadowBBSizeFactor},
        {u"Rendering.BlobShadows.BlobShadowCameraDistanceThreshold", &s_fBlobShadowCameraDistanceThreshold},
    };
    for (const auto& x : axVars)
        Orvan_CommandConsole::AddVar(x.pszName, x.pfValue, 0.0f, 100.0f, Orvan_CommandConsole::REMOVE_AT_RESET, 0);
}

// ---------------------------------------------------------------------------
// Blob shadow and ground ring

float Dosk_ClientEntity_Actor::GetBlobShadowScale(float fHitDistance) const
{
    // A maximum distance of 0 would divide by 0: the farthest scale then.
    float t = 1.0f;
    // The drop beyond the minimum distance becomes a fraction of the maximum distance. With the
    // default values a drop of 5.5 gives (5.5 - 0.5) / 10 = 0.5 and a scale of 1.3 - 0.5 * 0.8 =
    // 0.9. Drops of 0.5 or less give 1.3, and 10.5 or more give 0.5.
    if (s_fMaxBlobShadowDistance > 0.0f)
        t = std::clamp(fHitDistance - s_fMinBlobShadowDistance, 0.0f, s_fMaxBlobShadowDistance) /
            s_fMaxBlobShadowDistance;
    float fScale = s_fMaxBlobShadowScale + t * (s_fMinBlobShadowScale - s_fMaxBlobShadowScale);
    // An override of 0 counts as a real value and yields a scale of 0; a negative result, as the
    // base class returns, means the model's size is used.
    const float fOverride = GetShadowPFXScale();
    if (fOverride >= 0.0f)
        return fScale * fOverride;
    const Orvan_Animation* pxAnimation = GetAnimation();
    if (pxAnimation != nullptr && pxAnimation->GetSkin() != nullptr)
    {
        const Orvan_Bounding_Box& b = pxAnimation->GetSkin()->GetCollisionBB();
        const float dx = b.fMaxX - b.fMinX, dy = b.fMaxY - b.fMinY, dz = b.fMaxZ - b.fMinZ;
        // Half the diagonal of the skin's box stands for the model's size. A box of 1 by 2 by 1
        // has a diagonal of 2.449, so the factor is 1.225 * 1.4 = 1.71. Without a model or skin
        // the distance scale is returned as it is.
        fScale *= 0.5f * std::sqrt(dx * dx + dy * dy + dz * dz) * s_fBlobShadowBBSizeFactor;
    }
    return fScale;
}

// Applies two tests of different reach: the distance is measured to the nearest of the cameras,
// but the view test uses the current camera alone. With no cameras the nearest distance stays at
// 1e30 and the probe is reported as not visible.
bool Dosk_ClientEntity_Actor::IsShadowProbeVisible(const Orvan_Vector_3& xProbe)
{
    float fNearest = 1.0e30f;
    for (int i = 0; i < Orvan_Camera::GetNumberOfCameras() && i < Orvan_Camera::MAX_CAMERAS; ++i)
    {
        const Orvan_Vector_3& c = Orvan_Camera::s_axCameraStorage[i].m_xPosition;
        const float dx = xProbe.x - c.x, dy = xProbe.y - c.y, dz = xProbe.z - c.z;
        fNearest = std::min(fNearest, dx * dx + dy * dy + dz * dz);
    }
    const float fThreshold = s_fBlobShadowCameraDistanceThreshold;
    // Both sides are squared to avoid a square root: the default threshold of 40 compares against
    // 1600.
    if (fNearest > fThreshold * fThreshold)
        return false;
    // The probe as a sphere of radius 1 against the current camera's view.
    const Orvan_CameraData* pxCamera = Orvan_Camera::s_pxCurrentCamera;
    if (pxCamera == nullptr)
        return false;
    const Orvan_Vector_3& c = pxCamera->m_xPosition;
    // Turns the offset from the camera into the camera's own axes, where z runs forward, so the
    // tests below need no world directions.
    const Orvan_Vector_3 v =
        pxCamera->m_xOrientation.ApplyTranspose(Orvan_Vector_3(xProbe.x - c.x, xProbe.y - c.y, xProbe.z - c.z));
    // The whole sphere, of radius 1, lies behind the camera.
    if (v.z < -1.0f)
        return false;
    const float fH = pxCamera->m_fHalfHorizontalFOV;
    const float fV = pxCamera->m_fHalfVerticalFOV;
    // Without positive half angles there are no side planes to test against, so the probe counts
    // as visible.
    if (fH <= 0.0f || fV <= 0.0f)
        return true;
    const float ch = std::cos(fH), sh = std::sin(fH), cv = std::cos(fV), sv = std::sin(fV);
    // Each expression is the signed distance outside a side plane of the view, and the absolute
    // value folds left with right and top with bottom. Up to 1 the sphere still touches the view.
    // With a half angle of 45 degrees and z = 10, x may reach about 11.4 before the shadow is
    // dropped.
    return std::fabs(v.x) * ch - v.z * sh <= 1.0f && std::fabs(v.y) * cv - v.z * sv <= 1.0f;
}

// Probes for the ground, then moves the existing shadow and ring effects or creates them when
// their ids no longer find one. It also leaves the ground's y and material in m_fShadowY and
// m_sShadowMaterialId, which GetShadowYPosition and UpdateAnimFlagEvents read later.
void Dosk_ClientEntity_Actor::UpdateShadowPFX()
{
    const Orvan_Vector_3& xPosition = GetCurrentPosition();
    // World y grows downwards here, so subtracting 0.1 starts the probe slightly above the actor's
    // position. Ground exactly at the position is then still ahead of the probe, at a distance of
    // 0.1.
    const Orvan_Vector_3 xProbe(xPosition.x, xPosition.y - 0.1f, xPosition.z);
    bool bShow = m_fHealth > 0.0f && GetInvisibility() == 0 && IsShadowProbeVisible(xProbe);
    Orvan_Vector_3 xPoint;
    Orvan_Matrix_3x3 xOrientation(1, 0, 0, 0, 1, 0, 0, 0, 1);
    if (bShow)
    {
        Orvan_LOS_InputData xInput(xProbe, Orvan_Vector_3(0.0f, 1.0f, 0.0f), GetGUID(), SHADOW_PROBE_LENGTH);
        const Orvan_LOS_OutputData* pxHit = Dosk_LOS::TestAgainstEverythingExceptActors(&xInput);
        bShow = pxHit != nullptr && pxHit->m_fFraction < SHADOW_PROBE_LENGTH;
        if (bShow)
        {
            const float fDistance = pxHit->m_fFraction;
            const Orvan_Vector_3& n = pxHit->m_xNormal;
            // Moves the shadow 0.02 along the surface normal so that it does not lie in the
            // surface itself. From a probe at y = 4.9 with a hit at 0.1 and a normal of (0, -1,
            // 0), the shadow lies at 4.98.
            xPoint = Orvan_Vector_3(xProbe.x + n.x * 0.02f, xProbe.y + fDistance + n.y * 0.02f, xProbe.z + n.z * 0.02f);
            m_fShadowY = xPoint.y;
            m_sShadowMaterialId = static_cast<i16>(pxHit->m_uMaterial);
            Orvan_Maths::OrientationFromDirection(xOrientation, n);
            m_fShadowScale = GetBlobShadowScale(fDistance);
            if (Orvan_PFX_Effect* pxEffect = Orvan_PFX_System::s_xHandler.GetEffect(m_uShadowPFX))
                pxEffect->SetPosition(xPoint, xOrientation, false);
            else
                m_uShadowPFX =
                    Orvan_PFX_Entity_Effect::Create(xPoint, xOrientation, SHADOW_EFFECT, nullptr, SHADOW_FLAGS);
        }
    }
    if (!bShow)
    {
        // Makes readers of the ground's height and material fall back to the model's own ground
        // probe. The material id is left as it was, so it may be read only after m_fShadowY has
        // been checked.
        m_fShadowY = NO_SHADOW;
        EndEffect(m_uShadowPFX);
    }

    // The ring depends on the shadow: xPoint and xOrientation hold a ground hit only when bShow is
    // still true, so the ring must end here otherwise.
    if (!bShow || !(m_uActorFlags & FLAG_MOBABLE))
    {
        EndEffect(m_uGroundRingPFX);
        m_uGroundRingPFXHash = 0;
        return;
    }
    Orvan_Euler_3 xAngles;
    xAngles.FromMatrix(xOrientation);
    // The ring is pitched a quarter turn away from the orientation the shadow uses, which was
    // built from the ground's normal.
    xAngles.x -= PI / 2.0f;
    Orvan_Matrix_3x3 xRing;
    xAngles.ToMatrix(xRing);
    const Orvan_Vector_3 xRingPoint(xPoint.x, xPoint.y - 0.1f, xPoint.z);
    const u32 uHash = (m_uActorFlags & FLAG_IN_MOB) ? MOB_RING_EFFECT : RING_EFFECT;
    // Entering or leaving a mob changes the effect itself, not just its place. Ending the old one
    // zeroes its id, so the code below creates the new kind instead of moving the old ring.
    if (m_uGroundRingPFXHash != 0 && m_uGroundRingPFXHash != uHash)
        EndEffect(m_uGroundRingPFX);
    if (Orvan_PFX_Effect* pxRing = Orvan_PFX_System::s_xHandler.GetEffect(m_uGroundRingPFX))
        pxRing->SetPosition(xRingPoint, xRing, false);
    else
        m_uGroundRingPFX = Orvan_PFX_Entity_Effect::Create(xRingPoint, xRing, uHash, nullptr, RING_FLAGS);
    m_uGroundRingPFXHash = uHash;
}

// Gives the shadow's ground when UpdateShadowPFX found one, else the model's probe. The height is
// ground minus position because y grows downwards: ground at 5 and an actor at 3 give 2. With
// neither shadow nor model the result is NO_SHADOW and pfHeightAbove is not written.
float Dosk_ClientEntity_Actor::GetShadowYPosition(float* pfHeightAbove, float fArg) const
{
    if (m_fShadowY == NO_SHADOW)
    {
        const Orvan_Animation* pxAnimation = GetAnimation();
        return pxAnimation != nullptr ? pxAnimation->GetGroundYPosition(pfHeightAbove, fArg) : NO_SHADOW;
    }
    if (pfHeightAbove != nullptr)
        *pfHeightAbove = m_fShadowY - GetCurrentPosition().y;
    return m_fShadowY;
}

void Dosk_ClientEntity_Actor::Render()
{
    // Both calls come before the invisibility test: the shadow update has to run to end the
    // effects of an actor that has become invisible, and a sequence has to keep moving through its
    // entries while unseen.
    UpdateShadowPFX();
    RenderGamesceneAnimSequence();
    Orvan_Animation* pxAnimation = GetAnimation();
    if (GetInvisibility() != 0 || pxAnimation == nullptr)
        return;
    // Always-visible actors skip the module test.
    unsigned int uFlags = (GetRenderFlags() & 0x80) ? Orvan_Hierarchy_System::RENDER_NO_MODULE_TEST : 0u;
    if (m_eBBType == 10)
        uFlags |= 0x10000u;
    const Orvan_Vector_3 xPosition = GetCurrentPosition();
    const Orvan_Matrix_3x3 xOrientation = GetCurrentOrientation();
    if (m_pxOnModelAnimation == nullptr || !(m_uActorFlags & FLAG_ON_MODEL_ANIM_READY))
    {
        pxAnimation->Update(xPosition, xOrientation, -1.0f, uFlags);
        return;
    }
    // The model with its on-model animation drawn for each camera in turn:
    // the face or hair it carries is posed per view.
    pxAnimation->Update(xPosition, xOrientation, -1.0f, uFlags | Orvan_Hierarchy_System::RENDER_BLEND_ONLY);
    // The flag is shared by the whole hierarchy system, so its old value is saved here and put
    // back after the last draw. A return added between the two would leave it set for other
    // models.
    const bool bJustCurrent = Orvan_Hierarchy_System::s_bJustRenderForCurCam;
    Orvan_Hierarchy_System::s_bJustRenderForCurCam = true;
    UpdateOnModelAnim();
    // The second camera gets the view copy of the model. The index is then set to 0 rather than to
    // a saved value, so the body's draw below belongs to camera 0.
    if (Orvan_Camera::GetNumberOfCameras() > 1)
    {
        Orvan_Camera::SetCameraIndex(1);
        m_pxOnModelAnimation->Update(xPosition, xOrientation, 0.0f, uFlags | Orvan_Animation::RENDER_NO_SOUNDS);
        Orvan_Camera::SetCameraIndex(0);
    }
    pxAnimation->Update(xPosition, xOrientation, 0.0f, uFlags);
    Orvan_Hierarchy_System::s_bJustRenderForCurCam = bJustCurrent;
}

// The ready flag is set only when the setup succeeds, so a failed attempt is repeated on the next
// call. Render needs both this flag and the view copy before it draws per camera.
void Dosk_ClientEntity_Actor::InitOnModelAnim()
{
    if (m_uActorFlags & FLAG_ON_MODEL_ANIM_READY)
        return;
    if (Dosk_OnModelAnimation_System::InitOnModelAnim(GetAnimation(), m_uOnModelAnimHash, m_uCodeAnimFlags, GetGUID(),
                                                      &m_pxOnModelAnimation))
        m_uActorFlags |= FLAG_ON_MODEL_ANIM_READY;
}

// Shares the ready flag and the view copy pointer with InitOnModelAnim, so whichever of the two
// succeeds first makes the other return at once.
void Dosk_ClientEntity_Actor::InitYelaOnModelAnim()
{
    if (m_uActorFlags & FLAG_ON_MODEL_ANIM_READY)
        return;
    if (Dosk_OnModelAnimation_System::InitYelaOnModelAnim(GetAnimation(), GetGUID(), &m_pxOnModelAnimation))
        m_uActorFlags |= FLAG_ON_MODEL_ANIM_READY;
}

void Dosk_ClientEntity_Actor::UpdateYelaOnModelAnim()
{
    Dosk_OnModelAnimation_System::UpdateOnModelAnim(GetAnimation(), m_uOnModelAnimHash, m_pxOnModelAnimation,
                                                    Dosk_OnModelAnimation_System::ID_YELA_HAIR, this);
}

// One timer measures both phases: how long the eyes have been closed, and how long since they
// opened. It must return to 0 at each change of phase.
void Dosk_ClientEntity_Actor::UpdateEyelids()
{
    if (m_uForcedEyeAttachment != 0)
    {
        // Forced eyes suspend blinking. Holding the timer at 0 means a full phase has to pass
        // after they are released before the eyes change.
        m_fBlinkTimer = 0.0f;
        return;
    }
    m_fBlinkTimer += Orvan_Timers::s_fGameTime;
    if (m_uActorFlags & FLAG_EYES_CLOSED)
    {
        if (m_fBlinkTimer <= BLINK_TIME)
            return;
        Dosk_OnModelAnimation_System::OpenEyes(GetAnimation());
        m_fBlinkTimer = 0.0f;
        SetActorFlags(FLAG_EYES_CLOSED, false);
        // A new gap is drawn after each blink so that characters do not blink in a fixed rhythm: a
        // draw of 0.5 gives 2 + 3 * 0.5 = 3.5 seconds.
        m_fBlinkInterval = BLINK_INTERVAL_LEAST + BLINK_INTERVAL_SPREAD * UniformDraw();
    }
    else if (m_fBlinkTimer > m_fBlinkInterval)
    {
        Dosk_OnModelAnimation_System::CloseEyes(GetAnimation());
        SetActorFlags(FLAG_EYES_CLOSED, true);
        m_fBlinkTimer = 0.0f;
    }
}

void Dosk_ClientEntity_Actor::UpdateOnModelAnim()
{
    // A hash of 0 means the actor has no on-model animation, so there is nothing to aim.
    if (m_uOnModelAnimHash != 0)
        Dosk_OnModelAnimation_System::UpdateOnModelAnim(GetAnimation(), m_uOnModelAnimHash, m_pxOnModelAnimation, -1,
                                                        nullptr);
}

void Dosk_ClientEntity_Actor::OnVisibilityChanged()
{
    // Updated here as well as in Render, so the shadow follows a change of visibility without
    // waiting for the next draw.
    UpdateShadowPFX();
    Orvan_ClientEntity_PhysicalObject::OnVisibilityChanged();
}

void Dosk_ClientEntity_Actor::SetAlpha(float fAlpha)
{
    // Kept even when there is no model, so GetAlpha still reports the last value asked for.
    m_fAlpha = fAlpha;
    if (Orvan_Animation* pxAnimation = GetAnimation())
    {
        pxAnimation->SetAlpha(fAlpha, true);
        // A fading model finishes its translucent drawing before the lines.
        Dosk_SpecialFX::SetAnimationProjectFlag(pxAnimation, Dosk_SpecialFX::FLAG_FADING, fAlpha < 1.0f);
    }
}

void Dosk_ClientEntity_Actor::PlayHaloPFX() const
{
    Orvan_Vector_3 xAt = GetCurrentPosition();
    const Orvan_Animation* pxAnimation = GetAnimation();
    // Bone 9 exists only in a skeleton of at least 10 bones, so the count is checked before the
    // lookup. A smaller skeleton, or a failed lookup, puts the halo at the actor's position.
    if (pxAnimation != nullptr && pxAnimation->GetSkin() != nullptr &&
        pxAnimation->GetSkin()->GetNumberOfBones() >= HALO_EFFECT_BONE + 1)
    {
        Orvan_Vector_3 xBone;
        if (pxAnimation->GetBoneLocation(static_cast<int>(HALO_EFFECT_BONE), &xBone, nullptr, true))
            xAt = xBone;
    }
    Orvan_PFX_Entity_Effect::Create(xAt, Orvan_Vector_3(0.0f, 0.0f, 1.0f), HALO_EFFECT, nullptr, HALO_EFFECT_FLAGS);
}

void Dosk_ClientEntity_Actor::PlaySlingshotFireSound(const Orvan_Animation* pxSlingshot, u32 uControllerHash,
                                                     u32 uAmmoType) const
{
    constexpr u32 RELEASE_FLAG = 0x800;
    constexpr u32 PLAIN_SHOT = 0x362FFBBA;
    // The alternate ammunition types 3 to 12.
    static const u32 s_auShots[10] = {0xE54307C0, 0x37D71255, 0x49082445, 0x87F4E687, 0xA28273C7,
                                      0x48F88AF6, 0x4858AEA8, 0x362FFBBA, 0xD6BE7044, 0x54BE59BE};
    const Orvan_AnimationController_Animation* pxController =
        pxSlingshot != nullptr && uControllerHash != 0 ? pxSlingshot->GetControllerAnimationFromHash(uControllerHash)
                                                       : nullptr;
    // The controller reports the flags it passed in the last frame, so the sound is tied to the
    // frame of the release and not to how long the animation plays.
    if (pxController == nullptr || !(pxController->GetFlagsForLastFrame() & RELEASE_FLAG))
        return;
    // Type 3 maps to index 0, so type 5 takes the third entry, 0x49082445. Types outside 3 to 12
    // use the plain shot, and type 10's entry is that same sound.
    const u32 uSound = uAmmoType >= 3 && uAmmoType <= 12 ? s_auShots[uAmmoType - 3] : PLAIN_SHOT;
    const Orvan_Vector_3 xAt = GetCurrentPosition();
    if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uSound, false))
        Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &xAt, 1.0f);
}

// ---------------------------------------------------------------------------
// Posing

bool Dosk_ClientEntity_Actor::PreventPosing() const
{
    // An actor without a movement system or a running move may be posed. A move with a layered
    // animation also leaves posing on, since it does not take over the whole body.
    const Dosk_Move* pxMove = m_pxMovementSystem != nullptr ? m_pxMovementSystem->GetCurrentMove() : nullptr;
    return pxMove != nullptr && pxMove->HasAnim() && !pxMove->HasFlag(Dosk_Move::FLAG_LAYERED_ANIM);
}

void Dosk_ClientEntity_Actor::UpdatePosing()
{
    Orvan_Animation* pxAnimation = GetAnimation();
    // The posable flag must be tested before the static cast below, which does no check of its
    // own.
    if (pxAnimation == nullptr || !pxAnimation->m_bPosable)
        return;
    Orvan_Animation_Posable* pxPosable = static_cast<Orvan_Animation_Posable*>(pxAnimation);
    Orvan_Euler_3 xAim(0.0f, 0.0f, 0.0f), xHead(0.0f, 0.0f, 0.0f);
    bool bHead = false;
    const bool bPrevent = PreventPosing();
    // When posing is prevented both targets stay at zero, so the same easing code below brings the
    // body back to neutral instead of snapping it there.
    if (!bPrevent)
    {
        GetAimEuler(xAim);
        bHead = GetHeadEuler(xHead);
    }
    // The speed is 5 radians a second, or 15 when returning to neutral for a move. In a frame of
    // 0.02 seconds that is 0.1 or 0.3 radians.
    const float fStep = (bPrevent ? 15.0f : 5.0f) * Orvan_Timers::s_fGameTime;
    const auto Approach = [fStep](float fCurrent, float fTarget, float fLow, float fHigh) {
        // The target is limited first and then approached by at most one step, so the pose cannot
        // overshoot. With a step of 0.1 and a limit of 0.785, a target of 1.0 moves 0 to 0.1, and
        // 0.75 to 0.785.
        const float fGoal = std::clamp(Wrap(fTarget), fLow, fHigh);
        return fCurrent + std::clamp(fGoal - fCurrent, -fStep, fStep);
    };
    const Orvan_Vector_3 xAimHigh = GetPosingAimLimitsHigh(), xAimLow = GetPosingAimLimitsLow();
    const Orvan_Vector_3 xHeadHigh = GetPosingHeadLimitsHigh(), xHeadLow = GetPosingHeadLimitsLow();
    const Orvan_Vector_3& xOldAim = pxPosable->GetHipOrient();
    const Orvan_Vector_3 xNewAim(Approach(xOldAim.x, xAim.x, xAimLow.x, xAimHigh.x),
                                 Approach(xOldAim.y, xAim.y, xAimLow.y, xAimHigh.y), 0.0f);
    // The head turns relative to the hips, so the hips' new angle is subtracted and must be worked
    // out first. The head makes up what the hips cannot reach: for an aim yaw of 1.0 the hips
    // settle at 0.785 and the head at 0.215.
    const Orvan_Vector_3 xHeadTarget = bHead ? Orvan_Vector_3(xHead.x - xNewAim.x, xHead.y - xNewAim.y, 0.0f)
                                             : Orvan_Vector_3(xAim.x - xNewAim.x, xAim.y - xNewAim.y, 0.0f);
    const Orvan_Vector_3& xOldHead = pxPosable->GetHeadOrient();
    const Orvan_Vector_3 xNewHead(Approach(xOldHead.x, xHeadTarget.x, xHeadLow.x, xHeadHigh.x),
                                  Approach(xOldHead.y, xHeadTarget.y, xHeadLow.y, xHeadHigh.y), 0.0f);
    pxPosable->SetHipOrient(xNewAim);
    pxPosable->SetHeadOrient(xNewHead);
}

// ---------------------------------------------------------------------------
// Animation-flag events

void Dosk_ClientEntity_Actor::UpdateAnimFlagEvents()
{
    Orvan_Animation* pxAnimation = GetAnimation();
    if (pxAnimation == nullptr)
        return;
    u32 uFlags = pxAnimation->GetFlagsForAllAnimsLastFrame();
    // A dead actor loses the flags 0x80, 0x100 and 0x200 and gains 0x400, whatever its animation
    // asks for; the other flags pass through. For example 0x101 becomes 0x401, which still plays
    // the footstep.
    if (m_fHealth < 0.01f)
        uFlags = (uFlags & ~0x380u) | 0x400u;
    // The ground under the feet: the shadow's when it found one this frame.
    const int iGround = m_fShadowY != NO_SHADOW ? m_sShadowMaterialId : pxAnimation->GetGroundMaterialID();
    const DOSK_MATERIAL_TYPE eGround = Dosk_Material_System::GetMaterialTypeFromMaterialID(static_cast<short>(iGround));
    const Orvan_Vector_3& xAt = GetCurrentPosition();
    if (uFlags & FLAG_EVENT_FOOTSTEP)
        Dosk_Material_Sound_System::PlayEvent(eGround, Dosk_Material_Sound_System::SOUNDEVENT_FOOTSTEP, &xAt, GetGUID(), 1.0f);
    else if (uFlags & FLAG_EVENT_OTHER_FOOTSTEP)
        Dosk_Material_Sound_System::PlayEvent(eGround, Dosk_Material_Sound_System::SOUNDEVENT_OTHER_FOOTSTEP, &xAt, GetGUID(), 1.0f);
    // Either kind of footstep makes the same noise for the AI: the radius comes from the ordinary
    // footstep's sound on this material, and a material without one makes no noise.
    if (uFlags & (FLAG_EVENT_FOOTSTEP | FLAG_EVENT_OTHER_FOOTSTEP))
        if (const Orvan_Sound_Event* pxStep = Dosk_Material_Sound_System::GetMaterialSoundEvent(eGround, Dosk_Material_Sound_System::SOUNDEVENT_FOOTSTEP))
            SendFootstepNoise(pxStep->m_fFarRadius);
    if (uFlags & FLAG_EVENT_LANDING)
        Dosk_Material_Sound_System::PlayEvent(eGround, Dosk_Material_Sound_System::SOUNDEVENT_LANDING, &xAt, NO_SOURCE, 1.0f);
    // The distance is compared squared, so 100 means within 10 units of the current camera.
    if ((uFlags & FLAG_EVENT_NEAR_CAMERA) && Orvan_Camera::s_pxCurrentCamera != nullptr &&
        (Orvan_Camera::s_pxCurrentCamera->m_xPosition - xAt).LengthSquared() < 100.0f)
        Dosk_Material_Sound_System::PlayEvent(0, Dosk_Material_Sound_System::SOUNDEVENT_SHARED, &xAt, NO_SOURCE, 1.0f);
    // The message is addressed to the actor's own GUID and carries the flag as its only data. If
    // no message can be created the event is dropped and the remaining flags are still handled.
    if (uFlags & 0x20)
        if (Orvan_Message* pxMessage = Orvan_Network::CreateMessage(0x804C, 4, GetClassification(), nullptr))
        {
            Orvan_BE_WriteU32(pxMessage->GetData(), 0x20);
            pxMessage->uSender = GetGUID();
            pxMessage->uDestination = GetGUID();
            Orvan_Network::Send(pxMessage, true, true);
        }
    if (uFlags & 0x40)
        Dosk_ClientEntity_Player::StartShakeForAllPlayers(0.075f, 15.0f, 0.5f, GetGUID(), 30.0f);
    // Stored after the change made for dead actors, so readers see the flags that were acted on
    // and not the animation's raw ones.
    m_uLastAnimFlags = uFlags;
    // The flags' expressions (0x80 to 0x400) swap and hold the eyelids.
    SetActorFlags(FLAG_EYELIDS, Dosk_OnModelAnimation_System::UpdateForcedEyeAttachments(
                                    pxAnimation, m_uForcedEyeAttachment, m_uForcedEyeAttachmentState,
                                    (m_uActorFlags & FLAG_EYELIDS) != 0, (m_uActorFlags & FLAG_EYES_CLOSED) != 0,
                                    uFlags, m_uBlueprintHash));
}

// The AI hears a footstep through the server half, which registers it.
void Dosk_ClientEntity_Actor::SendFootstepNoise(float fRadius) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(Dosk_ServerEntity_Actor::MSG_AI_NOISE, AI_NOISE_BYTES,
                                                             GetClassification(), nullptr);
    if (pxMessage == nullptr)
        return;
    const Orvan_Vector_3& xAt = GetCurrentPosition();
    // Seven big-endian fields of 4 bytes: GUID, classification, three coordinates, radius and
    // sound type. The last starts at 24 and ends at 28, which is AI_NOISE_BYTES; a new field needs
    // a larger constant and a matching reader.
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteU32(p, GetGUID());
    Orvan_BE_WriteU32(p + 4, GetClassification());
    Orvan_BE_WriteF32(p + 8, xAt.x);
    Orvan_BE_WriteF32(p + 12, xAt.y);
    Orvan_BE_WriteF32(p + 16, xAt.z);
    Orvan_BE_WriteF32(p + 20, fRadius);
    Orvan_BE_WriteU32(p + 24, Rulk_Sound_Registry::SOUND_FOOTSTEP);
    pxMessage->uSender = GetGUID();
    pxMessage->uDestination = GetGUID();
    Orvan_Network::Send(pxMessage, true, true);
}

// ---------------------------------------------------------------------------
// Brain animation requests and idle fidgets

void Dosk_ClientEntity_Actor::UpdateCodeAnimFlagEvents()
{
    // A gamescene sequence or a running move decides the body's animation itself, so the brain's
    // requests and the idle must not compete with it.
    if (PlayingGamesceneAnimSequence() || m_pxMovementSystem == nullptr || m_pxMovementSystem->GetCurrentMove() != nullptr)
        return;
    const u32 uRequests = m_uCodeAnimFlags;
    const auto PlayRequest = [this](u32 uAnim, u32 uFlags) {
        // Clears the idle state first, so that no fidget is still considered running when the idle
        // returns after this request.
        ResetIdleFidgetVars();
        PlayAnim(uAnim, uFlags, 0.2f, false, 16, false, true, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
    };
    // Tested before the other requests and played differently: as a non-main animation of priority
    // 1, without touching the fidget state.
    if (uRequests & 0x200)
    {
        PlayAnim(74, 0x400000, 0.2f, false, 1, false, false, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
        return;
    }
    // The order is the priority, since the first match wins: 0x4 and 0x8 together play column 12.
    // A row with several bits matches on one of them, so 0x2001 answers to 0x1 and to 0x2000.
    // Flags of 0x410000 include PLAY_FLAG_LOOP; 0x400000 plays once.
    const struct
    {
        u32 uBits, uAnim, uFlags;
    } axRequests[] = {{0x400, 73, 0x410000}, {0x4, 12, 0x410000}, {0x8, 11, 0x410000}, {0x2001, 29, 0x410000},
                      {0x800, 75, 0x400000}, {0x1000, 131, 0x410000}};
    for (const auto& x : axRequests)
        if (uRequests & x.uBits)
        {
            PlayRequest(x.uAnim, x.uFlags);
            return;
        }
    // Requests that matched no row leave the current animation alone unless 0x2 is among them. So
    // 0 and 0x2 lead to the idle, while 0x10 alone does nothing here.
    if (uRequests != 0 && !(uRequests & 0x2))
        return;
    UpdateIdleFidgets();
}

void Dosk_ClientEntity_Actor::UpdateIdleFidgets()
{
    // Idle, with a random fidget now and then for the buddy classes.
    const auto PlayStandard = [this](u32 uAnim, u32 uFlags) {
        PlayAnim(uAnim, uFlags, 0.2f, false, 16, false, true, -1.0f, true, -1.0f, -1.0f, -1.0f, false);
    };
    // The timer advances for buddies only, so other actors do not build up time towards a fidget
    // here.
    if (IsBuddy(true))
        m_fIdleFidgetTimer += Orvan_Timers::s_fGameTime;
    if (IsFidgetDue())
    {
        m_fIdleFidgetTimer = 0.0f;
        // Picking the column also stores its hash in m_uIdleFidgetAnimHash, which marks a fidget
        // as running for later frames. It is played without the loop flag so that it can finish.
        PlayStandard(PickIdleFidgetColumn(), 0x400000);
        return;
    }
    // No fidget is running. The idle is requested on each update without a restart, so a running
    // idle carries on.
    if (m_uIdleFidgetAnimHash == 0)
    {
        PlayStandard(ANIM_IDLE, 0x410000);
        return;
    }
    Orvan_Animation* pxAnimation = GetAnimation();
    const Orvan_AnimationController_Animation* pxFidget =
        pxAnimation != nullptr ? pxAnimation->GetControllerAnimationFromHash(m_uIdleFidgetAnimHash) : nullptr;
    // The fidget is left to play until its controller reports the end; clearing the hash then lets
    // later updates go straight to the idle.
    if (pxAnimation == nullptr || (pxFidget != nullptr && pxFidget->IsFinished()))
    {
        m_uIdleFidgetAnimHash = 0;
        PlayStandard(ANIM_IDLE, 0x410000);
    }
}

bool Dosk_ClientEntity_Actor::IsFidgetDue() const
{
    // The chance rises with waiting: with a least time of 10 seconds it is 1 - 10 / 20 = one half
    // in an update at 20 seconds. The first test also keeps a timer of 0 out of the division and
    // saves a random draw.
    return m_fIdleFidgetTimer > s_fMinFidgetTime && UniformDraw() > s_fMinFidgetTime / m_fIdleFidgetTimer;
}

unsigned int Dosk_ClientEntity_Actor::PickIdleFidgetColumn()
{
    u32 uColumn = 1;
    for (int i = 0; i < 20; ++i)
    {
        // Gives a column from 1 to 10, leaving out column 0, the idle: a step of 47 is halved to
        // 23, and 23 % 10 + 1 = 4.
        uColumn = (Orvan_Random::s_xSharedGenerator.Step() >> 1) % 10 + 1;
        u8 ucFlags = 0;
        LookUpAnim(uColumn, m_uIdleFidgetAnimHash, ucFlags);
        // Both 0 and 3507 stand for no animation. The lookup writes the member on each try, so the
        // hash and the returned column belong together even when no try succeeds.
        if (m_uIdleFidgetAnimHash != 0 && m_uIdleFidgetAnimHash != NO_ANIM)
            break;
    }
    return uColumn;
}

// ---------------------------------------------------------------------------
// Gamescene animation sequences

bool Dosk_ClientEntity_Actor::PlayingGamesceneAnimSequence() const { return m_xCurrentAnimSequence.iTemplateID != -1; }

// Only records the sequence; RenderGamesceneAnimSequence plays it. Forgetting the current entry
// makes that method start an animation even if the entry is the same as before. The old
// controller's hash is kept so that StopAnimSequenceAnimation can still find it.
void Dosk_ClientEntity_Actor::StartAnimSequence(const Rulk_Gamescene_AnimSequenceData& rxData)
{
    m_xCurrentAnimSequence = rxData;
    m_pxCurrentAnimSequenceEntry = nullptr;
    m_pxFidgetAnimTemplate = nullptr;
    m_fFidgetCountdown = 0.0f;
    m_fFidgetAnimTimeLeft = 0.0f;
}

bool Dosk_ClientEntity_Actor::StopAnimSequenceAnimation()
{
    Orvan_Animation* pxAnimation = GetAnimation();
    if (pxAnimation == nullptr || m_uAnimSequenceControllerHash == 0)
        return false;
    // On failure the hash is kept and false is returned, so callers can tell that nothing was
    // stopped.
    if (!pxAnimation->DestroyController(m_uAnimSequenceControllerHash))
        return false;
    m_uAnimSequenceControllerHash = 0;
    return true;
}

// A held stop goes into the pending slot, where UpdateGamesceneAnimSequence acts on it once its
// start time has come. Other records are handled, updated and rendered straight away, so a
// sequence that is already due starts without waiting for the next frame.
void Dosk_ClientEntity_Actor::ReceiveGamesceneAnimSequence(const Rulk_Gamescene_AnimSequenceData& rxData)
{
    // A stop is held back while an entry marked to finish plays.
    if (m_xCurrentAnimSequence.fStartTime != NO_START_TIME && rxData.iTemplateID == -1)
        if (const Rulk_Gamescene_AnimTemplate* pxTemplate = Rulk_Gamescene_AnimTemplate_System::FindAnimTemplate(
                static_cast<u32>(m_xCurrentAnimSequence.iTemplateID)))
            if (const Rulk_Gamescene_AnimTemplate_Entry* pxEntry = pxTemplate->GetCurrentEntry(
                    Rulk_Gamescene_AnimTemplate_System::GetTimeForAnimSequence() - m_xCurrentAnimSequence.fStartTime))
                if (pxEntry->m_uFlags & ENTRY_BLEND)
                {
                    m_xPendingAnimSequence = rxData;
                    return;
                }
    HandleGamesceneAnimSequenceData(rxData);
    UpdateGamesceneAnimSequence();
    RenderGamesceneAnimSequence();
}

void Dosk_ClientEntity_Actor::HandleGamesceneAnimSequenceData(const Rulk_Gamescene_AnimSequenceData& rxData)
{
    // A record for the future waits in the single pending slot and replaces whatever was waiting
    // there.
    if (rxData.fStartTime > Rulk_Gamescene_AnimTemplate_System::GetTimeForAnimSequence())
    {
        m_xPendingAnimSequence = rxData;
        return;
    }
    // The same template with the same start time is a repeat of the running sequence; starting it
    // again would restart its animation.
    if (rxData.iTemplateID == m_xCurrentAnimSequence.iTemplateID &&
        rxData.fStartTime == m_xCurrentAnimSequence.fStartTime)
        return;
    StartAnimSequence(rxData);
    // The record must already be stored at this point: with template -1 no sequence counts as
    // playing, and UpdateCodeAnimFlagEvents would otherwise return without choosing an animation.
    if (rxData.iTemplateID == -1 && StopAnimSequenceAnimation())
    {
        // Outside a mob, 0x2 leads that call to the idle. In a mob, 0x10 matches no request there,
        // so no idle is started.
        m_uCodeAnimFlags = (m_uActorFlags & FLAG_IN_MOB) ? 0x10 : 0x2;
        UpdateCodeAnimFlagEvents();
    }
}

void Dosk_ClientEntity_Actor::UpdateGamesceneAnimSequence()
{
    // The first test keeps an empty slot from counting as due, because its marker is earlier than
    // the current time.
    if (m_xPendingAnimSequence.fStartTime != NO_START_TIME &&
        m_xPendingAnimSequence.fStartTime <= Rulk_Gamescene_AnimTemplate_System::GetTimeForAnimSequence())
    {
        if (m_xPendingAnimSequence.iTemplateID != -1)
            StartAnimSequence(m_xPendingAnimSequence);
        else if (PlayingGamesceneAnimSequence())
            StopAnimSequenceAnimation();
        // Clearing the start time alone empties the slot; the template id left behind is not
        // looked at until a new record arrives.
        m_xPendingAnimSequence.fStartTime = NO_START_TIME;
    }
    if (m_pxFidgetAnimTemplate == nullptr)
        return;
    const float dt = Orvan_Timers::s_fGameTime;
    // The fidget's own length runs down before the countdown does, so the gap is measured from its
    // end. A 2 second fidget and a drawn gap of 5 put the next one about 7 seconds after this one
    // began.
    if (m_fFidgetAnimTimeLeft > 0.0f)
    {
        m_fFidgetAnimTimeLeft -= dt;
        return;
    }
    m_fFidgetCountdown -= dt;
    if (m_fFidgetCountdown >= 0.0f)
        return;
    // Fidgets name their animation by hash, not by table column, and play as non-main, so the
    // sequence's main animation stays recorded as the current one. If none is chosen or it cannot
    // be played, a new gap is drawn all the same.
    if (const Rulk_Gamescene_AnimTemplate_Entry* pxEntry = m_pxFidgetAnimTemplate->ChooseFidget())
        if (Orvan_AnimationController_Animation* pxController = PlayAnim(
                pxEntry->m_uAnimation, 0x400000, 0.2f, true, 1, true, false, -1.0f, true, -1.0f, -1.0f, -1.0f, false))
            m_fFidgetAnimTimeLeft = pxController->GetDuration();
    DrawFidgetCountdown();
}

void Dosk_ClientEntity_Actor::DrawFidgetCountdown()
{
    if (m_pxFidgetAnimTemplate == nullptr)
        return;
    const float a = m_pxFidgetAnimTemplate->m_fValueA, b = m_pxFidgetAnimTemplate->m_fValueB;
    // The template's two values may come in either order. With 8 and 3, a draw of 0.5 gives 3 +
    // 0.5 * 5 = 5.5 seconds.
    const float fLow = std::min(a, b), fHigh = std::max(a, b);
    m_fFidgetCountdown = fLow + UniformDraw() * (fHigh - fLow);
}

// Finds the entry that belongs to the time since the sequence's start and plays it when it differs
// from the last one played, so calling this in each frame does not restart anything.
void Dosk_ClientEntity_Actor::RenderGamesceneAnimSequence()
{
    if (!PlayingGamesceneAnimSequence())
        return;
    const Rulk_Gamescene_AnimTemplate* pxTemplate =
        Rulk_Gamescene_AnimTemplate_System::FindAnimTemplate(static_cast<u32>(m_xCurrentAnimSequence.iTemplateID));
    const Rulk_Gamescene_AnimTemplate_Entry* pxEntry =
        pxTemplate != nullptr ? pxTemplate->GetCurrentEntry(Rulk_Gamescene_AnimTemplate_System::GetTimeForAnimSequence() -
                                                            m_xCurrentAnimSequence.fStartTime)
                              : nullptr;
    if (pxEntry == nullptr)
    {
        // The template is missing or has no entry for this time. Only the start time is cleared:
        // the template id stays, so the actor still counts as playing a sequence until another
        // record replaces this one.
        m_xCurrentAnimSequence.fStartTime = NO_START_TIME;
        return;
    }
    if (pxEntry == m_pxCurrentAnimSequenceEntry)
        return;
    u32 uFlags = 0x400000;
    if (pxEntry->m_uFlags & ENTRY_LOOP)
        uFlags |= PLAY_FLAG_LOOP;
    if (pxEntry->m_uFlags & ENTRY_20000)
        uFlags |= PLAY_FLAG_20000;
    if (pxEntry->m_uFlags & ENTRY_40000)
        uFlags |= PLAY_FLAG_40000;
    // The same time is used to blend in and to blend out; entries without the flag cut with a time
    // of 0.
    const float fBlend = (pxEntry->m_uFlags & ENTRY_BLEND) ? 0.2f : 0.0f;
    if (PlayAnim(pxEntry->m_uAnimation, uFlags, fBlend, true, 1, false, true, fBlend, true, -1.0f, -1.0f, -1.0f,
                 false) == nullptr)
    {
        // With the entry forgotten, the next call tries again, which covers a model or animation
        // that is not available yet.
        m_uAnimSequenceControllerHash = 0;
        m_pxCurrentAnimSequenceEntry = nullptr;
        return;
    }
    // Taken right after PlayAnim, while the current main controller is the sequence's own.
    // StopAnimSequenceAnimation later destroys the controller with this hash.
    m_uAnimSequenceControllerHash = m_uCurrentAnimControllerHash;
    m_pxCurrentAnimSequenceEntry = pxEntry;
    // The previous entry's fidgets must not run on over the new one; they are set again below only
    // if this entry has its own.
    m_pxFidgetAnimTemplate = nullptr;
    // Only entries of a static template have a fidget behaviour, so the cast below is valid only
    // after this test.
    if (pxTemplate->m_uKind != Rulk_Gamescene_AnimTemplate::KIND_STATIC)
        return;
    const i32 iFidget = static_cast<const Rulk_Gamescene_StaticAnimTemplate_Entry*>(pxEntry)->GetFidgetBehaviourID();
    if (iFidget == -1)
        return;
    const Rulk_Gamescene_AnimTemplate* pxFidget =
        Rulk_Gamescene_AnimTemplate_System::FindAnimTemplate(static_cast<u32>(iFidget));
    // The id could name a template of another kind, so the kind is checked before the cast. The
    // first gap is drawn here, so the entry plays for a while before its first fidget.
    if (pxFidget != nullptr && pxFidget->m_uKind == Rulk_Gamescene_AnimTemplate::KIND_FIDGET)
    {
        m_pxFidgetAnimTemplate = static_cast<const Rulk_Gamescene_FidgetAnimTemplate*>(pxFidget);
        DrawFidgetCountdown();
    }
}
