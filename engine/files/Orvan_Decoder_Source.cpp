/*
 * Hands out compressed bytes from one of two places: the platform file calls when m_iHandle is
 * zero or above, otherwise a memory span that shrinks from its front. SetFile or SetMemory picks
 * the place, and each read carries on where the last one stopped. The span is borrowed, so its
 * owner must keep it alive while it is read.
 */
#include "engine/files/Orvan_Decoder_Source.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_FileAccess.h"

#include <cstring>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Decoder_Source::SetFile(int iHandle)
{
    m_iHandle = iHandle;
    m_pucSource = nullptr;
    m_uSourceLeft = 0;
}

void Orvan_Decoder_Source::SetMemory(const void* pData, u32 uSize)
{
    m_iHandle = -1;
    m_pucSource = static_cast<const u8*>(pData);
    // A null span counts as empty whatever size came with it, so Read copies nothing from it.
    m_uSourceLeft = pData ? uSize : 0;
}

u32 Orvan_Decoder_Source::Read(void* pDest, u32 uNumBytes)
{
    if (uNumBytes == 0)
    {
        return 0;
    }
    if (m_iHandle >= 0)
    {
        return Orvan_FileAccess::Platform_ReadAvailable(m_iHandle, pDest, uNumBytes);
    }
    const u32 uCount = uNumBytes < m_uSourceLeft ? uNumBytes : m_uSourceLeft;
    if (uCount)
    {
        std::memcpy(pDest, m_pucSource, uCount);
        m_pucSource += uCount;
        m_uSourceLeft -= uCount;
    }
    return uCount;
}

const u8* Orvan_Decoder_Source::Take(u32 uMost, u32& ruCount)
{
    if (m_iHandle >= 0)
    {
        return Orvan_FileAccess::Platform_TakeBuffered(m_iHandle, uMost, ruCount);
    }
    ruCount = uMost < m_uSourceLeft ? uMost : m_uSourceLeft;
    const u8* pucTaken = m_pucSource;
    m_pucSource += ruCount;
    m_uSourceLeft -= ruCount;
    return pucTaken;
}

bool Orvan_Decoder_Source::Skip(u32 uNumBytes)
{
    if (uNumBytes == 0)
    {
        return true;
    }
    if (m_iHandle >= 0)
    {
        return Orvan_FileAccess::Platform_SkipUncompressedData(m_iHandle, uNumBytes);
    }
    // With 10 bytes left, a skip of 12 uses up the 10 and fails.
    if (uNumBytes > m_uSourceLeft)
    {
        m_pucSource += m_uSourceLeft;
        m_uSourceLeft = 0;
        return false;
    }
    m_pucSource += uNumBytes;
    m_uSourceLeft -= uNumBytes;
    return true;
}

void Orvan_Decoder_Source::Report(const char* pszProblem) const { Orvan_FileAccess::ReportBadFile(m_iHandle, pszProblem); }
