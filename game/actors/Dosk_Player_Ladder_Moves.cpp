/*
 * Lets a character climb onto a ladder from the ground, the air or the top, move along it and
 * leave it. The shared ShouldStart finds the ladder, stores it as pending and computes the band of
 * heights the owner may occupy, so the derived tests call it before they read those limits. World
 * y grows downward: the top limit is the smaller number and the bottom limit the larger. Stick
 * direction, the limits and a check for other characters nearby choose between resting, climbing,
 * sliding and leaving. Dosk_SetupLadderMoves creates the moves and links which may follow which.
 */
#include "game/actors/Dosk_Player_Ladder_Moves.h"

#include "engine/animation/Orvan_AnimationController.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"

#include <cmath>

// Defined ahead of the constants below, so it is constructed before any of them that need run-time
// initialisation.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr u32 INTERACTION_LADDER = 7;
constexpr float ENTER_STICK = 0.1f;
// Climbing needs more than this much room below the top limit, and leaving at the top needs no
// more than this. Sharing the value means that a given height allows one or the other, not both.
constexpr float TOP_ROOM = 0.01f;
const Orvan_Matrix_3x3 IDENTITY(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const Orvan_Vector_3 ZERO(0.0f, 0.0f, 0.0f);
// Offsets from the owner at which another character blocks the way: half a unit up for climbing,
// one and a half down for sliding.
const Orvan_Vector_3 JUST_ABOVE(0.0f, -0.5f, 0.0f);
const Orvan_Vector_3 BELOW(0.0f, 1.5f, 0.0f);

// The third column of the orientation is the direction the actor looks along.
Orvan_Vector_3 Facing(const Dosk_ClientEntity_Actor& rxActor)
{
    return rxActor.GetCurrentOrientation().GetColumn(2);
}
} // namespace

// The smaller y is the higher end, and a tie gives node 0. The result refers into the attractor
// itself; ShouldStart compares its address to tell which node is the lower one.
const Orvan_Vector_3& Dosk_LadderUpperEnd(const Orvan_Attractor_Compiled& a)
{
    return a.m_axNodes[1].m_xPosition.y < a.m_axNodes[0].m_xPosition.y ? a.m_axNodes[1].m_xPosition
                                                                        : a.m_axNodes[0].m_xPosition;
}

// ---------------------------------------------------------------------------
// The family's base

Dosk_Move_Ladder::Dosk_Move_Ladder(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim, u32 uFlags,
                                   u32 uAttractorFlags)
    : Dosk_Move_Attractor(pxSystem, uHash)
{
    // These values replace the base class's flags completely, unlike the jump moves, which keep
    // most of them.
    m_uAnim = uAnim;
    m_uFlags = uFlags;
    m_uAttractorFlags = uAttractorFlags;
    m_uMarkerHash = MARKER_HANDS;
}

// A filter handed to the attractor search as a plain function, so it gets its actor from the
// movement system rather than from a move. It accepts a ladder the actor faces from its climbing
// side with the hands in reach.
bool Dosk_Move_Ladder::AttractorCanBeUsed_Front(const Orvan_Attractor_Compiled* pxAttractor)
{
    const Dosk_ClientEntity_Actor* pxActor = Dosk_Movement_System::GetCallbackActor();
    if (pxActor == nullptr || pxAttractor == nullptr)
        return false;
    Orvan_Vector_3 n;
    pxAttractor->GetNormal(n);
    // The normal points out toward the climber, so a positive product means that the actor has its
    // back to the ladder.
    if (n.Dot(Facing(*pxActor)) > 0.0f)
        return false;
    Orvan_Vector_3 d = pxActor->GetCurrentPosition() - pxAttractor->m_axNodes[0].m_xPosition;
    d.y = 0.0f;
    // Measured on the ground plane: the actor must stand on the side the normal points to. Exactly
    // in the ladder's plane counts as the wrong side.
    if (d.Dot(n) <= 0.0f)
        return false;
    Orvan_Vector_3 xHands;
    if (!GetMarker(pxActor, MARKER_HANDS, xHands, true))
        return false;
    // Down is positive, so the point tested lies half a unit below the hands.
    xHands.y += 0.5f;
    return pxAttractor->Contains(xHands, 0.0f, 0.0f);
}

