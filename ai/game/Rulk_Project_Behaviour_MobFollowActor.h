#pragma once
// A mob member with no order (type 1022): follows its player with spacing
// of its own, keeps out of the way of playable characters, walks back
// toward the mob centre when it stands far from it, turns a hit into a mob
// order against the attacker and says its line when Trune comes near.
#include "ai/game/Rulk_Project_Behaviour_FollowActor.h"

class Rulk_Project_Behaviour_MobFollowActor : public Rulk_Project_Behaviour_FollowActor
{
public:
    static constexpr u32 TYPE = 1022;
    static constexpr u32 LINE_MOB_FOLLOW = 43;
    static constexpr float CENTRE_RANGE_SQ = 30.0f;
    enum : u32
    {
        MOB_FOLLOWING = 5,
        MOB_WALKING = 6,
    };

    explicit Rulk_Project_Behaviour_MobFollowActor(Rulk_Project_Brain* pxBrain);

    void PerFrameUpdate(float fDt) override;
    void Update(float fDt) override;
    void ResetState() override;
    void Deactivate() override;
    bool WalkToMobCentre();

    u32 GetMobState() const { return m_eMobState; }
    f32 GetStartFollowingRangeSq() const { return m_fFarRangeSq; }
    f32 GetPersonalSpaceSq() const { return m_fNearRangeSq; }
    f32 GetArrivalRangeSq() const { return m_fArriveRangeSq; }

    static float s_fDialogueMobFollowTriggerRange;
    static float s_fDialogueMobFollowUntriggerRange;

private:
    void StopWalk();

    u32 m_eMobState = MOB_FOLLOWING;
    f32 m_fWalkArrivalDistSq = 0.0f;
    f32 m_fWalkTime = 0.0f;
    Orvan_Vector_3 m_xWalkTarget = {0.0f, 0.0f, 0.0f};
    // The walk child by its unique id (0 none): the pool may reuse its slot.
    u32 m_uWalkChildID = 0;
    u8 m_bDialogueSaid = 0;
    u8 m_bCentreUnreachable = 0;
    Orvan_Vector_3 m_xUnreachableCentre = {0.0f, 0.0f, 0.0f};
};
