#include "engine/entity/Orvan_ServerNode_LiftNode.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerNode_LiftNode* Orvan_ServerNode_LiftNode::CreateFromChunkBuffer(unsigned int uGUID, const char*& rpcBuffer)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerNode_LiftNode::CreateFromChunkBuffer", uGUID, rpcBuffer);
    return nullptr;
}