// Moves the hands down to the next rung, with rungs counted upward from the ladder's lower end.
// Adding the margin back to the limit restores that end. With a rung spacing of 0.3, a lower end
// at y 10 and hands at 8.6, the distance 1.4 leaves 0.2, so the hands go to 8.8, four rungs above
// the end. Hands below the end give a negative remainder and move up.
float Dosk_Move_Ladder::SnapToRung(float fHandsY, float fBottomLimit)
{
    const double w = fHandsY;
    return static_cast<float>(w + std::fmod(static_cast<double>(fBottomLimit) + BOTTOM_MARGIN - w, RUNG_SPACING));
}

// Besides answering, this stores both height limits and the pending ladder, which the derived
// tests and Start methods use. It overwrites them whenever a ladder is found, even if the derived
// test then refuses.
bool Dosk_Move_Ladder::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move::ShouldStart(pxMsg))
        return false;
    const Orvan_Attractor_Compiled* pxLadder =
        m_pxMovementSystem->GetBestCachedAttractor(TYPE, &AttractorCanBeUsed_Front, nullptr);
    if (pxLadder == nullptr)
        return false;
    const Orvan_Vector_3& xUpper = Dosk_LadderUpperEnd(*pxLadder);
    const Orvan_Vector_3& xLower =
        &xUpper == &pxLadder->m_axNodes[0].m_xPosition ? pxLadder->m_axNodes[1].m_xPosition : pxLadder->m_axNodes[0].m_xPosition;
    // The lowest position stops a margin short of the ladder's lower end.
    m_fBottomLimit = xLower.y - BOTTOM_MARGIN;
    Orvan_Vector_3 xHands(0.0f, 0.0f, 0.0f);
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner != nullptr)
    {
        GetMarker(pxOwner, MARKER_HANDS, xHands, false);
        // The owner's y at which its hands are level with the upper end. With the end at y 2 and
        // the hands at -1.5 in model space, the limit is 3.5.
        m_fTopLimit = xUpper.y - xHands.y;
    }
    else
    {
        // Without an owner there are no hands to allow for, so the plain ends serve as limits.
        m_fBottomLimit = xLower.y;
        m_fTopLimit = xUpper.y;
    }
    SetPendingAttractor(pxLadder->m_uID);
    return true;
}

// Success means that the owner and its physics body exist, which is why the derived Start methods
// use the owner without testing it again.
bool Dosk_Move_Ladder::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Attractor::Start(pxMsg))
        return false;
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Physics_Object* pxBody = pxOwner != nullptr ? pxOwner->GetPhysicsObject() : nullptr;
    if (pxBody == nullptr)
        return false;
    // Adds the ladder's bits to those the body already ignores, so that earlier exceptions
    // survive.
    SetOwnerPolysToIgnore(static_cast<u16>(pxBody->GetFlagsOfPolysToIgnore() | POLYS_TO_IGNORE));
    return true;
}

// A missing owner gives 0, which is also a valid height, so callers test the owner first.
float Dosk_Move_Ladder::OwnerY() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    return pxOwner != nullptr ? pxOwner->GetCurrentPosition().y : 0.0f;
}

// Snaps the hands in world space, then subtracts their model height to get the owner's own y.
// Hands snapped to 8.8 with a model height of -1.5 give 10.3. The owner must exist and ShouldStart
// must have set the bottom limit.
float Dosk_Move_Ladder::RungSnappedTargetY() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Vector_3 xWorld = pxOwner->GetCurrentPosition();
    Orvan_Vector_3 xModel(0.0f, 0.0f, 0.0f);
    GetMarker(pxOwner, MARKER_HANDS, xWorld, true);
    GetMarker(pxOwner, MARKER_HANDS, xModel, false);
    return SnapToRung(xWorld.y, m_fBottomLimit) - xModel.y;
}

