// Shuffled searches over counts as sound and dialogue data give them: every
// index comes once per pass, whatever the count. The input is the count, then
// the random generator's state, which picks the stride and the start.
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_PrimeSearch.h"
#include "engine/core/Orvan_Random.h"
#include "fuzz/driver/DoskFuzz.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace
{
// Whole passes are checked up to this count, past every table prime up to it;
// larger counts check this many indices, which bounds each input's work.
constexpr int CHECKED_INDICES = 1009;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int n = Orvan_BE_ReadI32(data);
    Orvan_RandomGenerator& rxRandom = Orvan_Random::s_xSharedGenerator;
    rxRandom.Reset();
    if (size >= 12)
    {
        rxRandom.a = Orvan_BE_ReadU32(data + 4);
        rxRandom.b = Orvan_BE_ReadU32(data + 8);
    }
    Orvan_PrimeSearch search(n);
    const int count = n < 1 ? 0 : std::min(n, Orvan_PrimeSearch::MaxCount);
    const int checked = std::min(count, CHECKED_INDICES);
    static std::vector<uint8_t> s_xSeen;
    s_xSeen.assign(static_cast<size_t>(count), 0);
    for (int k = 0; k < checked; ++k)
    {
        const int x = search.GetNext();
        if (x < 0 || x >= count || s_xSeen[static_cast<size_t>(x)])
            std::abort();
        s_xSeen[static_cast<size_t>(x)] = 1;
    }
    if (checked == count && search.GetNext() != -1)
        std::abort();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (int32_t n : {1, 7, 252, 1009, 1010, 13001, 13002, 0, -1, 0x7FFFFFFF, static_cast<int32_t>(0x80000000u)})
    {
        std::vector<uint8_t> seed(4);
        Orvan_BE_WriteI32(seed.data(), n);
        seeds.push_back(seed);
        // The same count from another state of the generator.
        seed.resize(12);
        Orvan_BE_WriteU32(seed.data() + 4, 0x12345678u);
        Orvan_BE_WriteU32(seed.data() + 8, static_cast<uint32_t>(n) * 2654435761u);
        seeds.push_back(seed);
    }
    return seeds;
}
