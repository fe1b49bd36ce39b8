// The level's placed sound: emitters and their controllers, streamed
// ambience, shape sounds and module reverb.
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Random.h"
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/entity/Orvan_ServerEntity_Activatable.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/sound/Orvan_ClientEntity_SoundController.h"
#include "engine/sound/Orvan_ModuleReverb_System.h"
#include "engine/sound/Orvan_Music_System.h"
#include "engine/sound/Orvan_Phonon_System.h"
#include "engine/sound/Orvan_ServerEntity_SoundController.h"
#include "engine/sound/Orvan_ServerEntity_StreamingBackgroundSoundController.h"
#include "engine/sound/Orvan_ShapeSound_System.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "engine/sound/Orvan_StreamingBackgroundSound_System.h"
#include "engine/core/Orvan_Tracking_Handle_List.h"
#include "tests/engine/sound/SoundTestSupport.h"

#include <set>

namespace
{
using namespace SoundTestData;
using OSES = Orvan_Sound_Event_System;
using OSS = Orvan_Sound_System;
using OPS = Orvan_Phonon_System;
using OSBS = Orvan_StreamingBackgroundSound_System;

// Emitters refer to their event by this hash, so the string must stay equal to the name
// ToneEvent() writes, or no emitter in these tests would find its event.
const u32 TONE_EVENT = Orvan_GetHashID("tone_event");

SoundChunkWriter::Event ToneEvent()
{
    SoundChunkWriter::Event e;
    e.xName = "tone_event";
    e.iPlaybackType = 4;
    e.iSpatialMode = 3;
    e.xChildren = {{Orvan_GetHashID("s_fx\\tone"), 0}};
    return e;
}

// The emitter sits on the z axis, so z is its distance from a listener at the origin. The tests
// count on 5 being in range and 100 being out of it.
SoundChunkWriter::Phonon PhononAt(u32 uGUID, f32 z)
{
    SoundChunkWriter::Phonon p;
    p.uGUID = uGUID;
    p.uEventHash = TONE_EVENT;
    p.xPosition = {0, 0, z};
    return p;
}

// ---- emitters -------------------------------------------------------------------------

class Phonons : public SoundTest
{
protected:
    // The switch is static and outlives the fixture. Clearing it here, not at the end of the test
    // that sets it, keeps later tests audible even when an assertion ends that test early.
    void TearDown() override
    {
        OPS::s_bDisablePhonons = false;
        SoundTest::TearDown();
    }
    bool Load(const std::vector<SoundChunkWriter::Phonon>& xPhonons, u32 uVersion = 1, u32 uFlags = 0)
    {
        ChunkFileWriter xLevel;
        SoundChunkWriter::AddEvent(xLevel, ToneEvent());
        SoundChunkWriter::AddPhonons(xLevel, xPhonons, uVersion, uFlags);
        return LoadLevel(xLevel);
    }
    // A missing GUID is reported as a failure and a blank emitter is returned, so the test carries
    // on without a null dereference. The blank is one static object, so anything written to it
    // stays for later misses.
    static Orvan_Phonon& Find(u32 uGUID)
    {
        Orvan_Phonon* pxPhonon = OPS::s_xHandler.FindPhonon(uGUID);
        EXPECT_NE(pxPhonon, nullptr) << uGUID;
        static Orvan_Phonon s_xNone;
        return pxPhonon ? *pxPhonon : s_xNone;
    }
    // False covers both an emitter with no instance and one whose kept instance has ended. Tests
    // that must tell these apart also look at m_iInstance.
    static bool Playing(u32 uGUID) { return OSES::IsPlaying(Find(uGUID).m_iInstance); }
};
} // namespace

// The counter starts at FIRST_GUID and jumps past larger GUIDs it meets. The first 999 becomes
// 100000, the record 100001 moves the counter to 100002, which the second 999 takes, and 200000
// moves it to 200001 for the third. Had it merely looked for a gap, the third would have become
// 100003.
TEST_F(Phonons, NewRecordsTakeTheNextFreeGuidAndATakenGuidIsDropped)
{
    ASSERT_TRUE(Load({PhononAt(999, 5), PhononAt(100001, 5), PhononAt(999, 5), PhononAt(200000, 5),
                      PhononAt(999, 5), PhononAt(200000, 50)},
                     1, 1));
    for (u32 u : {100000u, 100001u, 100002u, 200000u, 200001u})
        EXPECT_NE(OPS::s_xHandler.FindPhonon(u), nullptr) << u;
    EXPECT_EQ(OPS::s_xHandler.m_xTree.GetCount(), 5u);
    // The two records of 200000 differ only in distance, 5 against 50, so z tells which one was
    // kept.
    EXPECT_EQ(Find(200000).m_xPosition.z, 5.0f) << "the second record of a GUID is dropped";
    OPS::Reset();
    EXPECT_EQ(OPS::s_uNextGuid, OPS::FIRST_GUID);
}

