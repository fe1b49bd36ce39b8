/*
 * Flies Pimm in two ways, a glide that sinks slowly and wings that hold their height unless
 * steered, and provides helpers for finding him, blending grabs and playing sounds. Both moves
 * keep their own heading and speed, renew their state in Update and report it through GetVelocity
 * and GetOrient. Start changes the body's gravity and begins a loop sound; Finish and Abort undo
 * both through a common end routine. Requests, steering, updraft and flak time are read from the
 * entity. A sound handle of -1 means that none is playing.
 */
#include "game/characters/Dosk_Pimm_Moves.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_MovementQuery.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/characters/Dosk_ClientEntity_Pimm.h"
#include "game/core/Dosk_Physics.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"

#include <algorithm>
#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Shared by the instances and looked up again in each constructor; PlayLoop skips a null event.
const Orvan_Sound_Event* Dosk_Pimm_Move_Glide::s_pxVigiloGlideSoundLoop = nullptr;
float Dosk_Pimm_Move_Glide::dbg_fTurningSpeed1 = 7.993608f;
float Dosk_Pimm_Move_Glide::dbg_fTurningSpeed2 = 15.009831f;
float Dosk_Pimm_Move_Glide::dbg_fPimmCapeCameraPitchBias = -0.3839724f;
const Orvan_Sound_Event* Dosk_Pimm_Move_Wings::s_pxVigiloGlideSoundLoop = nullptr;
const Orvan_Sound_Event* Dosk_Pimm_Move_Wings::s_pxPimmWingsBoostSound = nullptr;
float Dosk_Pimm_Move_Wings::s_fStaticSpeedBoost = 0.0f;
const u32 Dosk_Pimm_Move_Wings::uBOOST_PFX_TEMPLATE = Orvan_GetHashID("pwings_speed_boost_01_E");

namespace
{
// Vertical speeds in the glide count downwards, so a negative updraft lifts him.
constexpr float RISE_THRESHOLD = -0.01f;
constexpr float TURN_THRESHOLD = 0.02f;
constexpr float FALLING_TO_GLIDE = 0.1f;
constexpr u32 WINGS_ANIM = 187;
constexpr u32 WINGS_LEFT = 198, WINGS_RIGHT = 199, WINGS_STRAIGHT = 197, WINGS_BOOST = 200;
constexpr u32 WINGS_HIT = 202, WINGS_HIT_MIDDLE = 203;
constexpr float WINGS_TURN_ANIM = 0.1f;
constexpr unsigned short EFFECT_FLAGS = 15;

Orvan_Matrix_3x3 YawMatrix(float fYaw)
{
    Orvan_Matrix_3x3 M;
    Orvan_Euler_3(0.0f, fYaw, 0.0f).ToMatrix(M);
    return M;
}

void PlayLoop(const Orvan_Sound_Event* pxEvent, i32& riHandle, const Orvan_Vector_3& xPosition)
{
    // The handle comes back through the pointer; with no event it keeps its old value.
    if (pxEvent != nullptr)
        Orvan_Sound_Event_System::PlayEvent(pxEvent, &riHandle, &xPosition, 1.0f);
}

void FollowSound(i32 iHandle, const Orvan_Vector_3& xPosition)
{
    if (iHandle != -1)
        Orvan_Sound_Event_System::UpdatePosition(iHandle, xPosition);
}

void StopSound(i32& riHandle)
{
    if (riHandle != -1)
        Orvan_Sound_Event_System::Stop(riHandle);
    // The reset makes a second call harmless, as when the destructor follows Finish.
    riHandle = -1;
}
} // namespace

// ---------------------------------------------------------------------------
// What Pimm's moves share

bool Dosk_Pimm_MoveSupport::HasUpgrade(u32 uBit) { return (Dosk_PlayerUpgrades::GetAllFlags() & uBit) != 0; }

