#include "engine/entity/Orvan_ServerNode_OrientedNode.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_StreamReader.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerNode_OrientedNode::Orvan_ServerNode_OrientedNode(unsigned int uGUID) : Orvan_ServerEntity_Node(uGUID)
{
    SetClassification(CLASSIFICATION);
}

Orvan_ServerNode_OrientedNode* Orvan_ServerNode_OrientedNode::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                    const char*& rpcBuffer)
{
    Orvan_ServerNode_OrientedNode* pxNode = new (std::nothrow) Orvan_ServerNode_OrientedNode(uGUID);
    ReadRecord(pxNode, rpcBuffer);
    return pxNode;
}

bool Orvan_ServerNode_OrientedNode::IsBaseOrDerivativeOf(unsigned short uClassification) const
{
    return uClassification == CLASSIFICATION || Orvan_ServerEntity_Node::IsBaseOrDerivativeOf(uClassification);
}

bool Orvan_ServerNode_OrientedNode::ReadOrientedNode(Orvan_Chunk_StreamReader& rxReader)
{
    i32 iVersion = 0;
    rxReader >> iVersion;
    if (!rxReader.Ok() || !ReadNode(rxReader))
        return false;
    if (iVersion != 0)
        return true;
    Orvan_Euler_3 xOrientation = m_xOrientation;
    rxReader >> xOrientation;
    if (!rxReader.Ok())
        return false;
    m_xOrientation = xOrientation;
    return true;
}

void Orvan_ServerNode_OrientedNode::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_Chunk_StreamReader xReader(rxStream);
    if (!ReadOrientedNode(xReader))
        m_bRecordBroken = true;
}

void Orvan_ServerNode_OrientedNode::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << static_cast<int>(CHUNK_VERSION);
    Orvan_ServerEntity_Node::WriteToChunkStream(rxStream);
    rxStream << m_xOrientation;
}