// Follows one emitter through its life: started by range, ended by itself, restarted by a trigger,
// dropped on deactivation. Emitters 2 and 3 are the controls, each failing a single condition for
// starting.
TEST_F(Phonons, AnEmitterPlaysOnceInRangeAndAgainWhenTriggered)
{
    SoundChunkWriter::Phonon xFar = PhononAt(2, 100);
    SoundChunkWriter::Phonon xOff = PhononAt(3, 5);
    xOff.bInitiallyActive = false;
    ASSERT_TRUE(Load({PhononAt(1, 5), xFar, xOff}));
    Frames(1);
    EXPECT_TRUE(Playing(1));
    EXPECT_EQ(Find(2).m_iInstance, -1) << "out of range";
    EXPECT_EQ(Find(3).m_iInstance, -1) << "inactive";
    EXPECT_EQ(OPS::s_uNumPlayingPhonons, 1u);
    // Thirty frames outlast the tone. The instance stays set after the sound ends, so "has played"
    // remains distinct from the -1 of an emitter that never started.
    Frames(30);
    EXPECT_FALSE(Playing(1)) << "the quarter-second tone has ended and is not repeated";
    EXPECT_NE(Find(1).m_iInstance, -1) << "the instance is kept while in range";
    Find(1).Trigger();
    Frames(1);
    EXPECT_TRUE(Playing(1));
    // Deactivation gives the instance up at the next update, unlike the natural end of the tone,
    // which keeps it.
    Find(1).Deactivate();
    Frames(1);
    EXPECT_EQ(Find(1).m_iInstance, -1);
    Find(1).Activate();
    // The emitter is active, in range and without an instance, the state in which it started in
    // the first frame, so only the global switch can be keeping it silent.
    OPS::s_bDisablePhonons = true;
    Frames(1);
    EXPECT_FALSE(Playing(1));
}

TEST_F(Phonons, AVolumeTriggerPlaysOnlyWithTheListenerInside)
{
    struct Case
    {
        bool bSphere;
        f32 fRadius;
        f32 afBox[6];
        bool bPlays;
    };
    // The listener is at the origin and each emitter 5 away, so a radius of 2 falls short and 6
    // reaches. The boxes are in world space: the last one surrounds the origin but not its own
    // emitter at z 5, and still plays.
    const Case axCases[] = {
        {true, 2.0f, {}, false},
        {true, 6.0f, {}, true},
        {false, 0.0f, {1, 2, 1, 2, 1, 2}, false},
        {false, 0.0f, {-1, 1, -1, 1, -1, 1}, true},
    };
    std::vector<SoundChunkWriter::Phonon> xPhonons;
    for (u32 i = 0; i < std::size(axCases); ++i)
    {
        // The GUID carries the case index, so all four emitters can be loaded as one level and
        // judged after a single frame.
        SoundChunkWriter::Phonon p = PhononAt(10 + i, 5);
        p.bTriggerByVolume = true;
        p.bTriggerSphere = axCases[i].bSphere;
        p.fTriggerRadius = axCases[i].fRadius;
        p.bTriggerBox = !axCases[i].bSphere;
        std::copy(axCases[i].afBox, axCases[i].afBox + 6, p.afTriggerBox);
        xPhonons.push_back(p);
    }
    ASSERT_TRUE(Load(xPhonons));
    Frames(1);
    for (u32 i = 0; i < std::size(axCases); ++i)
        EXPECT_EQ(Playing(10 + i), axCases[i].bPlays) << i;
}

// The same turned record is loaded as version 0 and as version 1. The old version must yield the
// identity rotation, x 0 and w 1, and the new one the x of 1 that was set.
TEST_F(Phonons, AnOldRecordHasAnUnturnedFallOff)
{
    SoundChunkWriter::Phonon p = PhononAt(1, 5);
    p.afFalloffOrientation[0] = 1.0f;
    p.afFalloffOrientation[3] = 0.0f;
    ASSERT_TRUE(Load({p}, 0));
    // This reference points into the loaded emitter, so it must not be used after the Reset() that
    // follows. The second half looks the emitter up again.
    const Orvan_Quat& q = Find(1).m_xFalloffVolume.m_xRotation;
    EXPECT_EQ(q.x, 0.0f);
    EXPECT_EQ(q.w, 1.0f);
    // Without this the second load would meet GUID 1 already taken, and its record would be
    // dropped in favour of the old one.
    OPS::Reset();
    ASSERT_TRUE(Load({p}, 1));
    EXPECT_EQ(Find(1).m_xFalloffVolume.m_xRotation.x, 1.0f);
}

