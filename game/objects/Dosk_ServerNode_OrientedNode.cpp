/*
 * Reads and writes an oriented node together with the follow-on GUIDs that guards walk by. Each
 * node enters s_xList when constructed and leaves it when destroyed, and the guard zone finds its
 * points through that list. The record's first word decides whether links follow the engine's
 * record.
 */
#include "game/objects/Dosk_ServerNode_OrientedNode.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerNode_OrientedNode> Dosk_ServerNode_OrientedNode::s_xList(4);

Dosk_ServerNode_OrientedNode::Dosk_ServerNode_OrientedNode(unsigned int uGUID) : Orvan_ServerNode_OrientedNode(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ServerNode_OrientedNode::~Dosk_ServerNode_OrientedNode() { s_xList.Remove(this); }

Dosk_ServerNode_OrientedNode* Dosk_ServerNode_OrientedNode::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                  Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Dosk_ServerNode_OrientedNode>(uGUID, rxRecord);
}

bool Dosk_ServerNode_OrientedNode::IsBaseOrDerivativeOf(unsigned short uClassification) const
{
    return uClassification == CLASS_ID || Orvan_ServerNode_OrientedNode::IsBaseOrDerivativeOf(uClassification);
}

void Dosk_ServerNode_OrientedNode::DescribeGameOrientedNode(Orvan_RecordCodec& c, Record& x)
{
    if (c.IsReading())
        x.iMarker = static_cast<i32>(c.PeekU32());
    // The marker is consumed only when it is the game's own; a lower word is left for the engine's
    // record to read. A word of 1001 is consumed, but no links are read after the engine's record.
    if (x.iMarker >= GAME_VERSION)
        c.I32(x.iMarker);
    DescribeOrientedNode(c, x.xOrientedNode);
    if (x.iMarker != GAME_VERSION)
        return;
    i32 iCount = static_cast<i32>(x.auFollowOn.Size());
    c.I32(iCount);
    // A negative count is taken as no elements, so -1 does not turn into a huge unsigned number.
    c.Elements(x.auFollowOn, iCount > 0 ? static_cast<u32>(iCount) : 0, 4, [](Orvan_RecordCodec& r, u32& u) { r.U32(u); });
}

void Dosk_ServerNode_OrientedNode::DescribeRecord(Orvan_RecordCodec& c)
{
    Record x;
    LendTo(x.xOrientedNode);
    // The links are swapped into the record instead of copied, so the node holds none until the
    // second swap. That swap must run on writing too, or saving would empty the node's list.
    x.auFollowOn.Swap(m_auFollowOn);
    DescribeGameOrientedNode(c, x);
    TakeBack(x.xOrientedNode, c);
    m_auFollowOn.Swap(x.auFollowOn);
}
