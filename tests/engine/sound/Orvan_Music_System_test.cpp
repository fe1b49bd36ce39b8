/*
 * Tests streaming sounds, which are addressed by handle, and the music player built on them. The
 * player has two track slots: a new track fades in as the primary while the old one fades out as
 * the secondary. Frames moves time on, 60 frames to a second, and FakeStream supplies lengths and
 * opening delays through static settings. The last test goes one layer higher and starts music by
 * sending a message to a trigger entity.
 */
#include "engine/sound/Orvan_Music_System.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_Tracking_Handle_List.h"
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/sound/Orvan_ServerEntity_MusicTrigger.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tools/EntityChunkWriter.h"

namespace
{
using OSS = Orvan_Sound_System;
using OMS = Orvan_Music_System;

class Streams : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        // The files have to exist, as a missing one gets no handle. Their bytes do not set the
        // length, which comes from FakeStream.
        for (const char* pszName : {"music/one.bik", "music/two.bik", "music/three.bik", "sounds/music/theme.bik"})
            m_xDisc.Write(pszName, {0, 1, 2, 3});
    }
    // The newest open stream, or null while none is open.
    static FakeStream* Last() { return FakeStream::Open().empty() ? nullptr : FakeStream::Open().back(); }
};

class Music : public Streams
{
protected:
    // Primary and secondary are roles, not fixed slots: a new Play or a Stop can swap them. A
    // reference taken here stays with its slot, so ask again after such a call.
    const OMS::ActiveTrack& Primary() const { return OMS::s_axActiveTracks[OMS::s_uPrimaryTrack]; }
    const OMS::ActiveTrack& Secondary() const { return OMS::s_axActiveTracks[1 - OMS::s_uPrimaryTrack]; }
};
} // namespace

TEST_F(Streams, FourHandlesAtMostAndNothingLeftByAMissingFile)
{
    EXPECT_EQ(OSS::Platform_GetMaxStreamingSounds(), 4);
    EXPECT_EQ(OSS::CreateStreamingSound("music\\one.wav", OSS::SOUND_GROUP_MUSIC), 0);
    EXPECT_EQ(OSS::CreateStreamingSound("music\\two", OSS::SOUND_GROUP_MUSIC), 1);
    EXPECT_EQ(OSS::CreateStreamingSound("music\\three", OSS::SOUND_GROUP_EFFECTS), 2);
    EXPECT_EQ(OSS::CreateStreamingSound("sounds\\music\\theme", OSS::SOUND_GROUP_EFFECTS), 3);
    // This file opened before, so the refusal comes from the four handles being taken.
    EXPECT_EQ(OSS::CreateStreamingSound("music\\one", OSS::SOUND_GROUP_MUSIC), -1);
    for (int i = 1; i < 4; ++i)
        OSS::ReleaseStreamingSound(i);
    // Three handles are free again, so here the missing file is the reason for -1. The count of 1
    // shows that the failed attempt kept no handle.
    EXPECT_EQ(OSS::CreateStreamingSound("music\\missing", OSS::SOUND_GROUP_MUSIC), -1);
    EXPECT_EQ(OSS::GetNumStreamingSoundsInUse(), 1);
    // Handle -1 is accepted everywhere.
    OSS::PlayStreamingSound(-1, true, false);
    EXPECT_TRUE(OSS::StreamingSoundIsReady(-1));
    EXPECT_FALSE(OSS::StreamingSoundIsFinished(-1));
    EXPECT_EQ(OSS::GetStreamingSoundLength(-1), 0.0f);
}

TEST_F(Streams, CommandsWaitForTheOpenAndTheLengthReadsMinusOneUntilThen)
{
    // With this delay the stream is still closed after two frames and open after four. The setting
    // is static and would carry over to later tests, so it is put back at the end.
    FakeStream::s_iOpenAfter = 3;
    const int iStream = OSS::CreateStreamingSound("music\\one", OSS::SOUND_GROUP_EFFECTS);
    ASSERT_EQ(iStream, 0);
    OSS::PlayStreamingSound(iStream, false, false);
    Frames(2);
    // -1 means the length is not known yet, unlike the 0 that handle -1 gives.
    EXPECT_EQ(OSS::GetStreamingSoundLength(iStream), -1.0f);
    EXPECT_EQ(OSS::GetStreamingSoundPosition(iStream), 0.0f);
    Frames(2);
    EXPECT_EQ(OSS::GetStreamingSoundLength(iStream), 10.0f);
    EXPECT_GT(OSS::GetStreamingSoundPosition(iStream), 0.0f) << "the remembered play ran";
    FakeStream::s_iOpenAfter = 1;
}

