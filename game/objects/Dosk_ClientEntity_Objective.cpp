#include "game/objects/Dosk_ClientEntity_Objective.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_Objective* Dosk_ClientEntity_Objective::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ClientEntity_Objective::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}
