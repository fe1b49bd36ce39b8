/*
 * Gathers the helpers that several behaviours build on: packing and reading the get-to request,
 * flat vector maths, steering along a route, sweeps and rays against the world, and the lookup of
 * objects by GUID, where 999 stands for none. What has to last between frames, such as the route
 * index or whether the target was attacking, is kept by the caller and passed in by reference. The
 * flat directions rest on Unit, which defines what happens to a zero vector.
 */
#include "ai/game/Rulk_Project_Behaviour_Shared.h"

#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/core/Rulk_Behaviour.h"
#include "ai/core/Rulk_Project_Actor.h"
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/core/Rulk_Project_World.h"
#include "ai/core/navigation/Rulk_Project_Route_Manager.h"
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_MovementQuery.h"
#include "engine/physics/Orvan_Physics_Object.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// The checks come before the first assignment, so a rejected message leaves the request unchanged.
// The seven big-endian fields fill bytes 0 to 27, so BYTES must be at least 28.
bool Rulk_GetToRequest::Read(const Orvan_Message* pxMessage)
{
    if (!pxMessage || pxMessage->uType != MSG || pxMessage->uDataSize < BYTES || !pxMessage->GetData())
        return false;
    const u8* p = pxMessage->GetData();
    xPosition = {Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8)};
    fReachRange = Orvan_BE_ReadF32(p + 12);
    uGUID = Orvan_BE_ReadU32(p + 16);
    fFollowRange = Orvan_BE_ReadF32(p + 20);
    uFlags = Orvan_BE_ReadU32(p + 24);
    return true;
}

// Writes the same offsets that Read uses; a change to one needs the same change in the other. The
// result is null when no message can be created.
Orvan_Message* Rulk_GetToRequest::Make() const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG, BYTES, 0, nullptr);
    if (!pxMessage)
        return nullptr;
    u8* p = pxMessage->GetData();
    Orvan_BE_WriteF32(p, xPosition.x);
    Orvan_BE_WriteF32(p + 4, xPosition.y);
    Orvan_BE_WriteF32(p + 8, xPosition.z);
    Orvan_BE_WriteF32(p + 12, fReachRange);
    Orvan_BE_WriteU32(p + 16, uGUID);
    Orvan_BE_WriteF32(p + 20, fFollowRange);
    Orvan_BE_WriteU32(p + 24, uFlags);
    return pxMessage;
}

