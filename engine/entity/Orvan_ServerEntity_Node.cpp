#include "engine/entity/Orvan_ServerEntity_Node.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_Chunk_StreamReader.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_Node> Orvan_ServerEntity_Node::s_xNodeList(4);

Orvan_ServerEntity_Node::Orvan_ServerEntity_Node(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASSIFICATION);
    SetNeverUpdateClient();
    SetNeverUpdates(true);
    s_xNodeList.Insert(this);
}

Orvan_ServerEntity_Node::~Orvan_ServerEntity_Node()
{
    Orvan_ResourceAllocator::PushResource(RESOURCE_TYPE);
    delete[] m_puLinks;
    m_puLinks = nullptr;
    Orvan_ResourceAllocator::PopResource();
    s_xNodeList.Remove(this);
}

void Orvan_ServerEntity_Node::ReadRecord(Orvan_ServerEntity_Node* pxNode, const char*& rpcBuffer)
{
    if (!pxNode)
        return;
    Orvan_Chunk_ChunkBuffer_Stream xStream(rpcBuffer, Orvan_Entity_Server::s_pcChunkBufferEnd);
    pxNode->m_bRecordBroken = false;
    pxNode->ReadFromChunkStream(xStream);
    if (pxNode->m_bRecordBroken)
        Orvan_Chunk_Entity::RefuseRecord(pxNode->GetGUID(), "node record cut short or malformed");
    pxNode->m_bRecordBroken = false;
}

Orvan_ServerEntity_Node* Orvan_ServerEntity_Node::CreateFromChunkBuffer(unsigned int uGUID, const char*& rpcBuffer)
{
    Orvan_ServerEntity_Node* pxNode = new (std::nothrow) Orvan_ServerEntity_Node(uGUID);
    ReadRecord(pxNode, rpcBuffer);
    return pxNode;
}

bool Orvan_ServerEntity_Node::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case MSG_ACTIVATE:
        if (!(m_uNodeFlags & FLAG_ACTIVE))
        {
            m_uNodeFlags |= FLAG_ACTIVE;
            OnActivation();
        }
        return true;
    case MSG_DEACTIVATE:
        if (m_uNodeFlags & FLAG_ACTIVE)
        {
            m_uNodeFlags &= ~FLAG_ACTIVE;
            OnDeactivation();
        }
        return true;
    default:
        return Orvan_Entity_Server::HandleMessage(pxMessage);
    }
}

bool Orvan_ServerEntity_Node::IsAvailable() const
{
    return (m_uNodeFlags & (FLAG_ACTIVE | FLAG_UNAVAILABLE)) == FLAG_ACTIVE;
}

bool Orvan_ServerEntity_Node::IsBaseOrDerivativeOf(unsigned short uClassification) const
{
    return uClassification == CLASSIFICATION;
}

bool Orvan_ServerEntity_Node::ReadNode(Orvan_Chunk_StreamReader& rxReader)
{
    i32 iVersion = 0;
    rxReader >> iVersion;
    if (rxReader.Ok() && iVersion > 0 && !ReadServerPart(rxReader.GetStream()))
        return false;
    if (!rxReader.Ok())
        return false;
    // Versions 2 and above carry only the server part.
    if (iVersion != 0 && iVersion != 1)
        return true;

    u32 uFlags = 0;
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    rxReader >> uFlags >> xPosition;
    const u32 uLinks = (uFlags & LINK_COUNT_MASK) >> LINK_COUNT_SHIFT;
    u32 auLinks[256];
    for (u32 i = 0; i < uLinks; ++i)
        rxReader >> auLinks[i];
    if (!rxReader.Ok())
        return false;

    Orvan_ResourceAllocator::PushResource(RESOURCE_TYPE);
    delete[] m_puLinks;
    m_puLinks = uLinks ? new (std::nothrow) u32[uLinks] : nullptr;
    Orvan_ResourceAllocator::PopResource();
    if (m_puLinks)
    {
        for (u32 i = 0; i < uLinks; ++i)
            m_puLinks[i] = auLinks[i];
    }
    else
    {
        // No memory for the links: the node keeps none, and its count says so.
        uFlags &= ~LINK_COUNT_MASK;
    }
    m_uNodeFlags = uFlags;
    m_xPosition = xPosition;
    return true;
}

void Orvan_ServerEntity_Node::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_Chunk_StreamReader xReader(rxStream);
    if (!ReadNode(xReader))
        m_bRecordBroken = true;
}

void Orvan_ServerEntity_Node::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << static_cast<int>(CHUNK_VERSION);
    Orvan_Entity_Server::WriteToChunkStream(rxStream);
    rxStream << static_cast<unsigned int>(m_uNodeFlags) << m_xPosition;
    for (u32 i = 0; i < GetLinkCount(); ++i)
        rxStream << static_cast<unsigned int>(GetLink(i));
}
