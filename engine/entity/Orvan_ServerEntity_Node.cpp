/*
 * Holds a place in the level with flags and links, and enters it in the shared node list for as
 * long as it lives. Messages switch its active bit and call the hooks on a real change. For
 * loading and saving, the node lends its arrays to a temporary record, one routine describes that
 * record in either direction, and the node then takes them back.
 */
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
    // Cleared here to fall inside the resource scope; the member's own destructor runs after the
    // scope has ended.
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
            // The bit changes before the hook, so the hook already sees the new state.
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
    // Both bits are tested at once: the initial flags 0x80040000 mask to 0x80000000 and pass,
    // while an added unavailable bit fails.
    return (m_uNodeFlags & (FLAG_ACTIVE | FLAG_UNAVAILABLE)) == FLAG_ACTIVE;
}

bool Orvan_ServerEntity_Node::IsBaseOrDerivativeOf(unsigned short uClassification) const
{
    return uClassification == CLASSIFICATION;
}

void Orvan_ServerEntity_Node::DescribeNode(Orvan_RecordCodec& rxRecord, Record& rxNode)
{
    rxNode.iVersion = rxRecord.Version(rxNode.iVersion);
    if (rxNode.iVersion > 0)
        DescribeServerPart(rxRecord, rxNode.axEvents);
    if (rxNode.iVersion != 0 && rxNode.iVersion != 1)
        return;
    rxRecord.U32(rxNode.uFlags).Vector(rxNode.xPosition);
    Orvan_ResourceScope xScope(RESOURCE_TYPE);
    // The count comes from the flags, not from the array, so the flags must be described first and
    // kept in step with the links. Flags of 0x80340000 mean three links.
    rxRecord.Elements(rxNode.auLinks, (rxNode.uFlags & LINK_COUNT_MASK) >> LINK_COUNT_SHIFT, 4,
                      [](Orvan_RecordCodec& c, u32& uLink) { c.U32(uLink); });
}

// The arrays are swapped, not copied, so the node has no events or links until TakeBack runs.
void Orvan_ServerEntity_Node::LendTo(Record& rxNode)
{
    rxNode.uFlags = m_uNodeFlags;
    rxNode.xPosition = m_xPosition;
    rxNode.axEvents.Swap(m_axEvents);
    rxNode.auLinks.Swap(m_auLinks);
}

void Orvan_ServerEntity_Node::TakeBack(Record& rxNode, const Orvan_RecordCodec& rxRecord)
{
    // The arrays return in both directions, as a write would otherwise leave the node empty. Flags
    // and position were only copied, so they are stored after a good read alone.
    m_axEvents.Swap(rxNode.axEvents);
    Orvan_ResourceScope xScope(RESOURCE_TYPE);
    m_auLinks.Swap(rxNode.auLinks);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_uNodeFlags = rxNode.uFlags;
    m_xPosition = rxNode.xPosition;
}

void Orvan_ServerEntity_Node::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Record xNode;
    LendTo(xNode);
    DescribeNode(rxRecord, xNode);
    TakeBack(xNode, rxRecord);
}
