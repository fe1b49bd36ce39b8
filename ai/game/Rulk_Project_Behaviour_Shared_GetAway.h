/*
 * Gives a brain three behaviours that differ in how much they do themselves: one plans and steers
 * frame by frame, one reserves a point and mirrors the result of a child walk, and one adds
 * nothing to its base class. The two that move take their parameters through HandleMessage before
 * Activate plans with them, and Deactivate gives back what they hold.
 */
#pragma once
// Getting away from a position (type 1001): a route away from a threat to a
// waypoint beyond a required distance, followed without jumps, ladders or
// crowding weights; and the two small behaviours of the shared set: the walk
// to a guard zone's next free guard point (type 1002) and the empty dazed
// behaviour (type 1012) whose presence marks a dazed NPC.
#include "ai/core/Rulk_Project_Behaviour.h"
#include "engine/core/Orvan_Vector.h"

class Rulk_Project_Behaviour_Shared_GetAwayFromPosition : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1001;
    static constexpr u32 AWAY_STAND_ON_ARRIVAL = 0x80000000u;
    static constexpr u32 AWAY_WALK = 0x40000000u;
    static constexpr u32 AWAY_STRAFE = 0x20000000u;
    // Has no counterpart in the request message; it is set through AddAwayFlags.
    static constexpr u32 AWAY_THIRD_STYLE = 0x10000000u;

    explicit Rulk_Project_Behaviour_Shared_GetAwayFromPosition(Rulk_Project_Brain* pxBrain)
        : Rulk_Project_Behaviour(pxBrain, TYPE)
    {
    }
    ~Rulk_Project_Behaviour_Shared_GetAwayFromPosition() override { ReleaseRoute(); }

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // A route already planned through SetRoute is kept, so planning is not done twice.
    bool Activate() override { return m_puRoute ? true : SetRoute(); }
    void Deactivate() override { ReleaseRoute(); }
    void Update(float fDt) override;
    void PerFrameUpdate(float fDt) override;
    bool SetRoute();
    void MoveAlongRoute(float fDt);

    void AddAwayFlags(u32 uFlags) { m_uAwayFlags |= uFlags; }
    // The last waypoint's centre after a successful SetRoute, or the NPC's own position when the
    // search found nothing.
    const Orvan_Vector_3& GetFinalPoint() const { return m_xFinalPoint; }
    int GetRouteLength() const { return m_iRouteLength; }
    u32 GetMoveState() const { return m_uMoveState; }

private:
    void ReleaseRoute();
    void Steer(const Orvan_Vector_3& xPoint);
    void ResetFollowing(const Orvan_Vector_3& P);

    u32 m_uMoveState = 0;
    Orvan_Vector_3 m_xThreatPosition = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xSteerPoint = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xFinalPoint = {0.0f, 0.0f, 0.0f};
    f32 m_fRequiredRange = 0.0f;
    u16 m_uCurrentWaypoint = 0;
    u32 m_uTargetGuid = 999;
    Orvan_Vector_3 m_xTargetEntityPosition = {0.0f, 0.0f, 0.0f};
    u32 m_uAwayFlags = 0;
    i32 m_iRouteLength = 0;
    i32 m_iRouteIndex = 0;
    // Owned: allocated in SetRoute and freed through ReleaseRoute. Activate and Update take a
    // non-null pointer to mean that there is a route.
    u16* m_puRoute = nullptr;
    f32 m_fStuckTime = 0.0f;
    f32 m_fLastDistance = 1.0e30f;
    Orvan_Vector_3 m_xLastPosition = {0.0f, 0.0f, 0.0f};
};

class Rulk_Project_Behaviour_Shared_GetToNewGuardPoint : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1002;
    static constexpr u16 MSG_GUARD_POINT = 0x8043;
    // These bits are tested on the zone's guard flags, not on anything this class stores.
    static constexpr u32 ZONE_WALK = 0x80000000u;
    static constexpr u32 ZONE_THIRD_STYLE = 0x40000000u;

    explicit Rulk_Project_Behaviour_Shared_GetToNewGuardPoint(Rulk_Project_Brain* pxBrain)
        : Rulk_Project_Behaviour(pxBrain, TYPE)
    {
    }

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool Activate() override;
    void Deactivate() override;
    void Update(float fDt) override;

    u32 GetCurrentGuardPoint() const { return m_uCurrentGuardPoint; }
    u32 GetNewGuardPoint() const { return m_uNewGuardPoint; }

private:
    u32 m_uCurrentGuardPoint = 999;
    u32 m_uPreviousGuardPoint = 999;
    // Tells Deactivate which point to free when the walk did not finish.
    u32 m_uNewGuardPoint = 999;
};

class Rulk_Project_Behaviour_Shared_Dazed : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1012;
    explicit Rulk_Project_Behaviour_Shared_Dazed(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour(pxBrain, TYPE) {}
};
