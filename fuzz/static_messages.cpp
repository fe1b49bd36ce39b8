// The SMSG reader over arbitrary chunks: the input is the header's version
// word, flags and block count, then the body. A chunk either replaces its
// set whole or leaves the set that was there untouched; every payload that
// loads lies inside its allocation.
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "fuzz/driver/DoskFuzz.h"
#include "tools/EntityChunkWriter.h"

#include <cstdlib>
#include <cstring>

using namespace EntityChunkWriter;

namespace
{
// Touches every byte of every payload of a set; returns the message count.
u32 Walk(const Orvan_StaticMessageSet& rxSet)
{
    u32 uCount = 0;
    volatile u8 ucSum = 0;
    for (u32 b = 0; b < rxSet.m_uBlockCount; ++b)
    {
        for (u32 m = 0; m < rxSet.m_pucCounts[b]; ++m)
        {
            const Orvan_StaticMessage& x = rxSet.m_ppxBlocks[b][m];
            for (u32 i = 0; i < x.m_uDataSize; ++i)
                ucSum = static_cast<u8>(ucSum + x.m_pucData[i]);
            ++uCount;
        }
    }
    return uCount;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 12 || size > 0x100000)
        return 0;
    Orvan_StaticMessage_System::Initialise();
    // A set that a refused chunk must leave as it is.
    Orvan_StaticMessageSet& rxSet0 = Orvan_StaticMessage_System::s_xHandler.m_axSets[0];
    Orvan_StaticMessageSet& rxSet1 = Orvan_StaticMessage_System::s_xHandler.m_axSets[1];
    rxSet0.SetupStorageSpace(3);
    rxSet1.SetupStorageSpace(5);

    Orvan_Chunk_StaticMessages xChunk;
    xChunk.m_uVersion = Orvan_BE_ReadU32(data);
    xChunk.m_uFlags = Orvan_BE_ReadU32(data + 4);
    xChunk.m_auExtra[0] = Orvan_BE_ReadU32(data + 8);
    const int iResult = xChunk.Process(reinterpret_cast<const char*>(data + 12), static_cast<u32>(size - 12));
    if (iResult == 0 && (rxSet0.m_uBlockCount != 3 || rxSet1.m_uBlockCount != 5))
        std::abort();
    Walk(rxSet0);
    Walk(rxSet1);
    Orvan_StaticMessage_System::Shutdown();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    Message xFull;
    xFull.uType = 0x8001;
    xFull.uDestination = 1000;
    xFull.xPayload = {1, 2, 3, 4, 5, 6, 7};
    xFull.fDelay = 0.5f;
    xFull.fProbability = 0.25f;
    xFull.uFlags = 3;
    Message xPlain;
    xPlain.uType = 3;
    xPlain.uDestination = 200;
    const std::vector<Block> xBlocks = {{xFull, xPlain}, {}, {xPlain}, {}, {xFull}};
    std::vector<std::vector<uint8_t>> seeds;
    for (u32 uVersion : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 0x10006u, 0x10002u})
    {
        for (u32 uFlags : {0u, 1u})
        {
            ChunkFileWriter xWriter;
            AddStaticMessages(xWriter, uVersion, uFlags, uVersion & 1, xBlocks);
            const std::vector<u8> xChunk = xWriter.Finish(false);
            // The header's version, flags and count, then the body.
            std::vector<uint8_t> seed(xChunk.begin() + 8, xChunk.begin() + 12);
            seed.insert(seed.end(), xChunk.begin() + 12, xChunk.begin() + 20);
            seed.insert(seed.end(), xChunk.begin() + 20, xChunk.end());
            seeds.push_back(seed);
        }
    }
    return seeds;
}
