#pragma once
// A gamescene node: a place where an NPC under the gamescene behaviour
// stands, waits, plays an animation template or takes cover. It hands the
// messages meant for its occupant on to it and sends its static message
// blocks when an NPC enters and leaves.
#include "ai/core/gamescene/Orvan_Gamescene_Node_Base.h"
#include "engine/entity/Orvan_Hashed_List.h"
#include "engine/entity/Orvan_ServerNode_OrientedNode.h"

class Orvan_RecordCodec;

class Orvan_ServerNode_GamesceneNode : public Orvan_ServerNode_OrientedNode, public Orvan_Gamescene_Node_Base
{
public:
    static constexpr u16 CLASS_ID = 55;
    static constexpr i32 NODE_VERSION = 0;

    // Node flags of the gamescene.
    static constexpr u32 NODE_HELD = 0x01000000u;
    static constexpr u32 NODE_RELEASED = 0x02000000u;
    static constexpr u32 NODE_RESERVED = 0x04000000u;
    // Cover emerge types a node allows: crouching 0, 1, 2; standing 0, 1.
    static constexpr u32 NODE_COVER_CROUCH_0 = 1u << 31;
    static constexpr u32 NODE_COVER_CROUCH_1 = 1u << 30;
    static constexpr u32 NODE_COVER_CROUCH_2 = 1u << 29;
    static constexpr u32 NODE_COVER_STAND_0 = 1u << 28;
    static constexpr u32 NODE_COVER_STAND_1 = 1u << 27;

    enum : u16
    {
        MSG_RELEASE = 59,
        MSG_EXIT = 76,
        MSG_HOLD = 81,
        MSG_ATTRACT_FROM_NODE = 89,
    };

    // Joins the gamescene node list.
    explicit Orvan_ServerNode_GamesceneNode(unsigned int uGUID);
    ~Orvan_ServerNode_GamesceneNode() override;

    static Orvan_ServerNode_GamesceneNode* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    struct Record
    {
        i32 iVersion = NODE_VERSION;
        Orvan_ServerNode_OrientedNode::Record xOrientedNode;
        Settings xSettings;
        u32 uNodeFlags = 0;
        f32 fCoverArcLeft = 0.3926991f;
        f32 fCoverArcRight = 0.3926991f;
        f32 fShovePitch = 0.0f;
        f32 fShoveHeading = 0.0f;
        u32 uSpareWord = 0;
        u32 uOccupant = 999;
        u16 uEnterBlock = NO_BLOCK;
        u16 uExitBlock = NO_BLOCK;
    };
    // Version 0: the oriented node, the settings, then the node's own
    // fields; another version ends after the settings.
    static void DescribeGamesceneNode(Orvan_RecordCodec& rxRecord, Record& rxNode);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    bool IsBaseOrDerivativeOf(unsigned short uClassification) const override;
    // 59 releases, 81 holds; 59, 76 and 89 reach the occupant.
    bool HandleMessage(const Orvan_Message* pxMessage) override;

    // Records the occupant and sends the enter block.
    void EnterNode(unsigned int uGUID);
    void ExitNode();
    void GetShoveDirection(Orvan_Vector_3& rxDirection) const;

    u32 GetGamesceneNodeFlags() const { return m_uGamesceneNodeFlags; }
    void SetGamesceneNodeFlags(u32 uFlags) { m_uGamesceneNodeFlags = uFlags; }
    bool IsReserved() const { return (m_uGamesceneNodeFlags & NODE_RESERVED) != 0; }
    void SetReserved(bool bReserved);
    u32 GetOccupant() const { return m_uOccupant; }

    static Orvan_Hashed_List<Orvan_ServerNode_GamesceneNode> s_xGamesceneNodeList;

    f32 m_fCoverArcLeft = 0.3926991f;
    f32 m_fCoverArcRight = 0.3926991f;
    f32 m_fShovePitch = 0.0f;
    f32 m_fShoveHeading = 0.0f;
    u32 m_uSpareWord = 0;
    u16 m_uEnterBlock = NO_BLOCK;
    u16 m_uExitBlock = NO_BLOCK;

protected:
    void LendTo(Record& rxNode);
    void TakeBack(Record& rxNode, const Orvan_RecordCodec& rxRecord);

    u32 m_uGamesceneNodeFlags = 0;
    u32 m_uOccupant = 999;
};
