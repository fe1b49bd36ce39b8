#pragma once
// The game's toolbox around the waypoint network: pooled route buffers by
// length class and the scratch buffer every search writes into, the search
// callbacks (go to a waypoint or near a place, get away from a threat) and
// link filters, route smoothing, and small services: an NPC's current
// waypoint, the respawn test, the arrival test, the blocked waypoint flag
// and the centre of the player's mob. All members are static; a searcher
// sets the search statics, runs one search and resets them.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_AI_Navigation_Handler;
class Orvan_Mempool;
struct Orvan_AI_NavVertex;

class Rulk_Project_Route_Manager
{
public:
    static constexpr float SMOOTHING_MARGIN = 0.3f;
    static constexpr float MOB_RANGE_SQ = 144.0f;
    static constexpr u32 MOB_FOLLOW_TYPE = 1022;

    // Pools.
    static void InitialiseRouteMempool();
    static void ShutdownRouteMempool();
    // A buffer for n waypoints: up to 16 (0 and below included) a short one
    // of 32 bytes, up to 32 a medium one, up to 64 a long one; more gives
    // null and capacity 0. Null with the capacity set when the pool is out.
    static void* AllocateMemory(int iWaypoints, int& riCapacity);
    // To whichever pool holds it; an address of no pool is ignored.
    static void DeallocateMemory(void* pBuffer);

    // Search set-up.
    static Orvan_AI_Navigation_Handler* GetCurrentNavHandler();
    static void SetRouteDestination(int iWaypoint);
    static void ResetRouteDestination();
    static void SetThreatPositionAndRequiredRange(const Orvan_Vector_3& xThreat, float fRange);
    static void ResetThreatPositionAndRequiredRange();
    static void SetAIPosition(const Orvan_Vector_3& xPosition) { s_xAIPosition = xPosition; }
    static void ResetAIPosition() { s_xAIPosition = {0.0f, 0.0f, 0.0f}; }
    static void SetFollowActorRequiredRangeSq(float fRangeSq) { s_fFollowActorRequiredRangeSq = fRangeSq; }
    static void SetMobRequiredRangeSq(float fRangeSq) { s_fMobRequiredRangeSq = fRangeSq; }

    // Search callbacks; each reads waypoints through s_pxNavHandler.
    static bool GoalAchievedFunction(int iWaypoint);
    static bool FollowActorGoalAchievedFunction(int iWaypoint);
    static bool MobRangedGoalAchievedFunction(int iWaypoint);
    static bool AwayFromThreatGoalAchievedFunction(int iWaypoint);
    static float GoalCostEstimateFunction(int iWaypoint);
    static float AwayFromThreatGoalCostEstimate(int iWaypoint);
    // The plain cost, tripled for a step that heads toward the threat.
    static float AwayFromTraversalCostFunction(int iWaypoint, int iConnection);
    // True refuses the link: blocked links always, the others unless the
    // path flags allow them.
    static bool LinkFlagsTestFunction(unsigned short uLinkFlags, unsigned int uPathFlags);
    // The giant statue boss keeps to its own links.
    static bool GorganLinkFlagsTestFunction(unsigned short uLinkFlags, unsigned int uPathFlags);

    // Route services.
    static void RemoveRedundantWaypointsFromRoute(unsigned short* puRoute, int& riLength);
    static bool PathStaysInWaypointSpace(unsigned short uFrom, const Orvan_AI_NavVertex* pxFrom, unsigned short uTo,
                                         const Orvan_AI_NavVertex* pxTo, float fMargin);
    static bool IsInCurrentOrNeighbouringWaypoint(const Orvan_Vector_3& xPosition, unsigned short& ruCurrent);
    static void UpdateCurrentWaypoint(const Orvan_Vector_3& xPosition, unsigned short& ruCurrent);
    static bool CanStoreRespawnLocation(const Orvan_Vector_3& xPosition, unsigned short& ruCurrent);
    static bool AtTargetPosition(const Orvan_Vector_3& xPosition, const Orvan_Vector_3& xTarget, float fRangeSq,
                                 bool bHorizontalOnly);
    static void MarkWaypointAsBlocked(unsigned short uWaypoint);
    static void UpdateMobCentre();

    static int s_iLargestRouteLength;
    static int s_iNumShortMempools;
    static int s_iNumMediumMempools;
    static int s_iNumLongMempools;
    static Orvan_Mempool* s_pxShortRouteMempool;
    static Orvan_Mempool* s_pxMediumRouteMempool;
    static Orvan_Mempool* s_pxLongRouteMempool;
    static Orvan_Mempool* s_pxPreAllocatedRouteMempool;
    static unsigned short* s_pxPreAllocatedRouteBuffer;
    static unsigned int s_uRouteWaypointWeightAddition;
    static bool s_bEnableWaypointWeights;
    static int s_iDestinationWaypointIndex;
    static Orvan_Vector_3 s_xDestinationWaypointPosition;
    static Orvan_Vector_3 s_xAIPosition;
    static Orvan_Vector_3 s_xThreatPosition;
    static float s_fRequiredRange;
    static float s_fFollowActorRequiredRangeSq;
    static float s_fMobRequiredRangeSq;
    static Orvan_AI_Navigation_Handler* s_pxNavHandler;
    static Orvan_Vector_3 s_xMobCentre;
};
