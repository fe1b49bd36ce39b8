/*
 * Plays whole cutscenes and checks loading, clock, events, cameras, effects and the store that
 * holds them. A test describes a cutscene with the CutsceneWriter types, and the fixture writes it
 * to a test disc, loads it as a file and finds it in the store by the hash of its name. Initialise
 * starts it, each Step sets the global frame time and calls Update, and Finish ends it. Timers,
 * screen effects, depth of field and camera settings are globals, so a test that changes more than
 * the fixture resets puts it back itself.
 */
#include "engine/cutscene/Orvan_Cutscene.h"

#include "engine/animation/Orvan_Animation_System.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_Cutscene_Actor.h"
#include "engine/cutscene/Orvan_Cutscene_Event.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/cutscene/Orvan_Cutscene_Track.h"
#include "engine/effects/Orvan_Beam_System.h"
#include "engine/effects/Orvan_DepthOfField_System.h"
#include "engine/effects/Orvan_FullScreenSFX_System.h"
#include "engine/effects/Orvan_PerlinNoise_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_TiledTextureManagement.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/TestDisc.h"
#include "tools/CutsceneWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace CutsceneWriter;

namespace
{
// Keeps no cutscene of its own: Load returns a pointer into the store, which stays good only until
// Orvan_Cutscene_System::Reset.
class Cutscenes : public testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_FileAccess::Initialise();
        Orvan_Timers::s_fGameTimeScale = 1.0f;
        Orvan_Timers::s_bSystemPause = false;
    }
    void TearDown() override
    {
        // Finishes whatever a test left playing and empties the store, so the same names can be
        // loaded again by the next test.
        Orvan_Cutscene_System::Reset();
        Orvan_FileAccess::Shutdown();
        // A test that stops on a failed assertion may leave a slow-motion scale behind, and the
        // next test's steps would depend on it.
        Orvan_Timers::s_fGameTimeScale = 1.0f;
        Orvan_Timers::s_fGameTime = 0.0f;
    }

    // Loads the chunks as one file; gives what went to the console.
    std::vector<std::string> LoadFile(ChunkFileWriter& w)
    {
        m_xDisc.Write("cut.orvBE", w.FinishPlainFile());
        // This first call throws away what was printed before, so the second returns only the
        // lines of this load.
        NewConsoleLines();
        LoadOrvanFile("cut.orvBE");
        return NewConsoleLines();
    }
    Orvan_Cutscene* Load(const Cutscene& c)
    {
        ChunkFileWriter w;
        AddCutscene(w, c);
        LoadFile(w);
        // Null when the file was refused. When the name was already in the store, this is the
        // earlier cutscene.
        return Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(Orvan_GetHashID(c.xName.c_str()));
    }
    // Steps a playing cutscene by game frames of dt seconds.
    static void Step(Orvan_Cutscene* pxCutscene, float fDeltaTime)
    {
        // Update gets a negative step so that it uses s_fGameTime. Only this cutscene moves: the
        // store's current set changes in Orvan_Cutscene_System::Update, which tests call
        // themselves where it matters.
        Orvan_Timers::s_fGameTime = fDeltaTime;
        pxCutscene->Update(-1.0f);
    }

    TestDisc m_xDisc;
};

// The other fields keep their defaults. The tests use type 8 where only the moment of firing
// matters, and set the type's own fields afterwards for the rest.
Event TimedEvent(u32 uType, float fTime)
{
    Event e;
    e.uType = uType;
    e.fTime = fTime;
    return e;
}
} // namespace

TEST_F(Cutscenes, FileFillsTheCutsceneItsActorsTracksAndEvents)
{
    Cutscene c = SampleCutscene("intro");
    c.xFolder = "Intro";
    c.afValues = {1.5f, 2.5f, 3.5f};
    // Table 1 holds the model files and table 0 their names, with matching entries at 0 and 3. The
    // gap shows that entries keep their index and are not packed together.
    c.axTables[1].xEntries = {{0, "models//a/b.orv"}, {3, "c"}};
    c.axTables[0].xEntries = {{0, "a"}, {3, "c"}};
    Orvan_Cutscene* pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    EXPECT_EQ(pxCutscene->GetActorCount(), 2);
    EXPECT_EQ(pxCutscene->GetEventCount(), 2);
    EXPECT_TRUE(pxCutscene->IsComplete());
    EXPECT_STREQ(pxCutscene->m_xFolder.GetText(), "Intro");
    EXPECT_FLOAT_EQ(pxCutscene->m_afValues[2], 3.5f);
    // The doubled slash becomes one separator and forward slashes become backslashes.
    EXPECT_STREQ(pxCutscene->GetTable(Orvan_Cutscene::MODEL_FILES).Get(0).GetText(), "models\\a\\b.orv");
    EXPECT_STREQ(pxCutscene->GetTable(Orvan_Cutscene::MODEL_NAMES).Get(3).GetText(), "c");
    EXPECT_EQ(pxCutscene->GetActor(1)->GetTrackCount(), 1);
    EXPECT_TRUE(pxCutscene->GetActor(1)->IsCamera());
    // Event actor names are matched without regard to case.
    EXPECT_EQ(pxCutscene->GetEvent(1)->GetActor(), pxCutscene->GetActor(1));
    EXPECT_EQ(pxCutscene->GetEvent(0)->GetType(), Orvan_Cutscene_Event::TYPE_SUBTITLE);
}

TEST_F(Cutscenes, RecordFieldsByVersion)
{
    struct Case
    {
        u32 uVersion;
        u32 uType;
        float fStart;
    } axCases[] = {{4, 0, 0.0f}, {12, 0, 0.0f}, {15, 0, 3.0f}, {16, 0, 3.0f}};
    // The start time is taken from versions 15 and 16 only; versions 4 and 12 give 0 although the
    // test asks for 3.0 each time.
    for (const Case& k : axCases)
    {
        SCOPED_TRACE(k.uVersion);
        Cutscene c = SampleCutscene("v" + std::to_string(k.uVersion));
        c.uVersion = k.uVersion;
        c.fStartTime = 3.0f;
        // Only the low half survives loading: 0x12340007 gives message block 7.
        c.uMessageBlock = 0x12340007;
        c.fVolume = 0.5f;
        // A count left over from old records must not upset what is read after it, which the actor
        // count below would show.
        c.uObsoleteCount = 2;
        const Orvan_Cutscene* pxCutscene = Load(c);
        ASSERT_NE(pxCutscene, nullptr);
        EXPECT_FLOAT_EQ(pxCutscene->GetStartTime(), k.fStart);
        EXPECT_EQ(pxCutscene->GetMessageBlock(), 7);
        EXPECT_FLOAT_EQ(pxCutscene->m_fVolume, 0.5f);
        EXPECT_EQ(pxCutscene->GetActorCount(), 2);
    }
}

