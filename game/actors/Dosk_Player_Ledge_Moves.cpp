/*
 * Lets an actor hang from ledges: it grabs one from a jump, from above or from a wall climb, then
 * rests, shuffles sideways, rounds corners, climbs up or lets go. A move's ShouldStart filters
 * nearby ledge attractors through a static callback, checks stick, speed and space, and leaves the
 * chosen ledge as the pending attractor; Start then takes it up, and the grabbing moves aim the
 * owner at a pose computed from the hold marker. Direction and animation are members written by
 * the input tests, so those tests must run before the checks that read them. The setup function at
 * the end builds the moves and links which may follow which, and needs the jump-off and ladder
 * moves to be on the system already.
 */
#include "game/actors/Dosk_Player_Ledge_Moves.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/actors/Dosk_Player_Ladder_Moves.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Used with ZERO to ask for an animation's end point as an offset in the actor's own space, and as
// a fallback pose.
const Orvan_Matrix_3x3 IDENTITY(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const Orvan_Vector_3 ZERO(0.0f, 0.0f, 0.0f);
// Sideways stick deflection needed to shuffle or turn a corner; exactly 0.75 either way already
// counts.
constexpr float MOVE_STICK = 0.75f;

// Facing and the flat offset from the ledge's start, against its normal.
void FacingAndOffset(const Dosk_ClientEntity_Actor& rxActor, const Orvan_Attractor_Compiled& a, float& rfFacing,
                     float& rfOut)
{
    // With unit vectors, rfFacing is -1 when the actor looks straight at the wall, 0 when side-on
    // and 1 when it looks straight away from it. rfOut is positive on the side the normal points
    // to, so a negative value means the actor is behind the ledge's plane.
    Orvan_Vector_3 n;
    a.GetNormal(n);
    rfFacing = n.Dot(rxActor.GetCurrentOrientation().GetColumn(2));
    Orvan_Vector_3 d = rxActor.GetCurrentPosition() - a.m_axNodes[0].m_xPosition;
    // Height is dropped so that hanging below or standing above the ledge does not change the
    // distance if the normal is tilted.
    d.y = 0.0f;
    rfOut = d.Dot(n);
}
} // namespace

// ---------------------------------------------------------------------------
// The family's base

Dosk_Move_Ledge::Dosk_Move_Ledge(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim, u32 uFlags,
                                 u32 uAttractorFlags)
    : Dosk_Move_Attractor(pxSystem, uHash)
{
    // These members belong to the base classes, so they are assigned here rather than in the
    // initialiser list.
    m_uAnim = uAnim;
    m_uFlags = uFlags;
    m_uAttractorFlags = uAttractorFlags;
    m_uMarkerHash = MARKER_HOLD;
}

// Filter for GetCachedAttractors. It receives only the attractor, so the actor comes from the
// movement system's callback actor, and without one no ledge passes. The hold marker is fetched in
// world space and must lie within the ledge's volume.
bool Dosk_Move_Ledge::AttractorCanBeUsed_Front(const Orvan_Attractor_Compiled* pxAttractor)
{
    const Dosk_ClientEntity_Actor* pxActor = Dosk_Movement_System::GetCallbackActor();
    Orvan_Vector_3 xHold;
    if (pxActor == nullptr || pxAttractor == nullptr || !GetMarker(pxActor, MARKER_HOLD, xHold, true) ||
        !pxAttractor->Contains(xHold, 0.0f, 0.5f))
        return false;
    float fFacing = 0.0f, fOut = 0.0f;
    FacingAndOffset(*pxActor, *pxAttractor, fFacing, fOut);
    // A facing of -0.5 allows up to 60 degrees off straight on: at 45 degrees it is about -0.71
    // and passes, at 70 degrees about -0.34 and fails.
    return fFacing <= -0.5f && fOut > 0.0f && fOut < 1.0f;
}

// Counterpart of the front test for an actor above the ledge: it tests the actor's position
// instead of its hold marker, and wants it turned away from the wall or side-on at most. No facing
// can satisfy both tests.
bool Dosk_Move_Ledge::AttractorCanBeUsed_Top(const Orvan_Attractor_Compiled* pxAttractor)
{
    const Dosk_ClientEntity_Actor* pxActor = Dosk_Movement_System::GetCallbackActor();
    if (pxActor == nullptr || pxAttractor == nullptr || !pxAttractor->Contains(pxActor->GetCurrentPosition(), 0.0f, 1.0f))
        return false;
    float fFacing = 0.0f, fOut = 0.0f;
    FacingAndOffset(*pxActor, *pxAttractor, fFacing, fOut);
    return fFacing >= 0.0f && fOut > 0.0f && fOut < 1.0f;
}

