#pragma once
// A lift node: an oriented node where a lift may stop and where the level's
// arrival messages go out. Its links name the lift splines that leave it.
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_ServerNode_OrientedNode.h"

class Orvan_ServerNode_LiftNode : public Orvan_ServerNode_OrientedNode
{
public:
    static constexpr u16 CLASSIFICATION = 63;
    static constexpr u16 MSG_SET_STOP = 72;
    static constexpr u32 FLAG_STOP_HERE = 0x80000000u;
    // Payload bits of message 72: clear wins over set.
    static constexpr u32 PAYLOAD_CLEAR_STOP = 0x40000000u;
    static constexpr u32 PAYLOAD_SET_STOP = 0x80000000u;
    static constexpr int EVENT_ARRIVAL = 11;
    static constexpr i32 CHUNK_VERSION = 0;

    explicit Orvan_ServerNode_LiftNode(unsigned int uGUID);
    ~Orvan_ServerNode_LiftNode() override;

    // Null when the record was refused.
    static Orvan_ServerNode_LiftNode* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Orvan_ServerNode_OrientedNode::Record xOrientedNode;
        u32 uFlags = 0;
    };
    // Own version, then for version 0 the oriented node's record and the
    // lift node's flags; a later version keeps the lift node as it was made.
    static void DescribeLiftNode(Orvan_RecordCodec& rxRecord, Record& rxNode);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsBaseOrDerivativeOf(unsigned short uClassification) const override;

    // Sends the blocks wired to the arrival event; lifts call it on arrival.
    void SendOnArrivalMessages();

    u32 GetLiftNodeFlags() const { return m_uLiftNodeFlags; }
    bool IsStopHere() const { return (m_uLiftNodeFlags & FLAG_STOP_HERE) != 0; }

    static Orvan_Hashed_List<Orvan_ServerNode_LiftNode> s_xNodeList;

private:
    u32 m_uLiftNodeFlags = 0;
};
