#pragma once
// A mob member's walk to the place of its order (made for type 1017, keeps
// the go-to type 1003 so its parent finds it): plans routes that reach mob
// slots lying inside the blocked waypoint of their object, stops a ranged
// member at the first waypoint within shooting range, stands exactly on a
// slot and marks the NPC as walking to a mob task.
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"

class Rulk_Project_Behaviour_MobGetTo : public Rulk_Project_Behaviour_Shared_GetToPosition
{
public:
    // The brain's capability bit: the order's target is an object.
    static constexpr u32 CAP_OBJECT_TARGET = 1u << 25;
    static constexpr float SLOT_REACH = 0.1f;

    explicit Rulk_Project_Behaviour_MobGetTo(Rulk_Project_Brain* pxBrain)
        : Rulk_Project_Behaviour_Shared_GetToPosition(pxBrain)
    {
    }

    bool Activate() override;
    void Deactivate() override;
    void Update(float fDt) override;
    bool SetRoute() override;
    void MoveAlongRoute(float fDt) override;

private:
    // A one-entry route to the waypoint; false without route memory.
    bool SingleWaypointRoute(u16 uWaypoint);
};
