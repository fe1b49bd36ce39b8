#pragma once
// A relay: forwards every message it gets to its members, entities of one
// classification. Level record and save share one stream form.
#include "engine/entity/Orvan_Entity_Server.h"

#include <vector>

class Orvan_ServerEntity_ProxyTrigger : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 52;
    static constexpr i32 CHUNK_VERSION = 1;
    static constexpr u32 SETTING_ENABLED = 1;

    enum : u16
    {
        MSG_ENABLE = 52,
        MSG_DISABLE = 53,
        MSG_ADD_MEMBER = 54,
        MSG_REMOVE_MEMBER = 55,
        MSG_SET_MEMBER = 56,
    };

    explicit Orvan_ServerEntity_ProxyTrigger(unsigned int uGUID);

    // Null when the record was refused.
    static Orvan_ServerEntity_ProxyTrigger* CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool IsFilledFromChunkBuffer() const override { return false; }
    bool CanBeSavedToChunk() const override { return true; }
    // Version, the server part (from version 1), settings, the member
    // classification and the members; 999, the proxy itself and repeats
    // are dropped when read.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // That record with the members as they stand in it.
    static void DescribePart(Orvan_RecordCodec& rxRecord, Orvan_RecordArray<Event>& raxEvents, u32& ruSettings,
                             i32& riMemberClassification, Orvan_RecordArray<u32>& rauMembers);

    const std::vector<u32>& GetMembers() const { return m_auMembers; }

private:
    // Adds a live server entity of the member classification, once; never
    // 999 or the proxy itself.
    void AddMember(u32 uGUID);

    i32 m_iMemberClassification = 0;
    std::vector<u32> m_auMembers;
    u32 m_uSettings = SETTING_ENABLED;
};
