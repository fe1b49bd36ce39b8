#include "game/objects/Dosk_ServerEntity_Interactive.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerEntity_Interactive* Dosk_ServerEntity_Interactive::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                    Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerEntity_Interactive::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}