namespace
{
// Adds the entity side to the emitter fixture, so that controller entities can be built from
// records and sent messages without running a game.
class SoundControllers : public Phonons
{
protected:
    void SetUp() override
    {
        Phonons::SetUp();
        Orvan_ClassifiedList_System::Initialise();
        Orvan_Entity_System::Initialise();
        // Both message callbacks do nothing, so whatever is handed to them goes no further. The
        // tests call HandleMessage on the entity directly instead.
        Orvan_Network::Initialise(false, true, [](const Orvan_Message*) {}, [](const Orvan_Message*) {}, 1, 1, 1,
                                  nullptr);
    }
    // The entity system goes down before the classified lists that were set up ahead of it, and
    // the sound side last. Tests delete their entities themselves before this runs.
    void TearDown() override
    {
        Orvan_Entity_System::Shutdown();
        Orvan_Network::Shutdown();
        Orvan_ClassifiedList_System::Shutdown();
        Phonons::TearDown();
    }
    // Zero initialisation leaves the data pointer null and the size 0, so these messages carry
    // nothing but their type.
    static Orvan_Message Message(u16 uType)
    {
        Orvan_Message xMessage = {};
        xMessage.uType = uType;
        return xMessage;
    }
};
} // namespace

TEST_F(SoundControllers, TheClientHalfDrivesItsEmitter)
{
    // The emitter has to exist before the controller is created, because the controller's record
    // names it by GUID and passes its active flag on to it.
    ASSERT_TRUE(Load({PhononAt(1, 5)}));
    const std::vector<u8> xRecord = SoundChunkWriter::SoundControllerBuffer(false, 1);
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xRecord.data(), xRecord.data() + xRecord.size());
    Orvan_ClientEntity_SoundController* pxClient =
        Orvan_EntityRecord::CreatePending<Orvan_ClientEntity_SoundController>(8000, xReader);
    ASSERT_NE(pxClient, nullptr);
    // An emitter from PhononAt() starts out active, as the range test relies on, so the false seen
    // here can only have come from the controller's record.
    EXPECT_FALSE(Find(1).m_bActive) << "the record's flag reaches the emitter";
    Frames(1);
    EXPECT_FALSE(Playing(1));

    struct Step
    {
        u16 uType;
        bool bActive;
        bool bPlaying;
    };
    // The order matters, as each step starts from the state the last one left. The trigger comes
    // after a deactivation to show that it both activates the emitter and plays it.
    const Step axSteps[] = {
        {Orvan_ServerEntity_Activatable::MSG_ACTIVATE, true, true},
        {Orvan_ServerEntity_Activatable::MSG_DEACTIVATE, false, false},
        {Orvan_ServerEntity_Activatable::MSG_TRIGGER, true, true},
    };
    for (const Step& s : axSteps)
    {
        const Orvan_Message xMessage = Message(s.uType);
        EXPECT_TRUE(pxClient->HandleMessage(&xMessage));
        Frames(1);
        EXPECT_EQ(Find(1).m_bActive, s.bActive) << s.uType;
        EXPECT_EQ(Playing(1), s.bPlaying) << s.uType;
    }
    // Moving the entity moves its emitter too. A distance of 100 is the one already shown to be
    // out of range, and leaving the range releases the instance.
    pxClient->SetPosition({0, 0, 100});
    Frames(1);
    EXPECT_EQ(Find(1).m_iInstance, -1) << "moved out of range";
    delete pxClient;
}

// No level is loaded: the server half only keeps the emitter's GUID and its own active state, so
// it works with no emitter present.
TEST_F(SoundControllers, ATriggerActivatesTheServerHalf)
{
    const std::vector<u8> xRecord = SoundChunkWriter::SoundControllerBuffer(false, 1);
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xRecord.data(), xRecord.data() + xRecord.size());
    Orvan_ServerEntity_SoundController* pxServer =
        Orvan_EntityRecord::Create<Orvan_ServerEntity_SoundController>(8001, xReader);
    ASSERT_NE(pxServer, nullptr);
    EXPECT_EQ(pxServer->m_uPhononGUID, 1u);
    EXPECT_FALSE(pxServer->IsActive());
    const Orvan_Message xTrigger = Message(Orvan_ServerEntity_Activatable::MSG_TRIGGER);
    EXPECT_TRUE(pxServer->HandleMessage(&xTrigger));
    EXPECT_TRUE(pxServer->IsActive());
    delete pxServer;
}

// ---- streamed ambience -----------------------------------------------------------------