TEST_F(Cutscenes, TablesGrowOnlyPastTheirCapacity)
{
    Cutscene c = SampleCutscene("tables");
    // A table starts with room for 8, so index 7 still fits, while index 8 in the next table makes
    // it grow to 9. The in-use number counts entries, not the highest index.
    c.axTables[2].xEntries = {{7, "a"}, {1, "b"}};
    c.axTables[3].xEntries = {{8, "c"}};
    const Orvan_Cutscene* pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    EXPECT_EQ(pxCutscene->GetTable(2).Capacity(), 8);
    EXPECT_EQ(pxCutscene->GetTable(2).iInUse, 2);
    EXPECT_EQ(pxCutscene->GetTable(3).Capacity(), 9);
    EXPECT_EQ(pxCutscene->GetTable(0).Capacity(), 8);
}

// The second cutscene comes with its own actors, tracks and events. They must not be added to the
// first one, so the first has to stay complete with its own end time of 2.0, not 9.0.
TEST_F(Cutscenes, DuplicateNameRefusedWithEverythingAfterIt)
{
    ChunkFileWriter w;
    AddCutscene(w, SampleCutscene("same"));
    Cutscene c = SampleCutscene("same");
    c.fEndTime = 9.0f;
    AddCutscene(w, c);
    LoadFile(w);
    const Orvan_Cutscene* pxCutscene = Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(Orvan_GetHashID("same"));
    ASSERT_NE(pxCutscene, nullptr);
    EXPECT_FLOAT_EQ(pxCutscene->GetEndTime(), 2.0f);
    EXPECT_EQ(Orvan_Cutscene_System::s_xHandler.GetCount(), 1u);
    EXPECT_TRUE(pxCutscene->IsComplete());
}

TEST_F(Cutscenes, BadFilesAreRefusedWithoutHarm)
{
    // Each row changes one thing in a good cutscene, so a refusal can only come from that change.
    // The lambdas capture nothing, which lets them pass as plain function pointers.
    const auto Mutated = [](void (*pfnChange)(Cutscene&)) {
        Cutscene c = SampleCutscene("bad");
        pfnChange(c);
        return c;
    };
    // There are three outcomes: not stored at all, stored but incomplete, and stored and playable.
    // Too few actors or tracks leave it incomplete, while surplus ones and events that cannot be
    // used are dropped and it still plays.
    struct Case
    {
        const char* pszWhat;
        Cutscene xCutscene;
        bool bLoaded;
        bool bComplete;
    } axCases[] = {
        {"negative start time", Mutated([](Cutscene& c) { c.fStartTime = -1.0f; }), false, false},
        {"end time not a number", Mutated([](Cutscene& c) { c.fEndTime = NAN; }), false, false},
        {"more actors announced than follow", Mutated([](Cutscene& c) { c.uActorCount = 3; }), true, false},
        {"a count the file cannot hold", Mutated([](Cutscene& c) { c.uActorCount = 0x7FFFFFFF; }), false, false},
        {"fewer actors announced than follow", Mutated([](Cutscene& c) { c.uActorCount = 1; }), true, true},
        {"fewer events announced than follow", Mutated([](Cutscene& c) { c.uEventCount = 1; }), true, true},
        {"a table top beyond reason", Mutated([](Cutscene& c) { c.axTables[0].iTop = 100000; }), false, false},
        {"a table index above its top",
         Mutated([](Cutscene& c) {
             // The entry asks for slot 20 while the table says its highest is 9.
             c.axTables[0].xEntries = {{20, "x"}};
             c.axTables[0].iTop = 9;
         }),
         false, false},
        {"an in-use count the record cannot hold", Mutated([](Cutscene& c) { c.axTables[1].uInUse = 0x10000000; }),
         false, false},
        {"an actor of unknown type", Mutated([](Cutscene& c) { c.xActors[0].uType = 7; }), true, false},
        {"an actor without its track", Mutated([](Cutscene& c) { c.xActors[1].uTrackCount = 2; }), true, false},
        {"an actor with a track too many", Mutated([](Cutscene& c) { c.xActors[1].uTrackCount = 0; }), true, true},
        {"a track without points",
         Mutated([](Cutscene& c) { c.xActors[1].xTracks[0].uPointCount = 0; }), true, false},
        // Events that cannot be played are dropped; the cutscene plays without them.
        {"a fade that is not a number",
         Mutated([](Cutscene& c) {
             c.xEvents[1].uType = Orvan_Cutscene_Event::TYPE_FADE;
             // f3 is the fade's duration.
             c.xEvents[1].f3 = NAN;
         }),
         true, true},
        {"a beam of negative duration",
         Mutated([](Cutscene& c) {
             c.xEvents[1].uType = Orvan_Cutscene_Event::TYPE_BEAM;
             c.xEvents[1].xFloats.assign(27, 1.0f);
             // Float 10 is the beam's duration; the other 26 are valid, so only the negative one
             // can cause the refusal.
             c.xEvents[1].xFloats[10] = -1.0f;
         }),
         true, true},
        {"an event type beyond the table", Mutated([](Cutscene& c) { c.xEvents[1].uType = 0xFFFFFFFF; }), true, true},
        {"an event with extra bytes",
         Mutated([](Cutscene& c) { c.xEvents[1].xExtra = {1, 2, 3, 4, 5}; }), true, true},
    };
    for (const Case& k : axCases)
    {
        SCOPED_TRACE(k.pszWhat);
        Orvan_Cutscene* pxCutscene = Load(k.xCutscene);
        EXPECT_EQ(pxCutscene != nullptr, k.bLoaded);
        if (pxCutscene)
        {
            EXPECT_EQ(pxCutscene->IsComplete(), k.bComplete);
            // An incomplete cutscene is not played; a complete one plays.
            pxCutscene->Initialise();
            EXPECT_EQ(pxCutscene->IsPlaying(), k.bComplete);
            // The steps also run on cutscenes that refused to start, where Update has to do
            // nothing. The second goes past the end of one that plays.
            Step(pxCutscene, 0.5f);
            Step(pxCutscene, 5.0f);
        }
        // Each row is named "bad", so the store has to be emptied or the next row would be refused
        // as a duplicate.
        Orvan_Cutscene_System::Reset();
    }
}

