// The sound systems' checkpoint chunks as a save file holds them: the input
// is one chunk's header words and body, read back over a loaded track table,
// then a few frames. Short or strange bodies change nothing they cannot
// read.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzSound.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/sound/Orvan_MetaMusic_System.h"
#include "tools/SoundChunkWriter.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = [] {
        const std::string xRoot = DoskFuzzSound_SetUp();
        using namespace SoundChunkWriter;
        MetaTrack t;
        t.uHash = 1;
        t.xFiles = {{"a"}, {"b"}};
        t.axSegments[0] = {0, 1, 0.5f, 0.5f};
        t.axSegments[4] = {1, 1, 0.5f, 0.5f};
        ChunkFileWriter w;
        AddMetaMusic(w, {t, t});
        const std::vector<u8> x = w.FinishPlainFile();
        DoskFuzz_WriteDiscFile(xRoot, "level.orvBE", x.data(), x.size());
        return xRoot;
    }();
    if (size < 12 || size > 4096)
        return 0;
    DoskFuzzSound_Start();
    Orvan_ChunkLoading_System::LoadOrvanFile("level.orvBE");
    // Header words as the save reader hands them over: id, size, version.
    Orvan_Chunk_MetaMusic_Ingame_State xGumm;
    xGumm.m_uID = Orvan_BE_ReadU32(data);
    xGumm.m_uSize = Orvan_BE_ReadU32(data + 4);
    xGumm.m_uVersion = Orvan_BE_ReadU32(data + 8);
    const std::vector<u8> xBody(data + 12, data + size);
    // The size never exceeds what the block holds: the save reader checks it.
    if (xGumm.m_uSize > xBody.size() + 16)
        xGumm.m_uSize = static_cast<u32>(xBody.size() + 16);
    xGumm.Process(reinterpret_cast<const char*>(xBody.data()));
    DoskFuzzSound_Frames(10);
    Orvan_Sound_System::Shutdown();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> xSeeds;
    for (u32 uTrack : {0u, 1u, 5u, 0xFFFFFFFFu})
    {
        std::vector<uint8_t> x(24);
        Orvan_BE_WriteU32(&x[0], Orvan_Chunk_MetaMusic_Ingame_State::ID);
        Orvan_BE_WriteU32(&x[4], 28);
        Orvan_BE_WriteU32(&x[8], 0);
        Orvan_BE_WriteU32(&x[16], 4);
        Orvan_BE_WriteU32(&x[20], uTrack);
        xSeeds.push_back(x);
    }
    return xSeeds;
}
