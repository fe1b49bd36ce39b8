#pragma once
// Save blocks: fixed-capacity byte buffers holding one saved state in the
// chunk format ("Orvan   ", chunks, a 16-byte zero terminator).
#include "engine/core/Orvan_Types.h"

class Orvan_ProtoSaveBlock
{
public:
    static constexpr u32 MAGIC_LENGTH = 8;
    static constexpr u32 TERMINATOR_LENGTH = 16;
    static const char s_acMagic[MAGIC_LENGTH + 1];

    virtual ~Orvan_ProtoSaveBlock() {}

    // Reserves n bytes at the write position; null when they do not fit.
    virtual u8* GetAccessPointer(int n) = 0;

    void Clear(bool bAddHeader);
    bool AddData(const void* pData, int n);
    bool AddOrvanTerminator();
    void Truncate(u32 uSize);

    u8* GetStart() const { return m_pStart; }
    u8* GetWritePosition() const { return m_pWrite; }
    u32 GetCapacity() const { return m_uCapacity; }
    u32 GetFree() const { return m_uFree; }
    u32 GetUsed() const { return m_uUsed; }
    // True once a request did not fit since the last Clear.
    bool HasOverflowed() const { return m_bOverflowed; }

protected:
    u8* m_pStart = nullptr;
    u8* m_pWrite = nullptr;
    u32 m_uCapacity = 0;
    u32 m_uFree = 0;
    u32 m_uUsed = 0;
    bool m_bOverflowed = false;
};

class Orvan_StaticSaveBlock : public Orvan_ProtoSaveBlock
{
public:
    // Allocates n bytes (16-byte aligned) and writes the file magic. A failed
    // allocation leaves a block of capacity 0 that refuses every write.
    explicit Orvan_StaticSaveBlock(int n);
    ~Orvan_StaticSaveBlock() override;

    Orvan_StaticSaveBlock(const Orvan_StaticSaveBlock&) = delete;
    Orvan_StaticSaveBlock& operator=(const Orvan_StaticSaveBlock&) = delete;

    u8* GetAccessPointer(int n) override;
};
