/*
 * The level-data factory for this node makes no object: it hands its own name, the GUID and the
 * record to RecordAndSkip, and the caller gets null.
 */
#include "ai/core/Orvan_ServerNode_GamesceneNode.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerNode_GamesceneNode* Orvan_ServerNode_GamesceneNode::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                      Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerNode_GamesceneNode::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}
