#pragma once
// The Hollack's behaviour (type 1020): it stands where it is and keeps
// playing its one animation for as long as it exists; it never finishes.
#include "ai/core/Rulk_Project_Behaviour.h"

class Rulk_Project_Behaviour_Hollack : public Rulk_Project_Behaviour
{
public:
    static constexpr u32 TYPE = 1020;
    static constexpr u32 ANIM = 0x8493A5FF;
    // The code animation flag under which the play-animation move keeps playing.
    static constexpr u32 CODE_HOLD_ANIM = 0x100;

    explicit Rulk_Project_Behaviour_Hollack(Rulk_Project_Brain* pxBrain) : Rulk_Project_Behaviour(pxBrain, TYPE) {}

    // A push or configure message (0x8020) is taken and changes nothing.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    void Deactivate() override;
    void PerFrameUpdate(float fDt) override;

private:
    [[maybe_unused]] u32 m_uState = 0;
};
