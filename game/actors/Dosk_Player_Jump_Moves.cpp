/*
 * Decides when a player's airborne moves begin, how fast they carry the character sideways and
 * when they end. World y grows downward here, so a launch is a negative impulse and a larger y is
 * lower. Both jumps turn a height metric into a launch speed, predict the air time from it and
 * divide a length metric by that time to get the horizontal speed. The take-off stores its start
 * position in the player, and the in-air jump and both jumps' finish tests measure against it. The
 * exit jump prepares direction and heading, then the take-off may follow it without a request of
 * its own.
 */
#include "game/actors/Dosk_Player_Jump_Moves.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Move_Attractor.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/core/Dosk_Rumble_System.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"

#include <algorithm>
#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// The single-precision 63 the launch speed is worked out with.
constexpr float LAUNCH_FACTOR = 62.999996f;
// Works as one over a gravity of 30: a vertical speed times this is the time in seconds that
// gravity needs to cancel it. The 60 in the in-air jump is twice that same 30.
constexpr float FRAME_FRACTION = 0.033333335f;
// Up is negative, so a body already rising faster than 2 may not take off.
constexpr float RISE_LIMIT = -2.0f;
// A landing tolerates this slight rise, so tiny upward jitter on the floor does not block it.
constexpr float LAND_SPEED = -0.025f;
constexpr float SMALL_FALL_DROP = 0.8f;
constexpr float DEGREES = 0.017453292f;
constexpr u32 JUMP_INTERACTION = 3;
constexpr u32 IN_AIR_JUMP_INTERACTION = 4;
// The air moves' constructors take these bits out of the flags left by the base constructor before
// they add their own.
constexpr u32 CLEARED_BY_AIR_MOVES = Dosk_Move::FLAG_NO_TARGETING | Dosk_Move::FLAG_HIDES_PROP | Dosk_Move::FLAG_BLOCKS_POWER;

// A height metric of 0 or less gives a speed of 0 instead of a NaN, which would spread into the
// impulse and the velocity.
float SqrtOrZero(float f) { return f > 0.0f ? std::sqrt(f) : 0.0f; }

void PlayJumpSound(const Orvan_Sound_Event* pxEvent, const Orvan_Physics_Object& rxBody)
{
    if (pxEvent != nullptr)
    {
        const Orvan_Vector_3 xPosition = rxBody.GetPosition();
        Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, &xPosition, 1.0f);
    }
}

// The jumps' horizontal velocity: the air control at the jump's speed,
// none while the override waits for the stick.
void JumpVelocity(const Dosk_ClientEntity_Player* pxPlayer, float fSpeed, Orvan_Vector_3& rxOut)
{
    // Without a player the caller's vector stays as it was.
    if (pxPlayer == nullptr)
        return;
    if (pxPlayer->GetRequestFlags() & Dosk_ClientEntity_Player::REQUEST_OVERRIDE_WAITS)
    {
        rxOut = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
        return;
    }
    // The air control lies on the ground plane, so its y goes to world z. World y stays 0 because
    // the impulse and physics carry the vertical motion. Control (0.6, 0.8) at speed 5 gives (3,
    // 0, 4).
    const Orvan_Vector_2& c = pxPlayer->m_xAirControl;
    rxOut = Orvan_Vector_3(c.x * fSpeed, 0.0f, c.y * fSpeed);
}

// Equal height does not count as below: after a take-off at y 10, a position of 10.2 is below,
// while 10 and 9.5 are not.
bool BelowTakeOff(const Dosk_ClientEntity_Player& rxPlayer)
{
    return rxPlayer.GetCurrentPosition().y > rxPlayer.m_xJumpStartPosition.y;
}
} // namespace

// The cast gives null both for a move without an owner and for an owner that is not a player, so
// one null test at the caller covers both.
Dosk_ClientEntity_Player* Dosk_GetPlayerOwner(const Dosk_Move& rxMove)
{
    return dynamic_cast<Dosk_ClientEntity_Player*>(rxMove.GetOwner());
}

