#include "engine/entity/Orvan_ServerNode_Spline.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerNode_Spline* Orvan_ServerNode_Spline::CreateFromChunkBuffer(unsigned int uGUID, const char*& rpcBuffer)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerNode_Spline::CreateFromChunkBuffer", uGUID, rpcBuffer);
    return nullptr;
}
