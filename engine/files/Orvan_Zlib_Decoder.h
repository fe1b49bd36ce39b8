#pragma once
// Inflates the zlib stream of an "OrvanZlb" file as it is read. After the
// stream's end, further bytes come as they are stored in the file.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Decoder_Source.h"

#include <zlib.h>

#include <cstring>

class Orvan_Zlib_Decoder
{
public:
    static constexpr u32 kHeaderSize = 12;
    // zlib is fed at most a disc block of compressed bytes at a time, read
    // where the source holds them, and requests smaller than the output
    // buffer are served from it. inflate's fast loop only runs with room to
    // spare on both sides, and each call starts its matches from the window:
    // fewer, longer calls decode faster.
    static constexpr u32 kInputSize = 32768;
    static constexpr u32 kOutputSize = 262144;
    // The buffer's first fill is smaller, and each next one twice as large
    // up to the whole buffer: a reader that stops early does not wait for
    // bytes it never takes.
    static constexpr u32 kFirstFillSize = 32768;
    static constexpr int kWindowBits = 13;
    static constexpr u64 kMostBytesPerCompressedByte = 258 * 4;

    Orvan_Zlib_Decoder();
    ~Orvan_Zlib_Decoder();
    Orvan_Zlib_Decoder(const Orvan_Zlib_Decoder&) = delete;
    Orvan_Zlib_Decoder& operator=(const Orvan_Zlib_Decoder&) = delete;

    // Reads the 12-byte header from the open file and starts inflating.
    bool Begin(int iHandle);
    // The same over a file body (header, stream, stored bytes) in memory.
    bool BeginFromMemory(const void* pData, u32 uSize);
    int SetupCommonState();
    void End();

    // The number of bytes delivered; fewer than asked when the data is
    // corrupt or runs out. Bytes decoded before a fault are delivered up to
    // the last of them: the request that asks for that one fails.
    u32 Decompress(void* pDest, u32 uNumBytes)
    {
        if (uNumBytes - 1 < m_uOutputAvailable)
        {
            std::memcpy(pDest, m_pucOutput + m_uOutputReadPos, uNumBytes);
            m_uOutputReadPos += uNumBytes;
            m_uOutputAvailable -= uNumBytes;
            return uNumBytes;
        }
        return DecompressMore(static_cast<u8*>(pDest), uNumBytes);
    }

    // The decoded bytes ready to be taken without decoding more; a caller
    // that copies some out says how many with Consume.
    const u8* GetReady(u32& ruCount) const
    {
        ruCount = m_uOutputAvailable;
        return m_pucOutput + m_uOutputReadPos;
    }
    void Consume(u32 uCount)
    {
        m_uOutputReadPos += uCount;
        m_uOutputAvailable -= uCount;
    }

    u32 GetCompressedLength() const { return m_auHeader[1]; }
    // The most bytes a file body of uBodyBytes (header, stream and stored
    // bytes) can decode to: deflate makes at most 258 bytes of 2 bits, and
    // the stored bytes come as they are.
    u64 GetDecodedBound(u64 uBodyBytes) const
    {
        const u64 uData = uBodyBytes > kHeaderSize ? uBodyBytes - kHeaderSize : 0;
        const u64 uCompressed = uData < m_auHeader[1] ? uData : m_auHeader[1];
        return uCompressed * kMostBytesPerCompressedByte + (uData - uCompressed);
    }

private:
    bool ReadHeaderAndSetup();
    u32 DecompressMore(u8* pucDest, u32 uNumBytes);
    // Inflates into [pucOut, pucOut + uRoom) until it is full, the stream
    // ends or a fault is met; the number of bytes produced.
    u32 Inflate(u8* pucOut, u32 uRoom);
    void FinishStream();
    // Hands decoded bytes waiting in the output buffer to the caller.
    u32 TakeOutput(u8* pucDest, u32 uWanted);
    // Inflates more for a request that the output buffer no longer serves:
    // through the buffer, or straight into place for a large one. The number
    // of bytes delivered.
    u32 InflateBuffered(u8* pucDest, u32 uWanted);
    u32 InflateDirect(u8* pucDest, u32 uWanted);

    Orvan_Decoder_Source m_xSource;
    u32 m_auHeader[3] = {0, 0, 0};
    u8* m_pucOutput = nullptr;
    u32 m_uCompressedBytesNotRead = 0;
    u32 m_uOutputReadPos = 0;
    u32 m_uOutputAvailable = 0;
    u32 m_uFillSize = kFirstFillSize;
    bool m_bInitialised = false;
    bool m_bStreamEnded = false;
    // The file ended before the compressed length the header gives.
    bool m_bSourceShort = false;
    // One decoded byte kept after the available ones until zlib has
    // decoded past it.
    bool m_bHeld = false;
    // Met while decoding ahead; reported when a request reaches it.
    const char* m_pszFault = nullptr;
    bool m_bFailed = false;
    z_stream m_xStream;
};