Dosk_ClientEntity_Pimm* Dosk_Pimm_MoveSupport::GetPimm(const Dosk_Move& rxMove)
{
    // A missing owner and an owner of another type both give null, so one test covers them.
    return dynamic_cast<Dosk_ClientEntity_Pimm*>(rxMove.GetOwner());
}

bool Dosk_Pimm_MoveSupport::GetGrabFraction(const Dosk_Move& rxMove, u32 uAnimControllerHash, float fScale,
                                            float& rfFraction)
{
    const Dosk_ClientEntity_Actor* pxOwner = rxMove.GetOwner();
    const Orvan_Animation* pxAnimation = pxOwner != nullptr ? pxOwner->GetAnimation() : nullptr;
    // A hash of 0 means that no animation controller has been set, and it is not looked up.
    const Orvan_AnimationController_Animation* pxController =
        pxAnimation != nullptr && uAnimControllerHash != 0 ? pxAnimation->GetControllerAnimationFromHash(uAnimControllerHash)
                                                           : nullptr;
    if (pxController == nullptr)
        return false;
    // A scale above 1 completes the grab before the animation ends: with scale 2, a played value
    // of 0.3 gives 0.6, and 0.7 gives 1.4, held to 1. On failure rfFraction stays as it was.
    rfFraction = std::clamp(fScale * pxController->GetAdjustedAnimPlayed(), 0.0f, 1.0f);
    return true;
}

void Dosk_Pimm_MoveSupport::GetGrabPosition(const Dosk_Move& rxMove, u32 uAnimControllerHash, float fScale,
                                            const Orvan_Vector_3& xStart, const Orvan_Vector_3& xTarget,
                                            Orvan_Vector_3& rxOut)
{
    // The start is the result when there is no controller to give a fraction. Otherwise 0.25 of
    // the way from x = 4 to x = 8 gives 5.
    rxOut = xStart;
    float t = 0.0f;
    if (GetGrabFraction(rxMove, uAnimControllerHash, fScale, t))
        rxOut = xStart + (xTarget - xStart) * t;
}

void Dosk_Pimm_MoveSupport::GetGrabOrient(const Dosk_Move& rxMove, u32 uAnimControllerHash, float fScale,
                                          const Orvan_Quat& xStart, const Orvan_Quat& xTarget, Orvan_Matrix_3x3& rxOut)
{
    // Without an owner the result is the start. With an owner but no controller rxOut is not
    // written, so the caller must have filled it beforehand.
    float t = 0.0f;
    if (rxMove.GetOwner() == nullptr)
        xStart.ToMatrix(rxOut);
    else if (GetGrabFraction(rxMove, uAnimControllerHash, fScale, t))
        Orvan_Quat::Slerp(xStart, xTarget, t).ToMatrix(rxOut);
}

void Dosk_Pimm_MoveSupport::PlaySoundOnce(u32 uHash, const Orvan_Vector_3& xPosition)
{
    // No handle is asked for, so the sound cannot be moved or stopped later through these helpers.
    if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uHash, false))
        Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &xPosition, 1.0f);
}

using namespace Dosk_Pimm_MoveSupport;

namespace
{
// Pimm when he has a body; without one the hero form is still held.
Dosk_ClientEntity_Pimm* PimmWithBody(const Dosk_Move& rxMove)
{
    // Null stands for two cases, no Pimm or no body. In the second the form is requested here
    // because the caller returns before it reaches its own request.
    Dosk_ClientEntity_Pimm* pxPimm = GetPimm(rxMove);
    if (pxPimm == nullptr || pxPimm->GetPhysicsObject() != nullptr)
        return pxPimm;
    pxPimm->RequestVigilo();
    return nullptr;
}
} // namespace

// ---------------------------------------------------------------------------
// Glide