// ---------------------------------------------------------------------------
// Getting on from the ground

Dosk_Move_LadderEnter::Dosk_Move_LadderEnter(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ladder(pxSystem, HASH, 76, 0x93038000u, 0xA0000000u)
{
}

// Needs the character low enough for its hands not to pass the ladder's upper end, the stick
// pushed toward the ladder and nobody in the way.
bool Dosk_Move_LadderEnter::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ladder::ShouldStart(pxMsg))
        return false;
    const Orvan_Attractor_Compiled* pxLadder = GetPendingAttractor();
    const Dosk_ClientEntity_Player* pxPlayer = Dosk_GetPlayerOwner(*this);
    if (pxLadder == nullptr || pxPlayer == nullptr || pxPlayer->GetCurrentPosition().y < m_fTopLimit)
        return false;
    Orvan_Vector_3 w(0.0f, 0.0f, 0.0f);
    float fMagnitude = 0.0f;
    pxPlayer->GetInputMovement(&w, nullptr, &fMagnitude);
    // Written as a negated comparison, so a NaN magnitude is refused as well.
    if (!(fMagnitude >= ENTER_STICK))
        return false;
    Orvan_Vector_3 d = pxLadder->m_axNodes[0].m_xPosition - pxPlayer->GetCurrentPosition();
    d.y = 0.0f;
    // Height is left out, so the product compares ground directions: a push straight along the
    // ladder's face gives 0 and still counts, a push away from it does not.
    return w.Dot(d) >= 0.0f && !BuddyInTheWay(ZERO, false, 0.1f, 0.3f);
}

bool Dosk_Move_LadderEnter::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ladder::Start(pxMsg))
        return false;
    Orvan_Matrix_3x3 R;
    GetOrientOppositeAttractor(R);
    Orvan_Vector_3 xTarget = m_xStartPos;
    // Moves the target so that the hands, not the owner's origin, meet the ladder once the
    // character has turned to face it.
    AlignMarkerWithAttractor(MARKER_HANDS, R, m_xStartPos, xTarget);
    SetTargetPosAndOri(xTarget, R);
    Dosk_ServerEntity_InteractionTrigger::ClientTrigger(INTERACTION_LADDER);
    return true;
}

// ---------------------------------------------------------------------------
// Catching the ladder in the air

Dosk_Move_LadderEnterJump::Dosk_Move_LadderEnterJump(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ladder(pxSystem, HASH, 73, 0x91138000u, 0xA0000000u)
{
}

// Catches the ladder when the owner's height lies within the climbable band, limits included, and
// it is not rising.
bool Dosk_Move_LadderEnterJump::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ladder::ShouldStart(pxMsg))
        return false;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (GetPendingAttractor() == nullptr || pxOwner == nullptr)
        return false;
    const float y = pxOwner->GetCurrentPosition().y;
    if (y < m_fTopLimit || y > m_fBottomLimit)
        return false;
    const Orvan_Physics_Object* pxBody = pxOwner->GetPhysicsObject();
    Orvan_Vector_3 v(0.0f, 0.0f, 0.0f);
    if (pxBody != nullptr)
        pxBody->GetActorJumpVelocity(v);
    // Up is negative, so a jump can catch the ladder from its peak onward. An owner without a body
    // passes with speed 0, but Start then refuses.
    return v.y >= 0.0f && !BuddyInTheWay(ZERO, false, 0.1f, 0.3f);
}

bool Dosk_Move_LadderEnterJump::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ladder::Start(pxMsg))
        return false;
    Orvan_Matrix_3x3 R;
    GetOrientOppositeAttractor(R);
    Orvan_Vector_3 xTarget = m_xStartPos;
    AlignMarkerWithAttractor(MARKER_HANDS, R, m_xStartPos, xTarget);
    // The alignment settles the place against the ladder; the height is then replaced so that the
    // hands close on a rung.
    xTarget.y = RungSnappedTargetY();
    SetTargetPosAndOri(xTarget, R);
    Dosk_ServerEntity_InteractionTrigger::ClientTrigger(INTERACTION_LADDER);
    return true;
}