// ---------------------------------------------------------------------------
// Take-off

Dosk_Move_StartJump::Dosk_Move_StartJump(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = ANIM;
    m_uFlags = (m_uFlags & ~CLEARED_BY_AIR_MOVES) | 0x51800000u;
}

// Needs a jump request, the player's permission and a body that is not already shooting upward. A
// player without a physics body passes here, but Start then refuses, since it has nothing to
// launch.
bool Dosk_Move_StartJump::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move::ShouldStart(pxMsg))
        return false;
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    // The exit jump has already checked the jump request, so the take-off that follows it skips
    // the request, permission and speed tests.
    if (pxCurrent != nullptr && pxCurrent->GetHash() == Dosk_Move_Attractor_ExitJump::HASH)
        return true;
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    if (pxPlayer == nullptr || !(pxPlayer->GetActorFlags() & Dosk_ClientEntity_Actor::FLAG_JUMP_REQUESTED) ||
        !pxPlayer->IsJumpPermitted())
        return false;
    if (const Orvan_Physics_Object* pxBody = pxPlayer->GetPhysicsObject())
    {
        Orvan_Vector_3 xJump;
        pxBody->GetActorJumpVelocity(xJump);
        // A vertical speed of -1.5 still passes, -3 does not.
        return xJump.y >= RISE_LIMIT;
    }
    return true;
}

// Launches the body and fixes the horizontal speed for the whole jump. The speed before the launch
// picks the jump length, so it has to be read before the momentum is cleared.
bool Dosk_Move_StartJump::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move::Start(pxMsg))
        return false;
    Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    Orvan_Physics_Object* pxBody = pxPlayer != nullptr ? pxPlayer->GetPhysicsObject() : nullptr;
    if (pxBody == nullptr)
        return false;
    const float* m = pxPlayer->GetMetrics();
    Orvan_Vector_3 h;
    pxPlayer->GetCurrentVelocity(h);
    // Vertical speed must not count toward the long jump, so it is removed before the comparison.
    h.y = 0.0f;
    const float fSpeedLimit = m[Dosk_ClientEntity_Player::METRIC_LONG_JUMP_SPEED];
    // Comparing squares avoids a square root. A speed exactly at the limit still gets the normal
    // length.
    const float fLength = h.x * h.x + h.z * h.z > fSpeedLimit * fSpeedLimit
                              ? m[Dosk_ClientEntity_Player::METRIC_LONG_JUMP_LENGTH]
                              : m[Dosk_ClientEntity_Player::METRIC_JUMP_LENGTH];
    // The launch must not add to whatever speed the body has, or the height reached would vary
    // with it.
    pxBody->ZeroMomentum();
    // A jump height of 1 gives the square root of 63, about 7.94.
    const float v = SqrtOrZero(LAUNCH_FACTOR * m[Dosk_ClientEntity_Player::METRIC_JUMP_HEIGHT]);
    // Rise and fall take equal time, hence the factor 2. A launch speed of 7.94 gives about 0.53
    // seconds, so a length of 4 needs a horizontal speed of about 7.6.
    m_fJumpAirTime = FRAME_FRACTION * 2.0f * v;
    // A jump height of 0 would divide by an air time of 0.
    m_fJumpHorizontalSpeed = m_fJumpAirTime > 0.0f ? fLength / m_fJumpAirTime : 0.0f;
    pxBody->ApplyImpulse(Orvan_Vector_3(0.0f, -v, 0.0f), true);
    pxPlayer->m_uJumpCount = 1;
    m_fJumpTime = 0.0f;
    PlayJumpSound(m_pxJumpSoundEvent, *pxBody);
    // Finish tests and the in-air jump compare heights with this point. A stale value from an
    // earlier jump could end this one at once.
    pxPlayer->m_xJumpStartPosition = pxBody->GetPosition();
    Dosk_ServerEntity_InteractionTrigger::ClientTrigger(JUMP_INTERACTION);
    return true;
}

