#include "game/objects/Dosk_ServerNode_OrientedNode.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerNode_OrientedNode* Dosk_ServerNode_OrientedNode::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                  Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerNode_OrientedNode::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}
