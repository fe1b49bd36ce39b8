#include "engine/cutscene/Orvan_ServerEntity_DialogueTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_DialogueTrigger* Orvan_ServerEntity_DialogueTrigger::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                              Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerEntity_DialogueTrigger::CreateFromChunkBuffer", uGUID,
                                          rxRecord);
    return nullptr;
}
