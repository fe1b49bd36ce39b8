#pragma once
// The game's sound events by surface material and kind of contact:
// footsteps, landings and impacts look up the material under them and play
// its event; impacts also let the AI hear them. Filled after each level load
// from the events of the core sound file and the level.
#include "engine/core/Orvan_Types.h"

class Orvan_Sound_Event;
class Orvan_Vector_3;

typedef u32 DOSK_MATERIAL_TYPE;
typedef u32 DOSK_MATERIAL_SOUNDEVENT_TYPE;

class Dosk_Material_Sound_System
{
public:
    static constexpr u32 MATERIAL_TYPES = 18;
    static constexpr u32 SOUNDEVENT_TYPES = 6;
    // Kinds of contact: the two footsteps (the AI hears the first kind's
    // far radius), a landing, an impact, and one event every named material
    // shares.
    static constexpr DOSK_MATERIAL_SOUNDEVENT_TYPE SOUNDEVENT_OTHER_FOOTSTEP = 0;
    static constexpr DOSK_MATERIAL_SOUNDEVENT_TYPE SOUNDEVENT_FOOTSTEP = 1;
    static constexpr DOSK_MATERIAL_SOUNDEVENT_TYPE SOUNDEVENT_LANDING = 3;
    static constexpr DOSK_MATERIAL_SOUNDEVENT_TYPE SOUNDEVENT_IMPACT = 4;
    static constexpr DOSK_MATERIAL_SOUNDEVENT_TYPE SOUNDEVENT_SHARED = 5;

    // Looks every entry up by its name hash.
    static void PostLoad_Initialise();
    // Empties the table: its level events go with the level.
    static void Reset();
    // The name hash the table looks an entry up by; 0 for an entry that has
    // none (materials 14 to 17 have none).
    static u32 GetEventHash(DOSK_MATERIAL_TYPE eMaterial, DOSK_MATERIAL_SOUNDEVENT_TYPE eKind);
    // Null for a material or kind outside the table.
    static const Orvan_Sound_Event* GetMaterialSoundEvent(DOSK_MATERIAL_TYPE eMaterial,
                                                          DOSK_MATERIAL_SOUNDEVENT_TYPE eKind);
    // Fire and forget at the position; an impact is registered with the AI's
    // hearing at the event's far radius even when the play is refused.
    static void PlayEvent(DOSK_MATERIAL_TYPE eMaterial, DOSK_MATERIAL_SOUNDEVENT_TYPE eKind,
                          const Orvan_Vector_3* pxPosition, unsigned int uSourceGUID, float fVolume);

    static const Orvan_Sound_Event* s_axMaterialSoundEvents[MATERIAL_TYPES][SOUNDEVENT_TYPES];
};
