#pragma once
// A look-up table of static-message blocks: a keyed message 17 sends the
// block the first table gives for the key, message 18 the second table's.
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Hashed_List.h"

class Orvan_ServerEntity_Template : public Orvan_Entity_Server
{
public:
    static constexpr u16 CLASS_ID = 34;
    static constexpr u32 CHUNK_VERSION = 7;

    enum : u16
    {
        MSG_FIRST_TABLE = 17,
        MSG_SECOND_TABLE = 18,
    };

    struct Record
    {
        u32 uKey;
        u16 uBlock;
    };

    explicit Orvan_ServerEntity_Template(unsigned int uGUID);
    ~Orvan_ServerEntity_Template() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool CanBeSavedToChunk() const override { return true; }
    // Version, flag, the two tables (a count, then key and block padded to
    // 8 bytes each), extra data, and the server part from version 6.
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override;
    static void DescribePart(Orvan_RecordCodec& rxRecord, bool& rbFlag, Orvan_RecordArray<Record> (&raxTables)[2],
                             Orvan_RecordArray<Event>& raxEvents);

    i32 GetTableCount(int iTable) const { return static_cast<i32>(m_axTable[iTable].Size()); }
    const Record* GetTable(int iTable) const { return m_axTable[iTable].Data(); }
    bool GetFlag() const { return m_bFlag; }

    static Orvan_Hashed_List<Orvan_ServerEntity_Template> s_xList;

private:
    Orvan_RecordArray<Record> m_axTable[2];
    bool m_bFlag = false;
};
