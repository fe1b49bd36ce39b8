// A level's own sound chunks through LoadOrvanFile on a fresh sound system:
// the interactive music's track table, placed emitters, shape sounds, module
// reverb and ambience volumes with their box tree. Then the first tracks are
// asked for, every main state, a stop and the resume request, over a second
// of frames with streams that open and run; the listener and camera visit a
// few places, emitters are triggered and switched, shapes destroyed; then
// everything is shut down. Segment ranges that leave the file array play
// nothing.
#include "fuzz/driver/DoskFuzz.h"
#include "fuzz/driver/DoskFuzzSound.h"

#include "engine/core/Orvan_GetHashID.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/sound/Orvan_MetaMusic_System.h"
#include "engine/sound/Orvan_ModuleReverb_System.h"
#include "engine/sound/Orvan_Phonon_System.h"
#include "engine/sound/Orvan_ShapeSound_System.h"
#include "engine/sound/Orvan_StreamingBackgroundSound_System.h"
#include "tools/SoundChunkWriter.h"

#include <algorithm>
#include <vector>

namespace
{
// Mixing the streams and emitters was most of an input's work: a few tracks
// and a few frames at each step reach every path while a campaign still
// runs thousands of inputs. What is left is mostly the fresh sound system
// each input needs (its start allocates and clears every table), which a
// target cannot make cheaper without sharing state between inputs.
constexpr i32 MOST_TRACKS = 4;
constexpr int FRAMES_PER_STEP = 3;
constexpr int FRAMES_PER_PLACE = 10;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string s_xRoot = DoskFuzzSound_SetUp();
    if (size > (1u << 18))
        return 0;
    DoskFuzz_WriteDiscFile(s_xRoot, "level.orvBE", data, size);
    DoskFuzzSound_Start();
    Orvan_ChunkLoading_System::LoadOrvanFile("level.orvBE");

    const Orvan_MetaMusic_Handler& rxTracks = Orvan_MetaMusic_System::s_xHandler;
    for (i32 i = 0; i < rxTracks.GetTrackCount() && i < MOST_TRACKS; ++i)
    {
        Orvan_MetaMusic_System::PlayTrackByIndex(i, (i & 1) != 0);
        for (Orvan_MetaMusicState eState : {4, 7, 10})
        {
            Orvan_MetaMusic_System::ChangeState(eState);
            DoskFuzzSound_Frames(FRAMES_PER_STEP);
        }
        Orvan_MetaMusic_System::StopTrack(false);
        DoskFuzzSound_Frames(FRAMES_PER_STEP);
    }
    // Every emitter triggered, then switched off, at a few listening places.
    const Orvan_Vector_3 axPlaces[] = {{0, 0, 0}, {5, 0, 0}, {0, 12.5f, 3}, {-40, 2, 100}};
    int iPlace = 0;
    for (const Orvan_Vector_3& xPlace : axPlaces)
    {
        Orvan_Sound_System::SetSoundCentre(0, xPlace, {1, 0, 0, 0, 1, 0, 0, 0, 1});
        Orvan_Camera::SetCameraIndex(0);
        Orvan_Camera::SetPosition(xPlace);
        Orvan_Phonon_System::s_xHandler.m_xTree.Traverse([](unsigned int, Orvan_Phonon* pxPhonon) {
            pxPhonon->Trigger();
        });
        DoskFuzzSound_Frames(FRAMES_PER_PLACE);
        if (++iPlace == 2)
            Orvan_Phonon_System::s_xHandler.m_xTree.Traverse([](unsigned int, Orvan_Phonon* pxPhonon) {
                pxPhonon->Deactivate();
            });
        Orvan_ShapeSound_System::s_xHandler.m_xTree.Traverse([](unsigned int uHash, Orvan_ShapeSounds*) {
            Orvan_ShapeSound_System::s_xHandler.PlayDestroyedSound(uHash, {0, 0, 1});
        });
        (void)Orvan_ModuleReverb_System::GetReverbSettings(&xPlace);
    }
    Orvan_Sound_System::SetSoundCentre(0, {0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1});
    Orvan_MetaMusic_System::PauseAndReleaseSound(false);
    Orvan_MetaMusic_System::Unpause();
    DoskFuzzSound_Frames(FRAMES_PER_STEP);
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
    // Emitters with an event, shape sounds and reverb.
    Event e;
    e.xName = "hum";
    e.xChildren = {{Orvan_GetHashID("s_hum"), 0}};
    Phonon p;
    p.uEventHash = Orvan_GetHashID("hum");
    p.xPosition = {0, 0, 5};
    Phonon q = p;
    q.uGUID = 100000;
    q.bTriggerByVolume = true;
    q.bTriggerSphere = true;
    q.fTriggerRadius = 8.0f;
    Phonon r = p;
    r.bUseCuboid = true;
    r.xCuboidMax = {4, 4, 4};
    r.bTriggerByVolume = true;
    r.bTriggerBox = true;
    r.afTriggerBox[1] = r.afTriggerBox[3] = r.afTriggerBox[5] = 10.0f;
    for (u32 uVersion : {0u, 1u})
    {
        ChunkFileWriter w;
        AddEvent(w, e);
        AddPhonons(w, {p, q, r, p}, uVersion, uVersion);
        AddShapeSounds(w, {{1, 0, 100}, {2, 0, 0}, {1, 0, 7}});
        AddModuleReverb(w, 2, {1, -1, 3});
        xSeeds.push_back(w.FinishPlainFile());
    }
    // Ambience volumes of every version: boxes, a turned box, spheres.
    AmbienceVolume b;
    b.xFileName = "amb\\cave";
    const f32 afCore[6] = {-5, 5, -5, 5, -5, 5};
    const f32 afEdge[6] = {-10, 10, -10, 10, -10, 10};
    std::copy(afCore, afCore + 6, b.afCoreBox);
    std::copy(afEdge, afEdge + 6, b.afEdgeBox);
    AmbienceVolume c = b;
    c.xFileName = "amb\\sea";
    c.afOrientation[2] = 0.38268343f;
    c.afOrientation[3] = 0.92387953f;
    c.uID = 2;
    AmbienceVolume d = b;
    d.xFileName = "";
    d.uFlags = Orvan_StreamingBackgroundSound::FLAG_ENABLED | Orvan_StreamingBackgroundSound::FLAG_SPHERE;
    d.xSphereCentre = {3, 0, 0};
    d.uID = 3;
    for (u32 uVersion = 0; uVersion <= 7; ++uVersion)
    {
        Ambience a;
        a.uVersion = uVersion;
        a.uLevelFlags = uVersion & 1;
        a.xDefaultFile = "amb\\wind";
        a.xVolumes = {b, c, d, b};
        ChunkFileWriter w;
        AddAmbience(w, a);
        xSeeds.push_back(w.FinishPlainFile());
    }
    return xSeeds;
}
