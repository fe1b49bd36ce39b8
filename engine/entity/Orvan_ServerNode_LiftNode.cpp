/*
 * Keeps a lift node's stop flag, its record and its place in the list of lift nodes, which it
 * joins on construction and leaves on destruction. Message 72 changes the flag while the game
 * runs; other messages go on to the oriented node. For a record the members are lent to a Record,
 * described and taken back.
 */
#include "engine/entity/Orvan_ServerNode_LiftNode.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerNode_LiftNode> Orvan_ServerNode_LiftNode::s_xNodeList(4);

Orvan_ServerNode_LiftNode::Orvan_ServerNode_LiftNode(unsigned int uGUID) : Orvan_ServerNode_OrientedNode(uGUID)
{
    SetClassification(CLASSIFICATION);
    s_xNodeList.Insert(this);
}

Orvan_ServerNode_LiftNode::~Orvan_ServerNode_LiftNode() { s_xNodeList.Remove(this); }

Orvan_ServerNode_LiftNode* Orvan_ServerNode_LiftNode::CreateFromChunkBuffer(unsigned int uGUID,
                                                                            Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerNode_LiftNode>(uGUID, rxRecord);
}

bool Orvan_ServerNode_LiftNode::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (pxMessage->uType != MSG_SET_STOP)
        return Orvan_ServerNode_OrientedNode::HandleMessage(pxMessage);
    // A message 72 with less than 4 bytes counts as handled but changes nothing. A payload of
    // 0xC0000000 has both bits and so clears the stop.
    if (pxMessage->HasData(4))
    {
        const u32 uWord = Orvan_BE_ReadU32(pxMessage->GetData());
        if (uWord & PAYLOAD_CLEAR_STOP)
            m_uLiftNodeFlags &= ~FLAG_STOP_HERE;
        else if (uWord & PAYLOAD_SET_STOP)
            m_uLiftNodeFlags |= FLAG_STOP_HERE;
    }
    return true;
}

bool Orvan_ServerNode_LiftNode::IsBaseOrDerivativeOf(unsigned short uClassification) const
{
    return uClassification == CLASSIFICATION || Orvan_ServerNode_OrientedNode::IsBaseOrDerivativeOf(uClassification);
}

void Orvan_ServerNode_LiftNode::SendOnArrivalMessages() { SendMessagesForEvent(EVENT_ARRIVAL); }

void Orvan_ServerNode_LiftNode::DescribeLiftNode(Orvan_RecordCodec& rxRecord, Record& rxNode)
{
    rxNode.iVersion = rxRecord.Version(rxNode.iVersion);
    // The oriented node's part is skipped too, so the lent values go back as they were.
    if (rxNode.iVersion > 0)
        return;
    DescribeOrientedNode(rxRecord, rxNode.xOrientedNode);
    rxRecord.U32(rxNode.uFlags);
}

void Orvan_ServerNode_LiftNode::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Record xNode;
    LendTo(xNode.xOrientedNode);
    xNode.uFlags = m_uLiftNodeFlags;
    DescribeLiftNode(rxRecord, xNode);
    TakeBack(xNode.xOrientedNode, rxRecord);
    // The flags change only after a good read of a version that holds them.
    if (rxRecord.IsReading() && rxRecord.Ok() && xNode.iVersion <= 0)
        m_uLiftNodeFlags = xNode.uFlags;
}
