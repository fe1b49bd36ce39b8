/*
 * Lets the player catch a wire, hang from it, slide along it, turn round and drop off. The shared
 * ShouldStart finds the wire at his grip marker and stores the nearest wire point, the travel
 * direction and the pending attractor, which Start and GetVelocity use later, so a successful
 * ShouldStart has to come before Start. The mount blends the grip onto the wire; the hanging moves
 * keep his place and turn him along it. RequestWireGrab in Start is answered by DismissWireGrab in
 * Abort and Finish. The drop stands apart and looks at the stick alone.
 */
#include "game/characters/Dosk_Pimm_WireGrab_Moves.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/characters/Dosk_ClientEntity_Pimm.h"
#include "game/characters/Dosk_Pimm_Moves.h"

#include <cmath>

// Statics of one file are constructed in the order they are defined, so this one comes before the
// stored grip position below.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Dosk_Pimm_MoveSupport;

namespace
{
// The grip's world place, stored for the sort of the wires.
Orvan_Vector_3 g_xWireGrabPosForSortCallback(0.0f, 0.0f, 0.0f);

constexpr u32 HANG_FLAGS = Dosk_Move::FLAG_NO_GRAVITY | Dosk_Move::FLAG_ALWAYS_CHECK_NEXT_MOVES |
                           Dosk_Move::FLAG_ANIMATED_BLEND;
// Turning and dropping need a nearly full push, so a slightly slanted stick during a slide sets
// off neither.
constexpr float STICK_FULL = 0.9f;

float DistanceToAxis(const Orvan_Attractor_Compiled& rxWire, const Orvan_Vector_3& xPoint)
{
    float fDistance = 0.0f;
    rxWire.GetRelativePosition(xPoint, 0.0f, nullptr, nullptr, &fDistance, nullptr, true);
    return fDistance;
}

Orvan_Vector_3 Axis(const Orvan_Attractor_Compiled& rxWire)
{
    Orvan_Vector_3 a;
    rxWire.GetAxisDirection(a);
    return a;
}
} // namespace

// ---------------------------------------------------------------------------
// The family

Dosk_Pimm_Move_WireGrab::Dosk_Pimm_Move_WireGrab(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim,
                                                 u32 uSetFlags, u32 uClearFlags)
    : Dosk_Move_Attractor(pxSystem, uHash)
{
    m_uMarkerHash = MARKER_GRIP;
    m_uAttractorFlags = ATTRACTOR_PLAYER_FLAG;
    m_uAnim = uAnim;
    SetFlags(uSetFlags);
    ClearFlags(uClearFlags);
}

// The elements are pointers to wire pointers, hence the double indirection. Wires that hold the
// grip come first, and among those the one with the nearest axis: of two holding it at 0.3 and
// 0.1, the second wins. Two that do not hold it rank as equal. The callback has no argument for
// the grip, so the global must be set before the sort.
int Dosk_Pimm_Move_WireGrab::WireGrabSortCallback(const void* pA, const void* pB)
{
    const Orvan_Attractor_Compiled* a = *static_cast<const Orvan_Attractor_Compiled* const*>(pA);
    const Orvan_Attractor_Compiled* b = *static_cast<const Orvan_Attractor_Compiled* const*>(pB);
    const Orvan_Vector_3& p = g_xWireGrabPosForSortCallback;
    const bool bA = a->Contains(p, 0.0f, 0.0f), bB = b->Contains(p, 0.0f, 0.0f);
    if (bA != bB)
        return bA ? -1 : 1;
    if (!bA)
        return 0;
    const float fA = DistanceToAxis(*a, p), fB = DistanceToAxis(*b, p);
    return fA < fB ? -1 : (fB < fA ? 1 : 0);
}

// Gives +1 when the direction runs along the wire's axis, -1 when it runs against it and 0 when it
// is square to it.
float Dosk_Pimm_Move_WireGrab::WireSign(const Orvan_Attractor_Compiled& rxWire, const Orvan_Vector_3& xDirection)
{
    const float f = Axis(rxWire).Dot(xDirection);
    return f > 0.0f ? 1.0f : (f < 0.0f ? -1.0f : 0.0f);
}

// The forward axis without its height, left at its shortened length because the callers need just
// the sign against the wire. The owner is not tested here, so callers must have done it.
Orvan_Vector_3 Dosk_Pimm_Move_WireGrab::GetFacing() const
{
    const Orvan_Matrix_3x3& R = GetOwner()->GetCurrentOrientation();
    return Orvan_Vector_3(R.m[2], 0.0f, R.m[8]);
}

