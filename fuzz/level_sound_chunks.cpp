// A level's own sound chunks through LoadOrvanFile on a fresh sound system:
// the interactive music's track table. Then every track is asked for, every
// main state, a stop and the resume request, over a few seconds of frames
// with streams that open and run; then everything is shut down. Segment
// ranges that leave the file array play nothing.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzSound.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/sound/Orvan_MetaMusic_System.h"
#include "tools/SoundChunkWriter.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = DoskFuzzSound_SetUp();
    if (size > (1u << 18))
        return 0;
    DoskFuzz_WriteDiscFile(s_xRoot, "level.orvBE", data, size);
    DoskFuzzSound_Start();
    Orvan_ChunkLoading_System::LoadOrvanFile("level.orvBE");

    const Orvan_MetaMusic_Handler& rxTracks = Orvan_MetaMusic_System::s_xHandler;
    for (i32 i = 0; i < rxTracks.GetTrackCount() && i < 8; ++i)
    {
        Orvan_MetaMusic_System::PlayTrackByIndex(i, (i & 1) != 0);
        for (Orvan_MetaMusicState eState : {4, 7, 10})
        {
            Orvan_MetaMusic_System::ChangeState(eState);
            DoskFuzzSound_Frames(5);
        }
        Orvan_MetaMusic_System::StopTrack(false);
        DoskFuzzSound_Frames(5);
    }
    Orvan_MetaMusic_System::PauseAndReleaseSound(false);
    Orvan_MetaMusic_System::Unpause();
    DoskFuzzSound_Frames(10);
    Orvan_Sound_System::Shutdown();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace SoundChunkWriter;
    MetaTrack t;
    t.xName = "track";
    t.uHash = Orvan_GetHashID("track");
    t.afTempo[0] = 120.0f;
    t.afBeatsPerBar[0] = 4.0f;
    t.xFiles = {{"a"}, {"b"}, {""}, {"c"}};
    t.axSegments[0] = {0, 1, 0.5f, 0.5f};
    t.axSegments[4] = {1, 2, 0.5f, 0.5f};
    t.axSegments[7] = {3, 1, 0.5f, 0.5f};
    t.axSegments[1] = {2, 1, 0.0f, 1.0f};
    t.axSegments[5] = {3, 5, 0.5f, 0.5f};
    std::vector<std::vector<uint8_t>> xSeeds;
    for (u32 uVersion : {0u, 1u, 2u, 3u, 4u, 5u})
    {
        ChunkFileWriter w;
        MetaTrack u = t;
        u.uFlags = uVersion == 5 ? Orvan_MetaMusic::FLAG_CYCLE_FILES : 0;
        AddMetaMusic(w, {t, u}, uVersion, uVersion == 3 ? 1 : 0);
        xSeeds.push_back(w.FinishPlainFile());
    }
    return xSeeds;
}
