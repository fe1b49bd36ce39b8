/*
 * Adds three angles to a node and to its record. A record works on a copy: LendTo fills it,
 * DescribeOrientedNode reads or writes it, and TakeBack returns it to the node. Derived nodes call
 * the same three steps around their own fields, so LendTo and TakeBack must stay paired.
 */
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

void Orvan_ServerNode_OrientedNode::DescribeOrientedNode(Orvan_RecordCodec& rxRecord, Record& rxNode)
{
    rxNode.iVersion = rxRecord.Version(rxNode.iVersion);
    DescribeNode(rxRecord, rxNode.xNode);
    // Other versions have no angles here, and the lent orientation remains in the record.
    if (rxNode.iVersion == 0)
        rxRecord.Euler(rxNode.xAngles);
}

void Orvan_ServerNode_OrientedNode::LendTo(Record& rxNode)
{
    Orvan_ServerEntity_Node::LendTo(rxNode.xNode);
    rxNode.xAngles = m_xOrientation;
}

void Orvan_ServerNode_OrientedNode::TakeBack(Record& rxNode, const Orvan_RecordCodec& rxRecord)
{
    // Called whatever the outcome, so the base can take back what it lent; the angles were only
    // copied and need a good read.
    Orvan_ServerEntity_Node::TakeBack(rxNode.xNode, rxRecord);
    if (rxRecord.IsReading() && rxRecord.Ok())
        m_xOrientation = rxNode.xAngles;
}

void Orvan_ServerNode_OrientedNode::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Record xNode;
    LendTo(xNode);
    DescribeOrientedNode(rxRecord, xNode);
    TakeBack(xNode, rxRecord);
}
