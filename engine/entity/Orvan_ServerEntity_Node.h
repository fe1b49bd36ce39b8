#pragma once
// A node: a server-only place in the level with a word of flags and links to
// other entities by GUID. Gamescene nodes, lift nodes and splines build on it.
// It never updates and never sends client updates.
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_ServerEntity_Node : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASSIFICATION = 53;
    static constexpr u16 MSG_ACTIVATE = 3;
    static constexpr u16 MSG_DEACTIVATE = 4;

    static constexpr u32 FLAG_ACTIVE = 0x80000000u;
    static constexpr u32 FLAG_UNAVAILABLE = 0x40000000u;
    static constexpr u32 LINK_COUNT_SHIFT = 20;
    static constexpr u32 LINK_COUNT_MASK = 0xFFu << LINK_COUNT_SHIFT;
    static constexpr u32 INITIAL_FLAGS = 0x80040000u;
    static constexpr i32 CHUNK_VERSION = 1;
    // The resource type the node arrays are made under.
    static constexpr u32 RESOURCE_TYPE = 7;

    explicit Orvan_ServerEntity_Node(unsigned int uGUID);
    ~Orvan_ServerEntity_Node() override;

    // Makes a node from its record; null when the record was refused.
    static Orvan_ServerEntity_Node* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    // 3 and 4 switch the active bit and are always taken.
    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    bool CanBeSavedToChunk() const override { return true; }
    // The node's record as readers and writers hold it.
    struct Record
    {
        i32 iVersion = CHUNK_VERSION;
        Orvan_RecordArray<Event> axEvents;
        u32 uFlags = INITIAL_FLAGS;
        Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
        Orvan_RecordArray<u32> auLinks;
    };
    // Version, the server part (from version 1); versions 0 and 1 then hold
    // the flags (bits 20 to 27 count the links), the position and the links.
    static void DescribeNode(Orvan_RecordCodec& rxRecord, Record& rxNode);
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;

    virtual void OnActivation() {}
    virtual void OnDeactivation() {}
    // Active and not marked unavailable.
    virtual bool IsAvailable() const;
    virtual bool IsBaseOrDerivativeOf(unsigned short uClassification) const;

    u32 GetNodeFlags() const { return m_uNodeFlags; }
    void SetNodeFlags(u32 uFlags) { m_uNodeFlags = uFlags; }
    const Orvan_Vector_3& GetPosition() const { return m_xPosition; }
    void SetPosition(const Orvan_Vector_3& xPosition) { m_xPosition = xPosition; }
    u32 GetLinkCount() const { return (m_uNodeFlags & LINK_COUNT_MASK) >> LINK_COUNT_SHIFT; }
    // Link i's GUID; 999 out of range.
    u32 GetLink(u32 i) const { return i < GetLinkCount() && i < m_auLinks.Size() ? m_auLinks[i] : NO_GUID; }

    static Orvan_Hashed_List<Orvan_ServerEntity_Node> s_xNodeList;

protected:
    // Lends the node's fields to a record for a description, and takes them
    // back: what was read only when it was read whole.
    void LendTo(Record& rxNode);
    void TakeBack(Record& rxNode, const Orvan_RecordCodec& rxRecord);

    u32 m_uNodeFlags = INITIAL_FLAGS;
    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    Orvan_RecordArray<u32> m_auLinks;
};
