/*
 * Decides when the player may catch, climb and leave a wall, and steers his body meanwhile. Each
 * ShouldStart here first calls FindWall, which picks a wall his marker can use and stores it as
 * the pending attractor; the move then adds its own tests of stick, floor, room or current move.
 * The shared Start adjusts which polygons the body ignores and rumbles on the first grab. The
 * front grab blends to a fixed pose, while the climb takes the base class's velocity plus a pull
 * towards the wall's plane. Since y points down, an upward step has a negative y.
 */
#include "game/characters/Dosk_Pimm_WallClimb_Moves.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_MovementQuery.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/characters/Dosk_ClientEntity_Pimm.h"
#include "game/characters/Dosk_Pimm_Moves.h"
#include "game/core/Dosk_Rumble_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using namespace Dosk_Pimm_MoveSupport;

namespace
{
constexpr u32 GRAB_FLAGS_SET = Dosk_Move::FLAG_NO_GRAVITY | Dosk_Move::FLAG_ALWAYS_CHECK_NEXT_MOVES;
constexpr u32 HOLD_FLAGS_SET = GRAB_FLAGS_SET | Dosk_Move::FLAG_LOOP_ANIM;
// Both bits belong to the body's mask of polygon kinds to ignore. Start clears the first, so
// polygons of that kind block him, and sets the second, so polygons of that kind let him through.
constexpr u16 POLY_NOT_IGNORED = 0x100;
constexpr u16 POLY_IGNORED = 0x400;
constexpr u32 RUMBLE_GRAB = 2;

// -1, 0 or +1 by the stick component's side of the dead zone.
float Quantise(float c) { return std::fabs(c) <= Dosk_Pimm_Move_WallClimb::STICK_DEAD ? 0.0f : (c > 0.0f ? 1.0f : -1.0f); }

Orvan_Vector_3 Normal(const Orvan_Attractor_Compiled& rxWall)
{
    Orvan_Vector_3 n;
    rxWall.GetNormal(n);
    return n;
}
} // namespace

// ---------------------------------------------------------------------------
// The family

Dosk_Pimm_Move_WallClimb::Dosk_Pimm_Move_WallClimb(Dosk_Movement_System* pxSystem, unsigned int uHash, u32 uAnim,
                                                   u32 uSetFlags, u32 uClearFlags)
    : Dosk_Move_Attractor(pxSystem, uHash)
{
    m_uMarkerHash = MARKER_WALL;
    m_uAttractorFlags = ATTRACTOR_PLAYER_FLAG;
    // The climb and the ledge grab replace this animation later from the stick; the other wall
    // moves keep the one given here.
    m_uAnim = uAnim;
    SetFlags(uSetFlags);
    ClearFlags(uClearFlags);
}

// Start uses this to tell a first grab from a change between wall moves. A wall move left out of
// the list would make the move that follows it rumble as if the climb had just begun.
bool Dosk_Pimm_Move_WallClimb::IsWallClimbMove(u32 uHash)
{
    return uHash == Dosk_Pimm_Move_WallClimb_EnterBottom::HASH || uHash == Dosk_Pimm_Move_WallClimb_EnterJump::HASH ||
           uHash == Dosk_Pimm_Move_WallClimb_Rest::HASH || uHash == Dosk_Pimm_Move_WallClimb_Climb::HASH ||
           uHash == Dosk_Pimm_Move_WallClimb_ExitBottom::HASH || uHash == Dosk_Pimm_Move_WallClimb_EnterTop::HASH;
}

// Each axis counts as fully pushed or not at all, so the step does not grow with the stick: (0.5,
// 0.05) gives 0.2 sideways and nothing up, while a diagonal gives 0.2 on both axes, about 0.28 in
// all. The result is turned into world space, and on false rxOut is left as it was.
bool Dosk_Pimm_Move_WallClimb::GetPlayerMovementOffset(Orvan_Vector_3& rxOut, const Dosk_ClientEntity_Player* pxPlayer)
{
    if (pxPlayer == nullptr)
        return false;
    const float qx = Quantise(pxPlayer->m_xRawStick.x), qy = Quantise(pxPlayer->m_xRawStick.y);
    if (qx * qx + qy * qy <= 0.01f)
        return false;
    // Stick up is up the wall: y points down.
    rxOut = pxPlayer->GetCurrentOrientation() * Orvan_Vector_3(STEP * qx, -STEP * qy, 0.0f);
    return true;
}