// The body can still count as on the floor just after the launch. The flag that lets following
// moves be checked all the time is therefore set once the body has left the floor, and the flag
// test skips the floor query from then on.
Dosk_Move* Dosk_Move_StartJump::Update()
{
    m_fJumpTime += Orvan_Timers::s_fGameTime;
    if (!HasFlag(FLAG_ALWAYS_CHECK_NEXT_MOVES))
        if (const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this))
            if (const Orvan_Physics_Object* pxBody = pxPlayer->GetPhysicsObject();
                pxBody != nullptr && !IsConsideredOnFloorForJump(pxBody))
                SetFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES);
    return Dosk_Move::Update();
}

void Dosk_Move_StartJump::GetVelocity(Orvan_Vector_3& rxOut) const
{
    JumpVelocity(Dosk_GetPlayerOwner(*this), m_fJumpHorizontalSpeed, rxOut);
}

// Ends early to make room for the in-air jump, or once the character drops below its take-off
// height. Without a player it never reports an end.
bool Dosk_Move_StartJump::HasFinished() const
{
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    if (pxPlayer == nullptr)
        return false;
    // A second jump counts in the first 90 percent of the predicted air time: with 0.53 seconds,
    // up to about 0.48. Later requests leave the jump running until it falls below the take-off
    // point.
    if ((pxPlayer->GetActorFlags() & Dosk_ClientEntity_Actor::FLAG_SECOND_JUMP_REQUESTED) &&
        m_fJumpTime <= 0.9f * m_fJumpAirTime)
        return true;
    return BelowTakeOff(*pxPlayer);
}

// ---------------------------------------------------------------------------
// In-air jump

Dosk_Move_InAirJump::Dosk_Move_InAirJump(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = ANIM;
    m_uFlags = (m_uFlags & ~CLEARED_BY_AIR_MOVES) | 0x71800000u;
}

// Relies on the running move giving way first. A take-off does so on a timely second request,
// while one that ended by sinking below its start is turned down by the height test at the end.
bool Dosk_Move_InAirJump::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move::ShouldStart(pxMsg))
        return false;
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    if (pxPlayer == nullptr || !(pxPlayer->GetActorFlags() & Dosk_ClientEntity_Actor::FLAG_SECOND_JUMP_REQUESTED))
        return false;
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    if (pxCurrent != nullptr && !pxCurrent->HasFinished())
        return false;
    return !BelowTakeOff(*pxPlayer);
}

// Like the take-off, but the character is usually above the take-off point already, so the
// predicted air time includes that extra drop. The stored start position is left alone, and the
// end of this jump is still measured from the ground take-off.
bool Dosk_Move_InAirJump::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move::Start(pxMsg))
        return false;
    Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    Orvan_Physics_Object* pxBody = pxPlayer != nullptr ? pxPlayer->GetPhysicsObject() : nullptr;
    if (pxBody == nullptr)
        return false;
    const float* m = pxPlayer->GetMetrics();
    pxBody->ZeroMomentum();
    const float v = SqrtOrZero(LAUNCH_FACTOR * m[Dosk_ClientEntity_Player::METRIC_AIR_JUMP_HEIGHT]);
    // Positive while the body is above the take-off point, because a higher body has a smaller y.
    const float d = pxPlayer->m_xJumpStartPosition.y - pxBody->GetPosition().y;
    // The falling speed on return to the take-off height, from the squared launch speed plus twice
    // gravity times the drop. A body far below the point would make the sum negative, which the
    // helper turns into 0.
    const float w = SqrtOrZero(v * v + 60.0f * d);
    // This equals (v + w) / 30. With an air jump height of 1 and a drop of 2, v is 7.94 and w is
    // 13.53, which gives about 0.72 seconds in the air.
    const float fAirTime = FRAME_FRACTION * 2.0f * v + FRAME_FRACTION * (w - v);
    m_fJumpHorizontalSpeed = fAirTime > 0.0f ? m[Dosk_ClientEntity_Player::METRIC_AIR_JUMP_LENGTH] / fAirTime : 0.0f;
    pxBody->ApplyImpulse(Orvan_Vector_3(0.0f, -v, 0.0f), true);
    // The take-off sets 1 and the landing returns the count to 0.
    pxPlayer->m_uJumpCount = 2;
    PlayJumpSound(m_pxJumpSoundEvent, *pxBody);
    m_fJumpTime = 0.0f;
    Dosk_ServerEntity_InteractionTrigger::ClientTrigger(IN_AIR_JUMP_INTERACTION);
    return true;
}

