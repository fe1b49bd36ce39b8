// LoadOrvanFile over a disc that holds one file of arbitrary bytes. The load
// always ends, never reads outside the file, and leaves the dispatch idle.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"

#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_String.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "tools/AssetFileWriter.h"
#include "tools/ChunkFileWriter.h"

#include <cstdlib>
#include <string>

static const char* const FILE_NAME = "fuzz.orvBE";

// Reads the header of "NEST" chunks and loads the file again from there.
static bool FuzzParser(Orvan_Chunk_Header* pHeader, Orvan_Chunk_File_Stream& xStream)
{
    if (pHeader->m_uID != Orvan_ChunkID("NEST"))
        return false;
    xStream.ReadChunk_GetNextHeader(pHeader, 16);
    Orvan_String xName;
    xStream.ReadString(&xName);
    LoadOrvanFile(FILE_NAME);
    return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = DoskFuzz_SetUpDisc(&FuzzParser);
    DoskFuzz_WriteDiscFile(s_xRoot, FILE_NAME, data, size);
    LoadOrvanFile(FILE_NAME);
    if (Orvan_ChunkLoading_System::s_iRecursionLevel != -1)
        std::abort();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    ChunkFileWriter w;
    w.AddChunk(Orvan_ChunkID("PADD"), 0, 0, {}, std::vector<u8>(48, 0));
    w.AddChunk(Orvan_ChunkID("UNKN"), 0, 0, {}, std::vector<u8>(8, 1));
    w.AddChunk(Orvan_ChunkID("ENGU"), 0, 0, {}, {});
    w.AddChunk(Orvan_ChunkID("STPS"), 3, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 2});
    w.AddChunk(Orvan_ChunkID("GISN"), 0, 0, {}, std::vector<u8>(100, 0));
    w.BeginChunk(Orvan_ChunkID("NEST")) << Orvan_String(FILE_NAME);
    w.EndChunk();
    const std::vector<u8> xContent = w.Finish();

    std::vector<std::vector<uint8_t>> xSeeds = {
        AssetFileWriter::MakePlainFile(xContent),
        AssetFileWriter::MakeZlibFile(xContent, 4),
        AssetFileWriter::MakeHuffmanFile(xContent),
        AssetFileWriter::MakePlainFile(std::vector<u8>(xContent.begin(), xContent.end() - 16)), // no end
        AssetFileWriter::MakePlainFile({}),
    };
    // A chunk of size 0, below its header, huge, and misaligned.
    for (u32 uSize : {0u, 12u, 0xFFFFFFF0u, 18u})
    {
        ChunkFileWriter b;
        b.AddRawU32(Orvan_ChunkID("ENTI"));
        b.AddRawU32(uSize);
        b.AddRaw(std::vector<u8>(24, 0));
        xSeeds.push_back(b.FinishPlainFile());
    }
    // Short files whose chunk declares far more than they hold, in each kind:
    // refused at the header, before the reader sizes its counts.
    for (const auto& xChunk : {std::vector<u32>{Orvan_ChunkID("HANM"), 0x7FFFFFF0u, 9, 0x10, 0xFFFFFF, 0x3F800000u,
                                                0x61000000u, 0xFFFFFF},
                               std::vector<u32>{Orvan_ChunkID("MLIN"), 0x7FFFFFF0u, 1, 0, 0xFFFFFF, 0xFFFFFF}})
    {
        ChunkFileWriter b;
        for (u32 uWord : xChunk)
            b.AddRawU32(uWord);
        const std::vector<u8> xShort = b.Finish(false);
        xSeeds.push_back(AssetFileWriter::MakePlainFile(xShort));
        xSeeds.push_back(AssetFileWriter::MakeZlibFile(xShort));
        xSeeds.push_back(AssetFileWriter::MakeHuffmanFile(xShort));
    }
    return xSeeds;
}