// Done when the character has reached both place and facing, whatever the animation is doing.
// Without an owner there is nothing to wait for, so the move ends.
bool Dosk_Move_LadderEnterJump::HasFinished() const
{
    if (GetOwner() == nullptr)
        return true;
    return IsAtTargetPosition(true) && IsAtTargetOrientation(true);
}

// ---------------------------------------------------------------------------
// Hanging still

Dosk_Move_LadderRest::Dosk_Move_LadderRest(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ladder(pxSystem, HASH, 73, 0xF1138000u, 0xA0000000u)
{
}

bool Dosk_Move_LadderRest::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ladder::ShouldStart(pxMsg) || GetOwner() == nullptr || OwnerY() < m_fTopLimit)
        return false;
    // Somebody just above makes the character rest at once, even in the middle of another move.
    // Otherwise resting waits until the current move has finished.
    if (BuddyInTheWay(JUST_ABOVE, false))
        return true;
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    return pxCurrent == nullptr || pxCurrent->HasFinished();
}

bool Dosk_Move_LadderRest::HasFinished() const
{
    if (GetOwner() == nullptr)
        return true;
    // Down at the lower end ends the rest so that a way off the ladder can be taken; elsewhere the
    // base class decides.
    if (OwnerY() > m_fBottomLimit && GetStick() == STICK_DOWN)
        return true;
    return Dosk_Move_Attractor::HasFinished();
}

void Dosk_Move_LadderRest::GetVelocity(Orvan_Vector_3& rxOut) const
{
    rxOut = ZERO;
}

unsigned int Dosk_Move_LadderRest::GetFidgetAnim() const
{
    // One random bit picks between the two fidgets. Asking advances the shared generator, so a
    // repeated call can answer differently.
    return (Orvan_Random::s_xSharedGenerator.Step() & 2) ? 75 : 74;
}

// ---------------------------------------------------------------------------
// Climbing

Dosk_Move_LadderClimbUp::Dosk_Move_LadderClimbUp(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ladder(pxSystem, HASH, 83, 0x91138000u, 0xA0000000u)
{
    // Without a blend the climbing cycle shows in full from its first frame.
    m_fAnimBlendInTime = 0.0f;
}

bool Dosk_Move_LadderClimbUp::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    return Dosk_Move_Ladder::ShouldStart(pxMsg) && GetStick() == STICK_UP && GetOwner() != nullptr &&
           OwnerY() > m_fTopLimit + TOP_ROOM && !BuddyInTheWay(JUST_ABOVE, false);
}

bool Dosk_Move_LadderClimbUp::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ladder::Start(pxMsg))
        return false;
    Orvan_Vector_3 xEnd(0.0f, 0.0f, 0.0f);
    // Asking for the end position from the origin with no rotation leaves the animation's own
    // travel. Its y is the height gained in a cycle, which Update hands on for stepping at the
    // loop.
    m_pxMovementSystem->GetAnimEndPosition(xEnd, m_uAnim, ZERO, IDENTITY, 1.0f);
    m_fClimbStep = xEnd.y;
    return true;
}

Dosk_Move* Dosk_Move_LadderClimbUp::Update()
{
    StepOnAnimationLoop(m_fClimbStep);
    return Dosk_Move::Update();
}

