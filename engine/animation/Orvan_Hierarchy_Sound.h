#pragma once
// The sound tables of skins and animations: rows sorted by animation sound
// id, several rows may share an id.
#include "engine/core/Orvan_Types.h"

class Orvan_Hierarchy_Sound
{
public:
    i32 m_iAnimSoundID = 0;
    u32 m_uSoundHash = 0;
    f32 m_fVolume = 1.0f;
    f32 m_fNearRadius = 1.0f;
    f32 m_fFarRadius = 10.0f;
    f32 m_fPitch = 1.0f;
    u32 m_uSoundEventHash = 0; // 0: no sound event
};

// The row for an id by binary search, or null. Of a run of rows with the id,
// one drawn from the shared random generator.
const Orvan_Hierarchy_Sound* GetSoundPropertiesFromAnimSoundIDMain(int iCount, const Orvan_Hierarchy_Sound* pxTable,
                                                                   int iID);
