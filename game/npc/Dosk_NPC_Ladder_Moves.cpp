/*
 * Takes an AI character along a ladder through a chain of moves that hand over by way of the
 * movement system's current move. An incoming move reads the one being left: whether it has
 * finished, which ladder it uses and which way it was going. StartOnLadder turns gravity off on
 * the owner's server body, and Finish or Abort turns it back on. Heights use a y that grows
 * downwards, so climbing lowers y. Blocking compares the owner's server box with the boxes of
 * client players.
 */
#include "game/npc/Dosk_NPC_Ladder_Moves.h"

#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Player_Ladder_Moves.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 CHARACTER_WIBB = 6;
const Orvan_Matrix_3x3 IDENTITY(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const Orvan_Vector_3 ZERO(0.0f, 0.0f, 0.0f);

// Both halves of a character share a GUID, which leads from the client owner to the server body.
// The result can be null at each step.
Orvan_Physics_Object* ServerBody(const Dosk_ClientEntity_Actor* pxOwner)
{
    Dosk_ServerEntity_Actor* pxServer =
        pxOwner != nullptr ? Dosk_ServerEntity_Actor::FindEntity(pxOwner->GetGUID()) : nullptr;
    return pxServer != nullptr ? pxServer->GetPhysicsObject() : nullptr;
}

// Touching counts.
bool Overlap(const Orvan_Bounding_Box& a, const Orvan_Bounding_Box& b)
{
    return a.fMinX <= b.fMaxX && b.fMinX <= a.fMaxX && a.fMinY <= b.fMaxY && b.fMinY <= a.fMaxY &&
           a.fMinZ <= b.fMaxZ && b.fMinZ <= a.fMaxZ;
}

void MoveY(Orvan_Bounding_Box& rxBox, float fBy)
{
    rxBox.fMinY += fBy;
    rxBox.fMaxY += fBy;
}

bool OverlapsPlayer(const Orvan_Bounding_Box& xBox, const Dosk_ClientEntity_Player& rxPlayer)
{
    const Orvan_Physics_Object* pxBody = rxPlayer.GetPhysicsObject();
    return pxBody != nullptr && Overlap(xBox, pxBody->GetBoundingBox());
}
} // namespace

// ---------------------------------------------------------------------------
// The family's base

Dosk_NPC_Move_Ladder::Dosk_NPC_Move_Ladder(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim)
    : Dosk_Move_Attractor(pxSystem, uHash)
{
    m_uAnim = uAnim;
}

const Orvan_Vector_3& Dosk_NPC_Move_Ladder::TopEnd(const Orvan_Attractor_Compiled& rxLadder)
{
    return Dosk_LadderUpperEnd(rxLadder);
}

// Compares addresses, not coordinates, so the upper end must be a reference into the ladder's own
// nodes. The other of nodes 0 and 1 is returned even when both heights are equal.
const Orvan_Vector_3& Dosk_NPC_Move_Ladder::LowerEnd(const Orvan_Attractor_Compiled& rxLadder)
{
    const Orvan_Vector_3& xTop = Dosk_LadderUpperEnd(rxLadder);
    return &xTop == &rxLadder.m_axNodes[0].m_xPosition ? rxLadder.m_axNodes[1].m_xPosition
                                                       : rxLadder.m_axNodes[0].m_xPosition;
}

// Leaves the marker a whole number of rungs from the lower end plus BOTTOM_ROOM. With a marker at
// 10.0 and a lower end at 15.0, fmod(15.4 - 10.0, 0.25) is 0.15, so the result is 10.15, 21 rungs
// above 15.4. A marker above that base moves down by less than one rung.
float Dosk_NPC_Move_Ladder::SnapToRung(float fMarkerY, float fLowerEndY)
{
    const double m = fMarkerY;
    return static_cast<float>(m + std::fmod(static_cast<double>(fLowerEndY) + BOTTOM_ROOM - m, RUNG_SPACING));
}

