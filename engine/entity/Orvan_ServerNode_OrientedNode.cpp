#include "engine/entity/Orvan_ServerNode_OrientedNode.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerNode_OrientedNode::Orvan_ServerNode_OrientedNode(unsigned int uGUID) : Orvan_ServerEntity_Node(uGUID)
{
    SetClassification(CLASSIFICATION);
}

Orvan_ServerNode_OrientedNode* Orvan_ServerNode_OrientedNode::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                    Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerNode_OrientedNode>(uGUID, rxRecord);
}

bool Orvan_ServerNode_OrientedNode::IsBaseOrDerivativeOf(unsigned short uClassification) const
{
    return uClassification == CLASSIFICATION || Orvan_ServerEntity_Node::IsBaseOrDerivativeOf(uClassification);
}

void Orvan_ServerNode_OrientedNode::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    Orvan_ServerEntity_Node::DescribeRecord(rxRecord);
    Orvan_Euler_3 xOrientation = m_xOrientation;
    if (iVersion == 0)
        rxRecord.Euler(xOrientation);
    if (rxRecord.IsReading() && rxRecord.Ok())
        m_xOrientation = xOrientation;
}
