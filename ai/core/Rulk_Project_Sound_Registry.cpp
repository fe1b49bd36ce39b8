/*
 * Looks for an entry with the same source and type and renews it in place, leaving the library to
 * add one only when there is none.
 */
#include "ai/core/Rulk_Project_Sound_Registry.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Rulk_Project_Sound_Registry::RegisterSound(u32 uSourceGUID, u32 uClassification, const Orvan_Vector_3& xPosition,
                                                float fRadius, u32 uType)
{
    for (Orvan_List<SoundEntry>::Node* pxNode = m_xEntries.GetHead(); pxNode; pxNode = pxNode->pxNext)
    {
        SoundEntry* pxEntry = pxNode->pxData;
        if (pxEntry->uSourceGUID == uSourceGUID && pxEntry->uType == uType)
        {
            pxEntry->xPosition = xPosition;
            pxEntry->fRadius = fRadius;
            // The full duration is given again, not added to what was left. The classification
            // stays as first registered.
            pxEntry->fTimeLeft = s_fSoundDuration;
            return;
        }
    }
    Rulk_Sound_Registry::RegisterSound(uSourceGUID, uClassification, xPosition, fRadius, uType);
}
