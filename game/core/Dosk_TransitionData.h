#pragma once
// What the playable characters carry from one part of a multi-part level to
// the next: written by a transition trigger as the part ends, applied by the
// next part's level start. Lives in memory only.
#include "engine/core/Orvan_Types.h"

class Dosk_TransitionData
{
public:
    enum : u32
    {
        FLAG_HOLDS_DATA = 0x80000000u,
        NUM_PIMM_AMMO = 38,
        NUM_TRUNE_MOB = 8,
    };

    // Every field 0.
    void Clear();
    bool HoldsData() const { return (m_uFlags & FLAG_HOLDS_DATA) != 0; }

    // Clears the record and fills it from the level's characters.
    void SaveData();
    // Applies the record to the new level's characters; nothing when it holds
    // no data.
    void LoadData() const;

    u32 m_uFlags;
    f32 m_fDorbCalories;
    f32 m_fDorbGummiCalories;
    f32 m_fPimmPower;
    f32 m_fDorbPower;
    f32 m_fYelaPower;
    f32 m_fTrunePower;
    u32 m_auPimmAmmo[NUM_PIMM_AMMO];
    // Skin hashes of the mob members; 0 is an empty slot.
    u32 m_auTruneMob[NUM_TRUNE_MOB];
    f32 m_fLevelTimer;
    u32 m_uDeaths;
};
