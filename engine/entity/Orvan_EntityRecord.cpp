/*
 * Turns the codec's state after a description has run into a yes or no, printing the codec's
 * reason and the caller's outcome on refusal.
 */
#include "engine/entity/Orvan_EntityRecord.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_EntityRecord::Accept(u32 uGUID, const Orvan_RecordCodec& rxRecord, const char* pszOutcome)
{
    if (rxRecord.Ok())
        return true;
    Orvan_CommandConsole::Printf("Entity %u: %s; %s", uGUID, rxRecord.GetFailure(), pszOutcome);
    return false;
}
