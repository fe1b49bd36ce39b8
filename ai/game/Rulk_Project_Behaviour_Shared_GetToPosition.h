#pragma once
// Route following to a position (type 1003): plans a route over the
// waypoint graph to the target of a go-to request (message 0x8001), walks
// it frame by frame through the brain (steering point, turning, movement
// style, jump and ladder moves) and ends finished on arrival or failed.
// The mob's go-to behaviour derives from it and keeps its type id.
#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/core/Rulk_Project_Behaviour.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_AI_Navigation_Handler;
class Orvan_Attractor_Compiled;
class Rulk_Project_Actor;

class Rulk_Project_Behaviour_Shared_GetToPosition : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1003;
    // Route flags.
    static constexpr u32 ROUTE_STAND_ON_ARRIVAL = 0x80000000u;
    static constexpr u32 ROUTE_WALK = 0x40000000u;
    static constexpr u32 ROUTE_SHARP_CORNER = 0x20000000u;
    static constexpr u32 ROUTE_GORGAN = 0x10000000u;
    static constexpr u32 ROUTE_THIRD_STYLE = 0x08000000u;
    static constexpr u32 ROUTE_FOLLOW_GOAL = 0x04000000u;
    static constexpr u32 ROUTE_AVOIDANCE_OFF = 0x02000000u;
    static constexpr u32 ROUTE_STRAFE = 0x01000000u;
    static constexpr u32 ROUTE_KEEP_PREVIOUS = 0x00800000u;
    static constexpr u32 ROUTE_WEIGHTED = 0x00400000u;
    static constexpr u32 ROUTE_KEEP_AND_SPREAD = 0x00200000u;
    // Waypoint and link flags read here.
    static constexpr u16 WAYPOINT_IGNORE_HEIGHT = 0x80;
    static constexpr u16 WAYPOINT_JUMP = 0x100;
    static constexpr u16 WAYPOINT_LADDER = 0x200;
    static constexpr u16 WAYPOINT_BLOCKED = 0x400;
    static constexpr u16 WAYPOINT_LANDING_FLAG = 0x8000;
    // The connection flags the navigation data and the route search use.
    static constexpr u16 LINK_JUMP = Orvan_AI_NavConnection::FLAG_JUMP;
    static constexpr u16 LINK_LADDER = Orvan_AI_NavConnection::FLAG_LADDER;
    static constexpr u32 MOVE_NPC_JUMP = 0xE4FED4B8;
    static constexpr u32 MOVE_NPC_LADDER = 0xEA7A582C;
    static constexpr u32 LADDER_HASH = 0xBDD14422;
    static constexpr u16 MSG_MOVE_START = 0x8040;

    enum : u32
    {
        STATE_NONE = 0,
        STATE_CHOOSE = 1,
        STATE_WALK = 2,
        STATE_FINAL = 3,
        STATE_LAST_POINT = 4,
        STATE_ARRIVED = 5,
        STATE_JUMP_WAIT = 6,
        STATE_JUMP_MOVE = 7,
        STATE_TO_JUMP = 8,
        STATE_TO_LADDER = 9,
        STATE_AT_LADDER = 10,
        STATE_LADDER_MOVE = 11,
    };

    explicit Rulk_Project_Behaviour_Shared_GetToPosition(Rulk_Project_Brain* pxBrain);
    ~Rulk_Project_Behaviour_Shared_GetToPosition() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool Activate() override;
    void Deactivate() override;
    void PerFrameUpdate(float fDt) override;
    void Update(float fDt) override;
    virtual bool SetRoute();
    virtual void MoveAlongRoute(float fDt);

    bool RefreshRoute(const Orvan_Vector_3& xTarget);
    float GetRouteLength() const;
    bool CheckStartingWaypointForGorganLinks();
    void ResetRouteFollowingParameters(bool bResetProgress);
    void EnteredFinalWaypoint();
    static void _LadderAttractor_Callback(void* pUser, const Orvan_Attractor_Compiled* pxAttractor);

    u32 GetRouteFlags() const { return m_uRouteFlags; }
    void SetRouteFlags(u32 uFlags) { m_uRouteFlags = uFlags; }
    void AddRouteFlags(u32 uFlags) { m_uRouteFlags |= uFlags; }
    u32 GetMoveState() const { return m_uMoveState; }
    const Orvan_Vector_3& GetSteerPoint() const { return m_xSteerPoint; }
    const Orvan_Vector_3& GetTargetPosition() const { return m_xTargetPosition; }
    void SetTargetPosition(const Orvan_Vector_3& xTarget) { m_xTargetPosition = xTarget; }
    f32 GetReachRangeSq() const { return m_fReachRangeSq; }
    int GetRouteLengthInEntries() const { return m_iRouteLength; }
    int GetRouteIndex() const { return m_iRouteIndex; }
    u16 GetRouteEntry(int i) const { return m_puRoute && i >= 0 && i < m_iRouteLength ? m_puRoute[i] : 0xFFFF; }

protected:
    // Releases the route and the crowding weights added along it.
    void ReleaseRoute();
    void Steer(const Orvan_Vector_3& xPoint);
    void Fail();
    // Adds the crowding weight to entries 0 to length − 2 and flags it.
    void AddWeights();
    bool SendMoveStart(u32 uMove, u32 uWord2, const Orvan_Vector_3* pxLanding, int iAttractor) const;
    // Avoidance steering back on when this behaviour switched it off.
    void RestoreAvoidance();
    void AvoidanceOff();
    // The search's route from the scratch buffer, entered from the waypoint
    // nearest the start on a detour; false when empty or out of memory.
    bool TakeRoute(int iLength, bool bDetour, const Orvan_Vector_3& xFrom);
    // Planning's first steps: the old route released, the actor's position
    // and the waypoint nearest the target; null without a scratch buffer,
    // navigation or a current waypoint within reach.
    Orvan_AI_Navigation_Handler* BeginRoute(Orvan_Vector_3& rxFrom, u16& ruTarget);
    // The actor's box, lifted by its half height, swept from A toward B
    // comes to rest within the squared distance of B (passing through the
    // body of handle iAlsoIgnore, -1: none).
    bool BoxReaches(const Rulk_Project_Actor& rxActor, const Orvan_Vector_3& A, const Orvan_Vector_3& B,
                    float fReachSq, int iAlsoIgnore = -1) const;

    u32 m_uMoveState = 0;
    f32 m_fStateTime = 0.0f;
    Orvan_Vector_3 m_xSteerPoint = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xTargetPosition = {0.0f, 0.0f, 0.0f};
    u16 m_uCurrentWaypoint = 0;
    u16 m_uTargetWaypoint = 0;
    u16 m_uStartWaypoint = 0;
    u32 m_uTargetGuid = 999;
    Orvan_Vector_3 m_xTargetEntityPosition = {0.0f, 0.0f, 0.0f};
    f32 m_fReplanTime = 0.0f;
    i32 m_iRouteLength = 0;
    i32 m_iRouteIndex = 0;
    u16* m_puRoute = nullptr;
    f32 m_fFollowRangeSq = 0.0f;
    f32 m_fJumpDelay = 0.0f;
    f32 m_fStuckTime = 0.0f;
    f32 m_fLastDistance = 1.0e30f;
    Orvan_Vector_3 m_xLastPosition = {0.0f, 0.0f, 0.0f};
    f32 m_fReachRangeSq = 1.0f;
    i32 m_iLadderAttractorID = -1;
    u32 m_uRouteFlags = 0;
    // The weight added along the route, taken off again at release.
    u8 m_ucAddedWeight = 0;
};