namespace
{
// The edge box reaches 20 either side of the centre, matching the sphere's outer radius. Weight
// falls evenly from 1 at distance 5 to 0 at 20, so 12.5 gives (20 - 12.5) / 15 = 0.5.
SoundChunkWriter::AmbienceVolume Sphere(const char* pszFile, Orvan_Vector_3 xCentre, u32 uID)
{
    SoundChunkWriter::AmbienceVolume v;
    v.xFileName = pszFile;
    v.uFlags = Orvan_StreamingBackgroundSound::FLAG_ENABLED | Orvan_StreamingBackgroundSound::FLAG_SPHERE;
    v.uID = uID;
    v.xSphereCentre = xCentre;
    const f32 afEdge[6] = {xCentre.x - 20, xCentre.x + 20, xCentre.y - 20, xCentre.y + 20, xCentre.z - 20,
                           xCentre.z + 20};
    std::copy(afEdge, afEdge + 6, v.afEdgeBox);
    return v;
}

// Both boxes are centred on the origin and given as half sizes. Weight is 1 inside the core and
// falls evenly to 0 at the edge: with 5 and 10, a camera at 7.5 gives 0.5.
SoundChunkWriter::AmbienceVolume Box(const char* pszFile, f32 fCore, f32 fEdge, u32 uID)
{
    SoundChunkWriter::AmbienceVolume v;
    v.xFileName = pszFile;
    v.uID = uID;
    const f32 afCore[6] = {-fCore, fCore, -fCore, fCore, -fCore, fCore};
    const f32 afEdge[6] = {-fEdge, fEdge, -fEdge, fEdge, -fEdge, fEdge};
    std::copy(afCore, afCore + 6, v.afCoreBox);
    std::copy(afEdge, afEdge + 6, v.afEdgeBox);
    return v;
}

class Ambience : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        // Volumes name these files with a backslash and no extension, as in "amb\\wind". A new
        // track or ambience needs its file written here or in the test before it is played.
        for (const char* pszName : {"amb/wind.bik", "amb/sea.bik", "amb/cave.bik", "amb/rain.bik", "music/one.bik"})
            m_xDisc.Write(pszName, {0, 1, 2, 3});
        Orvan_Camera::SetCameraIndex(0);
        Orvan_Camera::SetPosition({0, 0, 0});
    }
    void TearDown() override
    {
        // The camera position is static, and the emitter tests depend on a listener at the origin,
        // so a moved camera must not outlast the test.
        Orvan_Camera::SetPosition({0, 0, 0});
        SoundTest::TearDown();
    }
    bool Load(const SoundChunkWriter::Ambience& rxAmbience)
    {
        ChunkFileWriter xLevel;
        SoundChunkWriter::AddAmbience(xLevel, rxAmbience);
        return LoadLevel(xLevel);
    }
    static SoundChunkWriter::Ambience WithDefault(std::vector<SoundChunkWriter::AmbienceVolume> xVolumes,
                                                  const char* pszDefault = "amb\\wind")
    {
        SoundChunkWriter::Ambience a;
        a.xDefaultFile = pszDefault;
        a.xVolumes = std::move(xVolumes);
        return a;
    }
    // The gain of the slot playing the file, -1 when none does.
    static float GainOf(const char* pszFile)
    {
        for (const OSBS::Slot& s : OSBS::s_axSlots)
        {
            // The empty check comes first so that a hash left in an unused slot cannot match. A
            // gain of 0 is a real answer, a slot that is held but silent, which is why absence is
            // -1.
            if (s.iIndex != OSBS::INDEX_EMPTY && s.uNameHash == Orvan_GetHashID(pszFile))
                return s.fGain;
        }
        return -1.0f;
    }
    static int SlotsInUse()
    {
        return (OSBS::s_axSlots[0].iIndex != OSBS::INDEX_EMPTY) + (OSBS::s_axSlots[1].iIndex != OSBS::INDEX_EMPTY);
    }
    // Past the half-second fade-in and a retest.
    void Settle() { Frames(60); }
};
} // namespace