// Success has a side effect: the chosen ledge becomes the pending attractor, which LedgeMove's
// ShouldStart reads straight afterwards.
bool Dosk_Move_Ledge::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move::ShouldStart(pxMsg))
        return false;
    const Orvan_Attractor_Compiled* const* ppxFound = nullptr;
    unsigned int uCount = 0;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (!m_pxMovementSystem->GetCachedAttractors(TYPE, &AttractorCanBeUsed_Front, nullptr, &ppxFound, &uCount) ||
        uCount == 0 || pxOwner == nullptr)
        return false;
    // Facing and offset are measured again from the owner before the ledge is accepted. Only the
    // first candidate is looked at, so if it fails here no other is tried.
    float fFacing = 0.0f, fOut = 0.0f;
    FacingAndOffset(*pxOwner, *ppxFound[0], fFacing, fOut);
    if (fFacing > -0.5f || fOut < 0.0f || fOut > 1.0f)
        return false;
    SetPendingAttractor(ppxFound[0]->m_uID);
    return true;
}

// Fails when no attractor could be taken up, so an override that gets past this call has a ledge
// to work with.
bool Dosk_Move_Ledge::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    return Dosk_Move_Attractor::Start(pxMsg) && GetAttractor() != nullptr;
}

// An owner that is not a player reads as a centred stick, so moves that need a push never start
// for it.
Orvan_Vector_2 Dosk_Move_Ledge::GetRawStick() const
{
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    return pxPlayer != nullptr ? pxPlayer->m_xRawStick : Orvan_Vector_2(0.0f, 0.0f);
}

// Inside the dead zone it returns false and leaves both the direction and the animation as they
// were. For example x = 0.5 changes nothing, 0.75 picks right and -0.8 picks left.
bool Dosk_Move_Ledge::TakeSidewaysInput(bool& rbLeft, u32 uLeftAnim, u32 uRightAnim)
{
    if (GetOwner() == nullptr)
        return false;
    const float x = GetRawStick().x;
    if (x > -MOVE_STICK && x < MOVE_STICK)
        return false;
    rbLeft = x <= -MOVE_STICK;
    m_uAnim = rbLeft ? uLeftAnim : uRightAnim;
    return true;
}

// Finds where the owner must stand for its hold marker to lie on the ledge. Returns false, with
// both outputs untouched, if there is no ledge, owner or marker.
bool Dosk_Move_Ledge::GetHangPose(Orvan_Vector_3& rxPosition, Orvan_Matrix_3x3& rxOrientation) const
{
    const Orvan_Attractor_Compiled* pxLedge = GetAttractor();
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Vector_3 m;
    if (pxLedge == nullptr || pxOwner == nullptr || !GetMarker(pxOwner, MARKER_HOLD, m, false))
        return false;
    Orvan_Vector_3 c;
    // The owner's position is related to the ledge with its ends drawn in by END_MARGIN, and the
    // resulting point is where the hands go.
    pxLedge->GetRelativePosition(pxOwner->GetCurrentPosition(), -END_MARGIN, nullptr, &c, nullptr, nullptr, true);
    GetOrientOppositeAttractor(rxOrientation);
    // The marker is in the actor's space, so it is rotated before being subtracted. With no
    // rotation, c = (5, -3, 1) and m = (0, -2, 0) give (5, -1, 1), and adding m back lands on c.
    rxPosition = c - rxOrientation * m;
    return true;
}

// Shared last step of the grabbing moves' Start. The ledge interaction is triggered only once a
// pose exists, so a failed grab does not set it off.
bool Dosk_Move_Ledge::TargetHangPose()
{
    Orvan_Vector_3 p;
    Orvan_Matrix_3x3 R;
    if (!GetHangPose(p, R))
        return false;
    SetTargetPosAndOri(p, R);
    Dosk_ServerEntity_InteractionTrigger::ClientTrigger(INTERACTION_LEDGE);
    return true;
}

// ---------------------------------------------------------------------------
// Grabbing

