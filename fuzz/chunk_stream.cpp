// Chunk framing, typed values and strings over arbitrary bytes, through the
// memory and chunk-buffer streams.
#include "fuzz/driver/DoskFuzz.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_String.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tools/ChunkFileWriter.h"

#include <string>

// With a cursor, the caller also reads bytes of the buffer by hand between the
// stream's reads, as entity readers do.
static void Walk(Orvan_Chunk_Stream& s, u8 ucHeaderWords, const char** ppCursor = nullptr, const char* pEnd = nullptr)
{
    Orvan_Chunk_Header h;
    const int iLength = 16 + 4 * (ucHeaderWords % 26);
    for (int i = 0; i < 64 && s.ReadChunk_GetNextID(&h); ++i)
    {
        if (!s.ReadChunk_GetNextHeader(&h, iLength))
            break;
        Orvan_String xText;
        char acSmall[10];
        u32 u = 0;
        f32 f = 0;
        bool b = false;
        Orvan_WChar w = 0;
        switch (h.m_uVersion & 3)
        {
        case 0:
            s.ReadString(&xText);
            break;
        case 1:
            s.ReadString(acSmall, sizeof acSmall);
            break;
        case 2:
            s >> u >> f >> b >> w;
            break;
        default:
            s.Skip(h.m_uFlags & 0xFF);
            if (ppCursor)
            {
                const long lByHand = (h.m_uFlags >> 8) & 0xF;
                *ppCursor += lByHand < pEnd - *ppCursor ? lByHand : pEnd - *ppCursor;
                s >> u;
            }
            break;
        }
        s.ReadChunk_End(true);
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const u8 ucHeaderWords = data[0];
    const char* pBytes = reinterpret_cast<const char*>(data + 1);
    const u32 uSize = static_cast<u32>(size - 1);
    {
        Orvan_Chunk_Memory_Stream s(static_cast<const void*>(pBytes), uSize);
        Walk(s, ucHeaderWords);
    }
    {
        const char* pCursor = pBytes;
        Orvan_Chunk_ChunkBuffer_Stream s(pCursor, pBytes + uSize);
        Walk(s, ucHeaderWords, &pCursor, pBytes + uSize);
    }
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> xSeeds;
    for (u32 uVersion = 0; uVersion < 4; ++uVersion)
    {
        ChunkFileWriter xWriter;
        Orvan_Chunk_Stream& s = xWriter.BeginChunk(Orvan_ChunkID("TEST"), uVersion, 3);
        Orvan_String xText(std::string(uVersion * 200, 'a').c_str());
        s << xText << 1u << 2.0f << true;
        xWriter.EndChunk();
        xWriter.AddChunk(Orvan_ChunkID("PADD"), 0, 0, {}, std::vector<u8>(12, 0));
        std::vector<u8> xFile = xWriter.Finish();
        // A header length of 16, then the chunks.
        std::vector<uint8_t> xSeed(1, 0);
        xSeed.insert(xSeed.end(), xFile.begin(), xFile.end());
        xSeeds.push_back(xSeed);
    }
    // A size below the header, a huge size, a null string, a cut string.
    xSeeds.push_back({0, 'T', 'S', 'E', 'T', 0, 0, 0, 4});
    xSeeds.push_back({1, 'T', 'S', 'E', 'T', 0xFF, 0xFF, 0xFF, 0xF0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    xSeeds.push_back({0, 'T', 'S', 'E', 'T', 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0});
    xSeeds.push_back({0, 'T', 'S', 'E', 'T', 0, 0, 0, 40, 0, 0, 0, 1, 0, 0, 0, 0, 'a', 'b', 'c', 'd', 'e'});
    // Bytes read by hand up to the end, then a word by the stream.
    xSeeds.push_back({0, 'T', 'S', 'E', 'T', 0, 0, 0, 24, 0, 0, 0, 3, 0, 0, 0x0F, 0, 1, 2, 3, 4, 5, 6, 7, 8});
    return xSeeds;
}