TEST_F(Ambience, TheTwoHeaviestVolumesShareTheGainWithTheDefault)
{
    struct Case
    {
        const char* pszWhat;
        std::vector<SoundChunkWriter::AmbienceVolume> xVolumes;
        Orvan_Vector_3 xCamera;
        std::vector<std::pair<const char*, float>> xGains; // -1: not playing
        // Counts every stream in use, including one held at gain 0, such as the default's while
        // the camera is in a box's core.
        int iStreams;
    };
    // The default gets what the volumes leave: one of weight 0.5 leaves it 0.5. If both use the
    // same file, the halves add up to 1 in one stream. Among the three, the sea is 7 away and
    // weighs 13 / 15, about 0.87, so it loses to the cave and the rain at 1 each, and the default
    // has no slot left. In the last case the sphere is 12.5 away and weighs 0.5, which brings the
    // cave down from 1 to 0.5 without using a stream.
    const Case axCases[] = {
        {"nothing near",
         {Sphere("amb\\sea", {100, 0, 0}, 1)},
         {0, 0, 0},
         {{"amb\\wind", 1.0f}, {"amb\\sea", -1.0f}},
         1},
        {"half way into a sphere",
         {Sphere("amb\\sea", {0, 0, 0}, 1)},
         {12.5f, 0, 0},
         {{"amb\\wind", 0.5f}, {"amb\\sea", 0.5f}},
         2},
        {"a box's core silences the default",
         {Box("amb\\cave", 5, 10, 1)},
         {1, 0, 0},
         {{"amb\\wind", 0.0f}, {"amb\\cave", 1.0f}},
         2},
        {"half way into a box", {Box("amb\\cave", 5, 10, 1)}, {7.5f, 0, 0}, {{"amb\\cave", 0.5f}}, 2},
        {"a volume of the default's file plays in its one stream",
         {Sphere("amb\\wind", {0, 0, 0}, 1)},
         {12.5f, 0, 0},
         {{"amb\\wind", 1.0f}},
         1},
        {"the two heaviest of three",
         {Sphere("amb\\sea", {10, 0, 0}, 1), Box("amb\\cave", 5, 10, 2), Sphere("amb\\rain", {0, 0, 0}, 3)},
         {3, 0, 0},
         {{"amb\\cave", 1.0f}, {"amb\\rain", 1.0f}, {"amb\\sea", -1.0f}, {"amb\\wind", -1.0f}},
         2},
        {"a silent volume ducks the other",
         {Box("amb\\cave", 5, 10, 1), Sphere("", {15, 0, 0}, 2)},
         {2.5f, 0, 0},
         {{"amb\\cave", 0.5f}},
         1},
    };
    for (const Case& c : axCases)
    {
        // A chunk is refused while volumes are loaded, so without this each later case would go on
        // testing the first case's volumes.
        OSBS::Reset();
        ASSERT_TRUE(Load(WithDefault(c.xVolumes))) << c.pszWhat;
        Orvan_Camera::SetPosition(c.xCamera);
        Settle();
        for (const auto& [pszFile, fGain] : c.xGains)
            EXPECT_NEAR(GainOf(pszFile), fGain, 1e-4f) << c.pszWhat << ": " << pszFile;
        EXPECT_EQ(OSS::GetNumStreamingSoundsInUse(), c.iStreams) << c.pszWhat;
    }
}

TEST_F(Ambience, AVolumeSwitchedOffLeavesAtOnceAndItsFlagsAreCheckpointed)
{
    ASSERT_TRUE(Load(WithDefault({Sphere("amb\\sea", {0, 0, 0}, 7)})));
    Settle();
    ASSERT_NEAR(GainOf("amb\\sea"), 1.0f, 1e-4f);
    // Three big-endian words: the flag bits concerned, a zero, and the ID of the volume, 7 as
    // given above. The effect is to clear ENABLED and leave the volume's other flag alone.
    u8 aucData[12];
    Orvan_BE_WriteU32(aucData, Orvan_StreamingBackgroundSound::FLAG_ENABLED);
    Orvan_BE_WriteU32(aucData + 4, 0);
    Orvan_BE_WriteU32(aucData + 8, 7);
    Orvan_Message xMessage = {};
    xMessage.uType = OSBS::MSG_FLAGS;
    xMessage.pData = aucData;
    xMessage.uDataSize = 12;
    OSBS::HandleMessage(&xMessage);
    // One frame is far shorter than the fade-in, so finding the slot empty already shows that a
    // disabled volume is cut and not faded. The stream that remains is the default's.
    Frames(1);
    EXPECT_EQ(GainOf("amb\\sea"), -1.0f);
    EXPECT_EQ(OSS::GetNumStreamingSoundsInUse(), 1);

    Orvan_StaticSaveBlock xBlock(64);
    xBlock.Clear(false);
    ASSERT_EQ(Orvan_Chunk_StreamingBackgroundSound_InGame::Create(&xBlock), 1);
    ASSERT_EQ(xBlock.GetUsed(), 24u);
    // The block holds 24 bytes, a 16 byte header and 8 of body. Process() takes the body alone,
    // while m_uSize counts the header too.
    const char* pcBody = reinterpret_cast<const char*>(xBlock.GetStart() + 16);
    Orvan_Chunk_StreamingBackgroundSound_InGame xChunk;
    xChunk.m_uSize = 24;
    // Overwrites the live flags so that the value checked next can only come from the checkpoint.
    // It is SPHERE alone, since ENABLED was off when the block was written.
    OSBS::s_pxSounds[0].m_uFlags = 0xFF;
    EXPECT_EQ(xChunk.Process(pcBody), 1);
    EXPECT_EQ(OSBS::s_pxSounds[0].m_uFlags, Orvan_StreamingBackgroundSound::FLAG_SPHERE);
    // Four bytes short of the full 24. The size is put back afterwards so that the version is the
    // only thing wrong in the last call.
    xChunk.m_uSize = 20;
    EXPECT_EQ(xChunk.Process(pcBody), 0) << "cut short";
    xChunk.m_uSize = 24;
    xChunk.m_uVersion = 1;
    EXPECT_EQ(xChunk.Process(pcBody), 0) << "another version";
}

