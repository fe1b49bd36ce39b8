// The zlib decoder over an arbitrary file body: the 12-byte header, the
// stream and the stored bytes, read in requests of varying size.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/DecoderRequests.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_Zlib_Decoder.h"
#include "tools/AssetFileWriter.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
    {
        return 0;
    }
    Orvan_Zlib_Decoder xDecoder;
    if (!xDecoder.BeginFromMemory(data, static_cast<u32>(size)))
    {
        return 0;
    }
    // The largest request is inflated straight into place.
    constexpr uint32_t kLargest = Orvan_Zlib_Decoder::kOutputSize + 5000;
    static u8 aucOut[kLargest];
    const uint32_t auSteps[] = {1, 7, 100, 128, 129, 4000, 70000, kLargest};
    // Inflate expands at most about 1032 to 1; stop well past that, or once
    // the output has gone several times round the window and past the
    // largest request, which bounds each input's work.
    const u64 uLimit = std::min<u64>(static_cast<u64>(size) * 1100 + kLargest, 2 * kLargest);
    DecodeInRequests(xDecoder, aucOut, auSteps, uLimit);
    xDecoder.End();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace AssetFileWriter;
    std::vector<Bytes> seeds;
    const Bytes plain = ZlibBody(SampleContent(5000, 1));
    seeds.push_back(plain);
    seeds.push_back(ZlibBody(SampleContent(3000, 2), 500));
    seeds.push_back(ZlibBody(Bytes(60000, 7)));
    seeds.push_back(ZlibBody(Bytes(2 * Orvan_Zlib_Decoder::kOutputSize, 7)));
    // Truncated, corrupt, and a compressed length beyond the data.
    seeds.push_back(Bytes(plain.begin(), plain.begin() + plain.size() / 2));
    Bytes corrupt = plain;
    for (size_t i = 20; i < corrupt.size(); i += 37)
    {
        corrupt[i] ^= 0x5A;
    }
    seeds.push_back(corrupt);
    Bytes longLength = plain;
    Orvan_BE_WriteU32(longLength.data() + 4, 0xFFFFFFF0u);
    seeds.push_back(longLength);
    seeds.push_back(Bytes(plain.begin(), plain.begin() + 12));
    return seeds;
}