void Dosk_NPC_Move_Ladder::SetServerGravity(bool bFeels) const
{
    if (Orvan_Physics_Object* pxBody = ServerBody(GetOwner()))
        pxBody->SetFeelsGravity(bFeels);
}

bool Dosk_NPC_Move_Ladder::StartOnLadder(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Attractor::Start(pxMsg))
        return false;
    // Gravity goes off only after the base start has succeeded, so a start the base refuses leaves
    // the body as it was.
    SetServerGravity(false);
    return true;
}

Dosk_Move* Dosk_NPC_Move_Ladder::Update()
{
    // Ends the hold in GetPosition: from the first update on, the base's position is used instead
    // of m_xStartPos.
    m_bFirstFrame = false;
    return Dosk_Move_Attractor::Update();
}

void Dosk_NPC_Move_Ladder::GetPosition(Orvan_Vector_3& rxOut) const
{
    if (m_bFirstFrame)
        rxOut = m_xStartPos;
    else
        Dosk_Move_Attractor::GetPosition(rxOut);
}

void Dosk_NPC_Move_Ladder::Abort()
{
    // Gives back what StartOnLadder took; leaving a ladder move without this would keep the body
    // weightless.
    SetServerGravity(true);
    Dosk_Move_Attractor::Abort();
}

void Dosk_NPC_Move_Ladder::Finish()
{
    SetServerGravity(true);
    Dosk_Move_Attractor::Finish();
}

const Dosk_Move_Attractor* Dosk_NPC_Move_Ladder::CurrentAttractorMove() const
{
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    // Null when this move is itself the current one, when there is no current move, or when that
    // move uses no attractor.
    return pxCurrent != this ? dynamic_cast<const Dosk_Move_Attractor*>(pxCurrent) : nullptr;
}

bool Dosk_NPC_Move_Ladder::AdoptCurrentAttractor()
{
    const Dosk_Move_Attractor* pxCurrent = CurrentAttractorMove();
    // Without a ladder to take over, the id already held stays, and the result depends on this
    // move's own attractor.
    if (pxCurrent != nullptr && pxCurrent->GetAttractor() != nullptr)
        m_uAttractorID = pxCurrent->GetAttractorID();
    return GetAttractor() != nullptr;
}

float Dosk_NPC_Move_Ladder::OwnerY() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    // The fallback 0.0 looks like a real height, so the climb's HasFinished tests the owner before
    // comparing.
    return pxOwner != nullptr ? pxOwner->GetCurrentPosition().y : 0.0f;
}

bool Dosk_NPC_Move_Ladder::GetWatchedBox(Orvan_Bounding_Box& rxBox) const
{
    const Orvan_Physics_Object* pxBody = ServerBody(GetOwner());
    if (pxBody == nullptr)
        return false;
    rxBox = pxBody->GetBoundingBox();
    // Only x and z grow; the callers adjust y themselves for the direction of travel.
    rxBox.fMinX -= SIDE_ROOM;
    rxBox.fMaxX += SIDE_ROOM;
    rxBox.fMinZ -= SIDE_ROOM;
    rxBox.fMaxZ += SIDE_ROOM;
    return true;
}

void Dosk_NPC_Move_Ladder::BoxesBelow(const Orvan_Bounding_Box& xBox, Orvan_Bounding_Box& rxFirst,
                                      Orvan_Bounding_Box& rxSecond)
{
    // A box from y 0 to 2 gives a first box from 1.75 to 4.25 and a second from 3.5 to 6, so the
    // two overlap and leave no gap.
    rxFirst = xBox;
    rxFirst.fMaxY += SIDE_ROOM;
    MoveY(rxFirst, BELOW_STEP);
    rxSecond = rxFirst;
    MoveY(rxSecond, BELOW_STEP);
}