bool Dosk_Pimm_Move_WallClimb::AttractorCanBeUsed_Front(const Orvan_Attractor_Compiled* pxAttractor)
{
    // A plain function pointer carries no move object, so the actor comes from the movement
    // system. This filter therefore gives an answer only while a callback actor is set.
    const Dosk_ClientEntity_Actor* pxActor = Dosk_Movement_System::GetCallbackActor();
    const Orvan_Animation* pxAnimation = pxActor != nullptr ? pxActor->GetAnimation() : nullptr;
    Orvan_Vector_3 m;
    Orvan_Matrix_3x3 R;
    if (pxAttractor == nullptr || pxAnimation == nullptr ||
        !pxAnimation->GetMarkerLocationFromHash(MARKER_WALL, &m, &R, true, -1))
        return false;
    const Orvan_Vector_3 n = Normal(*pxAttractor);
    // The third column of R is the marker's forward axis. Facing straight into the wall gives -1;
    // 45 degrees off gives about -0.71 and passes; 70 degrees off gives about -0.34 and is
    // refused.
    if (n.Dot(Orvan_Vector_3(R.m[2], R.m[5], R.m[8])) > -0.5f)
        return false;
    // The distance is taken to the plane through the first node and its sign is dropped, so a spot
    // just behind the plane passes here too; IsInputCorrect is what asks for the front side.
    if (std::fabs(n.Dot(pxActor->GetCurrentPosition() - pxAttractor->m_axNodes[0].m_xPosition)) > PLANE_RANGE)
        return false;
    if (pxAttractor->Contains(m, 0.0f, 0.0f))
        return true;
    // A marker just outside the wall still counts when the stick leads it back in. An actor that
    // is not a player makes the cast null, which leaves him with the plain test above.
    Orvan_Vector_3 o;
    return GetPlayerMovementOffset(o, dynamic_cast<const Dosk_ClientEntity_Player*>(pxActor)) &&
           pxAttractor->Contains(m + o, 0.0f, 0.0f);
}

// Has to run before a move's own tests, since IsInputCorrect reads the pending wall it sets. The
// pending wall stays set even when the move then refuses to start.
bool Dosk_Pimm_Move_WallClimb::FindWall(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!HasUpgrade(UPGRADE_HERO_ABILITIES) || !Dosk_Move::ShouldStart(pxMsg))
        return false;
    const Orvan_Attractor_Compiled* pxWall = m_pxMovementSystem->GetBestCachedAttractor(TYPE, &AttractorCanBeUsed_Front, nullptr);
    if (pxWall == nullptr)
        return false;
    SetPendingAttractor(pxWall->m_uID);
    return true;
}

Orvan_Vector_2 Dosk_Pimm_Move_WallClimb::GetRawStick() const
{
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayerOwner();
    return pxPlayer != nullptr ? pxPlayer->m_xRawStick : Orvan_Vector_2(0.0f, 0.0f);
}

// The correction is the marker's forward reach minus the origin's distance from the plane, along
// the normal. With a reach of 0.4 and the origin 0.55 away it is -0.15, so he moves 0.15 towards
// the wall; standing too close gives a positive value and pushes him out. Taking the reach from
// local z assumes that he faces the wall.
bool Dosk_Pimm_Move_WallClimb::GetWallCorrection(const Orvan_Attractor_Compiled& rxWall, Orvan_Vector_3& rxOut) const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    Orvan_Vector_3 k;
    if (pxOwner == nullptr || !GetMarker(pxOwner, MARKER_WALL, k, false))
        return false;
    // The marker's reach in front of the origin is kept from the wall.
    const Orvan_Vector_3 n = Normal(rxWall);
    const float d = n.Dot(pxOwner->GetCurrentPosition() - rxWall.m_axNodes[0].m_xPosition);
    rxOut = n * (k.z - d);
    return true;
}