Dosk_Move_LedgeEnterJump::Dosk_Move_LedgeEnterJump(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ledge(pxSystem, HASH, 107, 0x83038000u, 0x20000000u)
{
}

bool Dosk_Move_LedgeEnterJump::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ledge::ShouldStart(pxMsg))
        return false;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    // The permission applies to players only. It is the other half of PreventLedgeGrab, which
    // LedgeRest calls when it finishes.
    if (pxOwner == nullptr || (pxPlayer != nullptr && !pxPlayer->IsLedgeGrabPermitted()))
        return false;
    const Orvan_Physics_Object* pxBody = pxOwner->GetPhysicsObject();
    if (pxBody != nullptr && pxBody->GetType() == ORVAN_PHYSICS_OBJECT_TYPE_ACTOR)
    {
        // Y grows downwards, so a negative y means the actor is still rising; the grab waits until
        // the top of the jump.
        Orvan_Vector_3 v;
        pxBody->GetActorJumpVelocity(v);
        if (v.y < 0.0f)
            return false;
    }
    return !BuddyInTheWay(ZERO, false, 0.1f);
}

bool Dosk_Move_LedgeEnterJump::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ledge::Start(pxMsg))
        return false;
    // The move object is reused and Update sets this flag late in a grab, so it must be cleared,
    // along with the timer, or the next grab would start with it already set.
    m_uFlags &= ~FLAG_ALWAYS_CHECK_NEXT_MOVES;
    m_fHangTime = 0.0f;
    if (Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this))
        pxPlayer->m_uJumpCount = 0;
    return TargetHangPose();
}

Dosk_Move* Dosk_Move_LedgeEnterJump::Update()
{
    // Until GRAB_ALONE_TIME of game time has built up, the follow-on moves are not constantly
    // checked. The flag is set before the base Update, so that call already sees it.
    m_fHangTime += Orvan_Timers::s_fGameTime;
    if (m_fHangTime >= GRAB_ALONE_TIME)
        m_uFlags |= FLAG_ALWAYS_CHECK_NEXT_MOVES;
    return Dosk_Move::Update();
}

Dosk_Move_LedgeEnterTop::Dosk_Move_LedgeEnterTop(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ledge(pxSystem, HASH, 12, 0xB1038000u, 0x20000000u)
{
}

bool Dosk_Move_LedgeEnterTop::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    // Skips the ledge family's ShouldStart on purpose of logic: that one demands an actor facing
    // the wall, which the top test excludes. The pending attractor is therefore set here.
    if (!Dosk_Move::ShouldStart(pxMsg))
        return false;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return false;
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    // Above 3 units per second (squared, 9) the actor is too fast to turn and climb down: (2, 0,
    // 2) gives 8 and passes, (3, 0, 1) gives 10 and fails. A small fall is exempt from the limit.
    if (pxCurrent == nullptr || pxCurrent->GetHash() != Dosk_Move_SmallFall::HASH)
    {
        Orvan_Vector_3 v;
        pxOwner->GetCurrentVelocity(v);
        if (v.LengthSquared() > 9.0f)
            return false;
    }
    // With y downwards, adding the actor's height looks at the space below it, where its body will
    // hang.
    if (BuddyInTheWay(Orvan_Vector_3(0.0f, pxOwner->GetHeight(), 0.4f), true, 0.0f))
        return false;
    const Orvan_Attractor_Compiled* const* ppxFound = nullptr;
    unsigned int uCount = 0;
    if (!m_pxMovementSystem->GetCachedAttractors(TYPE, &AttractorCanBeUsed_Top, nullptr, &ppxFound, &uCount) ||
        uCount == 0)
        return false;
    SetPendingAttractor(ppxFound[0]->m_uID);
    return true;
}

bool Dosk_Move_LedgeEnterTop::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ledge::Start(pxMsg))
        return false;
    m_uAnim = 12;
    return TargetHangPose();
}

// Reaching the target position ends the move even if the base class would let it run on.
bool Dosk_Move_LedgeEnterTop::HasFinished() const
{
    return Dosk_Move_Attractor::HasFinished() || IsAtTargetPosition(true);
}

void Dosk_Move_LedgeEnterTop::Finish()
{
    Orvan_Vector_3 p = ZERO;
    Orvan_Matrix_3x3 R = IDENTITY;
    if (!GetHangPose(p, R))
    {
        p = ZERO;
        R = IDENTITY;
    }
    // The pose is worked out afresh from where the owner is now, and must be set before the base
    // Finish runs.
    SetTargetPosAndOri(p, R);
    Dosk_Move_Attractor::Finish();
}

