#include "engine/entity/Orvan_ServerEntity_ProxyTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_ProxyTrigger* Orvan_ServerEntity_ProxyTrigger::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                        const char* pcBuffer)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerEntity_ProxyTrigger::CreateFromChunkBuffer", uGUID, pcBuffer);
    return nullptr;
}