TEST_F(Streams, VolumeIsThreeQuartersAtMostOneTimesTheGroup)
{
    const int iStream = OSS::CreateStreamingSound("music\\one", OSS::SOUND_GROUP_MUSIC);
    Frames(2);
    ASSERT_NE(Last(), nullptr);
    EXPECT_FLOAT_EQ(Last()->m_fVolume, 0.75f);
    // The limit applies to the stream's own volume before the group is multiplied in: 2.0 becomes
    // 1.0, and 1.0 * 0.5 gives 0.5. Limiting only the product would give 1.0 below.
    OSS::StreamingSoundSetVolume(iStream, 2.0f);
    EXPECT_FLOAT_EQ(Last()->m_fVolume, 1.0f);
    OSS::Platform_SetSoundGroupVolume(OSS::SOUND_GROUP_MUSIC, 0.5f);
    EXPECT_FLOAT_EQ(Last()->m_fVolume, 0.5f);
    OSS::Platform_SetSoundGroupVolume(OSS::SOUND_GROUP_EFFECTS, 0.25f);
    EXPECT_FLOAT_EQ(Last()->m_fVolume, 0.5f) << "a music stream follows the music group";
}

TEST_F(Streams, AStreamWithoutLoopEndsPausedAtItsStartAndALoopNeverEnds)
{
    // 0.1 s is 6 frames, so the 20 frames below run past the end of both streams, and the looping
    // one passes it several times.
    FakeStream::s_fNextLength = 0.1f;
    const int iOnce = OSS::CreateStreamingSound("music\\one", OSS::SOUND_GROUP_EFFECTS);
    const int iLoop = OSS::CreateStreamingSound("music\\two", OSS::SOUND_GROUP_EFFECTS);
    OSS::PlayStreamingSound(iOnce, false, false);
    OSS::PlayStreamingSound(iLoop, true, false);
    Frames(20);
    EXPECT_TRUE(OSS::StreamingSoundIsFinished(iOnce));
    EXPECT_EQ(OSS::GetStreamingSoundPosition(iOnce), 0.0f);
    EXPECT_FALSE(OSS::StreamingSoundIsFinished(iLoop));
    // Stop rewinds and keeps the handle; a play starts from the beginning.
    OSS::StopStreamingSound(iLoop);
    EXPECT_EQ(OSS::GetStreamingSoundPosition(iLoop), 0.0f);
    // A frame has to pass to show that the stopped stream really stands still, not just that it
    // was rewound.
    Frames(1);
    EXPECT_EQ(OSS::GetStreamingSoundPosition(iLoop), 0.0f);
    OSS::PlayStreamingSound(iOnce, false, false);
    // The finished state is cleared by the play itself, before a frame has run.
    EXPECT_FALSE(OSS::StreamingSoundIsFinished(iOnce));
    Frames(1);
    EXPECT_GT(OSS::GetStreamingSoundPosition(iOnce), 0.0f);
    FakeStream::s_fNextLength = 10.0f;
}

// ---- the music player ------------------------------------------------------------

