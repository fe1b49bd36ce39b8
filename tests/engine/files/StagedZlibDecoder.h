#pragma once
// The zlib decoder as it first stood: zlib fed 64 bytes at a time and small
// requests staged through 128 bytes. Kept as the yardstick that the engine's
// decoder must match byte for byte on sound streams.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Decoder_Source.h"

#include <zlib.h>

class StagedZlibDecoder
{
public:
    static constexpr u32 kHeaderSize = 12;
    static constexpr u32 kInputSize = 64;
    static constexpr u32 kOutputSize = 128;
    static constexpr int kWindowBits = 13;

    StagedZlibDecoder();
    ~StagedZlibDecoder();
    StagedZlibDecoder(const StagedZlibDecoder&) = delete;
    StagedZlibDecoder& operator=(const StagedZlibDecoder&) = delete;

    // Starts over a file body (header, stream, stored bytes) in memory.
    bool BeginFromMemory(const void* pData, u32 uSize);
    void End();

    // The number of bytes delivered; fewer than asked when the data is
    // corrupt or runs out.
    u32 Decompress(void* pDest, u32 uNumBytes);

private:
    bool ReadHeaderAndSetup();
    int SetupCommonState();
    bool FinishStream();
    // Hands decoded bytes waiting in the output buffer to the caller.
    u32 TakeOutput(u8* pucDest, u32 uWanted);

    Orvan_Decoder_Source m_xSource;
    u32 m_auHeader[3] = {0, 0, 0};
    u8* m_pucInput = nullptr;
    u8* m_pucOutput = nullptr;
    u32 m_uCompressedBytesNotRead = 0;
    u32 m_uOutputReadPos = 0;
    u32 m_uOutputAvailable = 0;
    bool m_bInitialised = false;
    bool m_bStreamEnded = false;
    bool m_bFailed = false;
    z_stream m_xStream;
};