namespace Rulk_Project_Shared
{
void SetMovementStyle(Rulk_Project_Brain& rxBrain, Style eStyle)
{
    // The three style flags exclude one another, so all are cleared before one is added. A style
    // other than THIRD or WALK ends up as running.
    rxBrain.ClearCodeAnimFlag(CODE_RUN | CODE_WALK | CODE_THIRD_STYLE);
    rxBrain.AddCodeAnimFlag(eStyle == Style::THIRD ? CODE_THIRD_STYLE : eStyle == Style::WALK ? CODE_WALK : CODE_RUN);
}

Orvan_Vector_3 FlatDirection(const Orvan_Vector_3& v) { return Unit({v.x, 0.0f, v.z}); }

// A zero vector comes back unchanged instead of dividing by zero, so a dot product with it is 0.
// For example, (3, 0, 4) becomes (0.6, 0, 0.8).
Orvan_Vector_3 Unit(const Orvan_Vector_3& v)
{
    const float fLength = v.Length();
    return fLength > 0.0f ? v * (1.0f / fLength) : v;
}

float FlatDistanceSq(const Orvan_Vector_3& a, const Orvan_Vector_3& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

Orvan_AI_Navigation_Handler* NavHandlerWithWaypoints()
{
    Orvan_AI_Navigation_Handler* pxHandler = Rulk_Project_Route_Manager::GetCurrentNavHandler();
    return pxHandler && pxHandler->m_uWaypointCount > 0 ? pxHandler : nullptr;
}

// Picks the point to walk to next, with A as the waypoint being walked. Its centre is used until P
// is inside the route's current waypoint, and also when no next one exists. If the next centre
// lies inside the current waypoint, the index advances and that centre is returned. Otherwise the
// point lies half a unit inside the rim toward B: with A at x 0, radius 3 and B at x 10, that is x
// 2.5. The index stays put in that case.
Orvan_Vector_3 NextRouteSteerPoint(const Orvan_AI_Navigation_Handler& rxHandler, const Orvan_Vector_3& P,
                                   const Orvan_AI_NavVertex& A, const u16* puRoute, i32 iLength, i32& riIndex)
{
    if (!rxHandler.IsPositionInWaypoint(P, puRoute[riIndex]) || riIndex + 1 >= iLength)
        return A.m_xPosition;
    const Orvan_AI_NavVertex* B = rxHandler.GetWaypoint(puRoute[riIndex + 1]);
    if (!B)
        return A.m_xPosition;
    if (rxHandler.IsPositionInWaypoint(B->m_xPosition, puRoute[riIndex]))
    {
        ++riIndex;
        return B->m_xPosition;
    }
    Orvan_Vector_3 xEdge = A.m_xPosition + Unit(B->m_xPosition - A.m_xPosition) * (A.m_fRadius - 0.5f);
    // The height is levelled after the step, so on a slope the point lies a little nearer to the
    // centre than the radius suggests.
    xEdge.y = A.m_xPosition.y;
    return xEdge;
}

Orvan_Vector_3 FlatForward(const Rulk_Project_Actor& rxActor)
{
    const Orvan_Matrix_3x3 M = rxActor.GetOrientation();
    // Elements 2 and 8 are the x and z of the facing axis; its height part is dropped, so a tilted
    // actor still gives a level direction.
    return FlatDirection({M[2], 0.0f, M[8]});
}

// Slides a box through the world and reports where it stops. True means the sweep ran, not that
// the way is free: the caller has to compare rxEnd with the point it wanted. False comes back when
// no half extents are given and the actor has no collision shape. With bLift the start is raised
// by half the box height; rxEnd still contains that lift, and pfLift tells the caller how much to
// take off.
bool SweepBox(const Rulk_Project_Actor& rxActor, const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDisplacement,
              const Orvan_Vector_3* pxHalfExtents, Orvan_Vector_3& rxEnd, bool bLift, float* pfLift, int iAlsoIgnore)
{
    const Orvan_Physics_Object* pxBody = rxActor.GetBody().GetPhysicsObject();
    Orvan_Vector_3 xHalf;
    Orvan_Vector_3 xCentre = {0.0f, 0.0f, 0.0f};
    if (pxHalfExtents)
        xHalf = *pxHalfExtents;
    else
    {
        const Orvan_Collision_Object* pxShape = pxBody ? pxBody->GetCollisionObject() : nullptr;
        if (!pxShape)
            return false;
        const Orvan_Bounding_Box& b = pxShape->GetBoundingBox();
        xHalf = {0.5f * (b.fMaxX - b.fMinX), 0.5f * (b.fMaxY - b.fMinY), 0.5f * (b.fMaxZ - b.fMinZ)};
        // The shape need not be centred on the actor: bounds from -0.5 to 1.5 give a half size of
        // 1 and a centre at 0.5. The box keeps to the world axes, whatever way the actor faces.
        xCentre = {0.5f * (b.fMaxX + b.fMinX), 0.5f * (b.fMaxY + b.fMinY), 0.5f * (b.fMaxZ + b.fMinZ)};
    }
    const float fLift = bLift ? xHalf.y : 0.0f;
    if (pfLift)
        *pfLift = fLift;
    const Orvan_Vector_3 xFrom = {xStart.x, xStart.y - fLift, xStart.z};
    const Orvan_OBB xBox(Orvan_AVector3(xHalf), Orvan_AVector3(xCentre), Orvan_Maths::IdentityAMatrix3x3);
    const u16 uIgnore = pxBody ? pxBody->GetFlagsOfPolysToIgnore() : 0;
    Orvan_Physics_MovementQuery xQuery(Orvan_AVector3(xFrom), Orvan_AVector3(xDisplacement), xBox, 0, uIgnore, true,
                                       true, true, true, true, true, 0xFFFFFFFFu, 0xFFFFFFFFu);
    // Without this the sweep could stop at once against the actor's own body.
    if (pxBody)
        xQuery.SetHandleToIgnore(pxBody->GetHandle());
    xQuery.SetOtherHandleToIgnore(iAlsoIgnore);
    const Orvan_Physics_MovementQuery_Results xResults(xQuery);
    rxEnd = {xResults.m_xEndPosition.GetX(), xResults.m_xEndPosition.GetY(), xResults.m_xEndPosition.GetZ()};
    return true;
}

float SpeedSq(const Rulk_Project_Brain& rxBrain)
{
    Orvan_Vector_3 v = {0.0f, 0.0f, 0.0f};
    rxBrain.GetActorVelocity(v);
    return v.LengthSquared();
}

// Decides about blocking when an attack starts, not on every frame of it. As the attack begins the
// remembered flag goes from false to true and the check runs once; later frames find no change and
// return the current blocking state. While already blocking, the flag is left as it is, so a
// change is noticed after the block ends.
bool BlockTargetsAttack(const Rulk_Project_Brain& rxBrain, const Rulk_Project_Actor* pxTarget, bool bBlocking,
                        bool& rbTargetWasAttacking)
{
    const bool bTargetAttacking = pxTarget && pxTarget->IsMeleeAttacking();
    if (bTargetAttacking == rbTargetWasAttacking || bBlocking)
        return bBlocking;
    rbTargetWasAttacking = bTargetAttacking;
    return bTargetAttacking && rxBrain.CheckForMeleeBlocking(pxTarget->GetPosition(), pxTarget->GetOrientation());
}

void TurnToTarget(const Rulk_Project_Brain& rxBrain, const Rulk_Project_Actor* pxTarget, const Orvan_Vector_3& xOwn,
                  float fDt)
{
    if (pxTarget)
        if (Rulk_Project_Tactical_System* pxTactical = rxBrain.GetTacticalSystem())
            pxTactical->RotateToDirection(FlatDirection(pxTarget->GetPosition() - xOwn), fDt, 1.0f);
}

bool DestroyChildren(Rulk_Behaviour& rxParent, Rulk_Project_Brain& rxBrain, bool bDeactivateFirst)
{
    Rulk_Behaviour* pxChild = rxParent.GetFirstChild();
    if (!pxChild)
        return false;
    if (bDeactivateFirst)
        pxChild->DoDeactivate();
    while (pxChild)
    {
        // The sibling is fetched before the child is unlinked and destroyed, as its link cannot be
        // read afterwards.
        Rulk_Behaviour* pxNext = pxChild->GetNextSibling();
        rxParent.UnlinkChild(pxChild);
        rxBrain.DestroyBehaviour(pxChild);
        pxChild = pxNext;
    }
    return true;
}

// On 999, an unknown GUID or a destroyed object, the result is false and rxPosition keeps its old
// value.
bool FindObjectPosition(u32 uGUID, Orvan_Vector_3& rxPosition)
{
    if (uGUID == 999)
        return false;
    const Orvan_ServerEntity_PhysicalObject* pxObject = Orvan_ServerEntity_PhysicalObject::FindEntity(uGUID);
    if (!pxObject || pxObject->IsDestroyed())
        return false;
    rxPosition = pxObject->GetPosition();
    return true;
}

// Returns -1 when there is no object or it has no body.
int ObjectBodyHandle(u32 uGUID)
{
    if (uGUID == 999)
        return -1;
    const Orvan_ServerEntity_PhysicalObject* pxObject = Orvan_ServerEntity_PhysicalObject::FindEntity(uGUID);
    const Orvan_Physics_Object* pxBody = pxObject && !pxObject->IsDestroyed() ? pxObject->GetPhysicsObject() : nullptr;
    return pxBody ? pxBody->GetHandle() : -1;
}

bool ClearLineExceptActors(u32 uOwnerGUID, const Orvan_Vector_3& xStart, const Orvan_Vector_3& xOffset)
{
    const float fLength = xOffset.Length();
    Orvan_LOS_InputData xRay;
    xRay.Initialise(xStart, Unit(xOffset), uOwnerGUID, fLength, true);
    const Orvan_LOS_OutputData* pxOut = Rulk_Project_World::Get().TestAgainstEverythingExceptActors(&xRay);
    // The line is clear with no result at all, or when the hit is no nearer than the ray's length
    // and carries GUID 0.
    return !pxOut || (!(pxOut->m_fFraction < fLength) && pxOut->m_uGUID == 0);
}

float Unit01() { return Orvan_Random::s_xSharedGenerator.GetFloat01(); }
} // namespace Rulk_Project_Shared