TEST_F(Music, FadesCrossBetweenTheTwoSlots)
{
    OMS::Play("music\\one", 1.0f, true, 0.0f);
    // Even a fade of no length starts in the fading state; the frames that follow turn it into
    // playing.
    EXPECT_EQ(Primary().uState, OMS::STATE_FADING_IN);
    Frames(2);
    EXPECT_EQ(Primary().uState, OMS::STATE_PLAYING);
    const int iFirst = Primary().iStream;
    ASSERT_NE(iFirst, -1);
    EXPECT_FLOAT_EQ(FakeStream::Open()[0]->m_fVolume, 0.75f);

    // One stream in use: the old track fades out while the new one fades in.
    OMS::Play("music\\two", 1.0f, true, 2.0f);
    EXPECT_EQ(Secondary().uState, OMS::STATE_FADING_OUT_TO_STOP);
    // The old track keeps its stream and only changes its role, so the sound is not interrupted.
    EXPECT_EQ(Secondary().iStream, iFirst);
    EXPECT_EQ(Primary().uState, OMS::STATE_FADING_IN);
    EXPECT_TRUE(OMS::IsCurrentTrackFading());
    Frames(60);
    // Halfway: 1 - r^2 and 1 - (1 - r)^2 are both 0.75.
    ASSERT_EQ(FakeStream::Open().size(), 2u);
    // The fade factor 0.75 times the usual stream volume 0.75 gives 0.5625. One frame changes this
    // by about 0.006, so the tolerance allows for about three.
    EXPECT_NEAR(FakeStream::Open()[0]->m_fVolume, 0.75f * 0.75f, 0.02f);
    EXPECT_NEAR(FakeStream::Open()[1]->m_fVolume, 0.75f * 0.75f, 0.02f);

    // Every stream taken (the other two by other sounds): both tracks go at
    // once and the new one fades in alone.
    const int aiOthers[2] = {OSS::CreateStreamingSound("sounds\\music\\theme", OSS::SOUND_GROUP_EFFECTS),
                             OSS::CreateStreamingSound("music\\one", OSS::SOUND_GROUP_EFFECTS)};
    // The unfinished crossfade holds two streams and the other sounds hold two, which leaves none
    // for a third track.
    ASSERT_EQ(OSS::GetNumStreamingSoundsInUse(), 4);
    OMS::Play("music\\three", 1.0f, true, 2.0f);
    EXPECT_EQ(OMS::GetNumberOfSoundHandlesUsed(), 1);
    EXPECT_EQ(Secondary().uState, OMS::STATE_EMPTY);
    for (int i : aiOthers)
        OSS::ReleaseStreamingSound(i);

    OMS::Stop(2.0f);
    // Stop hands the track to the secondary slot to fade out, so the current track already reads 0
    // while it can still be heard.
    EXPECT_EQ(Secondary().uState, OMS::STATE_FADING_OUT_TO_STOP);
    EXPECT_EQ(OMS::GetCurrentTrack(), 0u);
    // A stop without a fade also ends a track that an earlier stop is still fading out.
    OMS::Stop(0.0f);
    EXPECT_EQ(OMS::GetNumberOfSoundHandlesUsed(), 0);
}

TEST_F(Music, PausesFadeOrCutAndResumesFadeIn)
{
    OMS::Play("music\\one", 1.0f, true, 0.0f);
    Frames(2);
    OMS::Pause(false);
    EXPECT_EQ(Primary().uState, OMS::STATE_FADING_OUT_TO_PAUSE);
    // The pausing fade lasts 0.5 s, or 30 frames; one more takes it past its end.
    Frames(31);
    EXPECT_EQ(Primary().uState, OMS::STATE_PAUSED);
    EXPECT_TRUE(FakeStream::Open()[0]->m_bPaused);
    OMS::Unpause(false);
    EXPECT_EQ(Primary().uState, OMS::STATE_FADING_IN);
    EXPECT_EQ(FakeStream::Open()[0]->m_fVolume, 0.0f);
    // An immediate unpause cuts the running fade-in short.
    OMS::Unpause(true);
    EXPECT_EQ(Primary().uState, OMS::STATE_PLAYING);

    // A fading pause shortens a long fade-out to stop, keeping its progress.
    OMS::Stop(4.0f);
    // One of four seconds has passed, so 3/4 of the fade is left. Shortened to 0.5 s, that is 0.75
    // * 0.5 = 0.375 s.
    Frames(60);
    OMS::Pause(false);
    const OMS::ActiveTrack& rxFading = Secondary();
    EXPECT_FLOAT_EQ(rxFading.fFadeDuration, 0.5f);
    EXPECT_NEAR(rxFading.fFadeRemaining, 0.375f, 0.01f);
    // A track on its way to a stop is not held for a later unpause: an immediate pause ends it and
    // empties its slot.
    OMS::Pause(true);
    EXPECT_EQ(rxFading.uState, OMS::STATE_EMPTY);
}

TEST_F(Music, ATrackWithoutAStreamStillReportsItsId)
{
    // This id gets no stream here. The player still reports it as current, so a current track does
    // not mean that something is audible.
    OMS::Play(5, 1.0f, true, 1.0f);
    EXPECT_EQ(OMS::GetCurrentTrack(), 5u);
    EXPECT_EQ(Primary().iStream, -1);
    EXPECT_FALSE(OMS::IsCurrentTrackFading());
    EXPECT_EQ(OMS::GetCurrentTrackHash(), 0u);
    EXPECT_EQ(OMS::GetCurrentTrackLength(), 0.0f);
}

