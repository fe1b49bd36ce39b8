#include "engine/sound/Orvan_MetaMusic_System.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_SaveBlock.h"
#include "engine/sound/Orvan_Music_System.h"
#include "engine/sound/Orvan_ServerEntity_MetaMusicTrigger.h"
#include "tests/engine/sound/SoundTestSupport.h"

#include <string>

namespace
{
using OMMS = Orvan_MetaMusic_System;
using OMS = Orvan_Music_System;
using namespace SoundChunkWriter;

const u32 ALPHA = Orvan_GetHashID("alpha");
const u32 BETA = Orvan_GetHashID("beta");
const u32 GAMMA = Orvan_GetHashID("gamma");

MetaSegment Segment(i32 iFirst, i32 iCount, f32 fIn = 0.5f, f32 fOut = 0.5f) { return {iFirst, iCount, fIn, fOut}; }

// Alpha: intro, states 4 and 7 with their transitions and endings, bars of
// 2 s. Beta: intro, 7 and 10 only, default 10. Gamma: intro and three files
// of state 4 that follow one another.
std::vector<MetaTrack> Tracks()
{
    MetaTrack a;
    a.xName = "alpha";
    a.uHash = ALPHA;
    for (int i = 0; i < 3; ++i)
    {
        a.afTempo[i] = 120.0f;
        a.afBeatsPerBar[i] = 4.0f;
    }
    a.xFiles = {{"mm\\a_intro"}, {"mm\\a_4"}, {"mm\\a_7"}, {"mm\\a_end1"}, {"mm\\a_5"}, {"mm\\a_8"}, {"mm\\a_end2"}};
    a.axSegments[0] = Segment(0, 1, 1.0f);
    a.axSegments[4] = Segment(1, 1);
    a.axSegments[7] = Segment(2, 1);
    a.axSegments[1] = Segment(3, 1, 0.0f, 1.0f);
    a.axSegments[5] = Segment(4, 1);
    a.axSegments[8] = Segment(5, 1);
    a.axSegments[2] = Segment(6, 1, 0.0f, 1.0f);
    MetaTrack b;
    b.xName = "beta";
    b.uHash = BETA;
    b.iDefaultState = 10;
    b.xFiles = {{"mm\\b_intro"}, {"mm\\b_7"}, {"mm\\b_10"}};
    b.axSegments[0] = Segment(0, 1);
    b.axSegments[7] = Segment(1, 1);
    b.axSegments[10] = Segment(2, 1);
    MetaTrack g;
    g.xName = "gamma";
    g.uHash = GAMMA;
    g.uFlags = Orvan_MetaMusic::FLAG_CYCLE_FILES;
    g.fIdleTimeout = 1.0f;
    g.xFiles = {{"mm\\g_intro"}, {"mm\\g_4a"}, {"mm\\g_4b"}, {"mm\\g_4c"}};
    g.axSegments[0] = Segment(0, 1);
    g.axSegments[4] = Segment(1, 3);
    return {a, b, g};
}

template <class T> int ProcessChunk(ChunkFileWriter& rxWriter)
{
    const std::vector<u8> x = rxWriter.Finish(false);
    T xHeader = ChunkHeaderOf<T>(x, T::HEADER_LENGTH);
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data() + T::HEADER_LENGTH),
                                    static_cast<u32>(x.size() - T::HEADER_LENGTH));
    return xHeader.Process(xBody);
}