Dosk_Move_LedgeEnterWallClimb::Dosk_Move_LedgeEnterWallClimb(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ledge(pxSystem, HASH, 107, 0x83038000u, 0x20000000u)
{
}

bool Dosk_Move_LedgeEnterWallClimb::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    // Needs the stick pushed at least slightly up, so a climber who is not pushing up does not
    // catch the ledge.
    return Dosk_Move_Ledge::ShouldStart(pxMsg) && GetRawStick().y >= 0.1f && !BuddyInTheWay(ZERO, false, 0.1f);
}

bool Dosk_Move_LedgeEnterWallClimb::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ledge::Start(pxMsg))
        return false;
    if (Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this))
        pxPlayer->m_uJumpCount = 0;
    return TargetHangPose();
}

// ---------------------------------------------------------------------------
// Hanging

Dosk_Move_LedgeRest::Dosk_Move_LedgeRest(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ledge(pxSystem, HASH, 101, 0xF1138000u, 0x60000000u)
{
}

bool Dosk_Move_LedgeRest::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ledge::ShouldStart(pxMsg))
        return false;
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    // Waits for the running move to finish, so a grab or shuffle is not cut short by the rest
    // pose.
    return pxCurrent == nullptr || pxCurrent->HasFinished();
}

bool Dosk_Move_LedgeRest::HasFinished() const
{
    // Pulling the stick almost fully down lets go. An owner that is not a player counts as
    // finished at once.
    if (Dosk_GetPlayerOwner(*this) == nullptr || GetRawStick().y < -0.9f)
        return true;
    return Dosk_Move_Attractor::HasFinished();
}

void Dosk_Move_LedgeRest::Finish()
{
    Dosk_Move_Attractor::Finish();
    // Without this, the jump grab could catch the ledge the player has just let go of.
    if (Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this))
        pxPlayer->PreventLedgeGrab();
}

unsigned int Dosk_Move_LedgeRest::GetFidgetAnim() const
{
    // Gives 102 to 105; the lowest random bit is dropped. A step of 7 becomes 3 after the shift
    // and mask, hence 105.
    return 102 + ((Orvan_Random::s_xSharedGenerator.Step() >> 1) & 3);
}

Dosk_Move_LedgeExitTop::Dosk_Move_LedgeExitTop(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ledge(pxSystem, HASH, 108, 0xB1038000u, 0x20000000u)
{
}

// Climbing up needs a firm upward push and room at the place where the animation ends. An owner
// without a collision object cannot be tested and is refused.
bool Dosk_Move_LedgeExitTop::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ledge::ShouldStart(pxMsg))
        return false;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr || !(GetRawStick().y > 0.9f))
        return false;
    const Orvan_Physics_Object* pxBody = pxOwner->GetPhysicsObject();
    if (pxBody == nullptr || pxBody->GetCollisionObject() == nullptr)
        return false;
    const Orvan_Matrix_3x3& R = pxOwner->GetCurrentOrientation();
    Orvan_Vector_3 e;
    m_pxMovementSystem->GetAnimEndPosition(e, m_uAnim, pxOwner->GetCurrentPosition(), R, 1.0f);
    // Raises the test position by 0.2 (y grows downwards), so slight contact with the surface it
    // will stand on does not count as an obstacle.
    e.y -= 0.2f;
    return Orvan_Physics_System::CanPlaceObjectAt(e, R, *pxBody->GetCollisionObject(), pxBody->GetFlagsOfPolysToIgnore(),
                                                  -1, 0xFFFF, false, false);
}

// ---------------------------------------------------------------------------
// Shuffling