TEST_F(Music, LevelsTravelAsBytesOf128ths)
{
    struct Case
    {
        float fLevel;
        u8 ucByte;
    };
    // The level times 128 is rounded to the nearest whole number and held to 0 to 255. 1.98828125
    // gives 254.5, so 255; 1.9882 gives about 254.49, so 254; 0.00390625 gives 0.5, so 1. Negative
    // levels and NAN become 0.
    for (const Case& c : {Case{1.0f, 128}, Case{0.5f, 64}, Case{1.98828125f, 255}, Case{1.9882f, 254}, Case{3.0f, 255},
                          Case{0.0f, 0}, Case{-1.0f, 0}, Case{0.00390625f, 1}, Case{NAN, 0}})
        EXPECT_EQ(OMS::LevelToByte(c.fLevel), c.ucByte) << c.fLevel;
}

class MusicMessages : public Music
{
protected:
    void SetUp() override
    {
        Music::SetUp();
        Orvan_ClassifiedList_System::Initialise();
        Orvan_Entity_System::Initialise();
        // A server and a client on this machine; the game's handlers take nothing.
        Orvan_Network::Initialise(false, true, [](const Orvan_Message*) {}, [](const Orvan_Message*) {}, 1, 1, 1,
                                  nullptr);
        // Id 1 is "theme", found under sounds\music. The array is static because the player keeps
        // only a pointer to it.
        static const char* const s_aszNames[] = {"", "theme"};
        OMS::s_aszFilenames = s_aszNames;
        OMS::s_uNumFilenames = 2;
    }
    void TearDown() override
    {
        // The table is static too, so later tests would see these names if it were not put back.
        OMS::s_aszFilenames = m_pszSaved;
        OMS::s_uNumFilenames = 1;
        Orvan_Entity_System::Shutdown();
        Orvan_Network::Shutdown();
        Orvan_ClassifiedList_System::Shutdown();
        Music::TearDown();
    }
    // Initialised when the test object is constructed, before SetUp replaces the pointer, so it
    // holds the earlier table.
    const char* const* m_pszSaved = OMS::s_aszFilenames;
};

TEST_F(MusicMessages, ATriggerAsksForItsTrackOnceAndRequestsWithItsIdDoNothing)
{
    const std::vector<u8> xRecord = SoundChunkWriter::MusicTriggerBuffer(true, 1, 0.5f, false, 0.5f);
    // The reader works on the vector's own memory, so the vector must outlive it.
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xRecord.data(), xRecord.data() + xRecord.size());
    Orvan_ServerEntity_MusicTrigger* pxTrigger = Orvan_EntityRecord::Create<Orvan_ServerEntity_MusicTrigger>(7000, xReader);
    ASSERT_NE(pxTrigger, nullptr);
    Orvan_Message xTrigger = {};
    xTrigger.uType = Orvan_ServerEntity_Activatable::MSG_TRIGGER;
    // No frame runs before the checks: the request reaches the player within this call.
    pxTrigger->HandleMessage(&xTrigger);
    EXPECT_EQ(OMS::GetCurrentTrack(), 1u);
    EXPECT_FALSE(Primary().bLooping);
    EXPECT_FLOAT_EQ(Primary().fLevel, 0.5f);
    EXPECT_FLOAT_EQ(Primary().fFadeDuration, 0.5f);
    const int iStream = Primary().iStream;
    EXPECT_NE(iStream, -1) << "sounds\\music\\theme opens its stream";
    // The track is current already, so the second request must leave its stream alone.
    pxTrigger->HandleMessage(&xTrigger);
    EXPECT_EQ(Primary().iStream, iStream);

    // A version-0 record loops at level 1.0; id 0 stops the music.
    const std::vector<u8> xOld = Orvan_EntityRecord::Build([](Orvan_RecordCodec& c) {
        EntityChunkWriter::DescribeActivatable(c, true);
        u32 uVersion = 0, uTrack = 0;
        f32 fFade = 0.0f;
        // This version holds the track and the fade only, so the loop flag and the level must come
        // from defaults.
        c.U32(uVersion).U32(uTrack).F32(fFade);
    });
    Orvan_RecordCodec xOldReader = Orvan_RecordCodec::Reader(xOld.data(), xOld.data() + xOld.size());
    Orvan_ServerEntity_MusicTrigger* pxOld = Orvan_EntityRecord::Create<Orvan_ServerEntity_MusicTrigger>(7001, xOldReader);
    ASSERT_NE(pxOld, nullptr);
    EXPECT_EQ(pxOld->m_uLoop, 1u);
    EXPECT_EQ(pxOld->m_fLevel, 1.0f);
    pxOld->HandleMessage(&xTrigger);
    EXPECT_EQ(OMS::GetCurrentTrack(), 0u);
    // The test owns both entities and deletes them before TearDown shuts the entity system down.
    delete pxTrigger;
    delete pxOld;
}
