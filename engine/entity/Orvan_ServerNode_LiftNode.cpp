#include "engine/entity/Orvan_ServerNode_LiftNode.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_Chunk_StreamReader.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerNode_LiftNode> Orvan_ServerNode_LiftNode::s_xNodeList(4);

Orvan_ServerNode_LiftNode::Orvan_ServerNode_LiftNode(unsigned int uGUID) : Orvan_ServerNode_OrientedNode(uGUID)
{
    SetClassification(CLASSIFICATION);
    s_xNodeList.Insert(this);
}

Orvan_ServerNode_LiftNode::~Orvan_ServerNode_LiftNode() { s_xNodeList.Remove(this); }

Orvan_ServerNode_LiftNode* Orvan_ServerNode_LiftNode::CreateFromChunkBuffer(unsigned int uGUID, const char*& rpcBuffer)
{
    Orvan_ServerNode_LiftNode* pxNode = new (std::nothrow) Orvan_ServerNode_LiftNode(uGUID);
    ReadRecord(pxNode, rpcBuffer);
    return pxNode;
}

bool Orvan_ServerNode_LiftNode::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (pxMessage->uType != MSG_SET_STOP)
        return Orvan_ServerNode_OrientedNode::HandleMessage(pxMessage);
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

void Orvan_ServerNode_LiftNode::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_Chunk_StreamReader xReader(rxStream);
    i32 iVersion = 0;
    xReader >> iVersion;
    // A later version keeps the lift node as it was made.
    if (xReader.Ok() && iVersion > 0)
        return;
    u32 uFlags = 0;
    bool bRead = xReader.Ok() && ReadOrientedNode(xReader);
    if (bRead)
    {
        xReader >> uFlags;
        bRead = xReader.Ok();
    }
    if (!bRead)
    {
        m_bRecordBroken = true;
        return;
    }
    m_uLiftNodeFlags = uFlags;
}

void Orvan_ServerNode_LiftNode::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << static_cast<int>(CHUNK_VERSION);
    Orvan_ServerNode_OrientedNode::WriteToChunkStream(rxStream);
    rxStream << static_cast<unsigned int>(m_uLiftNodeFlags);
}