class MetaMusic : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        FakeStream::s_iOpenAfter = 1;
        FakeStream::s_fNextLength = 10.0f;
        for (const MetaTrack& t : Tracks())
        {
            for (const MetaFile& f : t.xFiles)
            {
                std::string xPath = f.xName + ".bik";
                for (char& c : xPath)
                    c = c == '\\' ? '/' : c;
                m_xDisc.Write(xPath, {0});
            }
        }
    }
    bool LoadTracks(u32 uVersion = 5)
    {
        ChunkFileWriter xLevel;
        AddMetaMusic(xLevel, Tracks(), uVersion);
        return LoadLevel(xLevel);
    }
    static std::vector<Orvan_MetaMusicState> QueuedStates()
    {
        std::vector<Orvan_MetaMusicState> x;
        for (int i = 0; i < OMMS::s_iQueueLength; ++i)
            x.push_back(OMMS::QueueEntry(i).m_eState);
        return x;
    }
    // The stream of the music player's current track.
    static FakeStream* CurrentStream() { return FakeStream::Open().empty() ? nullptr : FakeStream::Open().back(); }
    // Frames until the interactive music plays the state, at most n.
    void RunUntil(Orvan_MetaMusicState eState, int iMost = 600)
    {
        for (int i = 0; i < iMost && OMMS::s_eCurrentState != eState; ++i)
            Frames(1);
        ASSERT_EQ(OMMS::s_eCurrentState, eState);
    }
};
} // namespace

TEST_F(MetaMusic, TrackTablesByVersion)
{
    ASSERT_TRUE(LoadTracks(0));
    const Orvan_MetaMusic* pxAlpha = OMMS::s_xHandler.GetTrack(0);
    ASSERT_NE(pxAlpha, nullptr);
    EXPECT_EQ(pxAlpha->m_fLevel, 1.0f);
    EXPECT_EQ(pxAlpha->m_uFlags, 0u);
    EXPECT_EQ(pxAlpha->m_iDefaultState, 4);
    EXPECT_EQ(pxAlpha->m_afTempo[2], 120.0f);
    // Before version 2 the endings of 7 and 10 are copies of the first.
    EXPECT_EQ(pxAlpha->m_axSegments[2].m_iFirstFile, 3);
    EXPECT_EQ(pxAlpha->m_axSegments[3].m_iFirstFile, 3);
    EXPECT_EQ(OMMS::s_xHandler.GetTrack(1)->m_iDefaultState, 4);
    // A second chunk is refused while tracks exist.
    ChunkFileWriter xSecond;
    AddMetaMusic(xSecond, {Tracks()[1]}, 5);
    EXPECT_EQ(ProcessChunk<Orvan_Chunk_MetaMusic>(xSecond), 0);
    EXPECT_EQ(OMMS::s_xHandler.GetTrackCount(), 3);

    OMMS::Reset();
    ChunkFileWriter xNone;
    AddMetaMusic(xNone, {}, 5);
    EXPECT_EQ(ProcessChunk<Orvan_Chunk_MetaMusic>(xNone), 1);
    // Version 7 reads as 5; flag bit 0 loads the table yet answers 0.
    ChunkFileWriter xNewer;
    AddMetaMusic(xNewer, Tracks(), 5, 1);
    std::vector<u8> x = xNewer.Finish(false);
    Orvan_BE_WriteU32(&x[8], 7);
    Orvan_Chunk_MetaMusic xHeader = ChunkHeaderOf<Orvan_Chunk_MetaMusic>(x, Orvan_Chunk_MetaMusic::HEADER_LENGTH);
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data() + 20), static_cast<u32>(x.size() - 20));
    EXPECT_EQ(xHeader.Process(xBody), 0);
    ASSERT_EQ(OMMS::s_xHandler.GetTrackCount(), 3);
    EXPECT_EQ(OMMS::s_xHandler.GetTrack(1)->m_iDefaultState, 10);
    EXPECT_EQ(OMMS::s_xHandler.GetTrack(2)->m_uFlags, Orvan_MetaMusic::FLAG_CYCLE_FILES);
}

