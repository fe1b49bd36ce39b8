// The sound systems' checkpoint chunks as a save file holds them: the input
// is one chunk's header words and body (the interactive music's state, or
// the ambience volumes' flags when the id says so), read back over a loaded
// track table and three ambience volumes, then a few frames. Short or strange bodies change nothing they cannot
// read.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzSound.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/sound/Orvan_MetaMusic_System.h"
#include "engine/sound/Orvan_StreamingBackgroundSound_System.h"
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
        Ambience a;
        a.xDefaultFile = "wind";
        AmbienceVolume v;
        v.xFileName = "sea";
        v.afEdgeBox[1] = v.afEdgeBox[3] = v.afEdgeBox[5] = 1.0f;
        a.xVolumes = {v, v, v};
        AddAmbience(w, a);
        const std::vector<u8> x = w.FinishPlainFile();
        DoskFuzz_WriteDiscFile(xRoot, "level.orvBE", x.data(), x.size());
        return xRoot;
    }();
    if (size < 12 || size > 4096)
        return 0;
    DoskFuzzSound_Start();
    Orvan_ChunkLoading_System::LoadOrvanFile("level.orvBE");
    // Header words as the save reader hands them over: id, size, version.
    const u32 uID = Orvan_BE_ReadU32(data);
    u32 uSize = Orvan_BE_ReadU32(data + 4);
    const u32 uVersion = Orvan_BE_ReadU32(data + 8);
    const std::vector<u8> xBody(data + 12, data + size);
    // The size never exceeds what the block holds: the save reader checks it.
    if (uSize > xBody.size() + 16)
        uSize = static_cast<u32>(xBody.size() + 16);
    const char* pcBody = reinterpret_cast<const char*>(xBody.data());
    if (uID == Orvan_Chunk_StreamingBackgroundSound_InGame::ID)
    {
        Orvan_Chunk_StreamingBackgroundSound_InGame xSbig;
        xSbig.m_uID = uID;
        xSbig.m_uSize = uSize;
        xSbig.m_uVersion = uVersion;
        xSbig.Process(pcBody);
    }
    else
    {
        Orvan_Chunk_MetaMusic_Ingame_State xGumm;
        xGumm.m_uID = uID;
        xGumm.m_uSize = uSize;
        xGumm.m_uVersion = uVersion;
        xGumm.Process(pcBody);
    }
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
    for (u32 uCount : {3u, 2u})
    {
        std::vector<uint8_t> x(16 + 4 * uCount);
        Orvan_BE_WriteU32(&x[0], Orvan_Chunk_StreamingBackgroundSound_InGame::ID);
        Orvan_BE_WriteU32(&x[4], static_cast<u32>(x.size() + 4));
        Orvan_BE_WriteU32(&x[12], uCount);
        for (u32 i = 0; i < uCount; ++i)
            Orvan_BE_WriteU32(&x[16 + 4 * i], i);
        xSeeds.push_back(x);
    }
    return xSeeds;
}
