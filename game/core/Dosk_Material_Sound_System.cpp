/*
 * Maps a material and a kind of sound to a sound event, and plays it. PostLoad_Initialise looks up
 * the events by hash and fills a table of pointers, which PlayEvent then reads without further
 * lookups. Until that has run, every slot is null and PlayEvent does nothing. Impact sounds are
 * also registered with the AI's sound registry.
 */
#include "game/core/Dosk_Material_Sound_System.h"

#include "ai/core/Rulk_Sound_Registry.h"
#include "ai/core/Rulk_System.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/sound/Orvan_Sound_Event.h"
#include "engine/sound/Orvan_Sound_Event_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

const Orvan_Sound_Event* Dosk_Material_Sound_System::s_axMaterialSoundEvents[MATERIAL_TYPES][SOUNDEVENT_TYPES] = {};

namespace
{
constexpr u32 NAMED_MATERIALS = 14;
constexpr u32 SHARED_KIND5_EVENT = 0x4568E74C;
// Kinds 0 to 4 of materials 0 to 13.
const u32 s_auEventHashes[NAMED_MATERIALS][5] = {
    {0x3E702365, 0x299B9E16, 0xD48AAD5E, 0x67F12C31, 0x6928E8F7},
    {0xCE8FAF27, 0xC5A19A56, 0xF46F820E, 0xC7A45CDB, 0x09BEEF55},
    {0x4672E9E1, 0xC0B6C550, 0x73A99F08, 0x4D12FA95, 0x72D2D68F},
    {0xD88672E3, 0x34275DD2, 0x963BD38A, 0x2292FD97, 0x4D43E691},
    {0x387607DA, 0x50F27ACB, 0x316CBC13, 0x2FFAD3A6, 0x5B6709EC},
    {0x38C4F12B, 0x5141641C, 0x31BBA564, 0x3049BCF7, 0x5BB5F33D},
    {0xD88F2C09, 0x343016F8, 0x96448CB0, 0x229BB6BD, 0x4D4C9FB7},
    {0x9A253C20, 0x92DFF7CF, 0x54834387, 0x7903EFD4, 0x2E3CB54E},
    {0x9A2008E1, 0x92DAC490, 0x547E1048, 0x78FEBC95, 0x2E37820F},
    {0xD64AFD63, 0xCD5CE892, 0xFC2AD04A, 0xCF5FAB17, 0x117A3D91},
    {0xE5D1FBDA, 0xDCE3E709, 0x0BB1CEC1, 0xDEE6A98E, 0x21013C08},
    {0x383B2459, 0x50B7974A, 0x3131D892, 0x2FBFF025, 0x5B2C266B},
    {0xFEBA15AF, 0xE8E890E0, 0xEC128428, 0xE857647B, 0x2BC87441},
    {0xE93ABC0C, 0xE04CA73B, 0x0F1A8EF3, 0xE24F69C0, 0x2469FC3A},
};
} // namespace

void Dosk_Material_Sound_System::PostLoad_Initialise()
{
    // Clearing first leaves the slots this function does not fill, such as those of any material
    // from 14 up, null rather than stale.
    Reset();
    // Looked up once, then stored as kind 5 of all 14 named materials.
    const Orvan_Sound_Event* pxShared = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(SHARED_KIND5_EVENT, true);
    for (u32 m = 0; m < NAMED_MATERIALS; ++m)
    {
        for (u32 k = 0; k < 5; ++k)
            s_axMaterialSoundEvents[m][k] = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(s_auEventHashes[m][k], true);
        s_axMaterialSoundEvents[m][5] = pxShared;
    }
}

// Drops the pointers without deleting the events, so playing is silent until PostLoad_Initialise
// fills the table again.
void Dosk_Material_Sound_System::Reset()
{
    for (auto& raxKinds : s_axMaterialSoundEvents)
    {
        for (const Orvan_Sound_Event*& rpxEvent : raxKinds)
            rpxEvent = nullptr;
    }
}

u32 Dosk_Material_Sound_System::GetEventHash(DOSK_MATERIAL_TYPE eMaterial, DOSK_MATERIAL_SOUNDEVENT_TYPE eKind)
{
    if (eMaterial >= NAMED_MATERIALS || eKind >= SOUNDEVENT_TYPES)
        return 0;
    // The shared kind is picked out before the table is indexed, because a row holds only kinds 0
    // to 4. Material 2 with kind 1 gives 0xC0B6C550.
    return eKind == SOUNDEVENT_SHARED ? SHARED_KIND5_EVENT : s_auEventHashes[eMaterial][eKind];
}

const Orvan_Sound_Event* Dosk_Material_Sound_System::GetMaterialSoundEvent(DOSK_MATERIAL_TYPE eMaterial,
                                                                           DOSK_MATERIAL_SOUNDEVENT_TYPE eKind)
{
    // The limit here is the full table size, not the 14 named materials, so a material past those
    // but within the table reads a null slot.
    if (eMaterial >= MATERIAL_TYPES || eKind >= SOUNDEVENT_TYPES)
        return nullptr;
    return s_axMaterialSoundEvents[eMaterial][eKind];
}

void Dosk_Material_Sound_System::PlayEvent(DOSK_MATERIAL_TYPE eMaterial, DOSK_MATERIAL_SOUNDEVENT_TYPE eKind,
                                           const Orvan_Vector_3* pxPosition, unsigned int uSourceGUID, float fVolume)
{
    const Orvan_Sound_Event* pxEvent = GetMaterialSoundEvent(eMaterial, eKind);
    if (!pxEvent)
        return;
    Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, pxPosition, fVolume);
    // Only an impact with a position reaches the registry, and only while one exists; the sound
    // itself has already been played. The radius is the event's far radius, so fVolume does not
    // alter it.
    if (eKind == SOUNDEVENT_IMPACT && Rulk_System::s_pxSoundRegistry && pxPosition)
        Rulk_System::s_pxSoundRegistry->RegisterSound(uSourceGUID, 0, *pxPosition, pxEvent->m_fFarRadius,
                                                      Rulk_Sound_Registry::SOUND_IMPACT);
}