bool Dosk_Pimm_Move_WallClimb::IsGroundNear() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const Orvan_Animation* pxAnimation = pxOwner != nullptr ? pxOwner->GetAnimation() : nullptr;
    if (pxAnimation == nullptr)
        return false;
    float fBelow = 0.0f;
    pxAnimation->GetGroundYPosition(&fBelow, 0.0f);
    return fBelow <= GROUND_NEAR;
}

bool Dosk_Pimm_Move_WallClimb::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return false;
    if (Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this))
        pxPimm->RequestVigilo();
    if (!Dosk_Move_Attractor::Start(pxMsg))
        return false;
    // Only the two bits change and the rest of the mask is kept: 0x0104 becomes 0x0404.
    if (const Orvan_Physics_Object* pxBody = pxOwner->GetPhysicsObject())
        SetOwnerPolysToIgnore(static_cast<unsigned short>((pxBody->GetFlagsOfPolysToIgnore() & ~POLY_NOT_IGNORED) |
                                                          POLY_IGNORED));
    // The grab rumbles when the climb begins, not between its moves.
    if (const Dosk_Movement_System* pxSystem = pxOwner->GetMovementSystem())
    {
        // This works as long as the system still reports the move being left. Without a current
        // move the grab counts as the first and rumbles.
        const Dosk_Move* pxCurrent = pxSystem->GetCurrentMove();
        if (pxCurrent == nullptr || !IsWallClimbMove(pxCurrent->GetHash()))
            Dosk_Rumble_System::PlayRumble(static_cast<DoskRumbleEffect>(RUMBLE_GRAB), pxOwner->GetGUID());
    }
    return true;
}

Dosk_Move* Dosk_Pimm_Move_WallClimb::Update()
{
    if (Dosk_ClientEntity_Pimm* pxPimm = GetPimm(*this))
        pxPimm->RequestVigilo();
    return Dosk_Move::Update();
}

// ---------------------------------------------------------------------------
// Grabbing from the ground or a jump

Dosk_Pimm_Move_WallClimb_EnterBottom::Dosk_Pimm_Move_WallClimb_EnterBottom(Dosk_Movement_System* pxSystem,
                                                                           unsigned int uHash)
    : Dosk_Pimm_Move_WallClimb(pxSystem, uHash, 144, GRAB_FLAGS_SET, FLAG_VELOCITY_BASED)
{
}

// Also serves the grab from a jump, which inherits it. FindWall comes first because IsInputCorrect
// needs the pending wall.
bool Dosk_Pimm_Move_WallClimb_EnterBottom::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!FindWall(pxMsg))
        return false;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    if (pxOwner == nullptr)
        return false;
    if (const Orvan_Physics_Object* pxBody = pxOwner->GetPhysicsObject())
    {
        Orvan_Vector_3 j;
        pxBody->GetActorJumpVelocity(j);
        // With y pointing down, a negative jump velocity means that he is still rising: -3 is
        // refused and 2, a fall, goes on to the stick test. Without a physics object this test is
        // skipped.
        if (j.y < 0.0f)
            return false;
    }
    return IsInputCorrect();
}

bool Dosk_Pimm_Move_WallClimb_EnterBottom::IsInputCorrect() const
{
    const Dosk_ClientEntity_Player* pxPlayer = GetPlayerOwner();
    if (pxPlayer == nullptr)
        return false;
    Orvan_Vector_3 m(0.0f, 0.0f, 0.0f);
    float s = 0.0f;
    pxPlayer->GetInputMovement(&m, nullptr, &s);
    const Orvan_Attractor_Compiled* pxWall = GetPendingAttractor();
    if (s < STICK_DEAD || pxWall == nullptr)
        return false;
    const Orvan_Vector_3 n = Normal(*pxWall);
    // The normal points out of the wall, so a negative product with the input direction is a push
    // into it, and a positive distance along it puts him in front.
    return n.Dot(m) < 0.0f && n.Dot(pxPlayer->GetCurrentPosition() - pxWall->m_axNodes[0].m_xPosition) > 0.0f;
}