const Dosk_Pimm_Move_Glide::Level& Dosk_Pimm_Move_Glide::GetLevel()
{
    static Level s_axLevels[2];
    // The rows are filled on every call so that a change to the turning speeds takes effect at
    // once. The table is static, so the returned reference stays valid.
    s_axLevels[0] = {0.3f, 5.0f, dbg_fTurningSpeed1, 194, 192, 193, 196, 195};
    s_axLevels[1] = {0.2f, 8.0f, dbg_fTurningSpeed2, 189, 187, 188, 191, 190};
    // Glide levels below 2 use the first row, 2 and above the second.
    return s_axLevels[Dosk_PlayerUpgrades::GetPimmGlideLevel() >= 2 ? 1 : 0];
}

Dosk_Pimm_Move_Glide::Dosk_Pimm_Move_Glide(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = 192;
    m_fAnimBlendInTime = 0.05f;
    // The start animation must play once, so looping is off until Update sees that it has ended.
    ClearFlags(FLAG_LOOP_ANIM | FLAG_ANIM_PLAY_FLAG_40000 | FLAG_USE_OWNER_ORI);
    SetFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES);
    s_pxVigiloGlideSoundLoop = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_LOOP, false);
}

// Stops the loop of a glide destroyed without Finish or Abort.
Dosk_Pimm_Move_Glide::~Dosk_Pimm_Move_Glide() { StopSound(m_iLoopSound); }

bool Dosk_Pimm_Move_Glide::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!HasUpgrade(UPGRADE_HERO_ABILITIES) || !Dosk_Move::ShouldStart(pxMsg))
        return false;
    Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this);
    const Orvan_Physics_Object* pxBody = pxPimm != nullptr ? pxPimm->GetPhysicsObject() : nullptr;
    if (pxBody == nullptr)
        return false;
    Orvan_Vector_3 j;
    pxBody->GetActorJumpVelocity(j);
    // Positive is downwards, so he must already be falling: -3 on the way up or 0.05 near the top
    // refuses the glide, 0.5 allows it.
    if (j.y < FALLING_TO_GLIDE)
        return false;
    // The HUD shows that a glide is possible.
    if (const Dosk_Move* pxCurrent = pxPimm->GetMovementSystem()->GetCurrentMove())
    {
        const u32 uHash = pxCurrent->GetHash();
        // The hint is left out during these three moves, but a requested glide may still start
        // from them.
        if (uHash != Dosk_Move_StartJump::HASH && uHash != Dosk_Move_Land::HASH && uHash != Dosk_Move_SmallFall::HASH)
            pxPimm->SetCanGlide(true);
    }
    // Tested last, so that the hint above is set whether or not the glide has been requested.
    return (pxPimm->GetPimmFlags() & Dosk_ClientEntity_Pimm::FLAG_GLIDE_REQUESTED) != 0;
}

bool Dosk_Pimm_Move_Glide::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this);
    if (pxPimm != nullptr)
    {
        const Level& L = GetLevel();
        if (Orvan_Physics_Object* pxBody = pxPimm->GetPhysicsObject())
        {
            // The whole current velocity becomes the body's jump velocity.
            Orvan_Vector_3 v, j;
            pxPimm->GetCurrentVelocity(v);
            pxBody->GetActorJumpVelocity(j);
            // The jump velocity is taken out first, so that the impulse does not add again what
            // the body already has.
            v = v - j;
            pxBody->ApplyImpulse(v, true);
            // Dropped after the impulse has used it, so that the forward speed counts level motion
            // alone: (3, -2, 4) gives 5.
            v.y = 0.0f;
            m_fForwardSpeed = v.Length();
            // The lift factor weakens gravity to 0.3 or 0.2 of the player's scale; EndGlide puts
            // the full scale back.
            pxBody->SetGravityScale(PLAYER_GRAVITY_SCALE * L.fLift);
        }
        // Holds Update back from the looping animations until CheckForGrabComplete finds this one
        // finished.
        m_bStartAnimPlaying = true;
        ClearFlags(FLAG_ANIM_PLAY_FLAG_40000 | FLAG_LOOP_ANIM);
        ChangeAnim(L.uStartAnim);
        m_fHeading = pxPimm->GetYOrientation();
        pxPimm->SetAllowUseV2Cape(true);
        pxPimm->RequestVigilo();
        const Orvan_Vector_3& p = pxPimm->GetCurrentPosition();
        PlaySoundOnce(SOUND_START, p);
        PlayLoop(s_pxVigiloGlideSoundLoop, m_iLoopSound, p);
        pxPimm->SetCameraPitchBias(dbg_fPimmCapeCameraPitchBias);
    }
    return Dosk_Move::Start(pxMsg);
}

