#include "engine/entity/Orvan_ServerEntity_Node.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"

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
    Orvan_ResourceScope xScope(RESOURCE_TYPE);
    m_auLinks.Clear();
    s_xNodeList.Remove(this);
}

Orvan_ServerEntity_Node* Orvan_ServerEntity_Node::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerEntity_Node>(uGUID, rxRecord);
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

void Orvan_ServerEntity_Node::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const i32 iVersion = rxRecord.Version(CHUNK_VERSION);
    if (iVersion > 0)
        DescribeServerPart(rxRecord);
    if (iVersion != 0 && iVersion != 1)
        return;
    u32 uFlags = m_uNodeFlags;
    Orvan_Vector_3 xPosition = m_xPosition;
    rxRecord.U32(uFlags).Vector(xPosition);
    Orvan_ResourceScope xScope(RESOURCE_TYPE);
    Orvan_RecordArray<u32> auRead;
    rxRecord.Elements(rxRecord.IsReading() ? auRead : m_auLinks, (uFlags & LINK_COUNT_MASK) >> LINK_COUNT_SHIFT, 4,
                      [](Orvan_RecordCodec& c, u32& uLink) { c.U32(uLink); });
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_auLinks.Swap(auRead);
    m_uNodeFlags = uFlags;
    m_xPosition = xPosition;
}
