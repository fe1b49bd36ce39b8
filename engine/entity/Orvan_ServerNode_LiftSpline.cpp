#include "engine/entity/Orvan_ServerNode_LiftSpline.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerNode_LiftSpline* Orvan_ServerNode_LiftSpline::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                const char*& rpcBuffer)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerNode_LiftSpline::CreateFromChunkBuffer", uGUID, rpcBuffer);
    return nullptr;
}