Dosk_Move* Dosk_Pimm_Move_Glide::Update()
{
    Dosk_ClientEntity_Pimm* pxPimm = PimmWithBody(*this);
    if (pxPimm == nullptr)
        return Dosk_Move::Update();
    Orvan_Physics_Object* pxBody = pxPimm->GetPhysicsObject();
    const Level& L = GetLevel();
    const float dt = Orvan_Timers::s_fGameTime;
    Orvan_Vector_3 j;
    pxBody->GetActorJumpVelocity(j);
    // The greatest speed downwards. With a fall limit of 20 and a lift of 0.3 it is 6; an updraft
    // of -10 makes it -4, which forces him to rise.
    const float fCap =
        pxPimm->GetMetrics()[Dosk_ClientEntity_Player::METRIC_MAX_FALL_SPEED] * L.fLift + pxPimm->GetUpdraftInfluence();
    j.y = std::min(j.y, fCap);
    // Plays on the change from falling or level to rising, not on each frame of the rise. It needs
    // last frame's speed, which is stored further down.
    if (m_fLastVerticalSpeed >= 0.0f && j.y < 0.0f)
        PlaySoundOnce(SOUND_RISING, pxPimm->GetCurrentPosition());
    // Forward speed from the stick along the heading.
    Orvan_Vector_3 m(0.0f, 0.0f, 0.0f);
    pxPimm->GetInputMovement(&m, nullptr, nullptr);
    // The stick's share along the heading: sideways gives 0, pulling back a negative value that
    // slows him and then moves him backwards.
    const float fAlong = m.x * std::sin(m_fHeading) + m.z * std::cos(m_fHeading);
    // The level's top speed is also its acceleration: on the first level a share of 1 adds 5 a
    // second, so he needs one second from rest. The clamp also cuts a faster entry, from 9 to 5,
    // on the first update.
    m_fForwardSpeed = std::clamp(m_fForwardSpeed + L.fMaxSpeed * fAlong * dt, -L.fMaxSpeed, L.fMaxSpeed);
    // Stays 0 when he is not steering, which selects the straight animation below.
    float d = 0.0f;
    if (pxPimm->GetMovementSpeed() != 0.0f)
        pxPimm->ClampRotationSpeed(m_fHeading, pxPimm->m_fAirControlHeading, L.fTurnRate, &d);
    // No room below: the glide has landed and stops going forward.
    const Orvan_Collision_Object* pxShape = pxBody->GetCollisionObject();
    // Only a fall can land, so the sweep is skipped while he rises or hangs level.
    if (j.y > 0.0f && pxShape != nullptr)
    {
        Orvan_Vector_3 xDisplacement;
        GetVelocity(xDisplacement);
        xDisplacement.y = j.y;
        // From here on this is the distance for one frame, not a speed: falling at 6 with a frame
        // of 0.02 s sweeps 0.12 down.
        xDisplacement = xDisplacement * dt;
        Orvan_Matrix_3x3 R;
        GetOrient(R);
        const Orvan_OBB xBox(pxShape->GetBoundingBox(), Orvan_AVector3(0.0f, 0.0f, 0.0f), Orvan_AMatrix3x3(R));
        Orvan_Physics_MovementQuery xQuery(Orvan_AVector3(pxPimm->GetCurrentPosition()), Orvan_AVector3(xDisplacement),
                                           xBox, 2, Dosk_Physics::GetDefaultFlagsOfPolysToIgnore(), false, true, true,
                                           true, true, true, 0xFFFFFFFFu, 0xFFFFFFFFu);
        // Without this the sweep could meet his own body, which stands where it begins.
        xQuery.SetHandleToIgnore(pxBody->GetHandle());
        const Orvan_Physics_MovementQuery_Results xResults(xQuery);
        // No downward progress means that something holds him from below.
        if (xResults.m_xMoved.y <= 0.0f)
            m_fForwardSpeed = 0.0f;
    }
    // The level parts are zero because GetVelocity supplies the level motion; the body's jump
    // velocity carries the fall alone.
    pxBody->SetActorJumpVelocity(Orvan_Vector_3(0.0f, j.y, 0.0f));
    m_fLastVerticalSpeed = j.y;
    // Left and right turns share one animation and differ by this flag. Clearing it each frame
    // keeps a right turn from marking the frames after it.
    ClearFlags(FLAG_ANIM_PLAY_FLAG_40000);
    if (m_bStartAnimPlaying)
        CheckForGrabComplete();
    // Tested again, not as an else, so that the looping animation begins in the same frame in
    // which the start animation ends.
    if (!m_bStartAnimPlaying)
    {
        SetFlags(FLAG_LOOP_ANIM);
        // Rising comes before turning, so in an updraft a turn does not change the animation.
        if (pxPimm->GetUpdraftInfluence() < RISE_THRESHOLD)
            ChangeAnim(L.uRiseAnim);
        else if (d < -TURN_THRESHOLD)
            ChangeAnim(L.uTurnAnim);
        else if (d > TURN_THRESHOLD)
        {
            SetFlags(FLAG_ANIM_PLAY_FLAG_40000);
            ChangeAnim(L.uTurnAnim);
        }
        else
            ChangeAnim(L.uStraightAnim);
    }
    FollowSound(m_iLoopSound, pxPimm->GetCurrentPosition());
    pxPimm->RequestVigilo();
    return Dosk_Move::Update();
}

