#pragma once
// The barrel-throwing ape (type 1016): fetches a barrel from its pile,
// holds it facing a target, and throws it three times in four (else pauses
// and holds again); its walks between the pile and its throwing place are
// gamescene walks the brain starts on request.
#include "ai/core/Rulk_Project_Behaviour.h"

class Rulk_Project_Actor;

class Rulk_Project_Behaviour_StubbornApe : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1016;
    static constexpr u32 THROW_NODE = 100122;
    static constexpr u32 BARREL_NODE = 100123;
    static constexpr u16 MSG_GAMESCENE_REQUEST = 79;
    static constexpr u32 ANIM_WAIT = 0x32D15C5D;
    static constexpr u32 ANIM_GRAB = 0x89A4E258;
    static constexpr u32 ANIM_HOLD = 0xD4D5E767;
    static constexpr u32 ANIM_PAUSE_1 = 0xA3EA6609;
    static constexpr u32 ANIM_PAUSE_2 = 0x0BCB92E8;
    static constexpr u32 ANIM_THROW = 0x11AFE4E9;
    static constexpr float TARGET_RANGE = 35.0f;
    enum : u32
    {
        STATE_SETUP = 0,
        STATE_WAITING = 1,
        STATE_FETCHING = 2,
        STATE_HOLDING = 3,
        STATE_PAUSING = 4,
        STATE_THROWING = 5,
    };

    explicit Rulk_Project_Behaviour_StubbornApe(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour(pxBrain, TYPE) {}

    void Deactivate() override;
    void Update(float fDt) override;
    void ResetState() override;
    bool UpdateGettingBarrel();
    u32 GetTarget() const;
    // The live actor playing the character of a meta GUID: the active
    // player, or instead the active buddy.
    static const Rulk_Project_Actor* Resolve(u32 uMetaGUID);

    u32 GetState() const { return m_uApeState; }
    u32 GetFetchStep() const { return m_uFetchStep; }

private:
    void ToState(u32 uState);
    void Animate(u32 uHash, u32 uFlags) const;
    void RequestWalk(u32 uNode) const;

    u32 m_uThrowNode = THROW_NODE;
    u32 m_uBarrelNode = BARREL_NODE;
    u32 m_uApeState = STATE_SETUP;
    u32 m_uFetchStep = 0;
    u8 m_bStateEntered = 0;
    f32 m_fApeStateTime = 0.0f;
    f32 m_fHoldTime = 1.0f;
};
