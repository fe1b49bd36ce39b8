/*
 * Charges each read or skip against a fixed byte budget before the inner stream sees it; one
 * refusal or short delivery fails the stream for good.
 */
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Orvan_Chunk_Bounded_Stream::Read(u32 uBytes, void* pDest)
{
    // Subtracting cannot wrap: with limit 10 and 8 used, 3 bytes are refused.
    if (m_bFailed || uBytes > m_uLimit - m_uUsed || m_rxInner.Read(uBytes, pDest) != uBytes)
    {
        m_bFailed = true;
        return 0;
    }
    m_uUsed += uBytes;
    Count(uBytes);
    return uBytes;
}

u32 Orvan_Chunk_Bounded_Stream::Skip(u32 uBytes)
{
    if (m_bFailed || uBytes > m_uLimit - m_uUsed || m_rxInner.Skip(uBytes) != uBytes)
    {
        m_bFailed = true;
        return 0;
    }
    m_uUsed += uBytes;
    Count(uBytes);
    return uBytes;
}