TEST_F(Cutscenes, ChunksOutsideACutsceneAreRefused)
{
    // Tracks and events before any cutscene, and a track of an actor of the
    // previous file, reach nothing.
    ChunkFileWriter w;
    Track t;
    t.xPoints = {{{0, 0, 0}}};
    AddTrack(w, t);
    AddEvent(w, TimedEvent(8, 0.0f));
    // An actor with default fields, and with no cutscene for it to join.
    AddActor(w, Actor());
    LoadFile(w);
    EXPECT_EQ(Orvan_Cutscene_System::s_xHandler.GetCount(), 0u);

    Cutscene c = SampleCutscene("first");
    // The camera now expects two tracks but its file brings one, so it is still waiting for a
    // track when the file ends.
    c.xActors[1].uTrackCount = 2;
    ASSERT_NE(Load(c), nullptr);
    ChunkFileWriter w2;
    AddTrack(w2, t);
    LoadFile(w2);
    // A loose track in the next file must not fill that gap: what a file left open is closed when
    // its loading ends.
    EXPECT_FALSE(Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(Orvan_GetHashID("first"))->IsComplete());
}

TEST_F(Cutscenes, WritersReadBack)
{
    Cutscene c = SampleCutscene("round");
    c.xSoundTrack = "music\\intro";
    c.axTables[0].xEntries = {{2, "name"}};
    c.axTables[1].xEntries = {{2, "file"}};
    c.fStartTime = 0.5f;
    // Flags, message block and start time differ from zero, so a field that was skipped or written
    // in the wrong order would show when read back.
    c.uFlags = 0x20F;
    c.uMessageBlock = 3;
    Orvan_Cutscene* pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    const u32 uSize = pxCutscene->GetChunkSize();
    // The chunk size counts 36 bytes more than the record itself, and neither of the two writers
    // puts those out.
    std::vector<char> xFlat(uSize - 36);
    char* p = xFlat.data();
    // SaveToChunk moves p past what it wrote, so the distance from the start is the number of
    // bytes written.
    pxCutscene->SaveToChunk(p);
    EXPECT_EQ(p - xFlat.data(), static_cast<std::ptrdiff_t>(uSize - 36));
    Orvan_Chunk_Memory_Stream s;
    pxCutscene->WriteToChunkStream(s);
    // Fatal on purpose: the comparison below reads this many bytes from both buffers.
    ASSERT_EQ(s.GetPosition(), uSize - 36);
    EXPECT_EQ(std::memcmp(s.GetBuffer(), xFlat.data(), xFlat.size()), 0);

    // The record read back under a version 16 header with the counts.
    Orvan_Cutscene_System::Reset();
    // The store was just emptied because "round" would otherwise be a duplicate and the original
    // would be found in place of the copy.
    ChunkFileWriter w;
    // The five zeros are the header's counts. The saved record holds no actors or events, so
    // announcing any would leave the copy incomplete.
    Orvan_Chunk_Stream& b = w.BeginChunk(Orvan_ChunkID("CUTS"), 16, 0, {0, 0, 0, 0, 0});
    b.Write(s.GetPosition(), s.GetBuffer());
    w.EndChunk();
    LoadFile(w);
    const Orvan_Cutscene* pxBack = Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(Orvan_GetHashID("round"));
    ASSERT_NE(pxBack, nullptr);
    EXPECT_STREQ(pxBack->m_xSoundTrack.GetText(), "music\\intro");
    EXPECT_STREQ(pxBack->GetTable(1).Get(2).GetText(), "file");
    EXPECT_FLOAT_EQ(pxBack->GetStartTime(), 0.5f);
    EXPECT_EQ(pxBack->GetFlags(), 0x20Fu);
    EXPECT_EQ(pxBack->GetMessageBlock(), 3);

    // A cutscene named "abc" with nothing else.
    Orvan_Cutscene xEmpty(Orvan_String("abc"));
    EXPECT_EQ(xEmpty.GetChunkSize(), 112u);
}

TEST_F(Cutscenes, ClockReachesTheEndAndFinishesInTheNextUpdate)
{
    Orvan_Cutscene* pxCutscene = Load(SampleCutscene("clock"));
    ASSERT_NE(pxCutscene, nullptr);
    pxCutscene->Initialise();
    EXPECT_TRUE(Orvan_Render::s_bCutsceneHasCameraControl);
    // The sample's camera track runs at 2 units a second, so 1.9 s puts it at x = 3.8.
    Step(pxCutscene, 1.9f);
    const Orvan_Vector_3 xBefore = pxCutscene->GetActor(1)->GetPosition();
    EXPECT_NEAR(xBefore.x, 3.8f, 1e-3f);
    // The camera looks at its target and steers the game camera.
    EXPECT_NEAR(Orvan_Camera::GetPosition().x, 3.8f, 1e-3f);
    // 1.9 + 0.3 is past the end, so the clock is held at 2.0 and the cutscene still plays for this
    // frame, which shows its last moment. The next update finishes it.
    Step(pxCutscene, 0.3f);
    EXPECT_FLOAT_EQ(pxCutscene->GetCurrentTime(), 2.0f);
    EXPECT_NEAR(pxCutscene->GetActor(1)->GetTime(), 2.0f, 1e-5f);
    EXPECT_TRUE(pxCutscene->IsPlaying());
    Step(pxCutscene, 0.3f);
    EXPECT_FALSE(pxCutscene->IsPlaying());
    EXPECT_FALSE(Orvan_Render::s_bCutsceneHasCameraControl);
}

TEST_F(Cutscenes, LoopingRestartsWithTheWrappedTime)
{
    Cutscene c = SampleCutscene("loop");
    c.uFlags |= Orvan_Cutscene::FLAG_LOOP;
    c.xEvents = {TimedEvent(8, 0.1f), TimedEvent(8, 1.0f)};
    Orvan_Cutscene* pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    pxCutscene->Initialise();
    // The first round passes both events, at 0.1 and 1.0.
    Step(pxCutscene, 1.9f);
    EXPECT_TRUE(pxCutscene->GetEvent(1)->IsTriggered());
    Step(pxCutscene, 0.3f);
    EXPECT_TRUE(pxCutscene->IsPlaying());
    // 1.9 + 0.3 = 2.2, less the length of 2.0, leaves 0.2. The restart arms both events again; 0.2
    // is past the first, which fires once more, but short of the second.
    EXPECT_NEAR(pxCutscene->GetCurrentTime(), 0.2f, 1e-5f);
    EXPECT_NEAR(pxCutscene->GetActor(1)->GetTime(), 0.2f, 1e-5f);
    EXPECT_TRUE(pxCutscene->GetEvent(0)->IsTriggered());
    EXPECT_FALSE(pxCutscene->GetEvent(1)->IsTriggered());
    // A huge step wraps at once.
    Step(pxCutscene, 1.0e7f + 0.5f);
    // Only the range is checked, since floats near 1.0e7 are 1 apart and the added 0.5 is lost.
    // Taking off one length at a time would need five million rounds.
    EXPECT_LT(pxCutscene->GetCurrentTime(), 2.0f);
}