Dosk_Move_LedgeMove::Dosk_Move_LedgeMove(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ledge(pxSystem, HASH, 111, 0xF1138000u, 0xE0000000u)
{
}

// More than a test: a push past the threshold also rewrites m_bLeft and the animation, 110 for
// left and 111 for right.
bool Dosk_Move_LedgeMove::IsInputCorrect()
{
    return TakeSidewaysInput(m_bLeft, 110, 111);
}

// Tells whether the owner can go on in the direction held in m_bLeft without its side passing the
// ledge's end, or running into a buddy 0.2 to that side.
bool Dosk_Move_LedgeMove::CanMove(const Orvan_Attractor_Compiled* pxAttractor) const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Vector_3 xHold, xSide;
    if (pxOwner == nullptr || pxAttractor == nullptr || !GetMarker(pxOwner, MARKER_HOLD, xHold, true) ||
        !GetMarker(pxOwner, MARKER_SIDE, xSide, false))
        return false;
    if (BuddyInTheWay(Orvan_Vector_3(m_bLeft ? -0.2f : 0.2f, 0.0f, 0.0f), true, 0.0f))
        return false;
    // The side marker sits on the actor's left, at negative x, so negating it gives the half width
    // to keep from either end.
    const float w = -xSide.x;
    float t = 0.0f;
    pxAttractor->GetRelativePosition(xHold, 0.0f, &t, nullptr, nullptr, nullptr, false);
    Orvan_Vector_3 r = pxOwner->GetCurrentOrientation().GetColumn(0);
    if (m_bLeft)
        r = -r;
    const Orvan_Vector_3 u = pxAttractor->m_axNodes[1].m_xPosition - pxAttractor->m_axNodes[0].m_xPosition;
    // A negative dot means travel towards node 0, where t shrinks; otherwise t grows towards node
    // 1. On a ledge 4 long with w = 0.3, a hold at t = 3.8 may go towards node 0 (3.8 >= 0.3) but
    // not towards node 1 (3.8 > 3.7).
    return r.Dot(u) < 0.0f ? t >= w : t <= pxAttractor->GetAxisLength() - w;
}

bool Dosk_Move_LedgeMove::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    // The order matters: the base call sets the pending attractor and IsInputCorrect sets m_bLeft,
    // and CanMove needs both.
    return Dosk_Move_Ledge::ShouldStart(pxMsg) && IsInputCorrect() && CanMove(GetPendingAttractor());
}

bool Dosk_Move_LedgeMove::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    // Left over from the previous shuffle, a set flag would end this one at once.
    m_bStopRequested = false;
    return Dosk_Move_Attractor::Start(pxMsg) && GetAttractor() != nullptr;
}

Dosk_Move* Dosk_Move_LedgeMove::Update()
{
    // The old direction is saved first because IsInputCorrect overwrites it. Releasing or
    // reversing the stick requests a stop, which stays requested until the next Start even if the
    // stick returns.
    const bool bWasLeft = m_bLeft;
    if (!IsInputCorrect() || m_bLeft != bWasLeft)
        m_bStopRequested = true;
    return Dosk_Move::Update();
}

bool Dosk_Move_LedgeMove::HasFinished() const
{
    if (Dosk_Move_Attractor::HasFinished() || !CanMove(GetAttractor()))
        return true;
    return m_bStopRequested;
}

// ---------------------------------------------------------------------------
// Corners

