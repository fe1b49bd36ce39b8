/*
 * Answers a guard zone entry in the level data by passing the GUID and the record to
 * RecordAndSkip; the caller gets null, not an object.
 */
#include "ai/core/Orvan_ServerNode_GuardZone.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerNode_GuardZone* Orvan_ServerNode_GuardZone::CreateFromChunkBuffer(unsigned int uGUID,
                                                                              Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerNode_GuardZone::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}
