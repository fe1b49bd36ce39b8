// A chunk file read with the game's chunk parser installed: the game's four
// ids and every other id, of any size. The load always ends, and never reads
// outside the file.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzDisc.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "game/core/Dosk_ChunkLoading_System.h"
#include "tools/ChunkFileWriter.h"

#include <cstdlib>
#include <string>

static const char* const FILE_NAME = "game.orvBE";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = DoskFuzz_SetUpDisc(&Dosk_ChunkLoading_System::ParseChunk);
    DoskFuzz_WriteDiscFile(s_xRoot, FILE_NAME, data, size);
    Orvan_ChunkLoading_System::LoadOrvanFile(FILE_NAME);
    if (Orvan_ChunkLoading_System::s_iRecursionLevel != -1)
        std::abort();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    typedef Dosk_ChunkLoading_System DCLS;
    ChunkFileWriter w;
    w.AddChunk(DCLS::CHUNK_IGNORED, 0, 0, {}, std::vector<u8>(7, 1));
    w.AddChunk(DCLS::CHUNK_PLAYER_UPGRADES, 1, 0, {}, std::vector<u8>(24, 2));
    w.AddChunk(DCLS::CHUNK_PLAYER_PROFILE, 1, 0, {}, std::vector<u8>(64, 3));
    w.AddChunk(DCLS::CHUNK_GAME_STATS, 1, 0, {}, std::vector<u8>(16, 4));
    w.AddChunk(Orvan_ChunkID("dhsl"), 1, 0, {}, std::vector<u8>(8, 5));
    std::vector<std::vector<uint8_t>> xSeeds = {w.FinishPlainFile()};
    // The ignored chunk with a size of 0, below its header, huge, and past the file.
    for (u32 uSize : {0u, 12u, 0xFFFFFFF0u, 200u})
    {
        ChunkFileWriter b;
        b.AddRawU32(DCLS::CHUNK_IGNORED);
        b.AddRawU32(uSize);
        b.AddRaw(std::vector<u8>(24, 0));
        xSeeds.push_back(b.FinishPlainFile());
    }
    return xSeeds;
}
