// The arena allocator behind the main heap and MEM2.
#include <benchmark/benchmark.h>

#include <vector>

#include "console/mem/Console_MEM.h"

static void BM_ExpHeapAllocFree(benchmark::State& xState)
{
    std::vector<unsigned char> xBlock(8 << 20);
    Console::MEM::HeapHandle hHeap = Console::MEM::CreateExpHeapEx(xBlock.data(), xBlock.size(), 0);
    std::vector<void*> xLive(int(xState.range(0)));
    for (auto _ : xState)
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
    xState.SetItemsProcessed(xState.iterations() * std::int64_t(xLive.size()));
    Console::MEM::DestroyExpHeap(hHeap);
}
BENCHMARK(BM_ExpHeapAllocFree)->Arg(64)->Arg(1024);
