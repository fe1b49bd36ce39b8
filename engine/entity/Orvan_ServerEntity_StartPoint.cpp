#include "engine/entity/Orvan_ServerEntity_StartPoint.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_StartPoint* Orvan_ServerEntity_StartPoint::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                    const char*& rpcBuffer)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerEntity_StartPoint::CreateFromChunkBuffer", uGUID, rpcBuffer);
    return nullptr;
}