// The base Start comes first because the active wall is read right after it. The target shifts him
// along the normal alone, so he catches the wall at the height and side position he already has,
// turned to face it.
bool Dosk_Pimm_Move_WallClimb_EnterBottom::Start(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!Dosk_Pimm_Move_WallClimb::Start(pxMsg))
        return false;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const Orvan_Attractor_Compiled* pxWall = GetAttractor();
    Orvan_Vector_3 xCorrection;
    if (pxOwner == nullptr || pxWall == nullptr || !GetWallCorrection(*pxWall, xCorrection))
        return false;
    Orvan_Matrix_3x3 R;
    Orvan_Maths::OrientationFromDirection(R, Normal(*pxWall) * -1.0f);
    SetTargetPosAndOri(pxOwner->GetCurrentPosition() + xCorrection, R);
    return true;
}

void Dosk_Pimm_Move_WallClimb_EnterBottom::GetPosition(Orvan_Vector_3& rxOut) const
{
    // The scale of 5 finishes the blend in the first fifth of the animation: at 10 percent played
    // he is half way, from 20 percent on he stays at the target.
    GetGrabPosition(*this, m_uAnimControllerHash, 5.0f, m_xStartPos, m_xTargetPos, rxOut);
}

void Dosk_Pimm_Move_WallClimb_EnterBottom::GetOrient(Orvan_Matrix_3x3& rxOut) const
{
    // The same scale as in GetPosition, so the turn and the shift end together; change both or
    // neither.
    GetGrabOrient(*this, m_uAnimControllerHash, 5.0f, m_xStartOri, m_xTargetOri, rxOut);
}

// ---------------------------------------------------------------------------
// Hanging

Dosk_Pimm_Move_WallClimb_Rest::Dosk_Pimm_Move_WallClimb_Rest(Dosk_Movement_System* pxSystem)
    : Dosk_Pimm_Move_WallClimb(pxSystem, HASH, 139, HOLD_FLAGS_SET, 0)
{
}

bool Dosk_Pimm_Move_WallClimb_Rest::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!FindWall(pxMsg))
        return false;
    const Dosk_Move* pxCurrent = m_pxMovementSystem->GetCurrentMove();
    // Hanging waits for the running move to finish, so it fills the gap when the stick is let go
    // and does not cut into a climb or a grab.
    return pxCurrent == nullptr || pxCurrent->HasFinished();
}

unsigned int Dosk_Pimm_Move_WallClimb_Rest::GetFidgetAnim() const
{
    return static_cast<unsigned int>(Orvan_Random::GetInt(140, 143));
}

// ---------------------------------------------------------------------------
// Climbing

Dosk_Pimm_Move_WallClimb_Climb::Dosk_Pimm_Move_WallClimb_Climb(Dosk_Movement_System* pxSystem)
    : Dosk_Pimm_Move_WallClimb(pxSystem, HASH, 150, HOLD_FLAGS_SET, 0)
{
}

// A positive y is up and a negative x is left. (0.05, 0.8) gives 150, straight up; (-0.4, 0.8)
// gives 151, up and left. A component exactly on the dead zone is neither centred nor pushed, so
// (0.1, 0.8) falls through to the still animation.
u32 Dosk_Pimm_Move_WallClimb_Climb::ChooseAnim(float x, float y)
{
    const float d = STICK_DEAD;
    const bool bNoX = std::fabs(x) < d, bNoY = std::fabs(y) < d;
    if (bNoX && y > d)
        return 150;
    if (bNoX && y < -d)
        return 153;
    if (bNoY && x < -d)
        return 156;
    if (bNoY && x > d)
        return 157;
    if (y > d)
        return x < -d ? 151 : (x > d ? 152 : ANIM_STILL);
    if (y < -d)
        return x < -d ? 154 : (x > d ? 155 : ANIM_STILL);
    return ANIM_STILL;
}