Dosk_Move* Dosk_Move_InAirJump::Update()
{
    // The time since the launch decides when IsKickAvailable becomes true; nothing in this move's
    // own finish test uses it.
    m_fJumpTime += Orvan_Timers::s_fGameTime;
    return Dosk_Move::Update();
}

void Dosk_Move_InAirJump::GetVelocity(Orvan_Vector_3& rxOut) const
{
    JumpVelocity(Dosk_GetPlayerOwner(*this), m_fJumpHorizontalSpeed, rxOut);
}

bool Dosk_Move_InAirJump::HasFinished() const
{
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    return pxPlayer != nullptr && BelowTakeOff(*pxPlayer);
}

// ---------------------------------------------------------------------------
// Small fall

Dosk_Move_SmallFall::Dosk_Move_SmallFall(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uFlags = (m_uFlags & ~CLEARED_BY_AIR_MOVES) | 0x71000000u;
}

// Does not consult the base class test. It writes the fall velocity even when it goes on to
// refuse, which does no harm because Start reads the velocity again.
bool Dosk_Move_SmallFall::ShouldStart(const Dosk_Msg_Move_Start*)
{
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    if (pxPlayer == nullptr)
        return false;
    pxPlayer->GetCurrentVelocity(m_xFallVelocity);
    // Negative y is a rise, so a character still on its way up is not falling yet.
    if (m_xFallVelocity.y < 0.0f)
        return false;
    const Orvan_Physics_Object* pxBody = pxPlayer->GetPhysicsObject();
    if (pxBody == nullptr || IsConsideredOnFloorForJump(pxBody))
        return false;
    // Starting from 0 means that a drop left unset by the query counts as no drop, and the move is
    // refused.
    float fDrop = 0.0f;
    pxPlayer->GetShadowYPosition(&fDrop, 0.0f);
    return fDrop >= SMALL_FALL_DROP;
}

// Keeps the velocity the character left the edge with, then clears the body's jump velocity. The
// velocity has to be read first so that the clearing cannot affect it. A move without a player
// still starts, and HasFinished ends it at once.
bool Dosk_Move_SmallFall::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move::Start(pxMsg))
        return false;
    m_fFallTime = 0.0f;
    Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    if (pxPlayer == nullptr)
        return true;
    pxPlayer->GetCurrentVelocity(m_xFallVelocity);
    if (Orvan_Physics_Object* pxBody = pxPlayer->GetPhysicsObject())
        pxBody->SetActorJumpVelocity(Orvan_Vector_3(0.0f, 0.0f, 0.0f));
    return true;
}

Dosk_Move* Dosk_Move_SmallFall::Update()
{
    m_fFallTime += Orvan_Timers::s_fGameTime;
    return Dosk_Move::Update();
}