TEST_F(Ambience, MusicFadesTheAmbienceOutWhenTheLevelAsks)
{
    for (const u32 uFlags : {0u, OSBS::LEVEL_FLAG_FADE_FOR_MUSIC})
    {
        OSBS::Reset();
        // Music from the previous pass would still be playing when the next level loads. Stopping
        // it without a fade and running a frame gives both passes the same silent start.
        Orvan_Music_System::Stop(0.0f);
        Frames(1);
        SoundChunkWriter::Ambience a = WithDefault({});
        a.uLevelFlags = uFlags;
        ASSERT_TRUE(Load(a));
        Settle();
        Orvan_Music_System::Play("music\\one", 1.0f, true, 1.0f);
        Settle();
        // A negative gain means no slot holds the file, so with the flag set the ambience must
        // have faded out and given up its slot, not just become quiet.
        EXPECT_EQ(GainOf("amb\\wind") < 0.0f, uFlags != 0) << uFlags;
    }
}

TEST_F(Ambience, RecordsByVersion)
{
    // Before version 7 spheres have radii 5 and 20 about the core box's centre.
    SoundChunkWriter::Ambience a = WithDefault({Box("amb\\cave", 2, 4, 9)});
    // Moves the core box off centre: x now runs from 0 to 2, so the derived sphere centre has x 1.
    // Left symmetrical, the centre would be 0 and prove nothing.
    a.xVolumes[0].afCoreBox[0] = 0;
    a.uVersion = 6;
    ASSERT_TRUE(Load(a));
    ASSERT_EQ(OSBS::s_iNumberOfSounds, 1);
    EXPECT_EQ(OSBS::s_pxSounds[0].m_fCoreRadius, 5.0f);
    EXPECT_EQ(OSBS::s_pxSounds[0].m_fEdgeRadius, 20.0f);
    EXPECT_EQ(OSBS::s_pxSounds[0].m_xSphereCentre.x, 1.0f);
    EXPECT_EQ(OSBS::s_pxSounds[0].m_uID, 9u);

    // Before version 6 volumes are enabled and numbered from the next ID.
    OSBS::Reset();
    a.uVersion = 5;
    a.xVolumes.push_back(Box("amb\\sea", 1, 2, 0));
    // Chosen to differ from the IDs in the records, 9 and 0. The volumes come out as 40 and 41,
    // which shows that the written IDs were ignored, and the counter ends at 42.
    OSBS::s_uNextID = 40;
    ASSERT_TRUE(Load(a));
    ASSERT_EQ(OSBS::s_iNumberOfSounds, 2);
    EXPECT_EQ(OSBS::s_pxSounds[0].m_uID, 40u);
    EXPECT_EQ(OSBS::s_pxSounds[1].m_uID, 41u);
    EXPECT_EQ(OSBS::s_pxSounds[1].m_uFlags, Orvan_StreamingBackgroundSound::FLAG_ENABLED);
    EXPECT_EQ(OSBS::s_uNextID, 42u);

    // A second chunk while volumes are loaded, or other than one default, is refused.
    SoundChunkWriter::Ambience xOther = WithDefault({Box("amb\\rain", 1, 2, 3)}, "amb\\rain");
    // Refusing the chunk does not fail the level load, so the return value says nothing here. The
    // unchanged count and default file name are the evidence.
    ASSERT_TRUE(Load(xOther));
    EXPECT_EQ(OSBS::s_iNumberOfSounds, 2);
    EXPECT_STREQ(OSBS::s_xDefaultSound.m_xFileName.GetText(), "amb\\wind");
    // Clears the volumes so that the next refusal can only be due to the default count of 2.
    OSBS::Reset();
    xOther.uDefaultCount = 2;
    ASSERT_TRUE(Load(xOther));
    EXPECT_EQ(OSBS::s_iNumberOfSounds, 0);
    EXPECT_EQ(OSBS::s_xDefaultSound.m_xFileName.GetText(), nullptr);
}

// Needs no sound system or level: the controller only stores the ID from its record. It has no
// fixture, so it sets up the entity systems itself and deletes the controller before they shut
// down.
TEST(AmbienceController, ItsRecordNamesTheVolume)
{
    Orvan_ClassifiedList_System::Initialise();
    Orvan_Entity_System::Initialise();
    const std::vector<u8> xRecord = SoundChunkWriter::AmbienceControllerBuffer(77);
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xRecord.data(), xRecord.data() + xRecord.size());
    Orvan_ServerEntity_StreamingBackgroundSoundController* pxController =
        Orvan_ServerEntity_StreamingBackgroundSoundController::Create(8002, xReader);
    ASSERT_NE(pxController, nullptr);
    EXPECT_EQ(pxController->m_uVolumeID, 77u);
    delete pxController;
    Orvan_Entity_System::Shutdown();
    Orvan_ClassifiedList_System::Shutdown();
}