template <class F> void Dosk_NPC_Move_Ladder::ForEachPossibleBlocker(F&& f) const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return;
    // The lambda cannot break off the list walk, so bDone turns the remaining visits into no-ops.
    bool bDone = false;
    Dosk_ClientEntity_Player::s_xList.ForEach([&](Dosk_ClientEntity_Player* pxPlayer) {
        if (bDone || pxPlayer->GetCharacterType() == pxOwner->GetCharacterType() ||
            pxPlayer->GetCharacterType() == CHARACTER_WIBB)
            return;
        bDone = f(*pxPlayer);
    });
}

// ---------------------------------------------------------------------------
// Getting on

Dosk_NPC_Move_LadderEnter::Dosk_NPC_Move_LadderEnter(Dosk_Movement_System* pxSystem)
    : Dosk_NPC_Move_Ladder(pxSystem, HASH, ANIM_FOOT)
{
    ClearFlags(FLAG_VELOCITY_BASED | FLAG_HOLD);
}

bool Dosk_NPC_Move_LadderEnter::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    // The size is tested before the id is read; a null or short message refuses the start before
    // any state changes.
    const Orvan_Attractor_Compiled* pxLadder =
        pxMsg != nullptr && pxMsg->HasBytes(START_SIZE) ? Find(pxMsg->GetWord(OFFSET_ATTRACTOR_ID)) : nullptr;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxLadder == nullptr || pxOwner == nullptr)
        return false;
    const float y = pxOwner->GetCurrentPosition().y;
    // The end nearer in height wins, and a tie goes to the top. With ends at 10 and 20, an owner
    // at 18 is 8 from the top and 2 from the foot, so it enters at the foot. The climbs read this
    // through EntersAtFoot.
    m_bEnterAtFoot = std::fabs(y - TopEnd(*pxLadder).y) > std::fabs(y - LowerEnd(*pxLadder).y);
    m_uAnim = m_bEnterAtFoot ? ANIM_FOOT : ANIM_TOP;
    SetPendingAttractor(pxLadder->m_uID);
    if (!StartOnLadder(pxMsg))
        return false;
    Orvan_Matrix_3x3 R;
    Orvan_Vector_3 xTarget = m_xStartPos;
    if (m_bEnterAtFoot)
    {
        GetOrientOppositeAttractor(R);
        AlignMarkerWithAttractor(MARKER_HANDS, R, m_xStartPos, xTarget);
    }
    else
    {
        Orvan_Vector_3 m;
        if (!GetMarker(pxOwner, MARKER_TOP, m, false))
            return false;
        Orvan_Vector_3 n;
        pxLadder->GetNormal(n);
        Orvan_Maths::OrientationFromDirection(R, n);
        // Solves target + R * m = top end, so the rotated marker lands on the ladder's upper end.
        xTarget = TopEnd(*pxLadder) - R * m;
    }
    SetTargetPosAndOri(xTarget, R);
    return true;
}

// ---------------------------------------------------------------------------
// Climbing

Dosk_NPC_Move_LadderClimb::Dosk_NPC_Move_LadderClimb(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim,
                                                     bool bUp)
    : Dosk_NPC_Move_Ladder(pxSystem, uHash, uAnim), m_bUp(bUp)
{
    SetFlags(FLAG_LOOP_ANIM);
    ClearFlags(FLAG_VELOCITY_BASED);
    m_uAttractorFlags = ATTRACTOR_ATTACH | ATTRACTOR_FACE;
    m_uMarkerHash = MARKER_HANDS;
}

bool Dosk_NPC_Move_LadderClimb::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_NPC_Move_Ladder::ShouldStart(pxMsg))
        return false;
    // Only a finished enter or idle move leads into a climb. Up and down are both offered, and the
    // comparison at the end lets just one of them accept.
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    if (pxCurrent == nullptr || !pxCurrent->HasFinished())
        return false;
    bool bUpward;
    if (const auto* pxEnter = dynamic_cast<const Dosk_NPC_Move_LadderEnter*>(pxCurrent))
        bUpward = pxEnter->EntersAtFoot();
    else if (const auto* pxIdle = dynamic_cast<const Dosk_NPC_Move_LadderIdle*>(pxCurrent))
        bUpward = pxIdle->IsGoingUp();
    else
        return false;
    return bUpward == m_bUp;
}

