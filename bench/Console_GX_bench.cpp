// The graphics layer's CPU costs: recording calls (ns per call, beside a
// plain vector append of the same bytes) and decoding 512x512 images of each
// texture format (bytes of RGBA8 written per second, beside a memcpy of
// them).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "console/gx/Console_GX.h"
#include "console/tpl/Console_TPL.h"

namespace
{
using namespace Console::GX;

void BM_RecordCalls(benchmark::State& xState)
{
    Config xConfig;
    xConfig.eBackend = BACKEND_NULL;
    Init(xConfig);
    constexpr int kCalls = 100000;
    for (auto _ : xState)
    {
        // Each round makes four calls, so 25,000 rounds give the 100,000 that SetItemsProcessed
        // counts per iteration; adding or removing a call here means changing the divisor too.
        for (int i = 0; i < kCalls / 4; ++i)
        {
            SetTevColorIn(uint8_t(i & 15), CC_ZERO, CC_TEXC, CC_RASC, CC_ZERO);
            SetTevColorOp(uint8_t(i & 15), TEV_ADD, TB_ZERO, CS_SCALE_1, true, TEVPREV);
            SetBlendMode(BM_BLEND, BL_SRCALPHA, BL_INVSRCALPHA, LO_CLEAR);
            SetZMode(true, CMP_LEQUAL, (i & 1) != 0);
        }
        // Runs inside the timed loop, so its cost is spread over the 100,000 calls without being
        // counted as one.
        DrawDone();
    }
    xState.SetItemsProcessed(xState.iterations() * kCalls);
    Shutdown();
}
BENCHMARK(BM_RecordCalls)->Unit(benchmark::kMillisecond);

// The reference: the same records appended to a vector with no lock.
void BM_RecordCallsReference(benchmark::State& xState)
{
    constexpr int kCalls = 100000;
    std::vector<uint8_t> xBytes;
    for (auto _ : xState)
    {
        // clear() keeps the capacity, so once the vector has grown in the first iteration, later
        // ones time the append without reallocation.
        xBytes.clear();
        for (int i = 0; i < kCalls; ++i)
        {
            const uint8_t auRecord[16] = {uint8_t(i), 1, 2, 3, 4, 5, 6, 7};
            xBytes.insert(xBytes.end(), auRecord, auRecord + sizeof(auRecord));
        }
        benchmark::DoNotOptimize(xBytes.data());
    }
    xState.SetItemsProcessed(xState.iterations() * kCalls);
}
BENCHMARK(BM_RecordCallsReference)->Unit(benchmark::kMillisecond);

void BM_Decode512(benchmark::State& xState)
{
    const uint32_t eFormat = uint32_t(xState.range(0));
    const uint32_t uBytes = Console::TPL::ImageByteSize(eFormat, 512, 512);
    std::vector<uint8_t> xTexels(uBytes);
    for (size_t i = 0; i < xTexels.size(); ++i)
    {
        // i * 131 alone would repeat every 256 bytes in a uint8_t; the shift adds one more for
        // each 512 bytes, so byte 0 is 0 and byte 512 is 1.
        xTexels[i] = uint8_t(i * 131 + (i >> 9));
    }
    // Two bytes for each of the 16384 entries declared below. Every format is handed this table,
    // and xTlut only points into it, so the vector has to outlive the loop.
    std::vector<uint8_t> xPalette(2 * 16384, 0x5A);
    Console::TPL::Tlut xTlut;
    xTlut.data = xPalette.data();
    xTlut.entries = 16384;
    std::vector<uint8_t> xRGBA(512 * 512 * 4);
    for (auto _ : xState)
    {
        Console::TPL::Decode(eFormat, xTexels.data(), xTexels.size(), 512, 512, xTlut, xRGBA.data());
        benchmark::DoNotOptimize(xRGBA.data());
    }
    // Counts the RGBA8 output, 1,048,576 bytes per iteration, not the encoded input, so formats of
    // different sizes compare directly with each other and with the memcpy.
    xState.SetBytesProcessed(xState.iterations() * int64_t(xRGBA.size()));
}
BENCHMARK(BM_Decode512)->DenseRange(0, 6)->Arg(8)->Arg(9)->Arg(10)->Arg(14);

void BM_Decode512Reference(benchmark::State& xState)
{
    std::vector<uint8_t> xFrom(512 * 512 * 4, 7), xTo(512 * 512 * 4);
    for (auto _ : xState)
    {
        std::memcpy(xTo.data(), xFrom.data(), xTo.size());
        benchmark::DoNotOptimize(xTo.data());
    }
    xState.SetBytesProcessed(xState.iterations() * int64_t(xTo.size()));
}
BENCHMARK(BM_Decode512Reference);
} // namespace