Orvan_Vector_2 Dosk_Pimm_Move_WireGrab::GetRawStick() const
{
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayerOwner();
    return pxPlayer != nullptr ? pxPlayer->m_xRawStick : Orvan_Vector_2(0.0f, 0.0f);
}

bool Dosk_Pimm_Move_WireGrab::IsOnWireWithRoomAhead(const Orvan_Attractor_Compiled& rxWire, const Orvan_Vector_3& xGrip,
                                                    float* pfAlong, Orvan_Vector_3* pxWirePoint) const
{
    if (!rxWire.Contains(xGrip, 0.0f, 0.0f))
        return false;
    float t = 0.0f;
    rxWire.GetRelativePosition(xGrip, 0.0f, &t, pxWirePoint, nullptr, nullptr, true);
    if (pfAlong != nullptr)
        *pfAlong = t;
    // At least 0.4 of wire must be left the way he faces.
    const float s = WireSign(rxWire, GetFacing());
    // t is the distance from the wire's start. On a wire 10 long with t at 9.7, facing along the
    // axis fails, as 9.7 is over 9.6, while facing back passes, as 9.7 is over 0.4. A sign of 0 is
    // treated like facing back.
    return s > 0.0f ? t <= rxWire.GetAxisLength() - END_MARGIN : t >= END_MARGIN;
}

bool Dosk_Pimm_Move_WireGrab::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!HasUpgrade(UPGRADE_HERO_ABILITIES) || !Dosk_Move::ShouldStart(pxMsg) || GetOwner() == nullptr)
        return false;
    // Writes the grip into the global that the sort callback reads, so it must stay ahead of the
    // search below.
    if (!GetMarker(GetOwner(), MARKER_GRIP, g_xWireGrabPosForSortCallback, true))
        return false;
    const Orvan_Vector_3 m = g_xWireGrabPosForSortCallback;
    const Orvan_Attractor_Compiled* pxWire = m_pxMovementSystem->GetBestCachedAttractor(TYPE, nullptr, &WireGrabSortCallback);
    // Only the best wire is tried: if it has too little room ahead, the move is refused without a
    // look at the next one.
    if (pxWire == nullptr || !IsOnWireWithRoomAhead(*pxWire, m, nullptr, &m_xWirePoint))
        return false;
    // The axis is pointed the way he faces. The direction then stays fixed for the whole move,
    // since GetVelocity reads it and does not work it out again.
    m_xTravelDirection = Axis(*pxWire) * WireSign(*pxWire, GetFacing());
    SetPendingAttractor(pxWire->m_uID);
    return true;
}

bool Dosk_Pimm_Move_WireGrab::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this);
    if (GetOwner() == nullptr)
        return false;
    if (pxPimm != nullptr)
    {
        pxPimm->RequestVigilo();
        // Abort and Finish both take this back, so a new way of ending the move must do so as
        // well.
        pxPimm->RequestWireGrab(MoveDisplaysSparks());
    }
    return Dosk_Move_Attractor::Start(pxMsg);
}

Dosk_Move* Dosk_Pimm_Move_WireGrab::Update()
{
    Dosk_Move* pxNext = Dosk_Move::Update();
    if (Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this))
        pxPimm->RequestVigilo();
    return pxNext;
}

void Dosk_Pimm_Move_WireGrab::Abort()
{
    Dosk_Move_Attractor::Abort();
    if (Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this))
        pxPimm->DismissWireGrab();
}

void Dosk_Pimm_Move_WireGrab::Finish()
{
    Dosk_Move_Attractor::Finish();
    if (Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this))
        pxPimm->DismissWireGrab();
}

// Ends the move when the grip leaves the wire or less than the margin is left ahead, so a slide
// stops short of the wire's end. A missing owner, marker or wire also counts as finished.
bool Dosk_Pimm_Move_WireGrab::HasFinished() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Vector_3 m;
    const Orvan_Attractor_Compiled* pxWire = GetAttractor();
    if (pxOwner == nullptr || !GetMarker(pxOwner, MARKER_GRIP, m, true) || pxWire == nullptr ||
        !IsOnWireWithRoomAhead(*pxWire, m, nullptr, nullptr))
        return true;
    return Dosk_Move_Attractor::HasFinished();
}