// Fades the stored velocity, vertical part included, from full strength to the metric's final
// factor. With a fade time of 0.2 and a factor of 0.5, the scale is 0.75 after 0.1 seconds and
// stays at 0.5 from 0.2 seconds on.
void Dosk_Move_SmallFall::GetVelocity(Orvan_Vector_3& rxOut) const
{
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    if (pxPlayer == nullptr)
        return;
    const float* m = pxPlayer->GetMetrics();
    const float fFade = m[Dosk_ClientEntity_Player::METRIC_SMALL_FALL_FADE];
    // A fade time of 0 goes straight to the final factor instead of dividing by it.
    const float k = fFade > 0.0f ? std::min(m_fFallTime * (1.0f / fFade), 1.0f) : 1.0f;
    const float fFinal = m[Dosk_ClientEntity_Player::METRIC_SMALL_FALL_FACTOR];
    const float f = fFinal + (1.0f - fFinal) * (1.0f - k);
    rxOut = Orvan_Vector_3(m_xFallVelocity.x * f, m_xFallVelocity.y * f, m_xFallVelocity.z * f);
}

bool Dosk_Move_SmallFall::HasFinished() const
{
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    return pxPlayer == nullptr || m_fFallTime > pxPlayer->GetMetrics()[Dosk_ClientEntity_Player::METRIC_SMALL_FALL_TIME];
}

// ---------------------------------------------------------------------------
// Fall

Dosk_Move_Falling::Dosk_Move_Falling(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = ANIM;
    m_uFlags = (m_uFlags & ~CLEARED_BY_AIR_MOVES) | 0x71100000u;
}

// Stands back while a second jump is requested, so that the in-air jump is not pre-empted, and
// waits for the running move to finish.
bool Dosk_Move_Falling::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    if (pxPlayer == nullptr || (pxPlayer->GetActorFlags() & Dosk_ClientEntity_Actor::FLAG_SECOND_JUMP_REQUESTED))
        return false;
    const Orvan_Physics_Object* pxBody = pxPlayer->GetPhysicsObject();
    if (pxBody == nullptr || IsConsideredOnFloorForJump(pxBody))
        return false;
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    if (pxCurrent != nullptr && !pxCurrent->HasFinished())
        return false;
    return Dosk_Move::ShouldStart(pxMsg);
}

// Takes over the character's heading and its horizontal velocity, cut down to the fall speed but
// never sped up to it.
bool Dosk_Move_Falling::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    m_uAnim = ANIM;
    if (!Dosk_Move::Start(pxMsg))
        return false;
    if (Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this))
    {
        m_fFallHeading = pxPlayer->GetYOrientation();
        pxPlayer->GetCurrentVelocity(m_xFallVelocity);
        m_xFallVelocity.y = 0.0f;
        const float fLimit = pxPlayer->GetMetrics()[Dosk_ClientEntity_Player::METRIC_FALL_SPEED];
        const float fLength = std::sqrt(m_xFallVelocity.x * m_xFallVelocity.x + m_xFallVelocity.z * m_xFallVelocity.z);
        // Shortens the vector and keeps its direction: (6, 0, 8) has length 10 and becomes (3, 0,
        // 4) under a limit of 5. The test against 0 guards the division should the limit be
        // negative.
        if (fLength > fLimit && fLength > 0.0f)
            m_xFallVelocity = Orvan_Vector_3(m_xFallVelocity.x * fLimit / fLength, 0.0f, m_xFallVelocity.z * fLimit / fLength);
        if (Orvan_Physics_Object* pxBody = pxPlayer->GetPhysicsObject())
        {
            Orvan_Vector_3 xJump;
            pxBody->GetActorJumpVelocity(xJump);
            // The move supplies the horizontal velocity itself, so that part of the jump velocity
            // is dropped to avoid counting it twice. The vertical part stays, and the fall goes on
            // at its present speed.
            pxBody->SetActorJumpVelocity(Orvan_Vector_3(0.0f, xJump.y, 0.0f));
        }
    }
    m_fFallTime = 0.0f;
    return true;
}

