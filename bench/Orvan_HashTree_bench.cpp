// Name hashing over typical asset names and look-ups in a large name tree.
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_TemplateHashTree.h"

#include <benchmark/benchmark.h>
#include <string>
#include <vector>

namespace
{
// Folder and kind cycle through 25 pairs, and the running number keeps the names distinct: i = 7
// takes folder 7 % 5 = 2 and kind (7 / 5) % 5 = 1, giving Sound\Events\idle_loop_7.orv.
std::vector<std::string> AssetNames(int iCount)
{
    static const char* const s_apszFolders[] = {"Levels\\Hub\\", "Characters\\Pimm\\Anims\\", "Sound\\Events\\",
                                                "Textures\\World\\", "GUI\\Pages\\"};
    static const char* const s_apszKinds[] = {"run_cycle", "idle_loop", "jump_start", "door_open", "menu_back"};
    std::vector<std::string> asNames;
    for (int i = 0; i < iCount; ++i)
        asNames.push_back(std::string(s_apszFolders[i % 5]) + s_apszKinds[(i / 5) % 5] + "_" + std::to_string(i) +
                          ".orv");
    return asNames;
}
} // namespace

static void BM_GetHashID(benchmark::State& state)
{
    const std::vector<std::string> asNames = AssetNames(1000);
    // Summed once, outside the timed loop, so that the rate comes out in characters hashed per
    // second, terminators not counted.
    size_t uBytes = 0;
    for (const std::string& s : asNames)
        uBytes += s.size();
    for (auto _ : state)
    {
        for (const std::string& s : asNames)
            benchmark::DoNotOptimize(Orvan_GetHashID(s.c_str()));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * uBytes));
}
BENCHMARK(BM_GetHashID);

static void BM_HashTreeLookup(benchmark::State& state)
{
    const std::vector<std::string> asNames = AssetNames(10000);
    Orvan_TemplateHashTree<int> xTree;
    std::vector<u32> auKeys;
    for (size_t i = 0; i < asNames.size(); ++i)
    {
        const u32 uKey = Orvan_GetHashID(asNames[i].c_str());
        // Insert may return null, and such a key is left out of auKeys, so the timed loop asks
        // only for keys that were given a place in the tree.
        if (int* p = xTree.Insert(uKey))
        {
            *p = static_cast<int>(i);
            auKeys.push_back(uKey);
        }
    }
    for (auto _ : state)
    {
        for (u32 uKey : auKeys)
            benchmark::DoNotOptimize(xTree.GetDataByHash(uKey, false));
    }
    // One item is one look-up, so the reported rate is look-ups per second over the keys kept.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * auKeys.size()));
}
BENCHMARK(BM_HashTreeLookup);