TEST_F(Cutscenes, JumpsAndSkips)
{
    Cutscene c = SampleCutscene("jump");
    c.fEndTime = 10.0f;
    Event xHeld = TimedEvent(8, 3.0f);
    // Passed in a jump, this event counts as triggered without being played, so it does not go off
    // late when normal play resumes.
    xHeld.uFlags = Orvan_Cutscene_Event::FLAG_NOT_WHILE_JUMPING;
    Event xConditional = TimedEvent(8, 4.0f);
    // Conditions count from 1, so 32 stands for the mask's top bit, which 0x7FFFFFFF leaves clear.
    // The event is used up without playing.
    xConditional.iCondition = 32;
    c.xEvents = {TimedEvent(8, 2.0f), xHeld, xConditional, TimedEvent(8, 9.0f)};
    Orvan_Cutscene* pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    pxCutscene->Initialise();
    pxCutscene->SetEventConditionMask(0x7FFFFFFF);
    // The jump from 0 to 5 passes the events at 2, 3 and 4 but not the one at 9.
    pxCutscene->AdvanceToTime(5.0f);
    EXPECT_FLOAT_EQ(pxCutscene->GetCurrentTime(), 5.0f);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(pxCutscene->GetEvent(i)->IsTriggered()) << i;
    EXPECT_FALSE(pxCutscene->GetEvent(3)->IsTriggered());
    // Back in time restarts, then jumps.
    pxCutscene->AdvanceToTime(2.5f);
    EXPECT_FLOAT_EQ(pxCutscene->GetCurrentTime(), 2.5f);
    // The event at 3.0 had been used up by the first jump; the restart armed it again, and 2.5
    // lies before it.
    EXPECT_FALSE(pxCutscene->GetEvent(1)->IsTriggered());
    // The skip still triggers the events left before the end, here the one at 9.0, so what they
    // set up is not lost.
    pxCutscene->SkipToEndOfCutscene();
    EXPECT_FALSE(pxCutscene->IsPlaying());
    EXPECT_TRUE(pxCutscene->GetEvent(3)->IsTriggered());

    // A start time jumps at the start.
    Orvan_Cutscene_System::Reset();
    c.fStartTime = 3.0f;
    c.xName = "late";
    pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    pxCutscene->Initialise();
    EXPECT_FLOAT_EQ(pxCutscene->GetCurrentTime(), 3.0f);
    // Starting at 3.0 counts as a jump over the event at 2.0, which is triggered although no step
    // was taken.
    EXPECT_TRUE(pxCutscene->GetEvent(0)->IsTriggered());
}

// A subtitle with no duration lasts until the next one starts; one with a duration in f0 ends by
// itself.
TEST_F(Cutscenes, SubtitlesFadeAndEndAtTheNextOne)
{
    Cutscene c = SampleCutscene("subs");
    c.fEndTime = 8.0f;
    Event a = TimedEvent(15, 1.0f);
    a.u0 = 11;
    Event b = TimedEvent(15, 2.0f);
    b.u0 = 22;
    Event d = TimedEvent(15, 5.0f);
    d.u0 = 33;
    d.f0 = 1.5f;
    c.xEvents = {a, b, d};
    Orvan_Cutscene* pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    pxCutscene->Initialise();
    Step(pxCutscene, 1.0f);
    EXPECT_EQ(pxCutscene->GetSubtitle(), 11u);
    EXPECT_FLOAT_EQ(pxCutscene->GetSubtitleEnd(), 2.0f);
    Step(pxCutscene, 0.1f);
    // The fade takes a quarter of a second: 0.1 s after the start it is at 0.1 / 0.25 = 0.4. At
    // 1.9, with 0.1 s left, it is back at the same 0.4.
    EXPECT_NEAR(pxCutscene->GetSubtitleAlpha(), 0.4f, 1e-4f);
    Step(pxCutscene, 0.4f);
    EXPECT_NEAR(pxCutscene->GetSubtitleAlpha(), 1.0f, 1e-4f);
    Step(pxCutscene, 0.4f);
    EXPECT_NEAR(pxCutscene->GetSubtitleAlpha(), 0.4f, 1e-4f);
    // The clock goes from 1.9 to 5.4 and passes the subtitles at 2.0 and 5.0 in one step; the
    // later one stays. It ends at 5.0 + 1.5 = 6.5.
    Step(pxCutscene, 3.5f);
    EXPECT_EQ(pxCutscene->GetSubtitle(), 33u);
    EXPECT_FLOAT_EQ(pxCutscene->GetSubtitleEnd(), 6.5f);
}

// A condition of 0 always lets an event fire; 1 to 32 name a bit of the mask, counted from the
// lowest.
TEST_F(Cutscenes, ConditionBitsConsumeEventsWhoseBitIsClear)
{
    Cutscene c = SampleCutscene("mask");
    c.fEndTime = 10.0f;
    Event xBit1 = TimedEvent(15, 1.0f);
    xBit1.u0 = 11;
    xBit1.iCondition = 1;
    Event xFree = TimedEvent(15, 3.0f);
    xFree.u0 = 22;
    Event xOutOfRange = TimedEvent(15, 4.0f);
    xOutOfRange.u0 = 33;
    xOutOfRange.iCondition = 40;
    c.xEvents = {xBit1, xFree, xOutOfRange};
    Orvan_Cutscene* pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    pxCutscene->Initialise();
    // Clears the lowest bit, the one that condition 1 looks at.
    pxCutscene->SetEventConditionMask(0xFFFFFFFE);
    Step(pxCutscene, 1.5f);
    // Triggered here only means that its time has passed: the subtitle was not shown.
    EXPECT_TRUE(pxCutscene->GetEvent(0)->IsTriggered());
    EXPECT_EQ(pxCutscene->GetSubtitle(), 0u);
    // Consumed: setting the bit later does not bring it back.
    pxCutscene->SetEventConditionMask(0xFFFFFFFF);
    Step(pxCutscene, 1.0f);
    EXPECT_EQ(pxCutscene->GetSubtitle(), 0u);
    // The clock reaches 1.5 + 1.0 + 0.6 = 3.1, past the subtitle at 3.0 that has no condition.
    Step(pxCutscene, 0.6f);
    EXPECT_EQ(pxCutscene->GetSubtitle(), 22u);
    // A bit beyond the mask's 32 never fires.
    Step(pxCutscene, 1.0f);
    EXPECT_EQ(pxCutscene->GetSubtitle(), 22u);
    // The next start arms it again.
    pxCutscene->Initialise();
    Step(pxCutscene, 1.5f);
    EXPECT_EQ(pxCutscene->GetSubtitle(), 11u);
}