// Ends at once when the top is reached, someone is just above or a jump is requested. Though
// const, it also changes the running animation when the stick is let go.
bool Dosk_Move_LadderClimbUp::HasFinished() const
{
    if (Dosk_Move_Attractor::HasFinished())
        return true;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr || OwnerY() <= m_fTopLimit + TOP_ROOM || BuddyInTheWay(JUST_ABOVE, false) ||
        (pxOwner->GetActorFlags() & Dosk_ClientEntity_Actor::FLAG_JUMP_REQUESTED))
        return true;
    // While the stick stays up the loop goes on. Once the loop flag below is cleared, nothing in
    // this method sets it again, so pushing up again does not extend the cycle.
    if (GetStick() == STICK_UP)
        return false;
    // Let go: the cycle plays to its end, then the base test ends the move.
    if (Orvan_AnimationController_Animation* pxController = FindAnimController())
        pxController->m_uFlags &= ~PLAY_FLAG_LOOP;
    return false;
}

// ---------------------------------------------------------------------------
// Sliding

Dosk_Move_LadderSlideDown::Dosk_Move_LadderSlideDown(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ladder(pxSystem, HASH, 84, 0xF1138000u, 0xA0000000u)
{
}

// Sliding begins inside the band, the bottom limit included; beyond it, stopping and leaving at
// the bottom take over.
bool Dosk_Move_LadderSlideDown::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    return Dosk_Move_Ladder::ShouldStart(pxMsg) && GetStick() == STICK_DOWN && GetOwner() != nullptr &&
           OwnerY() <= m_fBottomLimit && !BuddyInTheWay(BELOW, false);
}

bool Dosk_Move_LadderSlideDown::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ladder::Start(pxMsg))
        return false;
    m_fSlideSpeedScale = 0.0f;
    const Orvan_Vector_3 xAt = GetOwner()->GetCurrentPosition();
    // The handle is kept because the sound must be stopped when the slide ends.
    Orvan_Sound_Event_System::PlayEvent(Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SOUND_SLIDE, false),
                                        &m_iSlideSoundHandle, &xAt, 1.0f);
    return true;
}

Dosk_Move* Dosk_Move_LadderSlideDown::Update()
{
    if (GetOwner() == nullptr)
        return nullptr;
    // Speed builds up with the time the stick is held down: a quarter after 0.25 seconds, full
    // after one second. Any other stick position drops it to 0 at once.
    m_fSlideSpeedScale = GetStick() == STICK_DOWN ? m_fSlideSpeedScale + Orvan_Timers::s_fGameTime : 0.0f;
    m_fSlideSpeedScale = m_fSlideSpeedScale < 0.0f ? 0.0f : (m_fSlideSpeedScale > 1.0f ? 1.0f : m_fSlideSpeedScale);
    return Dosk_Move::Update();
}

void Dosk_Move_LadderSlideDown::GetVelocity(Orvan_Vector_3& rxOut) const
{
    Dosk_Move_Attractor::GetVelocity(rxOut);
    rxOut *= m_fSlideSpeedScale;
}

bool Dosk_Move_LadderSlideDown::HasFinished() const
{
    return Dosk_Move_Attractor::HasFinished() || GetStick() != STICK_DOWN;
}

// A slide can end by finishing or by being aborted, and both paths stop the sound; missing either
// one could leave it playing.
void Dosk_Move_LadderSlideDown::Finish()
{
    Orvan_Sound_Event_System::Stop(m_iSlideSoundHandle);
    Dosk_Move_Attractor::Finish();
}

void Dosk_Move_LadderSlideDown::Abort()
{
    Orvan_Sound_Event_System::Stop(m_iSlideSoundHandle);
    Dosk_Move_Attractor::Abort();
}

// ---------------------------------------------------------------------------
// Stopping a slide

Dosk_Move_LadderSlideStop::Dosk_Move_LadderSlideStop(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ladder(pxSystem, HASH, 85, 0x910B8000u, 0x20000000u)
{
}

// Any one of three reasons stops a slide: someone below, the stick no longer held down, or the
// bottom limit passed.
bool Dosk_Move_LadderSlideStop::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ladder::ShouldStart(pxMsg))
        return false;
    if (BuddyInTheWay(BELOW, false) || GetStick() != STICK_DOWN)
        return true;
    return GetOwner() != nullptr && OwnerY() > m_fBottomLimit;
}

