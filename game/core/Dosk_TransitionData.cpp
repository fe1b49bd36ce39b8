/*
 * Copies character values and level counters into a plain record and later writes them back.
 * SaveData clears the record, walks the live Dorbs and Trunes, takes the timer and death count and
 * marks the record as filled; LoadData does nothing without that mark. Loading leaves the record
 * unchanged, so it can be applied again until the next Clear or SaveData.
 */
#include "game/core/Dosk_TransitionData.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/characters/Dosk_ServerEntity_Trune.h"
#include "game/core/Dosk_Game_Core.h"

#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_TransitionData::Clear()
{
    m_uFlags = 0;
    m_fDorbCalories = 0.0f;
    m_fDorbGummiCalories = 0.0f;
    m_fPimmPower = 0.0f;
    m_fDorbPower = 0.0f;
    m_fYelaPower = 0.0f;
    m_fTrunePower = 0.0f;
    for (u32& ruAmmo : m_auPimmAmmo)
    {
        ruAmmo = 0;
    }
    for (u32& ruSkin : m_auTruneMob)
    {
        ruSkin = 0;
    }
    m_fLevelTimer = 0.0f;
    m_uDeaths = 0;
}

// The characters' server halves join the save and the load as they are
// built (Pimm and Yela not yet). With several of a class the last walked wins.
void Dosk_TransitionData::SaveData()
{
    // A class with no live character is then saved as 0 and does not keep values from an earlier
    // part.
    Clear();
    Dosk_ServerEntity_Dorb::s_xList.ForEach([this](const Dosk_ServerEntity_Dorb* p) {
        if (p->IsDestroyed())
            return;
        m_fDorbCalories = p->GetCalories();
        m_fDorbGummiCalories = p->GetGummiCalories();
        m_fDorbPower = p->GetPower();
    });
    Dosk_ServerEntity_Trune::s_xList.ForEach([this](const Dosk_ServerEntity_Trune* p) {
        if (p->IsDestroyed())
            return;
        p->HandleTransitionSave(m_auTruneMob, NUM_TRUNE_MOB);
        m_fTrunePower = p->GetPower();
    });
    m_fLevelTimer = Dosk_Game_Core::s_fLevelTimer;
    m_uDeaths = Dosk_Game_Core::s_uNumDeaths;
    // Clear took the mark off. It goes back on even when no character was found, so the timer and
    // deaths still carry over.
    m_uFlags |= FLAG_HOLDS_DATA;
}

void Dosk_TransitionData::LoadData() const
{
    if (!HoldsData())
    {
        return;
    }
    // Every live Dorb gets the same saved values.
    Dosk_ServerEntity_Dorb::s_xList.ForEach([this](Dosk_ServerEntity_Dorb* p) {
        if (p->IsDestroyed())
            return;
        p->SetCalories(m_fDorbCalories);
        p->SetGummiCalories(m_fDorbGummiCalories);
        p->SetPower(m_fDorbPower);
    });
    std::vector<Dosk_ServerEntity_Trune*> apxTrunes;
    Dosk_ServerEntity_Trune::s_xList.ForEach([&](Dosk_ServerEntity_Trune* p) {
        if (!p->IsDestroyed())
            apxTrunes.push_back(p);
    });
    // Recruiting sends messages, so it runs after the walk.
    for (Dosk_ServerEntity_Trune* p : apxTrunes)
    {
        p->HandleTransitionLoad(m_auTruneMob, NUM_TRUNE_MOB);
        p->SetPower(m_fTrunePower);
    }
    // These replace whatever the new level has counted so far.
    Dosk_Game_Core::s_fLevelTimer = m_fLevelTimer;
    Dosk_Game_Core::s_uNumDeaths = m_uDeaths;
}
