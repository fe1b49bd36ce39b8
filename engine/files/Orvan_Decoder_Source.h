#pragma once
// Where a decoder takes its compressed bytes from: an open file handle, read
// through the block reader, or a span of memory.
#include "engine/core/Orvan_Types.h"

class Orvan_Decoder_Source
{
public:
    void SetFile(int iHandle);
    void SetMemory(const void* pData, u32 uSize);

    int GetHandle() const { return m_iHandle; }

    // The number of bytes delivered; fewer than asked at the end of the data.
    u32 Read(void* pDest, u32 uNumBytes);
    bool ReadAll(void* pDest, u32 uNumBytes) { return Read(pDest, uNumBytes) == uNumBytes; }
    // Up to uMost bytes where the source holds them, taken as read: valid
    // until the source's next read; their number in ruCount, 0 at the end of
    // the data.
    const u8* Take(u32 uMost, u32& ruCount);
    bool Skip(u32 uNumBytes);

    // A diagnostic naming the file, when there is one.
    void Report(const char* pszProblem) const;

private:
    int m_iHandle = -1;
    const u8* m_pucSource = nullptr;
    u32 m_uSourceLeft = 0;
};