Dosk_Move* Dosk_Move_Falling::Update()
{
    if (Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this))
    {
        const float* m = pxPlayer->GetMetrics();
        if (Orvan_Physics_Object* pxBody = pxPlayer->GetPhysicsObject())
        {
            Orvan_Vector_3 xJump;
            pxBody->GetActorJumpVelocity(xJump);
            // Down is positive, so the minimum caps the falling speed and leaves a rise untouched.
            xJump.y = std::min(xJump.y, m[Dosk_ClientEntity_Player::METRIC_MAX_FALL_SPEED]);
            pxBody->SetActorJumpVelocity(xJump);
        }
        if (pxPlayer->GetRequestFlags() & Dosk_ClientEntity_Player::REQUEST_OVERRIDE_WAITS)
            m_xFallVelocity = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
        else
        {
            // The metric is in degrees and the headings are in radians. The limit makes the body
            // turn gradually while the velocity below follows the stick at once.
            pxPlayer->ClampRotationSpeed(m_fFallHeading, pxPlayer->m_fAirControlHeading,
                                         DEGREES * m[Dosk_ClientEntity_Player::METRIC_AIR_TURN_RATE], nullptr);
            const Orvan_Vector_2& c = pxPlayer->m_xAirControl;
            // This is a squared length, so a stick vector shorter than about 0.03 is ignored and
            // the last velocity carries on.
            if (c.x * c.x + c.y * c.y > 0.001f)
            {
                const float fSpeed = m[Dosk_ClientEntity_Player::METRIC_FALL_SPEED];
                m_xFallVelocity = Orvan_Vector_3(c.x * fSpeed, 0.0f, c.y * fSpeed);
            }
        }
    }
    m_fFallTime += Orvan_Timers::s_fGameTime;
    return Dosk_Move::Update();
}

// A rotation about the vertical axis alone, so a falling character stays upright whatever its pose
// before. A heading of 0 gives the identity.
void Dosk_Move_Falling::GetOrient(Orvan_Matrix_3x3& rxOut) const
{
    const float c = std::cos(m_fFallHeading), s = std::sin(m_fFallHeading);
    rxOut = Orvan_Matrix_3x3(c, 0.0f, s, 0.0f, 1.0f, 0.0f, -s, 0.0f, c);
}

void Dosk_Move_Falling::RumbleOnImpact()
{
    if (m_fFallTime <= 0.5f)
        return;
    const Dosk_Move* pxNext = GetNextMove();
    if (pxNext == nullptr || pxNext->GetHash() == Dosk_Move_Land::HASH)
        Dosk_Rumble_System::PlayRumble(static_cast<DoskRumbleEffect>(6), m_pxMovementSystem->GetOwnerGuid());
}

void Dosk_Move_Falling::Abort()
{
    // Judged before the base class runs, so that nothing it does to the next move can change the
    // outcome.
    RumbleOnImpact();
    Dosk_Move::Abort();
}

void Dosk_Move_Falling::Finish()
{
    RumbleOnImpact();
    Dosk_Move::Finish();
}

// ---------------------------------------------------------------------------
// Landing

Dosk_Move_Land::Dosk_Move_Land(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uAnim = 18;
    m_uFlags = (m_uFlags & ~CLEARED_BY_AIR_MOVES) | 0x71800000u;
}

// Without a player the speed counts as 0, which gives the standing landing, 18.
u32 Dosk_Move_Land::ChooseAnim() const
{
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    const float fSpeed = pxPlayer != nullptr ? pxPlayer->GetMovementSpeed() : 0.0f;
    return fSpeed > 0.9f ? 20 : (fSpeed > 0.0f ? 19 : 18);
}

bool Dosk_Move_Land::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move::ShouldStart(pxMsg))
        return false;
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    const Orvan_Physics_Object* pxBody = pxPlayer != nullptr ? pxPlayer->GetPhysicsObject() : nullptr;
    if (pxBody == nullptr)
        return false;
    Orvan_Vector_3 xJump;
    pxBody->GetActorJumpVelocity(xJump);
    // Being on the floor is not enough: in the first moments of a jump the body may still count as
    // grounded, but its launch speed, for example -7.9, fails the speed test.
    return xJump.y >= LAND_SPEED && IsConsideredOnFloorForJump(pxBody);
}

