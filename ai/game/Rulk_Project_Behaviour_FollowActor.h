#pragma once
// Following an actor (type 1007): keeps the NPC between 3 and 12 units of
// its target, backing away with a get-away child when too near and routing
// toward it with a go-to child when too far, and does not repeat a failed
// attempt until the target has moved on. The mob's follower derives it.
#include "ai/core/Rulk_Project_Behaviour.h"
#include "engine/core/Orvan_Vector.h"

class Rulk_Project_Behaviour_FollowActor : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1007;
    enum : u32
    {
        STATE_START = 0,
        STATE_BACKING = 1,
        STATE_ROUTING = 2,
        STATE_STANDING = 3,
        STATE_DERIVED = 4,
    };

    explicit Rulk_Project_Behaviour_FollowActor(Rulk_Project_Brain* pxBrain, u32 uType = TYPE)
        : Rulk_Project_Behaviour(pxBrain, uType)
    {
    }

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool Activate() override { return m_uTargetGuid != 999; }
    void Deactivate() override;
    void Update(float fDt) override;
    void ResetState() override;
    virtual void SwitchToState(u32 uState);
    bool CreateMovementBehaviour(int iType, const Orvan_Vector_3& xPosition);

    u32 GetState() const { return m_uState; }
    f32 GetTimeInState() const { return m_fTimeInState; }
    u32 GetTargetGUID() const { return m_uTargetGuid; }
    void SetTargetGUID(u32 uGUID) { m_uTargetGuid = uGUID; }
    bool HasFailedAttempt() const { return m_ucFailedAttempt != 0; }

protected:
    void FailedAttempt(const Orvan_Vector_3& xTarget);

    u32 m_uState = STATE_START;
    f32 m_fTimeInState = 0.0f;
    u32 m_uTargetGuid = 999;
    f32 m_fFarRangeSq = 144.0f;
    f32 m_fArriveRangeSq = 36.0f;
    f32 m_fNearRangeSq = 9.0f;
    f32 m_fApproachBandSq = 25.0f;
    u8 m_ucFailedAttempt = 0;
    Orvan_Vector_3 m_xFailedAttemptPosition = {0.0f, 0.0f, 0.0f};
};
