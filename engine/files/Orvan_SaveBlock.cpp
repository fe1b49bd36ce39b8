/*
 * Fills a fixed-capacity byte buffer from front to back. The magic, the data and the terminator
 * all reserve their bytes through GetAccessPointer, which moves the write position and both counts
 * together, so used plus free stays equal to the capacity. A request that does not fit changes
 * nothing but the overflow flag.
 */
#include "engine/files/Orvan_SaveBlock.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

const char Orvan_ProtoSaveBlock::s_acMagic[MAGIC_LENGTH + 1] = "Orvan   ";

void Orvan_ProtoSaveBlock::Clear(bool bAddHeader)
{
    m_pWrite = m_pStart;
    m_uFree = m_uCapacity;
    m_uUsed = 0;
    m_bOverflowed = false;
    if (bAddHeader)
    {
        u8* p = GetAccessPointer(static_cast<int>(MAGIC_LENGTH));
        if (p)
            std::memcpy(p, s_acMagic, MAGIC_LENGTH);
    }
}

bool Orvan_ProtoSaveBlock::AddData(const void* pData, int n)
{
    if (n < 0)
        return false;
    if (n == 0)
        return true;
    if (!pData)
        return false;
    u8* p = GetAccessPointer(n);
    if (!p)
        return false;
    std::memcpy(p, pData, static_cast<size_t>(n));
    return true;
}

bool Orvan_ProtoSaveBlock::AddOrvanTerminator()
{
    u8* p = GetAccessPointer(static_cast<int>(TERMINATOR_LENGTH));
    if (!p)
        return false;
    std::memset(p, 0, TERMINATOR_LENGTH);
    return true;
}

void Orvan_ProtoSaveBlock::Truncate(u32 uSize)
{
    if (uSize > m_uUsed)
        return;
    // Cutting 100 used bytes to 40 gives 60 back: the write position steps back 60 and the free
    // count grows by 60. The overflow flag stays as it was.
    const u32 uDrop = m_uUsed - uSize;
    m_uUsed = uSize;
    m_uFree += uDrop;
    m_pWrite -= uDrop;
}

Orvan_StaticSaveBlock::Orvan_StaticSaveBlock(int n)
{
    void* p = n > 0 ? Orvan_Memalign(16, static_cast<size_t>(n)) : nullptr;
    if (p)
    {
        m_pStart = static_cast<u8*>(p);
        m_uCapacity = static_cast<u32>(n);
    }
    m_pWrite = m_pStart;
    m_uFree = m_uCapacity;
    m_uUsed = 0;
    // The virtual call inside Clear already reaches this class's GetAccessPointer, as the base
    // part is built.
    Clear(true);
}

Orvan_StaticSaveBlock::~Orvan_StaticSaveBlock()
{
    Orvan_Free(m_pStart);
}

u8* Orvan_StaticSaveBlock::GetAccessPointer(int n)
{
    if (n < 0 || static_cast<u32>(n) > m_uFree)
    {
        m_bOverflowed = true;
        return nullptr;
    }
    u8* p = m_pWrite;
    m_pWrite += n;
    m_uUsed += static_cast<u32>(n);
    m_uFree -= static_cast<u32>(n);
    return p;
}