// ---- shape sounds and reverb --------------------------------------------------------------

namespace
{
class ShapeSounds : public SoundTest
{
protected:
    // A snapshot of the active handles. Taking one before and one after a call and subtracting
    // gives the sound that the call started, which the tested function does not hand back.
    static std::set<int> Handles()
    {
        std::set<int> x;
        for (u32 i = 0; i < OSS::s_pxActiveSoundHandleList->GetCount(); ++i)
            x.insert(OSS::s_pxActiveSoundHandleList->GetHandle(i));
        return x;
    }
};
} // namespace

TEST_F(ShapeSounds, ADestroyedShapePlaysItsSoundAtAPitchNearOne)
{
    ChunkFileWriter xLevel;
    // Three records but two shapes: the second 111 is dropped, so CLICK must never be heard. Shape
    // 222 has a record whose sound is 0, which plays nothing.
    SoundChunkWriter::AddShapeSounds(xLevel, {{111, 0, TONE}, {222, 0, 0}, {111, 0, CLICK}});
    ASSERT_TRUE(LoadLevel(xLevel));
    EXPECT_EQ(Orvan_ShapeSound_System::s_xHandler.m_xTree.GetCount(), 2u);
    // The pitch varies from play to play, so the range of 0.9 up to but not including 1.1 is
    // sampled twenty times. Earlier sounds may still be active, hence the difference of snapshots.
    for (int i = 0; i < 20; ++i)
    {
        const std::set<int> xBefore = Handles();
        Orvan_ShapeSound_System::s_xHandler.PlayDestroyedSound(111, {0, 0, 1});
        std::set<int> xNew = Handles();
        for (int h : xBefore)
            xNew.erase(h);
        // Has to stop the test on failure, since the next line dereferences the first element of
        // the set.
        ASSERT_EQ(xNew.size(), 1u);
        const Orvan_ActiveSoundSample* pxSound = OSS::GetActiveSound(*xNew.begin());
        EXPECT_EQ(pxSound->m_uSoundID, TONE) << "the first record of a shape holds";
        EXPECT_GE(pxSound->m_fPitch, 0.9f);
        EXPECT_LT(pxSound->m_fPitch, 1.1f);
    }
    const u32 uInUse = OSS::s_pxActiveSoundHandleList->GetCount();
    Orvan_ShapeSound_System::s_xHandler.PlayDestroyedSound(222, {0, 0, 1});
    Orvan_ShapeSound_System::s_xHandler.PlayDestroyedSound(333, {0, 0, 1});
    EXPECT_EQ(OSS::s_pxActiveSoundHandleList->GetCount(), uInUse) << "no sound, or no record";

    ChunkFileWriter xSecond;
    SoundChunkWriter::AddShapeSounds(xSecond, {{444, 0, TONE}});
    ASSERT_TRUE(LoadLevel(xSecond, "second.orvBE"));
    EXPECT_EQ(Orvan_ShapeSound_System::s_xHandler.m_xTree.GetCount(), 2u) << "refused while the table is filled";
}

// A null position gives a null result, while any other query here gives a pointer to a setting, 0
// when no chunk supplied a default. Unlike the shape table, a second chunk replaces the first.
TEST_F(ShapeSounds, ModuleReverbFallsBackToTheDefault)
{
    const Orvan_Vector_3 xHere = {0, 0, 0};
    EXPECT_EQ(Orvan_ModuleReverb_System::GetReverbSettings(nullptr), nullptr);
    EXPECT_EQ(*Orvan_ModuleReverb_System::GetReverbSettings(&xHere), 0) << "no chunk";
    ChunkFileWriter xLevel;
    SoundChunkWriter::AddModuleReverb(xLevel, 3, {1, 2});
    ASSERT_TRUE(LoadLevel(xLevel));
    EXPECT_EQ(*Orvan_ModuleReverb_System::GetReverbSettings(&xHere), 3)
        << "a table for modules the level does not have is not used";
    ChunkFileWriter xSecond;
    SoundChunkWriter::AddModuleReverb(xSecond, 5, {});
    ASSERT_TRUE(LoadLevel(xSecond, "second.orvBE"));
    EXPECT_EQ(*Orvan_ModuleReverb_System::GetReverbSettings(&xHere), 5) << "the newer chunk's default";
    Orvan_ModuleReverb_System::Reset();
    EXPECT_EQ(*Orvan_ModuleReverb_System::GetReverbSettings(&xHere), 0);
}

namespace
{
// The stream of the ambience slot playing the file; -1 when it has none.
int AmbienceStreamOf(const char* pszFile)
{
    // A slot can hold a file and report a gain while having no stream to play it. GainOf() cannot
    // show that, so tests about stream shortage ask here.
    for (const OSBS::Slot& s : OSBS::s_axSlots)
        if (s.iIndex != OSBS::INDEX_EMPTY && s.uNameHash == Orvan_GetHashID(pszFile))
            return s.iStream;
    return -1;
}
} // namespace