bool Dosk_NPC_Move_LadderClimb::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!StartOnLadder(pxMsg) || !AdoptCurrentAttractor())
        return false;
    const Orvan_Attractor_Compiled& rxLadder = *GetAttractor();
    if (m_bUp)
    {
        Orvan_Vector_3 xHands(0.0f, 0.0f, 0.0f);
        GetMarker(GetOwner(), MARKER_HANDS, xHands, false);
        // The owner's height at which the hands reach the top. With a top at 10 and a hands offset
        // of -1.5 the limit is 11.5.
        m_fLimit = TopEnd(rxLadder).y - xHands.y;
    }
    else
        m_fLimit = LowerEnd(rxLadder).y - BOTTOM_ROOM;
    Orvan_Vector_3 xEnd(0.0f, 0.0f, 0.0f);
    // Measured from the origin without rotation, the end position is the travel of one cycle. Its
    // y is signed: a cycle that climbs gives a negative rise.
    m_pxMovementSystem->GetAnimEndPosition(xEnd, m_uAnim, ZERO, IDENTITY, 1.0f);
    m_fCycleRise = xEnd.y;
    // The move object is reused, and a blocked climb leaves this flag set. Without the reset the
    // next climb would ask its next moves from the beginning.
    ClearFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES);
    m_bFirstFrame = true;
    return true;
}

bool Dosk_NPC_Move_LadderClimb::HasFinished() const
{
    if (Dosk_NPC_Move_Ladder::HasFinished() || GetOwner() == nullptr)
        return true;
    // An up climb with limit 11.5 ends at y 11.51 or less. A down climb to a lower end at 20 has
    // limit 19.6 and ends at 19.6 or more.
    return m_bUp ? OwnerY() <= m_fLimit + TOP_ROOM : OwnerY() >= m_fLimit;
}

bool Dosk_NPC_Move_LadderClimb::IsBlocked() const
{
    Orvan_Bounding_Box xBox;
    if (!GetWatchedBox(xBox))
        return false;
    Orvan_Bounding_Box xFirst, xSecond;
    if (m_bUp)
    {
        // Tests where the next cycle will end, with SIDE_ROOM more above. With a rise of -0.5, a
        // box from 0 to 2 becomes -1 to 1.5.
        MoveY(xBox, m_fCycleRise);
        xBox.fMinY -= SIDE_ROOM;
    }
    else
        BoxesBelow(xBox, xFirst, xSecond);
    const float fOwnerY = OwnerY();
    bool bBlocked = false;
    ForEachPossibleBlocker([&](const Dosk_ClientEntity_Player& rxPlayer) {
        // Going up, an overlapping player below the owner's height does not block, so a follower
        // cannot stop the climb. Going down, overlap with either box is enough.
        bBlocked = m_bUp ? OverlapsPlayer(xBox, rxPlayer) && rxPlayer.GetCurrentPosition().y <= fOwnerY
                         : OverlapsPlayer(xFirst, rxPlayer) || OverlapsPlayer(xSecond, rxPlayer);
        return bBlocked;
    });
    return bBlocked;
}

Dosk_Move* Dosk_NPC_Move_LadderClimb::Update()
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    // While blocked, StepOnAnimationLoop is skipped, so no further cycle is added to the start.
    if (pxOwner != nullptr && pxOwner->GetCurrentAnimationController() != nullptr)
    {
        // Blocked, the waiting moves are asked from now on.
        if (IsBlocked())
            SetFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES);
        else
            StepOnAnimationLoop(m_fCycleRise);
    }
    return Dosk_NPC_Move_Ladder::Update();
}

// ---------------------------------------------------------------------------
// Getting off

Dosk_NPC_Move_LadderExit::Dosk_NPC_Move_LadderExit(Dosk_Movement_System* pxSystem)
    : Dosk_NPC_Move_Ladder(pxSystem, HASH, ANIM_TOP)
{
    ClearFlags(FLAG_VELOCITY_BASED);
}