void Dosk_Pimm_Move_Glide::CheckForGrabComplete()
{
    // Finished is the default, so a missing owner, animation or controller cannot hold the glide
    // in its start animation.
    m_bStartAnimPlaying = false;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const Orvan_Animation* pxAnimation = pxOwner != nullptr ? pxOwner->GetAnimation() : nullptr;
    if (m_uAnimControllerHash != 0 && pxAnimation != nullptr)
        if (const Orvan_AnimationController_Animation* pxController =
                pxAnimation->GetControllerAnimationFromHash(m_uAnimControllerHash))
            m_bStartAnimPlaying = !pxController->IsFinished();
}

void Dosk_Pimm_Move_Glide::PlayReleaseAnim()
{
    ClearFlags(FLAG_ANIM_PLAY_FLAG_40000 | FLAG_LOOP_ANIM);
    ChangeAnim(GetLevel().uReleaseAnim);
}

void Dosk_Pimm_Move_Glide::GetVelocity(Orvan_Vector_3& rxOut) const
{
    // Heading 0 points along z and a quarter turn along x: at speed 5 that is (5, 0, 0). The
    // height is left at 0 because the fall goes through the jump velocity.
    rxOut = Orvan_Vector_3(std::sin(m_fHeading), 0.0f, std::cos(m_fHeading)) * m_fForwardSpeed;
}

void Dosk_Pimm_Move_Glide::GetOrient(Orvan_Matrix_3x3& rxOut) const { rxOut = YawMatrix(m_fHeading); }

bool Dosk_Pimm_Move_Glide::HasFinished() const
{
    const Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this);
    // The glide lasts as long as the request flag is held; losing Pimm ends it too.
    return pxPimm == nullptr || !(pxPimm->GetPimmFlags() & Dosk_ClientEntity_Pimm::FLAG_GLIDE_REQUESTED);
}

