#pragma once
// A counter with thresholds: messages raise, lower or set the count, and
// each armed entry sends its block when the count rises to its threshold.
#include "engine/entity/Orvan_ServerEntity_Trigger.h"

class Orvan_ServerEntity_CountedTrigger : public Orvan_ServerEntity_Trigger
{
public:
    static constexpr u16 CLASS_ID = 13;
    static constexpr u32 CHUNK_VERSION = 2;
    static constexpr u16 ENTRY_ARMED = 0x8000;
    static constexpr u16 ENTRY_REPEATING = 0x4000;

    enum : u16
    {
        MSG_CLEAR = 14,
        MSG_SET = 48,
        MSG_ARM = 49,
        MSG_DISARM = 50,
        MSG_SET_THRESHOLD = 51,
        MSG_ADD = 86,
    };

    struct Entry
    {
        u32 uId;
        i32 iThreshold;
        u16 uBlock;
        u16 uFlags;
    };

    explicit Orvan_ServerEntity_CountedTrigger(unsigned int uGUID);

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    // The trigger's record, then version, count, the entries and extra
    // data. Versions below 2 hold a threshold (and, in version 1, what was
    // left to count): one repeating entry that takes over the trigger block.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    // The counted trigger's own part; an old one takes over the trigger block.
    static void DescribePart(Orvan_RecordCodec& rxRecord, i32& riCount, Orvan_RecordArray<Entry>& raxEntries,
                             u16& ruTriggerBlock);
    void OnTrigger() override;
    void OnUnTrigger() override;
    bool IsTriggered() override { return false; }

    // Fires the entries for a change of the count from the first to the second.
    void TriggerMessages(int iPrevious, int iCurrent);

    i32 GetCount() const { return m_iCount; }
    u32 GetEntryCount() const { return m_axEntries.Size(); }
    const Entry* GetEntries() const { return m_axEntries.Data(); }

private:
    Entry* FindEntry(u32 uId);
    void Fire(Entry& rxEntry);
    void ChangeCount(i64 iCount);

    i32 m_iCount = 0;
    Orvan_RecordArray<Entry> m_axEntries;
};