TEST_F(Ambience, TheAmbiencePlaysOnWhileTheMusicCrossfades)
{
    m_xDisc.Write("music/two.bik", {0, 1, 2, 3});
    OSBS::Reset();
    ASSERT_TRUE(Load(WithDefault({Sphere("amb\\sea", {0, 0, 0}, 1)})));
    // At 100 the camera is well beyond the sea's reach of 20, so the default plays alone at full
    // gain and any dip in it would be the music's doing.
    Orvan_Camera::SetPosition({100, 0, 0});
    Orvan_Music_System::Play("music\\one", 1.0f, true, 0.0f);
    Settle();
    ASSERT_NE(AmbienceStreamOf("amb\\wind"), -1);
    // Three seconds of crossfade: both tracks and the wind play throughout.
    Orvan_Music_System::Play("music\\two", 1.0f, true, 3.0f);
    // Checked every frame, because a stream lost and regained during the crossfade would go
    // unnoticed in a single check at the end.
    for (int i = 0; i < 40; ++i)
    {
        Frames(1);
        ASSERT_NE(AmbienceStreamOf("amb\\wind"), -1) << "frame " << i;
        ASSERT_NEAR(GainOf("amb\\wind"), 1.0f, 1e-4f) << "frame " << i;
    }
    EXPECT_EQ(OSS::GetNumStreamingSoundsInUse(), 3);
    // By the sea both volumes of the ambience play beside the music's two.
    Orvan_Camera::SetPosition({12.5f, 0, 0});
    // Eighty frames into the crossfade both tracks still hold a stream, so with the wind and the
    // sea all four streams are in use.
    Frames(40);
    EXPECT_TRUE(Orvan_Music_System::IsCurrentTrackFading());
    EXPECT_EQ(OSS::GetNumStreamingSoundsInUse(), 4);
    EXPECT_NE(AmbienceStreamOf("amb\\sea"), -1);
    Settle();
    EXPECT_NEAR(GainOf("amb\\sea"), 0.5f, 1e-4f);
    EXPECT_NE(AmbienceStreamOf("amb\\wind"), -1);
    // Two hundred frames after the second Play() the three seconds have passed. The old track has
    // returned its stream, leaving one for music and two for ambience.
    Frames(60);
    EXPECT_EQ(Orvan_Music_System::GetNumberOfSoundHandlesUsed(), 1) << "the crossfade is over";
    EXPECT_EQ(OSS::GetNumStreamingSoundsInUse(), 3);
}

TEST_F(Ambience, AmbienceThatFindsEveryStreamTakenPlaysOnceOneIsFreed)
{
    // Every stream taken when the level's ambience starts.
    OSBS::Reset();
    int aiTaken[4];
    // Takes the whole pool of four, so the level's ambience has to start without a stream and keep
    // asking for one.
    for (int& i : aiTaken)
        i = OSS::CreateStreamingSound("music\\one", OSS::SOUND_GROUP_EFFECTS);
    ASSERT_EQ(OSS::GetNumStreamingSoundsInUse(), 4);
    ASSERT_TRUE(Load(WithDefault({Sphere("amb\\sea", {0, 0, 0}, 1)})));
    Orvan_Camera::SetPosition({100, 0, 0});
    Frames(2);
    EXPECT_EQ(AmbienceStreamOf("amb\\wind"), -1) << "nothing to play it with yet";
    OSS::ReleaseStreamingSound(aiTaken[2]);
    // A freed stream is not picked up at once but at a later retest, so the wait has to be long
    // enough to include one.
    Frames(70);
    EXPECT_NE(AmbienceStreamOf("amb\\wind"), -1) << "a stream was freed";
    Settle();
    EXPECT_NEAR(GainOf("amb\\wind"), 1.0f, 1e-4f);

    // By the sea the second volume has no stream while the others are
    // taken, and takes one when it is freed.
    Orvan_Camera::SetPosition({12.5f, 0, 0});
    // The wind now has the stream freed above and the other three are still held, so the sea finds
    // none however long it waits.
    Settle();
    EXPECT_EQ(AmbienceStreamOf("amb\\sea"), -1);
    OSS::ReleaseStreamingSound(aiTaken[0]);
    Settle();
    EXPECT_NE(AmbienceStreamOf("amb\\sea"), -1);
    EXPECT_NEAR(GainOf("amb\\sea"), 0.5f, 1e-4f);
    // Only the two still held are released. The other two handles were given back earlier, and
    // their streams may now be the ambience's own.
    for (int i : {aiTaken[1], aiTaken[3]})
        OSS::ReleaseStreamingSound(i);
    EXPECT_EQ(OSS::GetNumStreamingSoundsInUse(), 2);
}