bool Dosk_Move_Land::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    // The animation is chosen from the present speed before the base class starts the move, and
    // HasFinished later compares against this choice.
    m_uAnim = ChooseAnim();
    if (!Dosk_Move::Start(pxMsg))
        return false;
    if (Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this))
    {
        pxPlayer->m_uJumpCount = 0;
        // Both override bits belong to the flight. Left set, the waiting bit would hold the next
        // jump's horizontal velocity at zero.
        pxPlayer->SetRequestFlags(Dosk_ClientEntity_Player::REQUEST_AIRBORNE_OVERRIDE |
                                      Dosk_ClientEntity_Player::REQUEST_OVERRIDE_WAITS,
                                  false);
    }
    return true;
}

// Ends the landing early when the speed no longer fits its animation: one begun at rest with 18
// ends as soon as the speed rises above 0, since the choice is then 19 or 20. While strafing, the
// two moving landings end at once and 18 may play on.
bool Dosk_Move_Land::HasFinished() const
{
    if (ChooseAnim() != m_uAnim)
        return true;
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    if (pxPlayer != nullptr && pxPlayer->IsStrafing() && m_uAnim != 18)
        return true;
    return Dosk_Move::HasFinished();
}

// ---------------------------------------------------------------------------
// Exit jump

Dosk_Move_Attractor_ExitJump::Dosk_Move_Attractor_ExitJump(Dosk_Movement_System* pxSystem) : Dosk_Move(pxSystem, HASH)
{
    m_uFlags |= FLAG_NO_GRAVITY;
}

// This test also changes state: on success it sets the player's airborne override and heading,
// because the class has no Start of its own. Calling it just to ask a question would redirect the
// player.
bool Dosk_Move_Attractor_ExitJump::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move::ShouldStart(pxMsg))
        return false;
    Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    if (pxPlayer == nullptr || !(pxPlayer->GetActorFlags() & Dosk_ClientEntity_Actor::FLAG_JUMP_REQUESTED))
        return false;
    const bool bForward = pxPlayer->m_xRawStick.y >= 0.9f;
    const Orvan_Matrix_3x3& M = pxPlayer->GetCurrentOrientation();
    const float s = -M.m[5];
    // Reads the yaw from the orientation matrix. When the facing points straight up or down, the
    // usual two elements both vanish, so the yaw comes from other elements there.
    const float fYaw = s >= 1.0f ? std::atan2(M.m[1], M.m[7])
                                 : (s <= -1.0f ? std::atan2(-M.m[6], M.m[0]) : std::atan2(M.m[2], M.m[8]));
    // The direction holds world x and z; a yaw of 0 gives (0, 1). Without a forward stick it is
    // reversed, away from what the character faces.
    Orvan_Vector_2 xDirection(std::sin(fYaw), std::cos(fYaw));
    bool bWait = false;
    if (!bForward)
        xDirection = Orvan_Vector_2(-xDirection.x, -xDirection.y);
    else
    {
        // Forward waits for the stick unless the climb forbids going up or
        // the character hangs well below the attractor's upper end.
        bWait = true;
        // If the current move is no attractor move, or has no attractor, the wait stays on.
        // Otherwise height decides: with the smaller node y at 0, a character at y 2.5 waits and
        // one at y 1.0 does not.
        if (const auto* pxHeld = dynamic_cast<const Dosk_Move_Attractor*>(m_pxMovementSystem->GetCurrentMove()))
        {
            if (!pxHeld->CanJumpExitUp())
                bWait = false;
            else if (const Orvan_Attractor_Compiled* a = pxHeld->GetAttractor())
                bWait = pxPlayer->GetCurrentPosition().y -
                            std::min(a->m_axNodes[0].m_xPosition.y, a->m_axNodes[1].m_xPosition.y) >
                        1.9f;
        }
    }
    pxPlayer->SetAirbourneControlOverride(xDirection, bWait);
    // The heading keeps the facing yaw even when the jump itself goes backward.
    pxPlayer->SetMovementHeading(fYaw);
    return true;
}