void Dosk_Pimm_Move_WireGrab::GetVelocity(Orvan_Vector_3& rxOut) const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return;
    // Cleared before the animation is asked, so without an animation or its velocity he hangs
    // still. Without an owner the output is not touched.
    rxOut = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    Orvan_Animation* pxAnimation = pxOwner->GetAnimation();
    Orvan_Vector_3 v;
    if (pxAnimation == nullptr || !pxAnimation->GetVelocity(&v))
        return;
    // The animation's forward motion along the wire, its slope included.
    Orvan_Matrix_3x3 R;
    Orvan_Maths::OrientationFromDirection(R, m_xTravelDirection);
    // The animation's own forward is local z, so a velocity of (0, 0, 5) becomes 5 along the
    // travel direction.
    rxOut = R * v;
}

// Needs the active wire, so it belongs after the base Start, and an owner, which both callers test
// first.
bool Dosk_Pimm_Move_WireGrab::GetWireFacing(Orvan_Matrix_3x3& rxOut) const
{
    const Orvan_Attractor_Compiled* pxWire = GetAttractor();
    if (pxWire == nullptr)
        return false;
    const Orvan_Matrix_3x3& R = GetOwner()->GetCurrentOrientation();
    Orvan_Vector_3 d = Axis(*pxWire) * WireSign(*pxWire, Orvan_Vector_3(R.m[2], R.m[5], R.m[8]));
    // Dropping the height keeps his body upright on a sloping wire; the slope is carried by the
    // travel direction instead.
    d.y = 0.0f;
    Orvan_Maths::OrientationFromDirection(rxOut, d);
    return true;
}

bool Dosk_Pimm_Move_WireGrab::StartHanging(const Dosk_Msg_Move_Start* pxMsg, bool bResetJumps)
{
    // The qualified name matters: a plain Start call is virtual and would lead back into the
    // derived Start that called this, without end.
    if (!Dosk_Pimm_Move_WireGrab::Start(pxMsg))
        return false;
    Dosk_ClientEntity_Player* pxPlayer = GetPlayerOwner();
    Orvan_Matrix_3x3 O;
    // A start naming a wire that is not there is refused.
    if (GetOwner() == nullptr || !GetWireFacing(O))
        return false;
    // Hanging and sliding give him his jumps back, while stopping passes false and leaves the
    // count alone.
    if (bResetJumps && pxPlayer != nullptr)
        pxPlayer->m_uJumpCount = 0;
    // The place is kept as it is and only the facing changes, as the grip is already on the wire.
    SetTargetPosAndOri(GetOwner()->GetCurrentPosition(), O);
    return true;
}

// ---------------------------------------------------------------------------
// Catching the wire

Dosk_Pimm_Move_WireGrab_Mount::Dosk_Pimm_Move_WireGrab_Mount(Dosk_Movement_System* pxSystem)
    : Dosk_Pimm_Move_WireGrab(pxSystem, HASH, 164, FLAG_NO_GRAVITY, FLAG_VELOCITY_BASED)
{
}

bool Dosk_Pimm_Move_WireGrab_Mount::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Pimm_Move_WireGrab::ShouldStart(pxMsg))
        return false;
    const Orvan_Physics_Object* pxBody = GetOwner()->GetPhysicsObject();
    if (pxBody == nullptr)
        return false;
    Orvan_Vector_3 v, w, m;
    pxBody->GetVelocities(v, w);
    if (v.Length() < 0.01f || !GetMarker(GetOwner(), MARKER_GRIP, m, true))
        return false;
    const Orvan_Vector_3 d = m_xWirePoint - m;
    // The grip still off the wire, moving towards it.
    return d.Length() >= 0.1f && d.Dot(v) > 0.01f;
}

bool Dosk_Pimm_Move_WireGrab_Mount::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Pimm_Move_WireGrab::Start(pxMsg))
        return false;
    Orvan_Matrix_3x3 O;
    Orvan_Vector_3 k;
    if (GetOwner() == nullptr || !GetWireFacing(O) || !GetMarker(GetOwner(), MARKER_GRIP, k, false))
        return false;
    // The grip lands on the wire point.
    SetTargetPosAndOri(m_xWirePoint - O * k, O);
    // Update sets this flag late in the mount and the move object keeps it, so a second mount
    // would otherwise begin with it already set.
    ClearFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES);
    m_fMountTime = 0.0f;
    return true;
}

Dosk_Move* Dosk_Pimm_Move_WireGrab_Mount::Update()
{
    m_fMountTime += Orvan_Timers::s_fGameTime;
    // Until this time is up the catch is left to play; from then on the following moves may be
    // checked while it still runs.
    if (m_fMountTime >= SUCCESSOR_TIME)
        SetFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES);
    return Dosk_Pimm_Move_WireGrab::Update();
}

