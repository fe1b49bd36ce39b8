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

    Orvan_ServerEntity_Template(unsigned int uGUID, const char*& rpcBuffer);
    ~Orvan_ServerEntity_Template() override;

    bool HandleMessage(const Orvan_Message* pxMessage) override;
    bool CanBeSavedToChunk() const override { return true; }
    unsigned int GetChunkBufferSize() override;
    void FillInChunkBuffer(char*& rpcBuffer) override;

    i32 GetTableCount(int iTable) const { return m_aiCount[iTable]; }
    const Record* GetTable(int iTable) const { return m_apxTable[iTable]; }
    bool GetFlag() const { return m_bFlag; }

    static Orvan_Hashed_List<Orvan_ServerEntity_Template> s_xList;

private:
    i32 m_aiCount[2] = {0, 0};
    Record* m_apxTable[2] = {nullptr, nullptr};
    bool m_bFlag = false;
};