TEST_F(MetaMusic, ATrackPlaysItsIntroThenItsMainState)
{
    ASSERT_TRUE(LoadTracks());
    FakeStream::s_fNextLength = 1.0f;
    OMMS::PlayTrack(ALPHA, false);
    EXPECT_EQ(QueuedStates(), (std::vector<Orvan_MetaMusicState>{0, 4}));
    // Asked again while queued it is not queued twice.
    OMMS::PlayTrack(ALPHA, false);
    EXPECT_EQ(QueuedStates(), (std::vector<Orvan_MetaMusicState>{0, 4}));
    Frames(1);
    EXPECT_EQ(OMMS::s_eCurrentState, 0);
    EXPECT_EQ(OMS::GetCurrentTrackHash(), Orvan_GetHashID("mm\\a_intro"));
    FakeStream::s_fNextLength = 10.0f;
    RunUntil(4);
    EXPECT_TRUE(OMS::IsCurrentTrackLooping());
    // The current track in its main state with nothing queued: nothing changes.
    OMMS::s_fIdleTimer = 3.0f;
    OMMS::PlayTrack(ALPHA, false);
    EXPECT_TRUE(QueuedStates().empty());
    EXPECT_EQ(OMMS::s_fIdleTimer, 0.0f);
    // Message 117 does nothing while a track plays.
    Orvan_Message xResume = {};
    u8 ucImmediate = 0;
    xResume.uType = OMMS::MSG_RESUME_REQUEST;
    xResume.uDataSize = 1;
    xResume.pData = &ucImmediate;
    OMMS::HandleMessage(&xResume);
    EXPECT_TRUE(QueuedStates().empty());
}

TEST_F(MetaMusic, BarSynchronisedChangesWaitForTheNextBar)
{
    ASSERT_TRUE(LoadTracks());
    FakeStream::s_fNextLength = 0.5f;
    OMMS::PlayTrack(ALPHA, true);
    FakeStream::s_fNextLength = 10.0f;
    RunUntil(4);
    Frames(40); // its fade-in ends
    // Bars of 2 s: worked out at 4.1 s the change waits for 6.0 s.
    CurrentStream()->m_fPosition = 4.1f;
    OMMS::ChangeState(7);
    EXPECT_EQ(QueuedStates(), (std::vector<Orvan_MetaMusicState>{5, 7}));
    Frames(1);
    EXPECT_EQ(OMMS::s_eCurrentState, 4);
    EXPECT_FLOAT_EQ(OMMS::s_fTransitionPosition, 6.0f);
    CurrentStream()->m_fPosition = 5.9f;
    Frames(1);
    EXPECT_EQ(OMMS::s_eCurrentState, 4);
    CurrentStream()->m_fPosition = 6.0f;
    Frames(1);
    EXPECT_EQ(OMMS::s_eCurrentState, 5);
    // The transition plays to its end (less its fade-out), then state 7.
    Frames(40);
    CurrentStream()->m_fPosition = 9.6f;
    RunUntil(7, 5);
    Frames(40);
    // Worked out at 4.03 s the bar at 4.0 s counts: the change goes at once.
    CurrentStream()->m_fPosition = 4.03f;
    OMMS::ChangeState(4);
    EXPECT_EQ(QueuedStates(), (std::vector<Orvan_MetaMusicState>{8, 4}));
    Frames(1);
    EXPECT_EQ(OMMS::s_eCurrentState, 8);
}

TEST_F(MetaMusic, StateChanges)
{
    ASSERT_TRUE(LoadTracks());
    FakeStream::s_fNextLength = 0.5f;
    OMMS::PlayTrack(ALPHA, true);
    FakeStream::s_fNextLength = 10.0f;
    RunUntil(4);
    // Back to the state that plays: the pending change is cancelled.
    OMMS::ChangeState(7);
    OMMS::ChangeState(4);
    EXPECT_TRUE(QueuedStates().empty());
    // Not a main state: ignored.
    OMMS::ChangeState(5);
    EXPECT_TRUE(QueuedStates().empty());
    // While an ending is queued nothing changes.
    OMMS::StopTrack(false);
    EXPECT_EQ(QueuedStates(), std::vector<Orvan_MetaMusicState>{1});
    OMMS::ChangeState(7);
    EXPECT_EQ(QueuedStates(), std::vector<Orvan_MetaMusicState>{1});

    // Beta has no state 4: a request for it goes to 7, through 10 to 7.
    OMMS::PlayTrack(BETA, true);
    EXPECT_EQ(QueuedStates(), (std::vector<Orvan_MetaMusicState>{0, 10}));
    OMMS::ChangeState(4);
    EXPECT_EQ(QueuedStates(), (std::vector<Orvan_MetaMusicState>{0, 12, 7}));
    // Gamma has neither 10 nor 7: nothing.
    OMMS::PlayTrack(GAMMA, true);
    OMMS::ChangeState(10);
    EXPECT_EQ(QueuedStates(), (std::vector<Orvan_MetaMusicState>{0, 4}));
}

