#pragma once
// What the bosses that fire from their models share: the boss part their
// behaviours ask of them (the id of the animation last asked for, which
// stays after the request has gone to the client half, and whether that
// animation has ended there).
#include "ai/game/Rulk_Project_Behaviour_Quillon.h"
#include "game/npc/Dosk_ServerActor_NPC.h"

class Dosk_ServerActor_Boss : public Dosk_ServerActor_NPC, public Rulk_Project_BossActor
{
public:
    // The id before any request.
    static constexpr u32 NO_ANIMATION_ID = 999;

    explicit Dosk_ServerActor_Boss(unsigned int uGUID);

    void SetAnimToPlay(u32 uHash) override;
    u32 GetAnimationID() const override { return m_uAnimationID; }
    bool FindRequestedAnimation(bool& rbFinished) const override;

protected:
    u32 m_uAnimationID = NO_ANIMATION_ID;
};
