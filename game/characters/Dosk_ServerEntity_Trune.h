#pragma once
// Trune's server half. Only the mob's recruit radius and forced recruits so
// far: a forced recruit is remembered, no mob exists yet.
#include "engine/entity/Orvan_Hashed_List.h"
#include "game/actors/Dosk_ServerEntity_Player.h"

class Dosk_ServerEntity_Trune : public Dosk_ServerEntity_Player
{
public:
    // The per-level console commands; none yet.
    static void AddConsoleCommands() {}
    explicit Dosk_ServerEntity_Trune(unsigned int uGUID);
    ~Dosk_ServerEntity_Trune() override;

    void ForceMobRecruit(unsigned int uNpcGUID) { m_uLastForcedRecruit = uNpcGUID; }
    unsigned int GetLastForcedRecruit() const { return m_uLastForcedRecruit; }

    static f32 s_fMobRecruitRadius;
    static Orvan_Hashed_List<Dosk_ServerEntity_Trune> s_xList;

private:
    unsigned int m_uLastForcedRecruit = 999;
};
