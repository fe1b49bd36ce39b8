#pragma once
// Inflates the zlib stream of an "OrvanZlb" file as it is read. After the
// stream's end, further bytes come as they are stored in the file.
#include "engine/core/Orvan_Types.h"
#include "engine/files/Orvan_Decoder_Source.h"

#include <zlib.h>

class Orvan_Zlib_Decoder
{
public:
    static constexpr u32 kHeaderSize = 12;
    static constexpr u32 kInputSize = 64;
    static constexpr u32 kOutputSize = 128;
    static constexpr int kWindowBits = 13;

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
    // corrupt or runs out.
    u32 Decompress(void* pDest, u32 uNumBytes);

    u32 GetCompressedLength() const { return m_auHeader[1]; }

private:
    bool ReadHeaderAndSetup();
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