bool Dosk_NPC_Move_LadderExit::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    // Getting off needs a finished move; an interrupted climb is left to the idle or stop move
    // offered beside this one.
    return Dosk_NPC_Move_Ladder::ShouldStart(pxMsg) && pxCurrent != nullptr && pxCurrent->HasFinished();
}

bool Dosk_NPC_Move_LadderExit::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    const Dosk_Move_Attractor* pxCurrent = CurrentAttractorMove();
    const Orvan_Attractor_Compiled* pxLadder = pxCurrent != nullptr ? pxCurrent->GetAttractor() : nullptr;
    if (pxLadder == nullptr)
        return false;
    SetPendingAttractor(pxLadder->m_uID);
    const float y = OwnerY();
    // The nearer end picks the animation, and a tie goes to the top, as when getting on.
    m_uAnim = std::fabs(y - LowerEnd(*pxLadder).y) < std::fabs(y - TopEnd(*pxLadder).y) ? ANIM_FOOT : ANIM_TOP;
    if (!StartOnLadder(pxMsg))
        return false;
    m_bFirstFrame = true;
    return true;
}

// ---------------------------------------------------------------------------
// Waiting

Dosk_NPC_Move_LadderIdle::Dosk_NPC_Move_LadderIdle(Dosk_Movement_System* pxSystem)
    : Dosk_NPC_Move_Ladder(pxSystem, HASH, ANIM)
{
    // The wait ends because of players, not the animation, so the next moves have to be asked all
    // the time.
    SetFlags(FLAG_ALWAYS_CHECK_NEXT_MOVES | FLAG_LOOP_ANIM);
    ClearFlags(FLAG_ANIMATED_BLEND);
    m_uAttractorFlags = ATTRACTOR_ATTACH | ATTRACTOR_FACE;
    m_uMarkerHash = MARKER_HANDS;
}

bool Dosk_NPC_Move_LadderIdle::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_NPC_Move_Ladder::ShouldStart(pxMsg))
        return false;
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    if (pxCurrent == nullptr)
        return false;
    // The direction is recorded here, while the move being left is still known, and the climbs
    // read it later through IsGoingUp. A down climb arrives by way of the finished slide stop.
    if (pxCurrent->GetHash() == Dosk_NPC_Move_LadderSlideStop::HASH && pxCurrent->HasFinished())
    {
        m_bGoingUp = false;
        return true;
    }
    // An up climb hands over unfinished; one that has reached its limit belongs to the exit.
    if (pxCurrent->GetHash() == Dosk_NPC_Move_LadderClimbUp::HASH && !pxCurrent->HasFinished())
    {
        m_bGoingUp = true;
        return true;
    }
    return false;
}

bool Dosk_NPC_Move_LadderIdle::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    const Dosk_Move_Attractor* pxCurrent = CurrentAttractorMove();
    if (pxCurrent == nullptr || pxCurrent->GetAttractor() == nullptr)
        return false;
    SetPendingAttractor(pxCurrent->GetAttractorID());
    return StartOnLadder(pxMsg);
}

bool Dosk_NPC_Move_LadderIdle::HasFinished() const
{
    Orvan_Bounding_Box xBox;
    // Without an owner or a server body there is nothing to watch, so the wait ends at once.
    if (GetOwner() == nullptr || !GetWatchedBox(xBox))
        return true;
    Orvan_Bounding_Box xFirst, xSecond;
    if (m_bGoingUp)
    {
        // Shifts the box upwards and makes it 0.5 taller: 0 to 2 becomes -2 to 0.5.
        xBox.fMinY -= 2.0f;
        xBox.fMaxY -= 1.5f;
    }
    else
        BoxesBelow(xBox, xFirst, xSecond);
    const float fOwnerY = OwnerY();
    // Stays false when no player qualifies, which lets the climb resume.
    bool bWait = false;
    // Only the first player that could be in the way decides.
    ForEachPossibleBlocker([&](const Dosk_ClientEntity_Player& rxPlayer) {
        // Going up, a player at or above the owner's height prolongs the wait even without
        // overlap.
        bWait = m_bGoingUp ? OverlapsPlayer(xBox, rxPlayer) || rxPlayer.GetCurrentPosition().y <= fOwnerY
                           : OverlapsPlayer(xFirst, rxPlayer) || OverlapsPlayer(xSecond, rxPlayer);
        return true;
    });
    return !bWait;
}

