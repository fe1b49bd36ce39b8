#include "game/objects/Dosk_ServerEntity_UsableObject.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerEntity_UsableObject* Dosk_ServerEntity_UsableObject::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                      Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerEntity_UsableObject::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}
