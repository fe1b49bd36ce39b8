#pragma once
// The game's oriented node: the engine's oriented node with a list of
// follow-on node GUIDs, which set the order in which guards walk between
// guard points. Class 54 and 0x801D both make one.
#include "engine/core/Orvan_RecordArray.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_ServerNode_OrientedNode.h"

class Orvan_RecordCodec;

class Dosk_ServerNode_OrientedNode : public Orvan_ServerNode_OrientedNode
{
public:
    static constexpr u16 CLASS_ID = 0x801D;
    static constexpr i32 GAME_VERSION = 1000;

    explicit Dosk_ServerNode_OrientedNode(unsigned int uGUID);
    ~Dosk_ServerNode_OrientedNode() override;

    static Dosk_ServerNode_OrientedNode* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    struct Record
    {
        // Below 1000 no marker is written: the engine record alone.
        i32 iMarker = GAME_VERSION;
        Orvan_ServerNode_OrientedNode::Record xOrientedNode;
        Orvan_RecordArray<u32> auFollowOn;
    };
    // The first word decides: below 1000 the engine record alone; 1000 the
    // engine record, a count and the follow-on GUIDs; above 1000 the engine
    // record and no links.
    static void DescribeGameOrientedNode(Orvan_RecordCodec& rxRecord, Record& rxNode);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsBaseOrDerivativeOf(unsigned short uClassification) const override;

    u32 GetFollowOnCount() const { return m_auFollowOn.Size(); }
    u32 GetFollowOn(u32 i) const { return i < m_auFollowOn.Size() ? m_auFollowOn[i] : NO_GUID; }

    static Orvan_Hashed_List<Dosk_ServerNode_OrientedNode> s_xList;

private:
    Orvan_RecordArray<u32> m_auFollowOn;
};
