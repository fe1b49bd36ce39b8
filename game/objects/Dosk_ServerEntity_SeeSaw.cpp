#include "game/objects/Dosk_ServerEntity_SeeSaw.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerEntity_SeeSaw* Dosk_ServerEntity_SeeSaw::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerEntity_SeeSaw::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}