TEST_F(MetaMusic, CycledFilesFollowOneAnotherAndIdleTracksEnd)
{
    ASSERT_TRUE(LoadTracks());
    FakeStream::s_fNextLength = 0.5f;
    OMMS::PlayTrack(GAMMA, true);
    RunUntil(4);
    // A main state of cycled files does not loop: another file is queued.
    EXPECT_FALSE(OMS::IsCurrentTrackLooping());
    EXPECT_EQ(QueuedStates(), std::vector<Orvan_MetaMusicState>{4});
    // Game time in the main state runs the idle timer to the track's end.
    for (int i = 0; i < 70 && OMMS::s_xCurrentTrack != -1; ++i)
        Frames(1);
    EXPECT_EQ(OMMS::s_xCurrentTrack, -1);
}

TEST_F(MetaMusic, PausesKeepOrReleaseTheStream)
{
    ASSERT_TRUE(LoadTracks());
    FakeStream::s_fNextLength = 0.5f;
    OMMS::PlayTrack(ALPHA, true);
    FakeStream::s_fNextLength = 10.0f;
    RunUntil(4);
    const FakeStream* pxBefore = CurrentStream();
    OMMS::Pause(false);
    OMMS::Pause(false);
    EXPECT_EQ(OMMS::s_iPauseCount, 2);
    Frames(40);
    EXPECT_TRUE(pxBefore->m_bPaused);
    OMMS::Unpause();
    EXPECT_TRUE(pxBefore->m_bPaused);
    OMMS::Unpause();
    Frames(1);
    EXPECT_FALSE(pxBefore->m_bPaused);

    // Released: the stream goes, and the last unpause starts the state again
    // with a new one.
    OMMS::PauseAndReleaseSound(true);
    EXPECT_EQ(OMS::GetNumberOfSoundHandlesUsed(), 0);
    OMMS::Unpause();
    EXPECT_EQ(OMMS::s_eCurrentState, 4);
    EXPECT_EQ(OMS::GetNumberOfSoundHandlesUsed(), 1);
    EXPECT_EQ(OMMS::s_iPauseCount, 0);
    OMMS::Unpause();
    EXPECT_EQ(OMMS::s_iPauseCount, 0) << "an unbalanced unpause stays at 0";
}

TEST_F(MetaMusic, ACheckpointKeepsTheLastQueuedSegment)
{
    ASSERT_TRUE(LoadTracks());
    OMMS::PlayTrack(BETA, true);
    Orvan_StaticSaveBlock xBlock(256);
    xBlock.Clear(false);
    ASSERT_EQ(Orvan_Chunk_MetaMusic_Ingame_State::Create(xBlock), 1);
    ASSERT_EQ(xBlock.GetUsed(), 28u);
    const u8* pucChunk = xBlock.GetStart();
    EXPECT_EQ(Orvan_BE_ReadU32(pucChunk), Orvan_Chunk_MetaMusic_Ingame_State::ID);
    EXPECT_EQ(Orvan_BE_ReadU32(pucChunk + 20), 10u);
    EXPECT_EQ(Orvan_BE_ReadU32(pucChunk + 24), 1u);

    OMMS::Reset();
    ASSERT_TRUE(LoadTracks());
    Orvan_Chunk_MetaMusic_Ingame_State xChunk;
    xChunk.m_uSize = 28;
    EXPECT_EQ(xChunk.Process(reinterpret_cast<const char*>(pucChunk + 16)), 1);
    ASSERT_EQ(OMMS::s_iQueueLength, 1);
    EXPECT_EQ(OMMS::QueueEntry(0).m_iTrack, 1);
    EXPECT_EQ(OMMS::QueueEntry(0).m_eState, 10);
    EXPECT_TRUE(OMMS::QueueEntry(0).m_bBarSynchronised);
    // A cut chunk or another version changes nothing.
    xChunk.m_uSize = 24;
    EXPECT_EQ(xChunk.Process(reinterpret_cast<const char*>(pucChunk + 16)), 0);
    xChunk.m_uSize = 28;
    xChunk.m_uVersion = 1;
    EXPECT_EQ(xChunk.Process(reinterpret_cast<const char*>(pucChunk + 16)), 0);
    // A saved state of -1 leaves the music stopped.
    u8 aucNone[12];
    Orvan_BE_WriteU32(aucNone, 0);
    Orvan_BE_WriteU32(aucNone + 4, 0xFFFFFFFF);
    Orvan_BE_WriteU32(aucNone + 8, 1);
    xChunk.m_uVersion = 0;
    EXPECT_EQ(xChunk.Process(reinterpret_cast<const char*>(aucNone)), 1);
    EXPECT_EQ(OMMS::s_iQueueLength, 0);
}

