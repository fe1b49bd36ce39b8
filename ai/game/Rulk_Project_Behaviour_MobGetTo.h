#pragma once
// A mob member's walk to the place of its mob order (made for type 1017; it
// keeps the route follower's type 1003, so its parent finds it as that).
// Mob slots often lie inside the waypoint of their object, so the route
// ends at the first linked waypoint from which the member's box can slide
// to the slot; a ranged member at mob level 2 stops within shooting range;
// a member walking away from its route point re-plans, at most once a
// second; at a slot it arrives within 0.1. The member is marked as walking
// to a mob task meanwhile.
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"

class Rulk_Project_Behaviour_MobGetTo : public Rulk_Project_Behaviour_Shared_GetToPosition
{
public:
    static constexpr u32 FACTORY_TYPE = 1017;
    static constexpr float SLOT_REACH = 0.1f;
    static constexpr float SLIDE_REACH_SQ = 0.2f;

    explicit Rulk_Project_Behaviour_MobGetTo(Rulk_Project_Brain* pxBrain)
        : Rulk_Project_Behaviour_Shared_GetToPosition(pxBrain)
    {
    }

    bool Activate() override;
    void Deactivate() override;
    void Update(float fDt) override;
    bool SetRoute() override;
    void MoveAlongRoute(float fDt) override;

    // Ranged mode: mob level 2, an enemy target, and a member that shoots.
    bool IsRanged() const;

private:
    // The member's box, swept from A toward B, comes within reach of B.
    bool BoxReaches(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xTo) const;
    // The route is the one waypoint.
    bool SingleWaypointRoute(u16 uWaypoint, u16 uStart);
    void MarkWalking(bool bOn) const;
};
