#pragma once
// The Quillon boss's attack cycle (type 1021): choose the character seen
// nearest, aim and shoot from one of two sides, rest, and change sides
// after three shots on the first and one on the second; one cycle per
// behaviour, which then finishes. The boss actor answers the boss part.
#include "ai/core/Rulk_Project_Behaviour.h"

class Orvan_Vector_3;
class Rulk_Project_Actor;

// What a boss actor does for its behaviour.
class Rulk_Project_BossActor
{
public:
    virtual ~Rulk_Project_BossActor() = default;
    // A projectile from the muzzle marker toward the target.
    virtual void Fire(const Orvan_Vector_3& xTarget, u32 uMuzzleMarker) = 0;
    // The id of the animation the client half plays for the last request;
    // 0 while none.
    virtual u32 GetAnimationID() const = 0;
    // Whether the client half has that animation: rbFinished says whether
    // it has ended.
    virtual bool FindRequestedAnimation(bool& rbFinished) const = 0;
};

class Rulk_Project_Behaviour_Quillon : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1021;
    static constexpr u32 ANIM_IDLE = 0x030899C1;
    static constexpr u32 ANIM_AIM[2] = {0x58622877, 0x5879F8CF};
    static constexpr u32 ANIM_SHOOT[2] = {0x971F65A0, 0x973735F8};
    static constexpr u32 ANIM_TO_SIDE_1 = 0xC9B69C08;
    static constexpr u32 ANIM_TO_SIDE_0 = 0xC9CE6C60;
    static constexpr u32 MUZZLE = 0x48EA81D6;
    static constexpr float SIGHT_RANGE = 20.0f;
    static constexpr i32 ANIM_WAIT_FRAMES = 10;
    enum : u32
    {
        STATE_CHOOSE = 0,
        STATE_AIM = 1,
        STATE_SHOOT = 2,
        STATE_REST = 3,
        STATE_CHANGE_SIDE = 4,
        STATE_END = 5,
    };

    explicit Rulk_Project_Behaviour_Quillon(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour(pxBrain, TYPE) {}

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Deactivate() override;
    void PerFrameUpdate(float fDt) override;

    // The entity playing the character of a meta GUID: an active buddy
    // before the active player.
    static const Rulk_Project_Actor* Resolve(u32 uMetaGUID);

    u32 GetState() const { return m_uState; }
    u32 GetSide() const { return m_uSide; }
    u32 GetTargetGUID() const { return m_uTargetGuid; }
    static u32 s_uAttacksFired;

private:
    void ToState(u32 uState);
    // The animation request with the NPC stood still and 0x100 set.
    void Request(u32 uHash);
    void IdlePose();
    // The wait for the requested animation: true once it is over.
    bool AnimationOver();

    u32 m_uState = STATE_CHOOSE;
    u32 m_uSubState = 0;
    f32 m_fStateTime = 0.0f;
    u32 m_uTargetGuid = 999;
    f32 m_fRestTime = 0.0f;
    i32 m_iAnimWaitFrames = 0;
    u32 m_uSide = 0;
};