void Dosk_Pimm_Move_WireGrab_Mount::GetPosition(Orvan_Vector_3& rxOut) const
{
    // The scale of 10 ends the blend in the first tenth of the animation: at 5 percent played he
    // is half way to the wire. GetOrient uses the same scale, so place and facing arrive together.
    GetGrabPosition(*this, m_uAnimControllerHash, 10.0f, m_xStartPos, m_xTargetPos, rxOut);
}

void Dosk_Pimm_Move_WireGrab_Mount::GetOrient(Orvan_Matrix_3x3& rxOut) const
{
    GetGrabOrient(*this, m_uAnimControllerHash, 10.0f, m_xStartOri, m_xTargetOri, rxOut);
}

// ---------------------------------------------------------------------------
// Hanging, sliding, stopping, turning, dropping off

Dosk_Pimm_Move_WireGrab_Idle::Dosk_Pimm_Move_WireGrab_Idle(Dosk_Movement_System* pxSystem)
    : Dosk_Pimm_Move_WireGrab(pxSystem, HASH, 158, HANG_FLAGS | FLAG_LOOP_ANIM, 0)
{
}

bool Dosk_Pimm_Move_WireGrab_Idle::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Pimm_Move_WireGrab::ShouldStart(pxMsg))
        return false;
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    // Hanging starts once the current move is over, so it does not break off a slide or a turn.
    return pxCurrent == nullptr || pxCurrent->HasFinished();
}

bool Dosk_Pimm_Move_WireGrab_Idle::Start(const Dosk_Msg_Move_Start* pxMsg) { return StartHanging(pxMsg, true); }

unsigned int Dosk_Pimm_Move_WireGrab_Idle::GetFidgetAnim() const
{
    return static_cast<unsigned int>(Orvan_Random::GetInt(159, 162));
}

Dosk_Pimm_Move_WireGrab_Forward::Dosk_Pimm_Move_WireGrab_Forward(Dosk_Movement_System* pxSystem)
    : Dosk_Pimm_Move_WireGrab(pxSystem, HASH, 169, HANG_FLAGS | FLAG_LOOP_ANIM, 0)
{
}

// A move destroyed in the middle of a slide would otherwise leave its sound playing with no handle
// left to stop it.
Dosk_Pimm_Move_WireGrab_Forward::~Dosk_Pimm_Move_WireGrab_Forward() { StopSlideSound(); }

bool Dosk_Pimm_Move_WireGrab_Forward::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    // The box tests come last, so they run only when a wire is found and the stick is pushed
    // forward.
    return Dosk_Pimm_Move_WireGrab::ShouldStart(pxMsg) && GetRawStick().y >= STICK_FORWARD && IsForwardClear();
}

bool Dosk_Pimm_Move_WireGrab_Forward::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!StartHanging(pxMsg, true))
        return false;
    // Without the sound event the handle stays -1 and the slide goes on in silence.
    if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_SLIDE, false))
    {
        const Orvan_Vector_3 p = GetOwner()->GetCurrentPosition();
        Orvan_Sound_Event_System::PlayEvent(pxEvent, &m_iSlideSound, &p, 1.0f);
    }
    return true;
}

Dosk_Move* Dosk_Pimm_Move_WireGrab_Forward::Update()
{
    Dosk_Move* pxNext = Dosk_Pimm_Move_WireGrab::Update();
    if (m_iSlideSound != -1 && GetOwner() != nullptr)
        Orvan_Sound_Event_System::UpdatePosition(m_iSlideSound, GetOwner()->GetCurrentPosition());
    return pxNext;
}

bool Dosk_Pimm_Move_WireGrab_Forward::HasFinished() const
{
    // The mirror of ShouldStart: letting the stick go or meeting an obstacle ends the slide. Keep
    // the two in step, or a slide could start and end at once.
    if (GetOwner() == nullptr || GetRawStick().y < STICK_FORWARD || !IsForwardClear())
        return true;
    return Dosk_Pimm_Move_WireGrab::HasFinished();
}

// Abort, Finish and the destructor all come here. Resetting the handle to -1 makes a second call
// do nothing.
void Dosk_Pimm_Move_WireGrab_Forward::StopSlideSound()
{
    if (m_iSlideSound != -1)
        Orvan_Sound_Event_System::Stop(m_iSlideSound);
    m_iSlideSound = -1;
}

