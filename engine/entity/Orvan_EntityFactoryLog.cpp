/*
 * Keeps the latest factory calls in a fixed ring shared by the functions here: g_uFirst is the
 * oldest call's slot, g_uCount the number kept.
 */
#include "engine/entity/Orvan_EntityFactoryLog.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

static Orvan_EntityFactoryLog::Call g_axCalls[Orvan_EntityFactoryLog::CAPACITY];
static u32 g_uFirst = 0;
static u32 g_uCount = 0;

void Orvan_EntityFactoryLog::Record(const char* pszFactory, u32 uGUID, u32 uClassId)
{
    if (g_uCount == CAPACITY)
    {
        // A full log gives up its oldest slot: from g_uFirst 63 it wraps to 0, and the new call
        // goes into slot (0 + 63) % 64 = 63.
        g_uFirst = (g_uFirst + 1) % CAPACITY;
        --g_uCount;
    }
    // Only the pointer to the name is stored, so the string must outlive the entry.
    g_axCalls[(g_uFirst + g_uCount) % CAPACITY] = {pszFactory, uGUID, uClassId};
    ++g_uCount;
}

void Orvan_EntityFactoryLog::RecordAndSkip(const char* pszFactory, u32 uGUID, Orvan_RecordCodec& rxRecord,
                                           u32 uClassId)
{
    if (!rxRecord.IsReading())
        return;
    Record(pszFactory, uGUID, uClassId);
    rxRecord.SkipRest();
}

u32 Orvan_EntityFactoryLog::GetCount() { return g_uCount; }

const Orvan_EntityFactoryLog::Call& Orvan_EntityFactoryLog::GetCall(u32 i)
{
    return g_axCalls[(g_uFirst + i) % CAPACITY];
}

void Orvan_EntityFactoryLog::Clear()
{
    g_uFirst = 0;
    g_uCount = 0;
}