// When a loop-back fires, the clock runs on and the events from the repeated stretch onward move
// later by its length. Events in the stretch are armed again, and the loop-back moves itself too,
// so it repeats.
TEST_F(Cutscenes, LoopBackRepeatsAStretch)
{
    Cutscene c = SampleCutscene("loopback");
    c.fEndTime = 100.0f;
    Event xLoop = TimedEvent(5, 10.0f);
    xLoop.f0 = 4.0f;
    c.xEvents = {TimedEvent(8, 5.0f), TimedEvent(8, 7.0f), xLoop, TimedEvent(8, 12.0f)};
    Orvan_Cutscene* pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    pxCutscene->Initialise();
    Step(pxCutscene, 10.0f);
    EXPECT_TRUE(pxCutscene->GetEvent(0)->IsTriggered());
    EXPECT_FALSE(pxCutscene->GetEvent(1)->IsTriggered());
    // The stretch runs from 6.0 to 10.0. The event at 5.0 lies before it and stays triggered,
    // while 7.0 becomes 11.0, the loop-back's 10.0 becomes 14.0 and 12.0 becomes 16.0.
    EXPECT_FLOAT_EQ(pxCutscene->GetEvent(1)->GetFireTime(), 11.0f);
    EXPECT_FLOAT_EQ(pxCutscene->GetEvent(2)->GetFireTime(), 14.0f);
    EXPECT_FLOAT_EQ(pxCutscene->GetEvent(3)->GetFireTime(), 16.0f);
    Step(pxCutscene, 4.0f);
    // The event fired again at 11.0 and was moved on by four seconds once more, when the loop-back
    // fired at 14.0.
    EXPECT_FLOAT_EQ(pxCutscene->GetEvent(1)->GetFireTime(), 15.0f);
    EXPECT_FLOAT_EQ(pxCutscene->GetEvent(2)->GetFireTime(), 18.0f);

    // A loop target names the start; one beyond the events counts as none.
    Orvan_Cutscene_System::Reset();
    c.xName = "target";
    // Event 1 at 7.0 is now the start, so the length is 10 - 7 = 3 and the 4.0 in f0 is not used.
    c.xEvents[2].i0 = 1;
    pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    pxCutscene->Initialise();
    Step(pxCutscene, 10.0f);
    EXPECT_FLOAT_EQ(static_cast<Orvan_Cutscene_Event_LoopBack*>(pxCutscene->GetEvent(2))->m_fLoopLength, 3.0f);
    Orvan_Cutscene_System::Reset();
    c.xName = "beyond";
    c.xEvents[2].i0 = 99;
    pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    pxCutscene->Initialise();
    Step(pxCutscene, 10.0f);
    // With no usable target the 4.0 in f0 counts again: 10 + 4 = 14.
    EXPECT_FLOAT_EQ(pxCutscene->GetEvent(2)->GetFireTime(), 14.0f);
}

TEST_F(Cutscenes, TimeScaleEventsAndTheSoundtrackLength)
{
    Cutscene c = SampleCutscene("scale");
    c.fEndTime = 20.0f;
    Event xSlow = TimedEvent(1, 2.0f);
    xSlow.f0 = 0.5f;
    c.xEvents = {xSlow};
    Orvan_Cutscene* pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    // Ten real seconds: the first two pass at full speed, and the other eight at half speed cover
    // four seconds of the cutscene, so it ends at 2 + 4 = 6.
    pxCutscene->SetCutsceneEndTimeFromRealTimeDuration(10.0f);
    EXPECT_FLOAT_EQ(pxCutscene->GetEndTime(), 6.0f);
    pxCutscene->Initialise();
    Step(pxCutscene, 2.5f);
    EXPECT_FLOAT_EQ(Orvan_Timers::s_fGameTimeScale, 0.5f);
    // The slow-motion event has no partner that ends it; finishing the cutscene is what puts the
    // scale back to 1.
    pxCutscene->Finish();
    EXPECT_FLOAT_EQ(Orvan_Timers::s_fGameTimeScale, 1.0f);

    // A stretch at scale 0 ends the measuring instead of dividing by it.
    Orvan_Cutscene_System::Reset();
    c.xName = "stopped";
    c.xEvents[0].f0 = 0.0f;
    // The stop lasts from 2.0 to 4.0 on the cutscene's clock, a stretch that would take endless
    // real time to cross.
    c.xEvents.push_back(TimedEvent(1, 4.0f));
    c.xEvents[1].f0 = 1.0f;
    pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    pxCutscene->SetCutsceneEndTimeFromRealTimeDuration(10.0f);
    EXPECT_TRUE(std::isfinite(pxCutscene->GetEndTime()));
}

TEST_F(Cutscenes, FadesCoverTheScreenOrClearItAndJumpsShortenThem)
{
    using SFX = Orvan_FullScreenSFX_System;
    struct Case
    {
        const char* pszWhat;
        float r, g, b;
        // Bit 0 picks the direction, to the colour when set and from it when clear. Bit 1 cancels
        // the fade when the cutscene finishes.
        u32 uFlags;
        bool bSkip;
        SFX::FADE eAfterFinish;
        u32 uColour; // after the last step, with its alpha
    };
    // The colours are alpha, red, green, blue. Parts are scaled by 255 and rounded, so 0.5 gives
    // 0x80, 0.2 gives 0x33 and 0.25 gives 0x40; 2.0 and -1.0 are held to 0xFF and 0x00.
    const Case axCases[] = {
        // Half way through a two-second fade to the colour it covers half.
        {"to the colour, held after the end", 1.0f, 0.5f, 0.0f, 1, false, SFX::FADE_TO_COLOUR, 0x80FF8000u},
        {"from the colour, cancelled at the end", 0.0f, 0.0f, 0.2f, 2, false, SFX::FADE_NONE, 0x80000033u},
        {"to the colour, cancelled at the end", 0.25f, 0.0f, 1.0f, 3, false, SFX::FADE_NONE, 0x804000FFu},
        // A skip passes the fade: nothing is left of its two seconds.
        {"skipped fade to the colour", 0.0f, 0.0f, 0.0f, 1, true, SFX::FADE_TO_COLOUR, 0xFF000000u},
        {"colour outside its range", 2.0f, -1.0f, 0.5f, 1, true, SFX::FADE_TO_COLOUR, 0xFFFF0080u},
    };
    int iRun = 0;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        // The first kind of fade outlives its cutscene, so each row has to clear the one before.
        SFX::CancelFade();
        Cutscene xCut = SampleCutscene("fade" + std::to_string(iRun++));
        xCut.fEndTime = 10.0f;
        Event e = TimedEvent(Orvan_Cutscene_Event::TYPE_FADE, 1.0f);
        e.f0 = c.r;
        e.f1 = c.g;
        e.f2 = c.b;
        e.f3 = 2.0f;
        e.u0 = c.uFlags;
        xCut.xEvents = {e};
        Orvan_Cutscene* pxCutscene = Load(xCut);
        ASSERT_NE(pxCutscene, nullptr);
        pxCutscene->Initialise();
        if (c.bSkip)
        {
            pxCutscene->AdvanceToTime(9.0f);
            // With no time passing, Update cannot move the fade on, so full cover can only come
            // from the jump having used up the duration.
            Orvan_Timers::s_fGameTime = 0.0f;
            SFX::Update();
        }
        else
        {
            Step(pxCutscene, 1.0f);
            // The event has just fired at 1.0. The fade system runs on the same global frame time,
            // and one second of the fade's two gives half cover.
            Orvan_Timers::s_fGameTime = 1.0f;
            SFX::Update();
        }
        EXPECT_EQ(SFX::GetFadeColour(), c.uColour);
        pxCutscene->Finish();
        // Checked after Finish, since that is where a fade is either held or cancelled; the colour
        // had to be read before it.
        EXPECT_EQ(SFX::GetFadeType(), c.eAfterFinish);
    }
    SFX::CancelFade();
}

