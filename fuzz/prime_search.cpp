// Shuffled searches over counts as sound and dialogue data give them: every
// index comes once per pass, whatever the count.
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_PrimeSearch.h"
#include "fuzz/driver/DoskFuzz.h"

#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 4 <= size && i < 64; i += 4)
    {
        const int n = Orvan_BE_ReadI32(data + i);
        Orvan_PrimeSearch search(n);
        const int count = n < 1 ? 0 : (n > Orvan_PrimeSearch::MaxCount ? Orvan_PrimeSearch::MaxCount : n);
        std::vector<bool> seen(static_cast<size_t>(count), false);
        for (int k = 0; k < count; ++k)
        {
            const int x = search.GetNext();
            if (x < 0 || x >= count || seen[static_cast<size_t>(x)])
                std::abort();
            seen[static_cast<size_t>(x)] = true;
        }
        if (search.GetNext() != -1)
            std::abort();
    }
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (int32_t n : {1, 7, 252, 13001, 13002, 0, -1, 0x7FFFFFFF, static_cast<int32_t>(0x80000000u)})
    {
        std::vector<uint8_t> seed(4);
        Orvan_BE_WriteI32(seed.data(), n);
        seeds.push_back(seed);
    }
    return seeds;
}
