// The Huffman decoder over an arbitrary file body: header, counts, symbols
// and code words, read in requests of varying size.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/DecoderRequests.h"

#include "engine/files/Orvan_Huffman_Decoder.h"
#include "tools/AssetFileWriter.h"

namespace
{
Orvan_Huffman_Decoder g_xDecoder;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
    {
        return 0;
    }
    if (!g_xDecoder.BeginFromMemory(data, static_cast<u32>(size)))
    {
        return 0;
    }
    static u8 aucOut[4096];
    // Past the code words nothing decodes; the limit only bounds a run.
    const uint32_t auSteps[] = {1, 7, 64, 1000, 4096};
    DecodeInRequests(g_xDecoder, aucOut, auSteps, static_cast<u64>(size) * 8 + 64);
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace AssetFileWriter;
    std::vector<Bytes> seeds;
    seeds.push_back(HuffmanBody(SampleContent(3000, 1)));
    seeds.push_back(HuffmanBody(Bytes(500, 0)));
    uint32_t fixed[11] = {0, 0, 0, 0, 0, 0, 0, 256, 0, 0, 0};
    uint8_t symbols[256];
    for (int i = 0; i < 256; ++i)
    {
        symbols[i] = static_cast<uint8_t>(255 - i);
    }
    seeds.push_back(HuffmanBodyWithCode(fixed, symbols, SampleContent(200, 2)));
    uint32_t incomplete[11] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    seeds.push_back(HuffmanBodyWithCode(incomplete, symbols, SampleContent(50, 3)));
    // Over-full counts, a cut header and cut code words.
    Bytes overfull = HuffmanBody(SampleContent(100, 4));
    overfull[8 + 3] = 5;
    seeds.push_back(overfull);
    const Bytes whole = HuffmanBody(SampleContent(400, 5));
    seeds.push_back(Bytes(whole.begin(), whole.begin() + 100));
    seeds.push_back(Bytes(whole.begin(), whole.end() - 9));
    return seeds;
}
