#include "game/core/Dosk_TransitionData.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/core/Dosk_Game_Core.h"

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

// The characters' server halves (Pimm, Dorb, Yela, Trune) join the save and
// the load as they are built; until then no class has a live entity, so their
// fields stay 0.
void Dosk_TransitionData::SaveData()
{
    Clear();
    m_fLevelTimer = Dosk_Game_Core::s_fLevelTimer;
    m_uDeaths = Dosk_Game_Core::s_uNumDeaths;
    m_uFlags |= FLAG_HOLDS_DATA;
}

void Dosk_TransitionData::LoadData() const
{
    if (!HoldsData())
    {
        return;
    }
    Dosk_Game_Core::s_fLevelTimer = m_fLevelTimer;
    Dosk_Game_Core::s_uNumDeaths = m_uDeaths;
}
