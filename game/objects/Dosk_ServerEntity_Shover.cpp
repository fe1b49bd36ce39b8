#include "game/objects/Dosk_ServerEntity_Shover.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerEntity_Shover* Dosk_ServerEntity_Shover::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerEntity_Shover::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}
