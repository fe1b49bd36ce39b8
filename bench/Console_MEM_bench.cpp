// The arena allocator behind the main heap and MEM2: alloc + free with 64 and
// with 1,024 blocks live, and the ratio of their costs per block, timed in
// turn.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/Bench_Interleaved.h"
#include "console/mem/Console_MEM.h"

namespace
{
// Fills the heap with blocks of varied sizes, then frees every other one and
// the rest.
void AllocAndFree(Console::MEM::HeapHandle hHeap, std::vector<void*>& xLive)
{
    for (std::size_t i = 0; i < xLive.size(); ++i)
    {
        xLive[i] = Console::MEM::AllocFromExpHeapEx(hHeap, 32 + (i * 37) % 2000, 32);
    }
    for (std::size_t i = 0; i < xLive.size(); i += 2)
    {
        Console::MEM::FreeToExpHeap(hHeap, xLive[i]);
    }
    for (std::size_t i = 1; i < xLive.size(); i += 2)
    {
        Console::MEM::FreeToExpHeap(hHeap, xLive[i]);
    }
}

struct Heap
{
    std::vector<unsigned char> xBlock = std::vector<unsigned char>(8 << 20);
    Console::MEM::HeapHandle hHeap = Console::MEM::CreateExpHeapEx(xBlock.data(), xBlock.size(), 0);
    ~Heap() { Console::MEM::DestroyExpHeap(hHeap); }
};
} // namespace

static void BM_ExpHeapAllocFree(benchmark::State& xState)
{
    Heap xHeap;
    std::vector<void*> xLive(int(xState.range(0)));
    for (auto _ : xState)
    {
        AllocAndFree(xHeap.hHeap, xLive);
    }
    xState.SetItemsProcessed(xState.iterations() * std::int64_t(xLive.size()));
}
BENCHMARK(BM_ExpHeapAllocFree)->Arg(64)->Arg(1024);

// Per block, the cost with 1,024 live over the cost with 64 live: as many
// blocks go through each side in a repetition. The Time and CPU columns are
// the side with 1,024 live.
static void BM_ExpHeapGrowth(benchmark::State& xState)
{
    constexpr int kRounds = 200;
    Heap xHeap;
    std::vector<void*> xSmall(64);
    std::vector<void*> xLarge(1024);
    Bench_Interleaved xTimes;
    for (auto _ : xState)
    {
        xTimes.Repeat(
            xState,
            [&] {
                for (int i = 0; i < kRounds; ++i)
                    AllocAndFree(xHeap.hHeap, xLarge);
            },
            [&] {
                for (int i = 0; i < kRounds * 16; ++i)
                    AllocAndFree(xHeap.hHeap, xSmall);
            });
    }
    xState.counters["cost_ratio_1024_to_64"] = xTimes.MedianCostRatio();
}
BENCHMARK(BM_ExpHeapGrowth)->Iterations(9)->Unit(benchmark::kMillisecond);