void Dosk_Pimm_Move_Glide::EndGlide()
{
    // Not tested for null: Finish and Abort return early without him, and a new caller must do the
    // same.
    Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this);
    pxPimm->SetAllowUseV2Cape(false);
    pxPimm->SetCameraPitchBias(0.0f);
    StopSound(m_iLoopSound);
    PlayReleaseAnim();
    if (Orvan_Physics_Object* pxBody = pxPimm->GetPhysicsObject())
        pxBody->SetGravityScale(PLAYER_GRAVITY_SCALE);
}

void Dosk_Pimm_Move_Glide::Finish()
{
    if (GetPimm(*this) == nullptr)
        return;
    EndGlide();
    Dosk_Move::Finish();
}

void Dosk_Pimm_Move_Glide::Abort()
{
    if (GetPimm(*this) == nullptr)
        return;
    EndGlide();
    Dosk_Move::Abort();
}

// ---------------------------------------------------------------------------
// Wings

Dosk_Pimm_Move_Wings::Dosk_Pimm_Move_Wings(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    // The wings use the same animation number as the straight glide of the second level until
    // Update picks one of their own.
    m_uAnim = WINGS_ANIM;
    m_fAnimBlendInTime = 0.05f;
    SetFlags(FLAG_LOOP_ANIM);
    ClearFlags(FLAG_ANIM_PLAY_FLAG_40000 | FLAG_USE_OWNER_ORI | FLAG_ANIM_PLAY_FLAG_20000);
    s_pxVigiloGlideSoundLoop = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_LOOP, false);
    s_pxPimmWingsBoostSound = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_BOOST, false);
}

Dosk_Pimm_Move_Wings::~Dosk_Pimm_Move_Wings()
{
    // The loop and the boost have separate handles, and either may still be playing when the move
    // is destroyed.
    StopSound(m_iLoopSound);
    StopSound(m_iBoostSound);
}

bool Dosk_Pimm_Move_Wings::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this))
    {
        // With no gravity, his height changes through the pitch in GetVelocity alone.
        if (Orvan_Physics_Object* pxBody = pxPimm->GetPhysicsObject())
            pxBody->SetGravityScale(0.0f);
        ClearFlags(FLAG_ANIM_PLAY_FLAG_40000);
        m_fSpeed = CRUISE_SPEED;
        // The heading is taken once and Update leaves it as it is; steering is an offset from it.
        m_fHeading = pxPimm->GetYOrientation();
        m_fPitch = 0.0f;
        m_fYawOffset = 0.0f;
        pxPimm->SetAllowUseV2Cape(true);
        pxPimm->RequestVigilo();
        pxPimm->SetLockCameraBehind(true);
        PlayLoop(s_pxVigiloGlideSoundLoop, m_iLoopSound, pxPimm->GetCurrentPosition());
    }
    return Dosk_Move::Start(pxMsg);
}

void Dosk_Pimm_Move_Wings::GetBoostEffectPose(Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3& rxOrientation) const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    rxPosition = pxOwner->GetCurrentPosition() + Orvan_Vector_3(-250.0f, 0.0f, 0.0f);
    // A half turn about y: x and z change sign, so the effect faces opposite to him.
    const Orvan_Matrix_3x3 xHalfTurn(-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f);
    rxOrientation = xHalfTurn * pxOwner->GetCurrentOrientation();
}

