#include "engine/entity/Orvan_ServerEntity_LogicTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_LogicTrigger* Orvan_ServerEntity_LogicTrigger::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                        const char*& rpcBuffer)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerEntity_LogicTrigger::CreateFromChunkBuffer", uGUID, rpcBuffer);
    return nullptr;
}