bool Dosk_Move_LadderSlideStop::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ladder::Start(pxMsg))
        return false;
    Orvan_Vector_3 xTarget = GetOwner()->GetCurrentPosition();
    // Place along the ladder's face is kept and the height goes to a rung, so climbing or resting
    // can continue from a proper grip.
    xTarget.y = RungSnappedTargetY();
    Orvan_Matrix_3x3 R;
    GetOrientOppositeAttractor(R);
    SetTargetPosAndOri(xTarget, R);
    return true;
}

// ---------------------------------------------------------------------------
// Getting off

Dosk_Move_LadderExitBottom::Dosk_Move_LadderExitBottom(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ladder(pxSystem, HASH, 80, 0xD1038040u, 0xA0000000u)
{
}

bool Dosk_Move_LadderExitBottom::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ladder::ShouldStart(pxMsg))
        return false;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr || GetStick() != STICK_DOWN || !(OwnerY() > m_fBottomLimit))
        return false;
    // Starts out huge, so if the query finds no ground and leaves the value alone, the character
    // does not step off into the air.
    float fDrop = 1e30f;
    pxOwner->GetShadowYPosition(&fDrop, 0.0f);
    return fDrop <= MAX_GROUND_DROP;
}

Dosk_Move_LadderExitTop::Dosk_Move_LadderExitTop(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Ladder(pxSystem, HASH, 79, 0xB1038000u, 0x20000000u)
{
}

bool Dosk_Move_LadderExitTop::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    return Dosk_Move_Ladder::ShouldStart(pxMsg) && GetOwner() != nullptr && GetStick() == STICK_UP &&
           OwnerY() <= m_fTopLimit + TOP_ROOM;
}

bool Dosk_Move_LadderExitTop::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move_Ladder::Start(pxMsg))
        return false;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Vector_3 xTarget = pxOwner->GetCurrentPosition();
    // The exit may begin up to the small top margin away, so the target pulls the owner to the
    // exact limit and gives the animation a fixed starting height.
    xTarget.y = m_fTopLimit;
    SetTargetPosAndOri(xTarget, pxOwner->GetCurrentOrientation());
    return true;
}

// ---------------------------------------------------------------------------
// Getting on from the top

Dosk_Move_LadderEnterTop::Dosk_Move_LadderEnterTop(Dosk_Movement_System* pxSystem)
    : Dosk_Move_Attractor(pxSystem, HASH)
{
    // This move builds on the attractor move directly, so it has no height limits; its own filter
    // and ShouldStart do that work.
    m_uAnim = 77;
    m_uFlags = 0x91038000u;
}

// The counterpart of the front filter: the actor must not face against the ladder's normal, as it
// stands above and behind the climbing side. Its top marker must lie within 0.1 of the upper end's
// height.
bool Dosk_Move_LadderEnterTop::AttractorCanBeUsed_Top(const Orvan_Attractor_Compiled* pxAttractor)
{
    const Dosk_ClientEntity_Actor* pxActor = Dosk_Movement_System::GetCallbackActor();
    if (pxActor == nullptr || pxAttractor == nullptr)
        return false;
    Orvan_Vector_3 n;
    pxAttractor->GetNormal(n);
    if (n.Dot(Facing(*pxActor)) < 0.0f)
        return false;
    Orvan_Vector_3 xMarker;
    if (!GetMarker(pxActor, Dosk_Move_Ladder::MARKER_TOP, xMarker, true))
        return false;
    if (std::fabs(Dosk_LadderUpperEnd(*pxAttractor).y - xMarker.y) > 0.1f)
        return false;
    return pxAttractor->Contains(xMarker, 0.1f, 0.0f);
}