TEST_F(MetaMusic, TheQueueHoldsEight)
{
    for (int i = 0; i < 10; ++i)
        OMMS::PushBack({0, i, false});
    EXPECT_EQ(OMMS::s_iQueueLength, 8);
    EXPECT_FALSE(OMMS::PushFront({0, 99, false}));
    EXPECT_EQ(OMMS::PopFront().m_eState, 0);
    EXPECT_TRUE(OMMS::PushFront({0, 99, false}));
    EXPECT_EQ(OMMS::QueueEntry(0).m_eState, 99);
    EXPECT_EQ(OMMS::QueueEntry(7).m_eState, 7);
}

class MetaMusicTriggers : public MetaMusic
{
protected:
    void SetUp() override
    {
        MetaMusic::SetUp();
        Orvan_ClassifiedList_System::Initialise();
        Orvan_Entity_System::Initialise();
        Orvan_Network::Initialise(false, true, [](const Orvan_Message*) {}, [](const Orvan_Message*) {}, 1, 1, 1,
                                  nullptr);
    }
    void TearDown() override
    {
        Orvan_Entity_System::Shutdown();
        Orvan_Network::Shutdown();
        Orvan_ClassifiedList_System::Shutdown();
        MetaMusic::TearDown();
    }
    static void Trigger(u32 uHash, u32 uFlags)
    {
        const std::vector<u8> x = MetaMusicTriggerBuffer(true, uHash, uFlags);
        Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(x.data(), x.data() + x.size());
        Orvan_ServerEntity_MetaMusicTrigger* pxTrigger =
            Orvan_EntityRecord::Create<Orvan_ServerEntity_MetaMusicTrigger>(8000, xReader);
        ASSERT_NE(pxTrigger, nullptr);
        Orvan_Message xMessage = {};
        xMessage.uType = Orvan_ServerEntity_Activatable::MSG_TRIGGER;
        pxTrigger->HandleMessage(&xMessage);
        delete pxTrigger;
    }
};

TEST_F(MetaMusicTriggers, FlagsPickTheRequestsInTheirOrder)
{
    ASSERT_TRUE(LoadTracks());
    // 0x10: the track, then with 0x04 its state 7 (beta goes there from 10).
    Trigger(BETA, 0x10 | 0x04);
    EXPECT_EQ(OMMS::s_xLastTrackRequested, 1);
    EXPECT_EQ(QueuedStates(), (std::vector<Orvan_MetaMusicState>{0, 12, 7}));
    // Hash 0 stops the music and asks for no state.
    Trigger(0, 0x10 | 0x08 | 0x01);
    EXPECT_TRUE(QueuedStates().empty());
    // The lowest state bit wins: 0x06 asks for 4.
    Trigger(ALPHA, 0x10 | 0x06);
    EXPECT_EQ(QueuedStates(), (std::vector<Orvan_MetaMusicState>{0, 4}));
    // 0x20: the last track again, then the state.
    OMMS::StopTrack(true);
    EXPECT_TRUE(QueuedStates().empty());
    Trigger(0, 0x20 | 0x04);
    EXPECT_EQ(QueuedStates(), (std::vector<Orvan_MetaMusicState>{0, 5, 7}));
}
