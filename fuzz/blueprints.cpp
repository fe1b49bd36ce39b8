// The BLUE body reader over arbitrary bytes: a body either loads whole or
// adds no group, and every lookup in what loaded ends.
#include "engine/entity/Orvan_Blueprint_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "fuzz/driver/DoskFuzz.h"
#include "tools/EntityChunkWriter.h"

#include <bit>
#include <cstdlib>

using namespace EntityChunkWriter;

// Gives each input its own blueprint system: Initialise, one read, a walk over the loaded groups,
// Shutdown. The walk asks every blueprint for each of its own parameters by name hash and drops
// the value, since only the return of the lookup matters.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFF)
        return 0;
    Orvan_Blueprint_System::Initialise();
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(data), static_cast<u32>(size));
    const bool bLoaded = Orvan_Blueprint_System::ReadFromChunkStream(xStream, static_cast<u32>(size));
    // This test relies on Initialise leaving the group list empty; a group left from an earlier
    // input would look like a half-loaded body.
    if (!bLoaded && Orvan_Blueprint_System::s_pxBlueprintTypes)
        std::abort();
    for (Orvan_Blueprint_Group* g = Orvan_Blueprint_System::s_pxBlueprintTypes; g; g = g->m_pxNext)
    {
        for (i32 i = 0; i < g->m_iCount; ++i)
        {
            const Orvan_Blueprint* b = g->m_ppxBlueprints[i];
            for (i32 p = 0; p < b->m_iParameterCount; ++p)
            {
                Orvan_Value xValue;
                b->GetParameterValue(b->m_pxParameters[p].m_uNameHash, xValue);
            }
        }
    }
    Orvan_Blueprint_System::Shutdown();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    const Value xInt = {0, 3};
    // The value travels as its bit pattern, 0x3FC00000 for 1.5.
    const Value xFloat = {1, std::bit_cast<u32>(1.5f)};
    const Value xBool = {2, 1};
    const Value xHash = {3, 0x1234};
    std::vector<std::vector<uint8_t>> seeds;
    for (i32 v : {2, 3, 4})
    {
        seeds.push_back(BlueprintBody({{0x10,
                                        {{v, 1, 0, {{7, 0, {xInt}}, {8, 0, {xHash}}}},
                                         {v, 2, 1, {{7, 1, {xFloat}}, {9, 0, {xBool, xInt}}}},
                                         {v, 3, 3, {{7, 2, {xFloat}}}}}},
                                       {0x20, {{v, 1, 0, {{5, 3, {{4, 7}}}}}}}}));
    }
    // Two words with nothing behind them; read as big-endian, the second is 0x7F000001.
    seeds.push_back({0, 0, 0, 0, 0x7F, 0, 0, 1});
    return seeds;
}