// Works out where the character has to stand and which way it must face, and stores both as the
// target here, since the class has no Start of its own.
bool Dosk_Move_LadderEnterTop::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Move::ShouldStart(pxMsg))
        return false;
    const Orvan_Attractor_Compiled* pxLadder =
        m_pxMovementSystem->GetBestCachedAttractor(Dosk_Move_Ladder::TYPE, &AttractorCanBeUsed_Top, nullptr);
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Vector_3 m;
    if (pxLadder == nullptr || pxOwner == nullptr || !GetMarker(pxOwner, Dosk_Move_Ladder::MARKER_TOP, m, false))
        return false;
    Orvan_Vector_3 n;
    pxLadder->GetNormal(n);
    Orvan_Matrix_3x3 R;
    Orvan_Maths::OrientationFromDirection(R, n);
    // Turning the marker into the ladder's orientation and subtracting it places the owner so that
    // the marker lands exactly on the upper end.
    const Orvan_Vector_3 xTarget = Dosk_LadderUpperEnd(*pxLadder) - R * m;
    const Orvan_Vector_3 d = xTarget - pxOwner->GetCurrentPosition();
    const float h = pxOwner->GetHeight();
    // The checks take offsets from the owner's present position, so the way to the target is added
    // first. They probe in front of the target, near its level and about one body height lower,
    // where another climber could hang.
    if (BuddyInTheWay(d + R * Orvan_Vector_3(0.0f, 0.2f + h, 0.4f), false) ||
        BuddyInTheWay(d + R * Orvan_Vector_3(0.0f, 0.2f, 0.3f), false))
        return false;
    // Stored after the last refusal, so a failed test leaves the previous target and pending
    // ladder in place.
    SetTargetPosAndOri(xTarget, R);
    SetPendingAttractor(pxLadder->m_uID);
    return true;
}

// ---------------------------------------------------------------------------
// The graph

void Dosk_SetupLadderMoves(Dosk_Movement_System* S)
{
    if (S == nullptr)
        return;
    Dosk_Move* pxEnter = new Dosk_Move_LadderEnter(S);
    Dosk_Move* pxRest = new Dosk_Move_LadderRest(S);
    Dosk_Move* pxClimbUp = new Dosk_Move_LadderClimbUp(S);
    Dosk_Move* pxSlideDown = new Dosk_Move_LadderSlideDown(S);
    Dosk_Move* pxSlideStop = new Dosk_Move_LadderSlideStop(S);
    Dosk_Move* pxExitBottom = new Dosk_Move_LadderExitBottom(S);
    Dosk_Move* pxExitTop = new Dosk_Move_LadderExitTop(S);
    Dosk_Move* pxEnterTop = new Dosk_Move_LadderEnterTop(S);
    Dosk_Move* pxEnterJump = new Dosk_Move_LadderEnterJump(S);
    // The exit jump is looked up, not created, so it has to be in the movement system before this
    // function runs.
    Dosk_Move* pxJumpOff = S->GetMove(Dosk_Move_Attractor_ExitJump::HASH);
    // None of these lists leads to the three entering moves, which must be reached from moves
    // outside the ladder family.
    pxEnter->SetNextMoves({pxRest, pxExitTop});
    pxRest->SetNextMoves({pxJumpOff, pxClimbUp, pxSlideDown, pxExitTop, pxExitBottom});
    pxEnterJump->SetNextMoves({pxRest, pxClimbUp, pxSlideDown, pxExitTop, pxExitBottom});
    pxClimbUp->SetNextMoves({pxJumpOff, pxSlideDown, pxRest, pxExitTop});
    // A slide cannot turn straight into a climb: it stops first, and the stop then leads to
    // climbing. At the bottom with the stick down, both leaving and stopping can apply, and
    // leaving is listed first.
    pxSlideDown->SetNextMoves({pxJumpOff, pxExitBottom, pxSlideStop});
    pxSlideStop->SetNextMoves({pxJumpOff, pxExitBottom, pxClimbUp, pxRest});
    pxEnterTop->SetNextMoves({pxSlideDown, pxRest, pxExitBottom});
    pxExitTop->SetNextMoves({pxJumpOff});
}