// ---------------------------------------------------------------------------
// Stopping on a rung

Dosk_NPC_Move_LadderSlideStop::Dosk_NPC_Move_LadderSlideStop(Dosk_Movement_System* pxSystem)
    : Dosk_NPC_Move_Ladder(pxSystem, HASH, ANIM)
{
    SetFlags(FLAG_FOLLOW_ANIM_TIME);
    ClearFlags(FLAG_VELOCITY_BASED | FLAG_LOOP_ANIM);
}

bool Dosk_NPC_Move_LadderSlideStop::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    // Accepts only an interrupted down climb; one that reached its limit goes to the exit.
    return Dosk_NPC_Move_Ladder::ShouldStart(pxMsg) && pxCurrent != nullptr &&
           pxCurrent->GetHash() == Dosk_NPC_Move_LadderClimbDown::HASH && !pxCurrent->HasFinished();
}

bool Dosk_NPC_Move_LadderSlideStop::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!StartOnLadder(pxMsg) || !AdoptCurrentAttractor())
        return false;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Vector_3 xTarget = pxOwner->GetCurrentPosition();
    // A rung is chosen only while a cached ladder passes the front test; otherwise the owner stops
    // at its present height.
    if (m_pxMovementSystem->GetBestCachedAttractor(Dosk_Move_Ladder::TYPE, &Dosk_Move_Ladder::AttractorCanBeUsed_Front,
                                                   nullptr) != nullptr)
    {
        Orvan_Vector_3 xWorld = xTarget, xLocal(0.0f, 0.0f, 0.0f);
        GetMarker(pxOwner, MARKER_HANDS, xWorld, true);
        GetMarker(pxOwner, MARKER_HANDS, xLocal, false);
        // The snapped height is for the hands, so their offset is subtracted to get the owner's.
        // Hands at 10.0 with offset -1.5 and a lower end at 15.0 snap to 10.15, which puts the
        // owner at 11.65.
        xTarget.y = SnapToRung(xWorld.y, LowerEnd(*GetAttractor()).y) - xLocal.y;
    }
    Orvan_Matrix_3x3 R;
    GetOrientOppositeAttractor(R);
    SetTargetPosAndOri(xTarget, R);
    return true;
}

// ---------------------------------------------------------------------------
// The graph

void Dosk_SetupNPCLadderMoves(Dosk_Movement_System* S)
{
    if (S == nullptr)
        return;
    Dosk_Move* pxEnter = new Dosk_NPC_Move_LadderEnter(S);
    Dosk_Move* pxUp = new Dosk_NPC_Move_LadderClimbUp(S);
    Dosk_Move* pxDown = new Dosk_NPC_Move_LadderClimbDown(S);
    Dosk_Move* pxExit = new Dosk_NPC_Move_LadderExit(S);
    Dosk_Move* pxIdle = new Dosk_NPC_Move_LadderIdle(S);
    Dosk_Move* pxStop = new Dosk_NPC_Move_LadderSlideStop(S);
    // Each list only offers candidates; their ShouldStart chooses by the state of the move being
    // left. Up goes straight to idle when blocked, while down passes through the stop first, so
    // that it waits on a rung.
    pxEnter->SetNextMoves({pxUp, pxDown});
    pxUp->SetNextMoves({pxIdle, pxExit});
    pxDown->SetNextMoves({pxStop, pxExit});
    pxIdle->SetNextMoves({pxDown, pxUp});
    pxStop->SetNextMoves({pxIdle});
}
