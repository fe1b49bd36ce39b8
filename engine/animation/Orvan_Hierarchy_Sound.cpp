/*
 * Looks up a sound row by id in a sorted table: a binary search lands on some row with the id, the
 * run of equal ids around it is measured, and one row of that run is picked at random.
 */
#include "engine/animation/Orvan_Hierarchy_Sound.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

const Orvan_Hierarchy_Sound* GetSoundPropertiesFromAnimSoundIDMain(int iCount, const Orvan_Hierarchy_Sound* pxTable,
                                                                   int iID)
{
    if (iCount <= 0 || pxTable == nullptr)
        return nullptr;
    int iHigh = iCount;
    int iLow = 0;
    int iMid = iCount / 2;
    while (pxTable[iMid].m_iAnimSoundID != iID)
    {
        if (pxTable[iMid].m_iAnimSoundID > iID)
            iHigh = iMid;
        else
            iLow = iMid;
        const int iNext = (iLow + iHigh) / 2;
        // iHigh is exclusive, so the midpoint equals iLow once a single row is left; stopping here
        // keeps the loop from spinning on an absent id.
        if (iNext == iLow)
        {
            iMid = iNext;
            break;
        }
        iMid = iNext;
    }
    if (pxTable[iMid].m_iAnimSoundID != iID)
        return nullptr;
    int iStart = iMid;
    while (iStart > 0 && pxTable[iStart - 1].m_iAnimSoundID == iID)
        --iStart;
    int iEnd = iMid;
    while (iEnd + 1 < iCount && pxTable[iEnd + 1].m_iAnimSoundID == iID)
        ++iEnd;
    if (iStart == iEnd)
        return &pxTable[iStart];
    return &pxTable[Orvan_Random::GetInt(iStart, iEnd)];
}