void Dosk_Pimm_Move_WireGrab_Forward::Abort()
{
    Dosk_Pimm_Move_WireGrab::Abort();
    StopSlideSound();
}

void Dosk_Pimm_Move_WireGrab_Forward::Finish()
{
    Dosk_Pimm_Move_WireGrab::Finish();
    StopSlideSound();
}

// Without a collision shape the way counts as clear. For a body 1.8 high at the origin, facing
// along z, the boxes are centred at (0, -0.9, 0.6) and (0, -0.9, 1.2); a hit in either one blocks
// the slide.
bool Dosk_Pimm_Move_WireGrab_Forward::IsForwardClear() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const Orvan_Physics_Object* pxBody = pxOwner != nullptr ? pxOwner->GetPhysicsObject() : nullptr;
    const Orvan_Collision_Object* pxShape = pxBody != nullptr ? pxBody->GetCollisionObject() : nullptr;
    if (pxShape == nullptr)
        return true;
    const Orvan_Matrix_3x3& R = pxOwner->GetCurrentOrientation();
    const Orvan_Bounding_Box& b = pxShape->GetBoundingBox();
    const Orvan_Vector_3 xAhead = R * Orvan_Vector_3(0.0f, 0.0f, 0.6f);
    const Orvan_Vector_3 p1 = pxOwner->GetCurrentPosition() + xAhead - Orvan_Vector_3(0.0f, 0.5f * (b.fMaxY - b.fMinY), 0.0f);
    // Two boxes of the body's size, 0.6 and 1.2 ahead.
    for (const Orvan_Vector_3& p : {p1, p1 + xAhead})
        if (Orvan_Physics_System::DoesOBBIntersectDynamicObjects(Orvan_OBB(b, Orvan_AVector3(p), Orvan_AMatrix3x3(R)),
                                                                 pxBody->GetHandle()))
            return false;
    return true;
}

Dosk_Pimm_Move_WireGrab_Stop::Dosk_Pimm_Move_WireGrab_Stop(Dosk_Movement_System* pxSystem)
    : Dosk_Pimm_Move_WireGrab(pxSystem, HASH, 170, HANG_FLAGS, 0)
{
}

// The current move is tested before the wire search, so nothing is searched or stored while
// another move is still running.
bool Dosk_Pimm_Move_WireGrab_Stop::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    if (pxCurrent != nullptr && !pxCurrent->HasFinished())
        return false;
    return Dosk_Pimm_Move_WireGrab::ShouldStart(pxMsg);
}

bool Dosk_Pimm_Move_WireGrab_Stop::Start(const Dosk_Msg_Move_Start* pxMsg) { return StartHanging(pxMsg, false); }

Dosk_Pimm_Move_WireGrab_Turn::Dosk_Pimm_Move_WireGrab_Turn(Dosk_Movement_System* pxSystem, unsigned int uHash,
                                                           u32 uAnim, bool bLeft)
    : Dosk_Pimm_Move_WireGrab(pxSystem, uHash, uAnim, FLAG_NO_GRAVITY | FLAG_ALWAYS_CHECK_NEXT_MOVES,
                              FLAG_VELOCITY_BASED),
      m_bLeft(bLeft)
{
}

// One class serves both directions, with m_bLeft picking the side. Once his facing has swung
// round, WireSign flips, and the next move's ShouldStart takes the opposite travel direction.
bool Dosk_Pimm_Move_WireGrab_Turn::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Pimm_Move_WireGrab::ShouldStart(pxMsg))
        return false;
    const float x = GetRawStick().x;
    return m_bLeft ? x <= -STICK_FULL : x >= STICK_FULL;
}

Dosk_Pimm_Move_WireGrab_ExitDrop::Dosk_Pimm_Move_WireGrab_ExitDrop(Dosk_Movement_System* pxSystem)
    : Dosk_Move(pxSystem, HASH)
{
    SetFlags(FLAG_NO_GRAVITY);
}

bool Dosk_Pimm_Move_WireGrab_ExitDrop::ShouldStart(const Dosk_Msg_Move_Start*)
{
    // The cast gives null for a missing owner as well as for one that is not a player, so a single
    // test covers both.
    const Dosk_ClientEntity_Player* pxPlayer = dynamic_cast<const Dosk_ClientEntity_Player*>(GetOwner());
    // Neither a wire nor the upgrade is asked for, so he can let go even where the wire moves
    // would find too little room ahead.
    return pxPlayer != nullptr && pxPlayer->m_xRawStick.y <= -STICK_FULL;
}
