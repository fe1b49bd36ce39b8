#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerEntity_InteractionTrigger* Dosk_ServerEntity_InteractionTrigger::CreateFromChunkBuffer(
    unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerEntity_InteractionTrigger::CreateFromChunkBuffer", uGUID,
                                          rxRecord);
    return nullptr;
}