TEST_F(Cutscenes, DepthOfFieldIsSetOrFollowsAnActorAndIsPutBack)
{
    using DOF = Orvan_DepthOfField_System;
    Cutscene c = SampleCutscene("focus");
    c.fEndTime = 10.0f;
    c.xActors[1].uGUID = 42;
    Event xPlanes = TimedEvent(Orvan_Cutscene_Event::TYPE_DEPTH_OF_FIELD, 1.0f);
    xPlanes.f0 = 2.0f;
    xPlanes.f1 = 8.0f;
    Event xFollow = xPlanes;
    xFollow.fTime = 2.0f;
    xFollow.xActorName = "Camera";
    xFollow.f0 = 0.5f;
    xFollow.f1 = 3.0f;
    // Both planes at zero switch the effect off, and the actor name is kept to show that it does
    // not turn the event back into a follow.
    Event xOff = xFollow;
    xOff.fTime = 3.0f;
    xOff.f0 = xOff.f1 = 0.0f;
    // Its time lies beyond the three steps of one second, so it is still waiting when the cutscene
    // finishes.
    Event xNever = xPlanes;
    xNever.fTime = 9.0f;
    c.xEvents = {xPlanes, xFollow, xOff, xNever};
    Orvan_Cutscene* pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    DOF::Reset();
    // Has to be set before Initialise, because the state found at the start is what Finish puts
    // back.
    DOF::SetFollowEntity(7, 1.5f, 2.5f);
    DOF::SetNearAndFarZ(4.0f, 5.0f);
    pxCutscene->Initialise();
    Step(pxCutscene, 1.0f);
    EXPECT_EQ(DOF::s_uFollowEntity, DOF::NO_ENTITY) << "planes without an actor reset the follow";
    EXPECT_FLOAT_EQ(DOF::s_fCurrentNearZ, 2.0f);
    EXPECT_FLOAT_EQ(DOF::s_fCurrentFarZ, 8.0f);
    Step(pxCutscene, 1.0f);
    EXPECT_EQ(DOF::s_uFollowEntity, 42u) << "the actor's GUID";
    EXPECT_FLOAT_EQ(DOF::s_fFollowEntityDistInFront, 0.5f);
    EXPECT_FLOAT_EQ(DOF::s_fFollowEntityDistBehind, 3.0f);
    Step(pxCutscene, 1.0f);
    EXPECT_EQ(DOF::s_uFollowEntity, DOF::NO_ENTITY) << "no planes reset even with an actor";
    EXPECT_FLOAT_EQ(DOF::s_fCurrentFarZ, 0.0f);
    // The fired events put back what stood at the start, in event order,
    // and the one that never fired puts back nothing.
    pxCutscene->Finish();
    EXPECT_EQ(DOF::s_uFollowEntity, 7u);
    EXPECT_FLOAT_EQ(DOF::s_fFollowEntityDistInFront, 1.5f);
    EXPECT_FLOAT_EQ(DOF::s_fFollowEntityDistBehind, 2.5f);
    EXPECT_FLOAT_EQ(DOF::s_fCurrentNearZ, 4.0f);
    EXPECT_FLOAT_EQ(DOF::s_fCurrentFarZ, 5.0f);
    DOF::Reset();
}

TEST_F(Cutscenes, BeamsAgeOnTheCutscenesClockAndGoAtTheEnd)
{
    Orvan_Beam_System::Reset();
    Orvan_TiledTextureInfo xTile;
    ASSERT_GE(Orvan_TiledTextureManagement::AddTile(Orvan_GetHashID("ray"), xTile), 0);
    Cutscene c = SampleCutscene("beam");
    c.fEndTime = 10.0f;
    Event xBeam = TimedEvent(Orvan_Cutscene_Event::TYPE_BEAM, 5.0f);
    xBeam.u0 = Orvan_GetHashID("ray");
    // Index 6 is the start radius and index 10 the duration, the two values checked or changed
    // here. The resize below fills the list up to 27 floats with 1.0.
    xBeam.xFloats = {0, 0, 0, 0, 3, 0, 0.2f, 0.1f, 0, 0, 2.0f};
    xBeam.xFloats.resize(27, 1.0f);
    // The two copies fire at the same time as the good beam, one without a duration and one with a
    // tile that was never added.
    Event xNoTime = xBeam;
    xNoTime.xFloats[10] = 0.0f;
    Event xNoTile = xBeam;
    xNoTile.u0 = Orvan_GetHashID("missing");
    c.xEvents = {xBeam, xNoTime, xNoTile};
    Orvan_Cutscene* pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    const auto* pxEvent = static_cast<const Orvan_Cutscene_Event_Beam*>(pxCutscene->GetEvent(0));
    pxCutscene->Initialise();
    Step(pxCutscene, 5.5f);
    const Orvan_Beam* pxBeam = Orvan_Beam_System::GetBeamByID(pxEvent->GetBeamID());
    ASSERT_NE(pxBeam, nullptr);
    EXPECT_EQ(Orvan_Beam_System::GetNumActiveBeams(), 1u) << "no beam without a duration or a tile";
    // The beam's life rate is one over its duration, 1 / 2 = 0.5.
    EXPECT_FLOAT_EQ(pxBeam->m_pxTemplate->m_fLifeRate, 0.5f);
    EXPECT_FLOAT_EQ(pxBeam->m_pxTemplate->m_fStartRadius, 0.2f);
    EXPECT_FLOAT_EQ(pxBeam->m_fTimeSlice, 0.5f) << "from its time, 5.0, to the clock";
    // Slices add up until the last update passes time + duration.
    Step(pxCutscene, 2.0f);
    // 0.5 + 2.0: this update passes the end at 7.0 but still hands over its whole slice. The beam
    // system's own update is not called here, so nothing takes the slices away.
    EXPECT_FLOAT_EQ(pxBeam->m_fTimeSlice, 2.5f);
    Step(pxCutscene, 1.0f);
    // The last update was at 7.5, after the end at 7.0, so nothing more is added and that time no
    // longer moves.
    EXPECT_FLOAT_EQ(pxBeam->m_fTimeSlice, 2.5f);
    EXPECT_FLOAT_EQ(pxEvent->GetLastUpdateTime(), 7.5f);
    pxCutscene->Finish();
    EXPECT_EQ(Orvan_Beam_System::GetNumActiveBeams(), 0u);
    // An ID of 0 means the event has no beam. pxBeam is not used after Finish, which removed the
    // beam.
    EXPECT_EQ(pxEvent->GetBeamID(), 0u);

    Orvan_Beam_System::Reset();
    Orvan_TiledTextureManagement::Shutdown();
}