Dosk_Move_LedgeCorner::Dosk_Move_LedgeCorner(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ledge(pxSystem, HASH, 113, 0x91038000u, 0x20000000u)
{
}

bool Dosk_Move_LedgeCorner::IsInputCorrect()
{
    return TakeSidewaysInput(m_bLeft, 112, 113);
}

// Accepts a ledge round an outer corner: its normal must point the way the actor is moving, within
// about 26 degrees, and its volume must hold a point beside the actor.
bool Dosk_Move_LedgeCorner::AttractorCanBeUsed_Corner(const Orvan_Attractor_Compiled* pxAttractor, bool bLeft)
{
    const Dosk_ClientEntity_Actor* pxActor = Dosk_Movement_System::GetCallbackActor();
    if (pxActor == nullptr || pxAttractor == nullptr)
        return false;
    const Orvan_Matrix_3x3& O = pxActor->GetCurrentOrientation();
    Orvan_Vector_3 r = O.GetColumn(0);
    if (bLeft)
        r = -r;
    Orvan_Vector_3 n;
    pxAttractor->GetNormal(n);
    if (n.Dot(r) < 0.9f)
        return false;
    const Dosk_Movement_System* pxSystem = pxActor->GetMovementSystem();
    const auto* pxHeld = pxSystem != nullptr ? dynamic_cast<const Dosk_Move_Attractor*>(pxSystem->GetCurrentMove()) : nullptr;
    // While a ledge is held, the new one must share an end with it, to within 0.001 (squared,
    // 0.000001). If the current move holds none, this test is skipped.
    if (const Orvan_Attractor_Compiled* c = pxHeld != nullptr ? pxHeld->GetAttractor() : nullptr)
    {
        bool bShared = false;
        for (const Orvan_Attractor_Node_Data& a : pxAttractor->m_axNodes)
            for (const Orvan_Attractor_Node_Data& b : c->m_axNodes)
                bShared = bShared || (a.m_xPosition - b.m_xPosition).LengthSquared() < 0.000001f;
        if (!bShared)
            return false;
    }
    Orvan_Vector_3 xSide;
    if (!GetMarker(pxActor, MARKER_SIDE, xSide, false))
        return false;
    // The marker is for the left side, so it is mirrored for a move to the right.
    if (!bLeft)
        xSide.x = -xSide.x;
    Orvan_Vector_3 p = O * xSide + pxActor->GetCurrentPosition();
    // Lifts the side point by 1, y growing downwards, before it is tested against the new ledge's
    // volume and the front of its plane.
    p.y -= 1.0f;
    return pxAttractor->Contains(p, 0.4f, 0.0f) && (p - pxAttractor->m_axNodes[0].m_xPosition).Dot(n) > 0.0f;
}

bool Dosk_Move_LedgeCorner::AttractorCanBeUsed_CornerLeft(const Orvan_Attractor_Compiled* pxAttractor)
{
    // The filter is a plain function pointer with no room for a direction, so each side has its
    // own wrapper.
    return AttractorCanBeUsed_Corner(pxAttractor, true);
}

bool Dosk_Move_LedgeCorner::AttractorCanBeUsed_CornerRight(const Orvan_Attractor_Compiled* pxAttractor)
{
    return AttractorCanBeUsed_Corner(pxAttractor, false);
}

bool Dosk_Move_LedgeCorner::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ledge::ShouldStart(pxMsg) || !IsInputCorrect() || GetOwner() == nullptr)
        return false;
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    // Unlike the rest pose, a corner may cut into a running move, but only one that allows it.
    if (pxCurrent != nullptr && !pxCurrent->CanBeAborted())
        return false;
    Orvan_Vector_3 e;
    // From the origin with no rotation, the end point is an offset in the actor's space, like the
    // sideways offset tested next to it. m_uAnim was chosen by IsInputCorrect above.
    m_pxMovementSystem->GetAnimEndPosition(e, m_uAnim, ZERO, IDENTITY, 1.0f);
    if (BuddyInTheWay(e, true, 0.0f) || BuddyInTheWay(Orvan_Vector_3(m_bLeft ? -0.2f : 0.2f, 0.0f, 0.0f), true, 0.0f))
        return false;
    const Orvan_Attractor_Compiled* const* ppxFound = nullptr;
    unsigned int uCount = 0;
    return m_pxMovementSystem->GetCachedAttractors(
               TYPE, m_bLeft ? &AttractorCanBeUsed_CornerLeft : &AttractorCanBeUsed_CornerRight, nullptr, &ppxFound,
               &uCount) &&
           uCount > 0;
}

// ---------------------------------------------------------------------------
// The graph

void Dosk_SetupLedgeMoves(Dosk_Movement_System* S)
{
    if (S == nullptr)
        return;
    Dosk_Move* pxEnterTop = new Dosk_Move_LedgeEnterTop(S);
    Dosk_Move* pxEnterJump = new Dosk_Move_LedgeEnterJump(S);
    Dosk_Move* pxRest = new Dosk_Move_LedgeRest(S);
    Dosk_Move* pxExitTop = new Dosk_Move_LedgeExitTop(S);
    Dosk_Move* pxMove = new Dosk_Move_LedgeMove(S);
    Dosk_Move* pxCorner = new Dosk_Move_LedgeCorner(S);
    // Looked up, not built here, as is the ladder slide below, so both must be registered before
    // this function runs.
    Dosk_Move* pxJumpOff = S->GetMove(Dosk_Move_Attractor_ExitJump::HASH);
    // Climbing down from the top passes through the jump grab, which in turn leads to the rest
    // pose.
    pxEnterTop->SetNextMoves({pxJumpOff, pxEnterJump});
    pxEnterJump->SetNextMoves({pxJumpOff, pxExitTop, pxRest});
    pxRest->SetNextMoves({pxJumpOff, pxExitTop, pxMove, pxCorner, S->GetMove(Dosk_Move_LadderSlideDown::HASH)});
    pxMove->SetNextMoves({pxJumpOff, pxRest, pxCorner});
    pxCorner->SetNextMoves({pxJumpOff, pxRest});
    pxExitTop->SetNextMoves({pxJumpOff});
}