Dosk_Move* Dosk_Pimm_Move_Wings::Update()
{
    Dosk_ClientEntity_Pimm* pxPimm = PimmWithBody(*this);
    if (pxPimm == nullptr)
        return Dosk_Move::Update();
    Orvan_Physics_Object* pxBody = pxPimm->GetPhysicsObject();
    const float dt = Orvan_Timers::s_fGameTime;
    const Orvan_Vector_3& p = pxPimm->GetCurrentPosition();
    // Repeated each frame so that no leftover fall or jump adds to the steered flight.
    pxBody->SetActorJumpVelocity(Orvan_Vector_3(0.0f, 0.0f, 0.0f));
    const float fFlak = pxPimm->GetFlakHitTime();
    if (fFlak > 0.0f)
    {
        // A hit ends the extra speed at once but leaves the boost's timers running, so it does not
        // bring the next boost any sooner.
        m_fSpeed = CRUISE_SPEED;
        if (m_uBoostEffect != 0)
            Orvan_PFX_System::s_xHandler.StopEntityEffect(m_uBoostEffect, false);
        StopSound(m_iBoostSound);
        // The remaining time picks the stage: 1.4 plays the hit with the flag clear, 0.7 the
        // middle part, 0.3 the hit again with the flag set.
        if (fFlak > 1.0f)
        {
            ClearFlags(FLAG_ANIM_PLAY_FLAG_20000);
            ChangeAnim(WINGS_HIT);
        }
        else if (fFlak < 0.5f)
        {
            SetFlags(FLAG_ANIM_PLAY_FLAG_20000);
            ChangeAnim(WINGS_HIT);
        }
        else
            ChangeAnim(WINGS_HIT_MIDDLE);
    }
    else
        SetFlags(FLAG_LOOP_ANIM);
    // Copied before the countdown below, so it shows the cooldown as it stood when the frame
    // began.
    s_fStaticSpeedBoost = m_fBoostCooldown;
    if (m_fBoostTimer > 0.0f)
    {
        FollowSound(m_iBoostSound, p);
        // Held at exactly 0, since the tests below compare the timer with 0 by equality; the
        // cooldown is held for the same reason.
        m_fBoostTimer = std::max(0.0f, m_fBoostTimer - dt);
    }
    if (m_fBoostCooldown > 0.0f)
        m_fBoostCooldown = std::max(0.0f, m_fBoostCooldown - dt);
    if (m_fBoostEffectTimer > 0.0f)
    {
        m_fBoostEffectTimer -= dt;
        // Looked up by handle each frame, because the effect may have ended in the meantime; a
        // null result is skipped.
        Orvan_PFX_Effect* pxEffect = m_uBoostEffect != 0 ? Orvan_PFX_System::s_xHandler.GetEffect(m_uBoostEffect) : nullptr;
        if (m_fBoostEffectTimer <= 0.0f)
        {
            m_fBoostEffectTimer = 0.0f;
            if (Orvan_PFX_Entity_Effect* pxEntityEffect =
                    m_uBoostEffect != 0 ? Orvan_PFX_System::s_xHandler.GetEntityEffect(m_uBoostEffect) : nullptr)
                pxEntityEffect->Stop(false);
            // Dropping the handle keeps a later flak hit from stopping an effect that is already
            // over.
            m_uBoostEffect = 0;
        }
        else if (pxEffect != nullptr)
        {
            Orvan_Vector_3 xAt;
            Orvan_Matrix_3x3 R;
            GetBoostEffectPose(xAt, R);
            pxEffect->SetPosition(xAt, R, false);
        }
    }
    // After a boost the speed falls back by 1.0 a frame, as the game always did.
    if (m_fBoostTimer == 0.0f && m_fSpeed > CRUISE_SPEED)
    {
        m_fSpeed -= 1.0f;
        // The last step may overshoot, so it is set to the exact speed: with a cruise of 20, 20.5
        // would become 19.5 and is put back to 20.
        if (m_fSpeed <= CRUISE_SPEED)
        {
            m_fSpeed = CRUISE_SPEED;
            StopSound(m_iBoostSound);
        }
    }
    else if (m_fBoostCooldown == 0.0f && m_fBoostTimer == 0.0f && fFlak <= 0.0f &&
             (pxPimm->GetPimmFlags() & Dosk_ClientEntity_Pimm::FLAG_WINGS_BOOST_REQUESTED))
    {
        // Starts here and outlasts the boost timer; it is stopped when the speed is back at
        // cruising, or earlier by a flak hit or the end of the flight.
        PlayLoop(s_pxPimmWingsBoostSound, m_iBoostSound, p);
        m_fBoostTimer = BOOST_TIME;
        m_fBoostCooldown = BOOST_COOLDOWN;
        m_fSpeed = BOOST_SPEED;
        ChangeAnim(WINGS_BOOST);
        Orvan_Vector_3 xAt;
        Orvan_Matrix_3x3 R;
        GetBoostEffectPose(xAt, R);
        m_uBoostEffect = Orvan_PFX_Entity_Effect::Create(xAt, R, uBOOST_PFX_TEMPLATE, nullptr, EFFECT_FLAGS);
        if (m_uBoostEffect != 0)
            if (Orvan_PFX_Effect* pxEffect = Orvan_PFX_System::s_xHandler.GetEffect(m_uBoostEffect))
            {
                pxEffect->SetPosition(xAt, R, false);
                pxEffect->Start();
                // Runs apart from the boost timer, and starts only when the effect exists, since
                // its task is to move and then stop that effect.
                m_fBoostEffectTimer = BOOST_EFFECT_TIME;
            }
    }
    const float sx = pxPimm->GetWingSteeringX(), sy = pxPimm->GetWingSteeringY();
    // Steering is weaker during a boost: an input of 0.4 turns him by 0.3 radians instead of 0.4.
    const float fScale = m_fBoostTimer > 0.0f ? 0.75f : 1.0f;
    m_fYawOffset = fScale * sx;
    // Negated here and again in GetVelocity, so a positive steering y gives a positive vertical
    // speed.
    m_fPitch = fScale * -sy;
    // Skipped during a boost or a flak hit, whose animations chosen above would otherwise be
    // replaced in the same frame.
    if (m_fBoostTimer <= 0.0f && fFlak <= 0.0f)
    {
        if (m_fYawOffset < -WINGS_TURN_ANIM)
            ChangeAnim(WINGS_LEFT);
        else if (m_fYawOffset > WINGS_TURN_ANIM)
            ChangeAnim(WINGS_RIGHT);
        else
        {
            ClearFlags(FLAG_ANIM_PLAY_FLAG_40000);
            ChangeAnim(WINGS_STRAIGHT);
        }
    }
    FollowSound(m_iLoopSound, p);
    pxPimm->RequestVigilo();
    return Dosk_Move::Update();
}