namespace
{
void ExpectNear(const Orvan_Vector_3& a, const Orvan_Vector_3& b, const char* pszWhat)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << pszWhat;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << pszWhat;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << pszWhat;
}

void ExpectNear(const Orvan_Matrix_3x3& a, const Orvan_Matrix_3x3& b, const char* pszWhat)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(a[i], b[i], 1e-4f) << pszWhat << " [" << i << "]";
}
} // namespace

// Five cameras share the same still track, so any difference between them comes from an animation
// or the shake. The first has neither and is the measure for the others.
TEST_F(Cutscenes, CamerasPlayTheirAnimationsAndShake)
{
    Orvan_Animation_System::Initialise();
    Orvan_PerlinNoise_System::Initialise();
    // Bone 0 moves two units ahead and turns a quarter about Y over 2 s.
    HierarchyWriter::Anim a;
    a.xName = "pan";
    a.fDuration = 2.0f;
    // The sine and cosine of 45 degrees, half the angle, as a quaternion for a quarter turn needs
    // them.
    const float h = std::sqrt(0.5f);
    a.xTracks = {{{{{0, 0, 0, 1}, 0.0f}, {{0, h, 0, h}, 1.0f}}, false, {{0, 0, 0}, {0, 0, 2}}}};
    ASSERT_EQ(AddAnimChunk(a), 1);

    Cutscene c;
    c.xName = "moves";
    c.fEndTime = 10.0f;
    // "none" is in the table but no animation of that name was loaded.
    c.axTables[Orvan_Cutscene::ANIMATION_NAMES].xEntries = {{0, "pan"}, {1, "none"}};
    Track xStill;
    xStill.xPoints = {{{1, 2, 3}}};
    const auto MakeCamera = [&](const char* pszName, bool bShake) {
        Actor x;
        x.uType = 0;
        x.xName = pszName;
        x.xTracks = {xStill};
        x.bShake = bShake;
        return x;
    };
    c.xActors = {MakeCamera("Steady", false), MakeCamera("Once", false), MakeCamera("Looped", false),
                 MakeCamera("Missing", false), MakeCamera("Shaky", true)};
    // The events lie at 1.0 and the first step goes straight to 2.0, so the animations have to
    // count from the event's time, not from the update that fired them.
    Event xOnce = TimedEvent(Orvan_Cutscene_Event::TYPE_ANIMATION_CHANGE, 1.0f);
    xOnce.xActorName = "Once";
    xOnce.i0 = 0;
    xOnce.u0 = 0;
    Event xLooped = xOnce;
    xLooped.xActorName = "Looped";
    xLooped.u0 = Orvan_Cutscene_Actor_Camera::ANIMATION_LOOP;
    Event xMissing = xOnce;
    xMissing.xActorName = "Missing";
    xMissing.i0 = 1;
    c.xEvents = {xOnce, xLooped, xMissing};
    Orvan_Cutscene* pxCutscene = Load(c);
    ASSERT_NE(pxCutscene, nullptr);
    const auto Camera = [&](int i) { return static_cast<Orvan_Cutscene_Actor_Camera*>(pxCutscene->GetActor(i)); };
    pxCutscene->Initialise();
    Step(pxCutscene, 2.0f);
    const Orvan_Vector_3 xBase = Camera(0)->GetPosition();
    const Orvan_Matrix_3x3 xAhead = Camera(0)->GetOrientation();
    Orvan_Matrix_3x3 xHalfTurn, xQuarterTurn;
    // 0.3926991 is an eighth of pi, half of the 45 degrees that the animation has turned by its
    // middle.
    Orvan_Quat(0, std::sin(0.3926991f), 0, std::cos(0.3926991f)).ToMatrix(xHalfTurn);
    Orvan_Quat(0, h, 0, h).ToMatrix(xQuarterTurn);
    // One second into two: half the move, on top of the track's place.
    ExpectNear(Camera(1)->GetPosition(), xBase + xAhead * Orvan_Vector_3(0, 0, 1), "half way");
    // The animation is multiplied on the right, so its move and turn are relative to the way the
    // track faces, not to the world.
    ExpectNear(Camera(1)->GetOrientation(), xAhead * xHalfTurn, "half the turn");
    EXPECT_EQ(Camera(3)->GetCameraAnimation(), nullptr) << "an animation that is not loaded";
    ExpectNear(Camera(3)->GetPosition(), xBase, "no animation, no move");

    // Three seconds in: held at its end, or round again when it loops.
    Step(pxCutscene, 2.0f);
    ExpectNear(Camera(1)->GetPosition(), xBase + xAhead * Orvan_Vector_3(0, 0, 2), "held at the end");
    ExpectNear(Camera(1)->GetOrientation(), xAhead * xQuarterTurn, "the whole turn");
    // Three seconds into a looping animation of two is one second into its second round, which is
    // half way again.
    ExpectNear(Camera(2)->GetPosition(), xBase + xAhead * Orvan_Vector_3(0, 0, 1), "looped");

    // A standing track shakes at the minimum share of the amplitudes.
    const float fTime = Camera(4)->GetTime();
    const float s = 0.2f, x = s * fTime * 4.0f;
    Orvan_Matrix_3x3 xWobble;
    // The three angles read the same noise at offsets 0, 4 and 12, so they do not move together,
    // and the third has half the amplitude.
    Orvan_Euler_3(s * 0.1f * Orvan_PerlinNoise_System::GetNoise(x, nullptr),
                  s * 0.1f * Orvan_PerlinNoise_System::GetNoise(4.0f + x, nullptr),
                  s * 0.05f * Orvan_PerlinNoise_System::GetNoise(12.0f + x, nullptr))
        .ToMatrix(xWobble);
    ExpectNear(Camera(4)->GetOrientation(), xAhead * xWobble, "shaken");
    ExpectNear(Camera(4)->GetPosition(), xBase, "a shake only turns");

    // A restart forgets the animations.
    pxCutscene->Finish();
    pxCutscene->Initialise();
    EXPECT_EQ(Camera(1)->GetCameraAnimation(), nullptr);
    Orvan_Animation_System::Shutdown();
}