// The stick has to pass two tests, its length here and each axis in the offset. (0.09, 0.09) is
// about 0.13 long and passes the first, but neither axis leaves the dead zone, so no climb starts.
bool Dosk_Pimm_Move_WallClimb_Climb::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!FindWall(pxMsg))
        return false;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const Orvan_Vector_2 xStick = GetRawStick();
    if (pxOwner == nullptr || std::sqrt(xStick.x * xStick.x + xStick.y * xStick.y) < STICK_DEAD)
        return false;
    const Orvan_Physics_Object* pxBody = pxOwner->GetPhysicsObject();
    const Orvan_Collision_Object* pxShape = pxBody != nullptr ? pxBody->GetCollisionObject() : nullptr;
    Orvan_Vector_3 o;
    if (pxShape == nullptr || !GetPlayerMovementOffset(o, GetPlayerOwner()))
        return false;
    // Room for the step: the box moves at least 0.1 of it.
    const Orvan_Bounding_Box& b = pxShape->GetBoundingBox();
    // Subtracting half the height raises the box, as y points down, so that it covers the body
    // from the feet up.
    const Orvan_Vector_3 xStart = pxOwner->GetCurrentPosition() - Orvan_Vector_3(0.0f, 0.5f * (b.fMaxY - b.fMinY), 0.0f);
    const Orvan_OBB xBox(b, Orvan_AVector3(0.0f, 0.0f, 0.0f), Orvan_AMatrix3x3(Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1)));
    // The query uses the body's own ignore mask, so it is stopped by the same kinds of polygon as
    // the body itself.
    const Orvan_Physics_MovementQuery xQuery(Orvan_AVector3(xStart), Orvan_AVector3(o), xBox, 0,
                                             pxBody->GetFlagsOfPolysToIgnore(), false, false, false, false, true, false,
                                             0xFFFFFFFFu, 0xFFFFFFFFu);
    const Orvan_Physics_MovementQuery_Results xResults(xQuery);
    const Orvan_Vector_3 xEnd(xResults.m_xEndPosition.x, xResults.m_xEndPosition.y, xResults.m_xEndPosition.z);
    // Compared squared: 0.01 stands for a distance of 0.1, half of a straight step of 0.2.
    if ((xEnd - xStart).LengthSquared() >= 0.01f)
        return true;
    // Blocked going down: the floor is reached.
    return o.y >= 0.1f && IsGroundNear();
}

Dosk_Move* Dosk_Pimm_Move_WallClimb_Climb::Update()
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const Orvan_Attractor_Compiled* pxWall = GetAttractor();
    Orvan_Vector_3 m;
    if (pxOwner == nullptr || pxWall == nullptr || !GetMarker(pxOwner, MARKER_WALL, m, true))
        return nullptr;
    Orvan_Vector_3 o;
    // A seam counts as reached when the marker is off the wall and the stick's step would not
    // bring it back. With the stick centred the wall is kept.
    if (!pxWall->Contains(m, 0.0f, 0.0f) && GetPlayerMovementOffset(o, GetPlayerOwner()) &&
        !pxWall->Contains(m + o, 0.0f, 0.0f))
    {
        // At a seam the next wall that holds the marker takes over.
        const Orvan_Attractor_Compiled* pxNext =
            m_pxMovementSystem->GetBestCachedAttractor(TYPE, &AttractorCanBeUsed_Front, nullptr);
        // The filter also accepts a wall that holds the marker only after the step, so the marker
        // itself is tested again. Without a next wall the animation is left alone, and HasFinished
        // ends the climb by the same test.
        if (pxNext == nullptr || !pxNext->Contains(m, 0.0f, 0.0f))
            return Dosk_Pimm_Move_WallClimb::Update();
        // Swapping the ID keeps the climb running across the seam, with no new Start and so no
        // blend or rumble.
        m_uAttractorID = pxNext->m_uID;
    }
    const Orvan_Vector_2 xStick = GetRawStick();
    const u32 uAnim = ChooseAnim(xStick.x, xStick.y);
    // Only a changed direction starts an animation, so a steady stick lets the loop run on.
    if (uAnim != m_uAnim)
    {
        m_uAnim = uAnim;
        StartAnim();
    }
    return Dosk_Pimm_Move_WallClimb::Update();
}

