// Chunk files of sound data through LoadOrvanFile on a fresh sound system:
// sound resources (DSP ADPCM, properties, ID mappings, streamed-sound
// tables), samples, events, event names, global settings and the mixer.
// Then the first sounds are played, the first events held and fire-and-forget
// at a place, and a fifth of a second of frames runs; then everything is shut
// down.
// Refused records leave nothing behind; no voice reads outside its data.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzSound.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/sound/Orvan_Sound_Event.h"
#include "engine/sound/Orvan_Sound_Event_Storage.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "engine/sound/Orvan_Sound_Mixer_System.h"
#include "tools/LevelChunkWriter.h"
#include "tools/SoundChunkWriter.h"

#include <vector>

namespace
{
const char* const FILE_NAME = "snd.orvBE";
// Mixing is nearly all the work of an input, and grows with the voices and
// the frames: a few of each reach every path of the sound and event code
// while a campaign still runs thousands of inputs.
constexpr size_t MOST_PLAYED = 8;
constexpr int FRAMES_PLAYING = 8;
constexpr int FRAMES_RELEASED = 4;
std::vector<const Orvan_Sound_Event*> g_axEvents;
std::vector<Orvan_Sound_ID> g_auSounds;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = DoskFuzzSound_SetUp();
    if (size > (1u << 18))
        return 0;
    DoskFuzz_WriteDiscFile(s_xRoot, FILE_NAME, data, size);
    DoskFuzzSound_Start();
    Orvan_ChunkLoading_System::LoadOrvanFile(FILE_NAME);

    g_auSounds.clear();
    Orvan_Sound_System::s_pxCurrentHandler->m_xIDTree.Traverse(
        [](unsigned int uID, int*) { g_auSounds.push_back(uID); });
    bool bLoop = false;
    if (g_auSounds.size() > MOST_PLAYED)
        g_auSounds.resize(MOST_PLAYED);
    for (Orvan_Sound_ID uID : g_auSounds)
    {
        const Orvan_Vector_3 xPosition(1, 0, 2);
        int iHandle = Orvan_Sound_System::Create3dSound(uID, bLoop ? &xPosition : nullptr, -1.0f, -1.0f);
        Orvan_Sound_System::PlaySound(iHandle, bLoop);
        Orvan_Sound_System::FinishedWithSoundHandle(iHandle);
        bLoop = !bLoop;
    }
    g_axEvents.clear();
    Orvan_Sound_Event_Storage::s_xHandler.m_xEventTree.Traverse(
        [](unsigned int, Orvan_Sound_Event_Mapping* pxMapping) { g_axEvents.push_back(pxMapping->m_pxEvent); });
    std::vector<int> aiHeld;
    if (g_axEvents.size() > MOST_PLAYED)
        g_axEvents.resize(MOST_PLAYED);
    for (const Orvan_Sound_Event* pxEvent : g_axEvents)
    {
        const Orvan_Vector_3 xPosition(0, 0, 3);
        Orvan_Sound_Event_System::PlayEvent(pxEvent, &aiHeld.emplace_back(-1), &xPosition, 0.8f);
        Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, nullptr, 1.0f);
    }
    Orvan_Sound_Mixer_System::SetPreset(Orvan_Sound_Mixer_System::DEFAULT_PRESET_HASH, 0.5f);
    DoskFuzzSound_Frames(FRAMES_PLAYING);
    for (int& riHandle : aiHeld)
        Orvan_Sound_Event_System::FinishedWithHandle(riHandle);
    DoskFuzzSound_Frames(FRAMES_RELEASED);
    Orvan_Sound_System::Shutdown();
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    using namespace SoundChunkWriter;
    std::vector<std::vector<uint8_t>> xSeeds;
    Sound xTone;
    xTone.xAdpcm = EncodeAdpcm(Sine(700.0f, 9000.0f, 600, 32000));
    Sound xLoop = xTone;
    xLoop.bLooping = true;
    xLoop.uSampleRate = 22050;
    {
        ChunkFileWriter w;
        Mixer m;
        m.xChannels = {{"SFX", "", {}}, {"Quiet", "SFX", {0.5f, false, false, true}}};
        m.xPresets = {{"default", {{"SFX", {}}, {"Quiet", {0.25f, false, true, false}}}}};
        AddMixer(w, m);
        AddSound(w, "tone", 0x7FFFFFFF, xTone);
        AddSound(w, "loop", 20, xLoop);
        LevelChunkWriter::AddResource(w, 4, 0, "props", LevelChunkWriter::SoundPropertiesData({{20, {1.5f, 0.5f, 2.0f, 30.0f}}}));
        LevelChunkWriter::AddResource(w, 5, 0, "maps", LevelChunkWriter::SoundIDMappingData(1, {{21, 20, 0}}));
        AddStreamedSounds(w, "streams", {{Orvan_GetHashID("far"), 0, 100}});
        Sample s;
        s.xName = "s_tone";
        s.uSoundHash = Orvan_GetHashID("tone");
        AddSample(w, s);
        s.xName = "s_loop";
        s.uSoundHash = Orvan_GetHashID("loop");
        s.bLoop = true;
        AddSample(w, s);
        AddGlobalSettings(w, 3);
        for (i32 iType = 0; iType <= 5; ++iType)
        {
            Event e;
            e.xName = "event" + std::to_string(iType);
            e.iPlaybackType = iType;
            e.iSpatialMode = iType % 5;
            e.fDelayMax = 0.1f;
            e.bRepeat = iType == 1;
            e.xChannel = iType == 2 ? "Quiet" : "master";
            e.xChildren = {{Orvan_GetHashID("s_tone"), 0}, {Orvan_GetHashID("s_loop"), 0}};
            if (iType > 0)
                e.xChildren.push_back({Orvan_GetHashID("event0"), 1});
            AddEvent(w, e);
        }
        AddMapping(w, Orvan_GetHashID("alias"), Orvan_GetHashID("event3"));
        xSeeds.push_back(w.FinishPlainFile());
    }
    {
        ChunkFileWriter w;
        for (u32 uVersion : {0u, 1u, 2u, 3u})
        {
            Sample s;
            s.uVersion = uVersion;
            s.xName = "old" + std::to_string(uVersion);
            s.iExtraCount = 2;
            AddSample(w, s);
        }
        for (u32 uVersion : {0u, 2u, 3u, 4u})
        {
            Event e;
            e.uVersion = uVersion;
            e.xName = "ev" + std::to_string(uVersion);
            e.xChildren = {{Orvan_GetHashID("old1"), 0}};
            AddEvent(w, e);
        }
        xSeeds.push_back(w.FinishPlainFile());
    }
    return xSeeds;
}
