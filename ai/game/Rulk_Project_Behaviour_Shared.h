#pragma once
// What the game's behaviours share: the go-to request (message 0x8001) that
// configures the walking children, the owner's body and physics, the
// squared horizontal distances they compare and the movement styles they
// set in the brain's code animation flags.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

struct Orvan_AI_NavVertex;
struct Orvan_Message;
class Orvan_AI_Navigation_Handler;
class Rulk_Behaviour;
class Rulk_Project_Actor;
class Rulk_Project_Brain;

// The 28-byte payload of message 0x8001.
struct Rulk_GetToRequest
{
    static constexpr u16 MSG = 0x8001;
    static constexpr u32 BYTES = 28;
    static constexpr u32 STAND_ON_ARRIVAL = 0x80000000u;
    static constexpr u32 WALK = 0x40000000u;
    static constexpr u32 FOLLOW_GOAL = 0x20000000u;
    static constexpr u32 STRAFE = 0x10000000u;
    static constexpr u32 KEEP_PREVIOUS = 0x08000000u;
    static constexpr u32 KEEP_AND_SPREAD = 0x04000000u;

    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    f32 fReachRange = 1.0f;
    u32 uGUID = 999;
    f32 fFollowRange = 0.0f;
    u32 uFlags = 0;

    // False for another type or a payload too short to hold the request.
    bool Read(const Orvan_Message* pxMessage);
    // A new message holding the request (null when the pool is out); its
    // maker destroys it.
    Orvan_Message* Make() const;
};

namespace Rulk_Project_Shared
{
// Behaviour type ids of the game.
enum : u32
{
    TYPE_MELEE = 1000,
    TYPE_GET_AWAY = 1001,
    TYPE_GET_TO_GUARD_POINT = 1002,
    TYPE_GET_TO_POSITION = 1003,
    TYPE_GUARD = 1004,
    TYPE_INVESTIGATE = 1005,
    TYPE_BUDDY = 1006,
    TYPE_FOLLOW_ACTOR = 1007,
    TYPE_EAT = 1008,
    TYPE_EATING_CONTESTANT = 1009,
    TYPE_SEARCH_FOR_FOOD = 1010,
    TYPE_GRUNT = 1011,
    TYPE_DAZED = 1012,
    TYPE_MOB_ACTION = 1013,
    TYPE_GORGAN = 1014,
    TYPE_RANGED = 1015,
    TYPE_STUBBORN_APE = 1016,
    TYPE_MOB_GET_TO = 1017,
    TYPE_BEVVY = 1018,
    TYPE_LEFRENCH = 1019,
    TYPE_HOLLACK = 1020,
    TYPE_QUILLON = 1021,
    TYPE_MOB_FOLLOW = 1022,
    TYPE_DASH = 1023,
    TYPE_BERSERK = 1024,
    TYPE_DODGE = 1025,
    TYPE_MINIZONKO = 1026,
};

// Code animation flags of the movement styles.
constexpr u32 CODE_RUN = 0x4;
constexpr u32 CODE_WALK = 0x8;
constexpr u32 CODE_THIRD_STYLE = 0x1000;
enum class Style
{
    RUN,
    WALK,
    THIRD,
};
void SetMovementStyle(Rulk_Project_Brain& rxBrain, Style eStyle);

// The horizontal part of v, of length 1 unless it is zero.
Orvan_Vector_3 FlatDirection(const Orvan_Vector_3& v);
// The vector of length 1, or v itself when it is zero.
Orvan_Vector_3 Unit(const Orvan_Vector_3& v);
float FlatDistanceSq(const Orvan_Vector_3& a, const Orvan_Vector_3& b);
// The current navigation handler when it has waypoints; null otherwise.
Orvan_AI_Navigation_Handler* NavHandlerWithWaypoints();
// Where a walker at P in route waypoint A (the entry at riIndex) steers next:
// the next waypoint's centre when that lies inside A (riIndex moves on to
// it), else A's edge toward the next waypoint, else A's centre.
Orvan_Vector_3 NextRouteSteerPoint(const Orvan_AI_Navigation_Handler& rxHandler, const Orvan_Vector_3& P,
                                   const Orvan_AI_NavVertex& A, const u16* puRoute, i32 iLength, i32& riIndex);
// The forward axis (elements 2 and 8 of the orientation), horizontal, unit.
Orvan_Vector_3 FlatForward(const Rulk_Project_Actor& rxActor);

// The actor's collision box (unturned; half extents and centre from its
// collision object, or the half extents given) swept from the start by the
// displacement, ignoring the actor's own body and the body of handle
// iAlsoIgnore (-1: none); the end position it reaches, or false without a
// box. With bLift the start is raised by the box's half height (y smaller),
// whose amount goes to pfLift.
bool SweepBox(const Rulk_Project_Actor& rxActor, const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDisplacement,
              const Orvan_Vector_3* pxHalfExtents, Orvan_Vector_3& rxEnd, bool bLift = false, float* pfLift = nullptr,
              int iAlsoIgnore = -1);
// The body handle of the physical object of the GUID; -1 when it has none.
int ObjectBodyHandle(u32 uGUID);

// The brain's owner speed squared (0 without a physics object).
float SpeedSq(const Rulk_Project_Brain& rxBrain);

// Whether the NPC blocks: it already is, or its target has just begun a melee
// attack that the brain chooses to block. A change in the target's attacking
// is noted only while the NPC is not blocking.
bool BlockTargetsAttack(const Rulk_Project_Brain& rxBrain, const Rulk_Project_Actor* pxTarget, bool bBlocking,
                        bool& rbTargetWasAttacking);
// The NPC turned on the spot toward its target, when it has one.
void TurnToTarget(const Rulk_Project_Brain& rxBrain, const Rulk_Project_Actor* pxTarget, const Orvan_Vector_3& xOwn,
                  float fDt);

// Every child unlinked and given back to the brain, the first deactivated
// (with its subtree) first when asked; false when there was none.
bool DestroyChildren(Rulk_Behaviour& rxParent, Rulk_Project_Brain& rxBrain, bool bDeactivateFirst);

// The position of the live physical object of the GUID.
bool FindObjectPosition(u32 uGUID, Orvan_Vector_3& rxPosition);

// The game's ray from the start along the offset, for the offset's length,
// past everything but actors: true when nothing is met.
bool ClearLineExceptActors(u32 uOwnerGUID, const Orvan_Vector_3& xStart, const Orvan_Vector_3& xOffset);

// A unit random of the shared generator.
float Unit01();
} // namespace Rulk_Project_Shared