bool Dosk_Pimm_Move_WallClimb_Climb::HasFinished() const
{
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const Orvan_Vector_2 xStick = GetRawStick();
    if (pxOwner == nullptr || std::sqrt(xStick.x * xStick.x + xStick.y * xStick.y) < STICK_DEAD)
        return true;
    const Orvan_Attractor_Compiled* pxWall = GetAttractor();
    if (pxWall == nullptr)
        return false;
    Orvan_Vector_3 m, o;
    if (!GetMarker(pxOwner, MARKER_WALL, m, true))
        return true;
    // Relies on Update having swapped walls first: after a swap the new wall holds the marker and
    // the climb goes on. Asked before the swap, this would end the climb at the seam.
    if (!pxWall->Contains(m, 0.0f, 0.0f) && GetPlayerMovementOffset(o, GetPlayerOwner()) &&
        !pxWall->Contains(m + o, 0.0f, 0.0f))
        return true;
    const Orvan_Physics_Object* pxBody = pxOwner->GetPhysicsObject();
    if (pxBody == nullptr)
        return true;
    const bool bDownToFloor = xStick.y <= -STICK_DEAD && IsGroundNear();
    // An impulse shorter than 0.1 means that he is stuck, and the climb ends. Pressing down near
    // the floor is exempt, so the climb lasts until ExitBottom can take over.
    if (!bDownToFloor && pxBody->GetLinImpulse().LengthSquared() < 0.01f)
        return true;
    return Dosk_Move_Attractor::HasFinished();
}

void Dosk_Pimm_Move_WallClimb_Climb::GetVelocity(Orvan_Vector_3& rxOut) const
{
    Dosk_Move_Attractor::GetVelocity(rxOut);
    const Orvan_Attractor_Compiled* pxWall = GetAttractor();
    Orvan_Vector_3 xCorrection;
    // A distance is added as a velocity, so he is drawn to the right reach bit by bit instead of
    // snapping there; the pull shrinks to zero as the gap closes.
    if (pxWall != nullptr && GetWallCorrection(*pxWall, xCorrection))
        rxOut = rxOut + xCorrection;
}

// ---------------------------------------------------------------------------
// Letting go at the bottom, grabbing from a ledge

Dosk_Pimm_Move_WallClimb_ExitBottom::Dosk_Pimm_Move_WallClimb_ExitBottom(Dosk_Movement_System* pxSystem)
    : Dosk_Pimm_Move_WallClimb(pxSystem, HASH, 147, GRAB_FLAGS_SET | FLAG_STOPS_PLAYER_MOTION, 0)
{
}

bool Dosk_Pimm_Move_WallClimb_ExitBottom::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!FindWall(pxMsg))
        return false;
    const Dosk_ClientEntity_Actor* pxOwner = GetOwner();
    const Orvan_Physics_Object* pxBody = pxOwner != nullptr ? pxOwner->GetPhysicsObject() : nullptr;
    // Being near the ground is not enough: the body must touch the floor while the stick is held
    // down, or the climb goes on.
    return GetRawStick().y <= -STICK_DEAD && pxBody != nullptr && pxBody->IsInContactWithFloor() && IsGroundNear();
}

Dosk_Pimm_Move_WallClimb_EnterTop::Dosk_Pimm_Move_WallClimb_EnterTop(Dosk_Movement_System* pxSystem)
    : Dosk_Pimm_Move_WallClimb(pxSystem, HASH, 139, FLAG_NO_GRAVITY, 0)
{
}

bool Dosk_Pimm_Move_WallClimb_EnterTop::ShouldStart(const Dosk_Msg_Move_Start* pxMsg)
{
    if (!FindWall(pxMsg) || GetOwner() == nullptr)
        return false;
    const Orvan_Vector_2 s = GetRawStick();
    // The stick must point down, and no further sideways than down: (0.5, -0.8) passes, (0.9,
    // -0.5) is refused.
    if (s.y > -STICK_DEAD || std::fabs(s.x) > std::fabs(s.y))
        return false;
    // Chosen here, before Start, in place of the constructor's 139. The ids are those the climb
    // uses for going down: (0.5, -0.8) gives 155, down and right, and (0.05, -0.8) gives 153.
    m_uAnim = s.x > STICK_DEAD ? 155 : (s.x < -STICK_DEAD ? 154 : 153);
    return true;
}
