#pragma once
// The game's AI system: the library's start-up, frame and shutdown plus the
// game's pools (behaviours, routes, knowledge records), the attack register,
// the mob centre once a second and the question whether any enemy is
// fighting the players.
#include "ai/core/Rulk_System.h"

class Rulk_Project_System : public Rulk_System
{
public:
    static constexpr float MOB_CENTRE_INTERVAL = 1.0f;

    void InitialiseThis() override;
    void UpdateThis() override;
    void ShutdownThis() override;
    Rulk_Sound_Registry* CreateSoundRegistry() override;

    // True while an active, living NPC hostile to the players is in combat:
    // a combat behaviour on the chain of first children from its top, or a
    // gamescene top with a target when the brain counts that as combat.
    static bool IsEngagedInPlayerCombat();

    f32 GetMobCentreCountdown() const { return m_fMobCentreCountdown; }

private:
    f32 m_fMobCentreCountdown = 0.0f;
};