void Dosk_Pimm_Move_Wings::GetVelocity(Orvan_Vector_3& rxOut) const
{
    // The flight follows heading plus offset, while GetOrient reports the heading alone: he drifts
    // to the side without his body turning. The direction has length 1, so pitching trades level
    // speed for vertical speed and the total stays m_fSpeed.
    const float y = m_fHeading + m_fYawOffset;
    rxOut = Orvan_Vector_3(std::cos(m_fPitch) * std::sin(y), -std::sin(m_fPitch), std::cos(m_fPitch) * std::cos(y)) *
            m_fSpeed;
}

void Dosk_Pimm_Move_Wings::GetOrient(Orvan_Matrix_3x3& rxOut) const { rxOut = YawMatrix(m_fHeading); }

void Dosk_Pimm_Move_Wings::EndFlight()
{
    // The sounds belong to the move, not to Pimm, so they are stopped before the test that may
    // return early.
    StopSound(m_iLoopSound);
    StopSound(m_iBoostSound);
    Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this);
    if (pxPimm == nullptr)
        return;
    // Start set the scale to 0; without this he would go on floating after the flight.
    if (Orvan_Physics_Object* pxBody = pxPimm->GetPhysicsObject())
        pxBody->SetGravityScale(Dosk_Pimm_Move_Glide::PLAYER_GRAVITY_SCALE);
    pxPimm->SetLockCameraBehind(false);
}

void Dosk_Pimm_Move_Wings::Finish()
{
    EndFlight();
    Dosk_Move::Finish();
}

void Dosk_Pimm_Move_Wings::Abort()
{
    EndFlight();
    Dosk_Move::Abort();
}