TEST(CutsceneCamera, AWidescreenDisplayWidensTheAngleOnlyWhenTheGameAsks)
{
    using Camera = Orvan_ClientCutscene_Actor_Camera;
    const bool bSavedWide = Orvan_Camera::s_bIsWidescreen;
    // The hook is a global function pointer, saved here with the widescreen flag because the rows
    // overwrite both.
    const auto pfnSaved = Camera::Project_WidensFieldOfView;
    const float fSixty = 1.0471976f;
    struct Case
    {
        bool bWide;
        bool (*pfnAsk)();
        float fDegrees;
    };
    // Widening scales the tangent of the half angle by 4/3: tan 30 degrees is 0.577, which becomes
    // 0.770 or 37.59 degrees, twice that being 75.18. A hook that is not set counts as a no.
    const Case axCases[] = {
        {true, [] { return true; }, 75.18f},
        {false, [] { return true; }, 60.0f},
        {true, [] { return false; }, 60.0f},
        {true, nullptr, 60.0f},
    };
    for (const Case& c : axCases)
    {
        Orvan_Camera::s_bIsWidescreen = c.bWide;
        Camera::Project_WidensFieldOfView = c.pfnAsk;
        EXPECT_NEAR(Camera::DisplayedFieldOfView(fSixty) * 57.29578f, c.fDegrees, 0.01f) << c.bWide;
    }
    Orvan_Camera::s_bIsWidescreen = bSavedWide;
    Camera::Project_WidensFieldOfView = pfnSaved;
}

TEST_F(Cutscenes, StoreSettlesStartsAndFinishesAtTheNextUpdate)
{
    Orvan_Cutscene_Handler& h = Orvan_Cutscene_System::s_xHandler;
    Orvan_Cutscene* a = Load(SampleCutscene("a"));
    Orvan_Cutscene* b = Load(SampleCutscene("b"));
    ASSERT_TRUE(a && b);
    a->Initialise();
    // Starting only asks for a place among the current cutscenes; the store's next update gives
    // it.
    EXPECT_FALSE(h.IsCurrent(a->GetNameHash()));
    Orvan_Cutscene_System::Update();
    EXPECT_TRUE(h.IsCurrent(a->GetNameHash()));
    // Started and finished between two updates: never current.
    b->Initialise();
    b->Finish();
    // Finished and started again before the update, this one has to stay current: what counts is
    // the state at the update, not the requests made on the way.
    a->Finish();
    a->Initialise();
    Orvan_Cutscene_System::Update();
    EXPECT_FALSE(h.IsCurrent(b->GetNameHash()));
    EXPECT_TRUE(h.IsCurrent(a->GetNameHash()));
    // Reset finishes what plays and empties the store.
    Orvan_Cutscene_System::Reset();
    EXPECT_EQ(h.GetCount(), 0u);
    EXPECT_EQ(h.GetCurrentCount(), 0u);
    EXPECT_FALSE(Orvan_Render::s_bCutsceneHasCameraControl);
}

// A skip is refused until each current cutscene with a camera is skippable and has played longer
// than the given time. Cutscenes without a camera neither block a skip nor are ended by it.
TEST_F(Cutscenes, SkippingWaitsForEverySkippableCameraCutscene)
{
    Cutscene c = SampleCutscene("skip");
    c.fEndTime = 10.0f;
    Cutscene d = c;
    d.xName = "unskippable";
    d.uFlags &= ~Orvan_Cutscene::FLAG_SKIPPABLE;
    Cutscene e = c;
    e.xName = "no camera";
    e.uFlags &= ~Orvan_Cutscene::FLAG_SKIPPABLE;
    // The last actor of the sample is its camera.
    e.xActors.pop_back();
    Orvan_Cutscene* a = Load(c);
    Orvan_Cutscene* b = Load(d);
    Orvan_Cutscene* f = Load(e);
    ASSERT_TRUE(a && b && f);
    // With nothing playing, nothing stands in the way of a skip.
    EXPECT_TRUE(Orvan_Cutscene_System::GetCanSkipCutscenes(1.0f));
    a->Initialise();
    f->Initialise();
    Orvan_Cutscene_System::Update();
    Step(a, 1.0f);
    // Exactly 1.0 s is not enough; the time has to be exceeded, which the next step of 0.01 s
    // does.
    EXPECT_FALSE(Orvan_Cutscene_System::GetCanSkipCutscenes(1.0f));
    Step(a, 0.01f);
    EXPECT_TRUE(Orvan_Cutscene_System::GetCanSkipCutscenes(1.0f));
    b->Initialise();
    Orvan_Cutscene_System::Update();
    // Two seconds are well past the limit, so only the missing skippable flag can refuse the
    // request.
    Step(b, 2.0f);
    EXPECT_FALSE(Orvan_Cutscene_System::CheckAndRequestSkipCutscenes(1.0f));
    EXPECT_TRUE(a->IsPlaying());
    b->Finish();
    // The finished cutscene blocks until it has left the current set, which happens in this
    // update.
    Orvan_Cutscene_System::Update();
    EXPECT_TRUE(Orvan_Cutscene_System::CheckAndRequestSkipCutscenes(1.0f));
    EXPECT_FALSE(a->IsPlaying());
    EXPECT_TRUE(f->IsPlaying());
    // The skipped cutscene leaves the current set at the next update.
    EXPECT_TRUE(Orvan_Cutscene_System::s_xHandler.IsCurrent(a->GetNameHash()));
    Orvan_Cutscene_System::Update();
    EXPECT_FALSE(Orvan_Cutscene_System::s_xHandler.IsCurrent(a->GetNameHash()));
}

TEST_F(Cutscenes, BarsLeaveThePictureAtItsRatio)
{
    const float fSaved = Orvan_Camera::s_fPhysicalScreenXOverYAspectRatio;
    Orvan_Camera::s_fPhysicalScreenXOverYAspectRatio = 4.0f / 3.0f;
    // Each bar is half of what a 2.35 to 1 picture leaves free, as a share of the screen's height:
    // (1 - 1.3333 / 2.35) / 2 = 0.2163, and for 16:9 (1 - 1.7778 / 2.35) / 2 = 0.1217.
    EXPECT_NEAR(Orvan_Cutscene_System::GetWidescreenBarHeight(), 0.2163f, 1e-4f);
    Orvan_Camera::s_fPhysicalScreenXOverYAspectRatio = 16.0f / 9.0f;
    EXPECT_NEAR(Orvan_Cutscene_System::GetWidescreenBarHeight(), 0.1217f, 1e-4f);
    Orvan_Camera::s_fPhysicalScreenXOverYAspectRatio = fSaved;
}
