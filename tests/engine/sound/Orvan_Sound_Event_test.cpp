/*
 * Takes sound events from their records in a chunk file to the voices that play them. Each test
 * builds records with SoundChunkWriter, loads them as a level on top of the core data its fixture
 * writes, and finds the events again by the hash of their names. The earlier tests read the loaded
 * fields and ask events directly for children and play parameters. The later ones play through the
 * event system and watch instances, active sounds and voices while Frames moves time on. The
 * engine's state is static, so counts and generator states hold just for the moment they are read.
 */
#include "engine/sound/Orvan_Sound_Event.h"

#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Tracking_Handle_List.h"
#include "engine/sound/Orvan_Sound_Event_Instance.h"
#include "engine/sound/Orvan_Sound_Event_Storage.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "engine/sound/Orvan_Sound_Mixer_System.h"
#include "tests/engine/sound/SoundTestSupport.h"

#include <cmath>
#include <set>

namespace
{
using namespace SoundTestData;
using OSES = Orvan_Sound_Event_System;
using OSS = Orvan_Sound_System;

// Event children name samples by these hashes. The active sounds that result carry sound IDs
// instead, so SoundsInUse is compared with TONE, CLICK and TONE_16K and not with these.
const u32 TONE_SAMPLE = Orvan_GetHashID("s_fx\\tone");
const u32 CLICK_SAMPLE = Orvan_GetHashID("s_fx\\click");
const u32 TONE_16K_SAMPLE = Orvan_GetHashID("s_fx\\tone16");

// Gives null for a name the storage does not know, which is how the tests see refused records and
// dropped aliases. The pointer leads to the stored event itself, so one to a level event must not
// be used after a reset.
const Orvan_Sound_Event* Find(const char* pszName)
{
    return Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(Orvan_GetHashID(pszName), false);
}

// The tests fix the meaning of iType: 0 plays the children together, 1 in sequence, 2 gives one
// per play in a cycle, 3 a random one and 4 a shuffled one. A child is a hash and a kind, 0 for a
// sample and 1 for an event. What is not set here keeps the writer's defaults.
SoundChunkWriter::Event EventOf(const char* pszName, i32 iType, std::vector<SoundChunkWriter::Child> xChildren)
{
    SoundChunkWriter::Event e;
    e.xName = pszName;
    e.iPlaybackType = iType;
    e.iSpatialMode = 3;
    e.xChildren = std::move(xChildren);
    return e;
}

// Steps of the shared generator between two states.
int StepsBetween(Orvan_RandomGenerator xFrom, const Orvan_RandomGenerator& rxTo)
{
    // xFrom is a copy, so stepping it leaves the caller's snapshot alone. The states are compared
    // before each step: equal states give 0, and a distance of 100 or more gives -1, which matches
    // no expected count.
    for (int i = 0; i < 100; ++i)
    {
        if (xFrom.a == rxTo.a && xFrom.b == rxTo.b)
            return i;
        xFrom.Step();
    }
    return -1;
}

class SoundEvents : public SoundTest
{
protected:
    // Children are looked up while their event is read, so the base class writes its samples
    // before the event that names TONE_SAMPLE.
    void AddCoreData(ChunkFileWriter& rxWriter) override
    {
        SoundTest::AddCoreData(rxWriter);
        SoundChunkWriter::AddEvent(rxWriter, EventOf("core_event", 4, {{TONE_SAMPLE, 0}}));
    }

    // The events are written in list order. A refused record does not make the load fail, so a
    // true result says nothing about a single event; look it up with Find.
    bool Load(std::initializer_list<SoundChunkWriter::Event> xEvents)
    {
        ChunkFileWriter xLevel;
        for (const SoundChunkWriter::Event& e : xEvents)
            SoundChunkWriter::AddEvent(xLevel, e);
        return LoadLevel(xLevel);
    }

    // Sounds of the sound system in use, with their sound IDs.
    static std::multiset<u32> SoundsInUse()
    {
        std::multiset<u32> x;
        // The list is walked by position, and GetHandle turns the position into a handle. A sound
        // that still waits out its delay is counted although it has no voice, and the multiset
        // keeps a sound that is in use twice.
        for (u32 i = 0; i < OSS::s_pxActiveSoundHandleList->GetCount(); ++i)
            x.insert(OSS::GetActiveSound(OSS::s_pxActiveSoundHandleList->GetHandle(i))->m_uSoundID);
        return x;
    }
};
} // namespace

// Later versions of the record carry more fields, and a field the version lacks must get its
// default whatever the writer was given. The record v5 leaves the version at the writer's default,
// while 6 is too new and is refused.
TEST_F(SoundEvents, RecordsByVersion)
{
    SoundChunkWriter::Event e = EventOf("v0", 2, {{TONE_SAMPLE, 0}});
    e.uVersion = 0;
    e.bLooping = true; // not in the record before version 1
    SoundChunkWriter::Event e4 = EventOf("v4", 2, {{TONE_SAMPLE, 0}});
    e4.uVersion = 4;
    e4.fInnerRadius = 7.0f;
    SoundChunkWriter::Event e5 = EventOf("v5", 2, {{TONE_SAMPLE, 0}});
    e5.bLooping = true;
    e5.fAudibleRange = 40.0f;
    e5.uMaxInstances = 3;
    e5.uFreeSlotReserve = 2;
    e5.uInstanceGroup = 77;
    SoundChunkWriter::Event e6 = EventOf("v6", 2, {{TONE_SAMPLE, 0}});
    e6.uVersion = 6;
    ASSERT_TRUE(Load({e, e4, e5, e6}));
    ASSERT_NE(Find("v0"), nullptr);
    EXPECT_FALSE(Find("v0")->m_bLooping);
    ASSERT_NE(Find("v4"), nullptr);
    EXPECT_EQ(Find("v4")->m_fInnerRadius, 7.0f);
    // A version 4 record has no audible range. It gets the constant for no range, as a plain 0
    // could be taken for an event that is out of range everywhere.
    EXPECT_EQ(Find("v4")->m_fAudibleRange, Orvan_Sound_Event::NO_AUDIBLE_RANGE);
    const Orvan_Sound_Event* pxV5 = Find("v5");
    ASSERT_NE(pxV5, nullptr);
    EXPECT_TRUE(pxV5->m_bLooping);
    EXPECT_EQ(pxV5->m_fAudibleRange, 40.0f);
    EXPECT_EQ(pxV5->m_uMaxInstances, 3u);
    EXPECT_EQ(pxV5->m_uFreeSlotReserve, 2u);
    EXPECT_EQ(pxV5->m_uInstanceGroup, 77u);
    EXPECT_EQ(Find("v6"), nullptr);

    // Samples: the third float is the volume; version 4 is refused.
    ChunkFileWriter xLevel;
    SoundChunkWriter::Sample s;
    s.xName = "loud";
    // The two volumes differ so that reading the wrong float shows: 0.9 must arrive, not 0.1.
    s.fFirstVolume = 0.1f;
    s.fVolume = 0.9f;
    s.uSoundHash = Orvan_GetHashID(TONE_NAME);
    s.iExtraCount = 3;
    SoundChunkWriter::AddSample(xLevel, s);
    // The same sample is written again with just its name and version changed, so the version
    // alone explains why it is refused.
    s.xName = "new";
    s.uVersion = 4;
    SoundChunkWriter::AddSample(xLevel, s);
    ASSERT_TRUE(LoadLevel(xLevel));
    const Orvan_Sound_Sample* pxLoud = Orvan_Sound_Event_Storage::s_xHandler.FindSample(Orvan_GetHashID("loud"));
    ASSERT_NE(pxLoud, nullptr);
    EXPECT_EQ(pxLoud->m_fVolume, 0.9f);
    EXPECT_EQ(pxLoud->m_uSoundID, TONE);
    EXPECT_EQ(Orvan_Sound_Event_Storage::s_xHandler.FindSample(Orvan_GetHashID("new")), nullptr);
}

TEST_F(SoundEvents, ChildrenAndChannelsAreLookedUpWhenRead)
{
    SoundChunkWriter::Event e =
        EventOf("kids", 2, {{TONE_SAMPLE, 0}, {12345, 0}, {CLICK_SAMPLE, 0}, {TONE_SAMPLE, 0}, {TONE_SAMPLE, 1}});
    e.xChannel = "SFX";
    SoundChunkWriter::Event m = EventOf("on_master", 2, {});
    SoundChunkWriter::Event n = EventOf("on_nothing", 2, {});
    n.xChannel = "nothing";
    ASSERT_TRUE(Load({e, m, n}));
    const Orvan_Sound_Event* pxKids = Find("kids");
    ASSERT_NE(pxKids, nullptr);
    // The missing sample and the sample asked for as an event are left out.
    ASSERT_EQ(pxKids->m_uChildCount, 3u);
    EXPECT_EQ(pxKids->m_pxMixerChannel, Orvan_Sound_Mixer_System::FindChannelInternal(Orvan_GetHashID("SFX")));
    EXPECT_NE(pxKids->m_pxMixerChannel, nullptr);
    // No channel name and an unknown one both end as null, which the mixer treats as the master
    // channel.
    EXPECT_EQ(Find("on_master")->m_pxMixerChannel, nullptr);
    EXPECT_EQ(Find("on_nothing")->m_pxMixerChannel, nullptr);
    EXPECT_EQ(Find("on_master")->GetPlayableSound(), nullptr);
    // A cycle from a fresh event: 1, 2, 0, 1; a child listed twice plays twice.
    std::vector<const Orvan_Sound_Playable*> xOrder;
    // Each call without an index moves the event's cycle on, even through a const pointer. With
    // tone, click, tone as children the four calls give click, tone, tone, click.
    for (int i = 0; i < 4; ++i)
        xOrder.push_back(pxKids->GetPlayableSound());
    EXPECT_EQ(xOrder[0], pxKids->GetPlayableSound(1u));
    EXPECT_EQ(xOrder[1], pxKids->GetPlayableSound(2u));
    EXPECT_EQ(xOrder[2], pxKids->GetPlayableSound(0u));
    // Children 2 and 0 name the same sample and give the same object, not a copy for each child.
    EXPECT_EQ(xOrder[1], xOrder[2]);
    EXPECT_EQ(pxKids->GetPlayableSound(3u), nullptr);
}

TEST_F(SoundEvents, ShuffleNeverRepeatsAndDrawsOnlyToRenew)
{
    ASSERT_TRUE(Load({EventOf("shuffle", 4, {{TONE_SAMPLE, 0}, {CLICK_SAMPLE, 0}, {TONE_16K_SAMPLE, 0}}),
                      EventOf("one", 4, {{TONE_SAMPLE, 0}}), EventOf("random", 3, {{TONE_SAMPLE, 0}, {CLICK_SAMPLE, 0}})}));
    const Orvan_Sound_Event* pxShuffle = Find("shuffle");
    const Orvan_Sound_Playable* pxLast = nullptr;
    std::set<const Orvan_Sound_Playable*> xSeen;
    // A thousand picks from three children need the order renewed many times. The risky pick is
    // the first after a renewal, which could equal the last of the order before it.
    for (int i = 0; i < 1000; ++i)
    {
        const Orvan_Sound_Playable* pxNext = pxShuffle->GetPlayableSound();
        ASSERT_NE(pxNext, pxLast) << i;
        xSeen.insert(pxNext);
        pxLast = pxNext;
    }
    EXPECT_EQ(xSeen.size(), 3u);
    // A single child has no other to change with, so the rule against repeats must give way and
    // child 0 must still come.
    EXPECT_EQ(Find("one")->GetPlayableSound(), Find("one")->GetPlayableSound(0u));

    Orvan_RandomGenerator& rxGenerator = Orvan_Random::s_xSharedGenerator;
    // The snapshot is taken directly before the measured call, because the shuffled picks above
    // may have moved the shared generator too.
    Orvan_RandomGenerator xBefore = rxGenerator;
    Find("random")->GetPlayableSound();
    EXPECT_EQ(StepsBetween(xBefore, rxGenerator), 1);
    xBefore = rxGenerator;
    Orvan_Sound_PlayParams xParams;
    Find("random")->FillInPlayParams(xParams);
    // Three steps fit the three ranges of an event: volume, pitch and delay. They are taken even
    // though this event sets none of them. One draw more or less would shift the numbers of
    // whoever uses the shared generator next.
    EXPECT_EQ(StepsBetween(xBefore, rxGenerator), 3);
}

TEST_F(SoundEvents, ParametersMultiplyAddAndKeepTheFirstChannel)
{
    SoundChunkWriter::Event e = EventOf("ranges", 2, {{TONE_SAMPLE, 0}});
    // With both ends of a range equal the random draw can give just one value, so the results
    // below are exact.
    e.fVolumeMin = e.fVolumeMax = 0.8f;
    e.fPitchMin = e.fPitchMax = 1.5f;
    e.fDelayMin = e.fDelayMax = 0.25f;
    e.bUsePanAndFade = true;
    e.fPan = 0.2f;
    e.fFade = 0.6f;
    e.xChannel = "SFX";
    ASSERT_TRUE(Load({e}));
    Orvan_Sound_PlayParams xParams;
    xParams.m_fVolume = 0.5f;
    xParams.m_fDelay = 1.0f;
    xParams.m_bHasPanAndFade = true;
    xParams.m_fPan = 0.8f;
    xParams.m_fFade = 0.2f;
    const Orvan_Sound_Mixer_Channel* pxMusic = Orvan_Sound_Mixer_System::FindChannelInternal(Orvan_GetHashID("Music"));
    xParams.m_pxMixerChannel = pxMusic;
    // Volume multiplies, 0.5 * 0.8 = 0.4, and delay adds, 1.0 + 0.25 = 1.25. Pan and fade are set
    // on both sides and meet halfway: (0.8 + 0.2) / 2 = 0.5 and (0.2 + 0.6) / 2 = 0.4. The
    // caller's Music channel wins over the event's SFX.
    Find("ranges")->FillInPlayParams(xParams);
    EXPECT_FLOAT_EQ(xParams.m_fVolume, 0.4f);
    EXPECT_FLOAT_EQ(xParams.m_fPitch, 1.5f);
    EXPECT_FLOAT_EQ(xParams.m_fDelay, 1.25f);
    EXPECT_FLOAT_EQ(xParams.m_fPan, 0.5f);
    EXPECT_FLOAT_EQ(xParams.m_fFade, 0.4f);
    EXPECT_EQ(xParams.m_pxMixerChannel, pxMusic);
}

TEST_F(SoundEvents, StorageResetDropsLevelEntriesAndCountsRight)
{
    ChunkFileWriter xLevel;
    SoundChunkWriter::AddEvent(xLevel, EventOf("level_event", 2, {{TONE_SAMPLE, 0}}));
    // A second event of the same name must neither replace the first nor add to its count.
    SoundChunkWriter::AddEvent(xLevel, EventOf("level_event", 2, {{TONE_SAMPLE, 0}}));
    SoundChunkWriter::AddMapping(xLevel, Orvan_GetHashID("alias_a"), Orvan_GetHashID("level_event"));
    SoundChunkWriter::AddMapping(xLevel, Orvan_GetHashID("alias_b"), Orvan_GetHashID("alias_a"));
    SoundChunkWriter::AddMapping(xLevel, Orvan_GetHashID("core_alias"), Orvan_GetHashID("core_event"));
    SoundChunkWriter::AddMapping(xLevel, Orvan_GetHashID("nothing_alias"), Orvan_GetHashID("nothing"));
    SoundChunkWriter::AddMapping(xLevel, 1, 2, 1);
    ASSERT_TRUE(LoadLevel(xLevel));
    const Orvan_Sound_Event* pxLevel = Find("level_event");
    ASSERT_NE(pxLevel, nullptr);
    // One for the event's own entry and one for each alias. alias_b names alias_a but counts on
    // the event behind it, so the sum is 1 + 2 = 3.
    EXPECT_EQ(pxLevel->m_iReferenceCount, 3);
    EXPECT_EQ(Find("alias_b"), pxLevel);
    EXPECT_EQ(Find("nothing_alias"), nullptr);
    const Orvan_Sound_Event* pxCore = Find("core_event");
    EXPECT_EQ(pxCore->m_iReferenceCount, 2);
    EXPECT_TRUE(pxCore->m_bPermanent);
    // The reset takes the level's aliases with it, so core_event falls from 2 references to the 1
    // of its own entry and stays. pxLevel is not used from here on.
    OSS::Reset();
    for (const char* pszName : {"level_event", "alias_a", "alias_b", "core_alias"})
        EXPECT_EQ(Find(pszName), nullptr) << pszName;
    EXPECT_EQ(Find("core_event"), pxCore);
    EXPECT_EQ(pxCore->m_iReferenceCount, 1);
    EXPECT_NE(Orvan_Sound_Event_Storage::s_xHandler.FindSample(TONE_SAMPLE), nullptr);
}

// ---- playing events ----------------------------------------------------------------

TEST_F(SoundEvents, RefusedPlaysWriteMinusOneAndChangeNoCount)
{
    // Each of the four events has one reason to be refused: looping without a handle, too few free
    // voices, too far away, and too many instances.
    SoundChunkWriter::Event xLoop = EventOf("loop", 2, {{TONE_SAMPLE, 0}});
    xLoop.bLooping = true;
    SoundChunkWriter::Event xReserve = EventOf("reserve", 2, {{TONE_SAMPLE, 0}});
    xReserve.uFreeSlotReserve = 10;
    SoundChunkWriter::Event xRange = EventOf("range", 2, {{TONE_SAMPLE, 0}});
    xRange.fAudibleRange = 40.0f;
    SoundChunkWriter::Event xLimit = EventOf("limit", 2, {{TONE_SAMPLE, 0}});
    xLimit.uMaxInstances = 2;
    ASSERT_TRUE(Load({xLoop, xReserve, xRange, xLimit}));

    // 42 stands for an old value in the caller's variable. A refused play must overwrite it with
    // -1, or the caller would go on using it.
    int iHandle = 42;
    OSES::PlayEvent(nullptr, &iHandle, nullptr, 1.0f);
    EXPECT_EQ(iHandle, -1);
    iHandle = 42;
    // Without a handle nobody could stop a looping event again, so it is refused and no instance
    // is made.
    OSES::PlayEvent(Find("loop"), nullptr, nullptr, 1.0f);
    EXPECT_EQ(OSES::GetNumInstancesInUse(), 0);
    // A distance of 50 lies outside the audible range of 40. The same event plays when no position
    // is given, as there is then no distance to test.
    const Orvan_Vector_3 xFar(0, 0, 50);
    OSES::PlayEvent(Find("range"), &iHandle, &xFar, 1.0f);
    EXPECT_EQ(iHandle, -1);
    OSES::PlayEvent(Find("range"), &iHandle, nullptr, 1.0f);
    EXPECT_NE(iHandle, -1);
    OSES::Stop(iHandle);
    EXPECT_EQ(iHandle, -1);
    // A handle that is already -1 may be stopped again.
    OSES::Stop(iHandle);
    // A looping event with a handle plays even far away.
    OSES::PlayEvent(Find("loop"), &iHandle, &xFar, 1.0f);
    EXPECT_NE(iHandle, -1);
    OSES::Stop(iHandle);

    int aiLimited[3] = {-1, -1, -1};
    for (int& riLimited : aiLimited)
        OSES::PlayEvent(Find("limit"), &riLimited, nullptr, 1.0f);
    EXPECT_NE(aiLimited[1], -1);
    EXPECT_EQ(aiLimited[2], -1);
    EXPECT_EQ(OSES::GetActiveInstanceCount(Orvan_GetHashID("limit")), 2u);
    // Letting go of a one-shot does not end it. It plays on and still counts towards the limit of
    // 2, so the next play is refused until the instance has run out some frames later.
    OSES::FinishedWithHandle(aiLimited[0]);
    OSES::PlayEvent(Find("limit"), &aiLimited[2], nullptr, 1.0f);
    EXPECT_EQ(aiLimited[2], -1);
    Frames(20);
    OSES::PlayEvent(Find("limit"), &aiLimited[2], nullptr, 1.0f);
    EXPECT_NE(aiLimited[2], -1);

    // 48 voices: a reserve of 10 refuses with 40 in use and plays with 37.
    std::vector<int> xHeld;
    // Instances from the steps above may still hold voices, so the number is topped up to 40 and
    // not counted from zero. That leaves 8 of 48 free, under the reserve of 10; destroying three
    // makes it 11. The sounds loop so that no voice ends in between.
    const int iMore = 40 - OSS::GetNumVoicesInUse();
    for (int i = 0; i < iMore; ++i)
        OSS::PlaySound(xHeld.emplace_back(OSS::CreateSound(TONE)), true);
    ASSERT_EQ(OSS::GetNumVoicesInUse(), 40);
    OSES::PlayEvent(Find("reserve"), &iHandle, nullptr, 1.0f);
    EXPECT_EQ(iHandle, -1);
    for (int i = 0; i < 3; ++i)
        OSS::DestroySound(xHeld[i]);
    OSES::PlayEvent(Find("reserve"), &iHandle, nullptr, 1.0f);
    EXPECT_NE(iHandle, -1);
}

TEST_F(SoundEvents, TheGlobalSettingLimitsEventsWithoutTheirOwn)
{
    ChunkFileWriter xLevel;
    SoundChunkWriter::AddGlobalSettings(xLevel, 1);
    // The first setting must stay: the 5 written here may not replace the 1.
    SoundChunkWriter::AddGlobalSettings(xLevel, 5, 1);
    SoundChunkWriter::AddEvent(xLevel, EventOf("plain", 2, {{TONE_SAMPLE, 0}}));
    ASSERT_TRUE(LoadLevel(xLevel));
    EXPECT_EQ(OSES::s_uDefaultMaxInstances, 1u);
    int aiHandles[2] = {-1, -1};
    OSES::PlayEvent(Find("plain"), &aiHandles[0], nullptr, 1.0f);
    OSES::PlayEvent(Find("plain"), &aiHandles[1], nullptr, 1.0f);
    EXPECT_NE(aiHandles[0], -1);
    EXPECT_EQ(aiHandles[1], -1);
    OSES::Stop(aiHandles[0]);

    // The level's setting goes with the level: the next one is not limited by it.
    OSS::Reset();
    EXPECT_EQ(OSES::s_uDefaultMaxInstances, 0u);
}

namespace
{
// Adds a limit of 3 to the core data, on top of what SoundEvents writes.
class SoundEventsWithACoreLimit : public SoundEvents
{
protected:
    void AddCoreData(ChunkFileWriter& rxWriter) override
    {
        SoundEvents::AddCoreData(rxWriter);
        SoundChunkWriter::AddGlobalSettings(rxWriter, 3);
    }
};
} // namespace

// The limit goes from 3 to the level's 1 and back to 3. A reset therefore has to remember the core
// data's value; falling back to 0, as without a core setting, would lift the limit.
TEST_F(SoundEventsWithACoreLimit, ALevelResetGoesBackToTheCoreDatasLimit)
{
    EXPECT_EQ(OSES::s_uDefaultMaxInstances, 3u);
    ChunkFileWriter xLevel;
    SoundChunkWriter::AddGlobalSettings(xLevel, 1);
    ASSERT_TRUE(LoadLevel(xLevel));
    EXPECT_EQ(OSES::s_uDefaultMaxInstances, 1u);
    OSS::Reset();
    EXPECT_EQ(OSES::s_uDefaultMaxInstances, 3u);
}

TEST_F(SoundEvents, ASequencePlaysItsChildrenInTurnAndRepeatsAfresh)
{
    // Neighbouring children differ, because the loop below notices a new child just by its sound
    // changing.
    SoundChunkWriter::Event e = EventOf("seq", 1, {{CLICK_SAMPLE, 0}, {TONE_16K_SAMPLE, 0}, {CLICK_SAMPLE, 0}});
    e.fVolumeMin = 0.1f;
    e.fVolumeMax = 0.9f;
    SoundChunkWriter::Event r = e;
    r.xName = "seq_repeat";
    r.bRepeat = true;
    ASSERT_TRUE(Load({e, r}));
    int iHandle = -1;
    OSES::PlayEvent(Find("seq"), &iHandle, nullptr, 1.0f);
    EXPECT_EQ(SoundsInUse(), std::multiset<u32>{CLICK});
    const Orvan_Sound_Event_Instance* pxInstance = OSES::GetInstance(iHandle);
    const float fVolume = pxInstance->m_apxControllers[0]->m_fCurrentVolume;
    std::vector<u32> xHeard;
    for (int i = 0; i < 40 && OSES::IsPlaying(iHandle); ++i)
    {
        Frames(1);
        // A sound that lasts several frames is noted once. Looking at the first entry is enough,
        // since a sequence has one child in use at a time.
        if (!SoundsInUse().empty() && (xHeard.empty() || xHeard.back() != *SoundsInUse().begin()))
            xHeard.push_back(*SoundsInUse().begin());
    }
    EXPECT_EQ(xHeard, (std::vector<u32>{CLICK, TONE_16K, CLICK}));
    // One set of random values for the whole sequence.
    EXPECT_FALSE(OSES::IsPlaying(iHandle));
    // The handle outlives the sound. Stop gives the finished instance up before the variable is
    // used for the next one.
    OSES::Stop(iHandle);
    EXPECT_GE(fVolume, 0.1f);

    OSES::PlayEvent(Find("seq_repeat"), &iHandle, nullptr, 1.0f);
    // The plain sequence was over within 40 frames, so an event still playing after 60 must have
    // started again.
    for (int i = 0; i < 60; ++i)
        Frames(1);
    EXPECT_TRUE(OSES::IsPlaying(iHandle));
    EXPECT_EQ(SoundsInUse().size(), 1u);
}

TEST_F(SoundEvents, ADelayStartsTheVoiceOnTheRightFrame)
{
    SoundChunkWriter::Event e = EventOf("late", 2, {{TONE_SAMPLE, 0}});
    e.fDelayMin = e.fDelayMax = 0.5f;
    ASSERT_TRUE(Load({e}));
    OSES::PlayEvent(Find("late"), nullptr, nullptr, 1.0f);
    // The active sound is there from the start; it is the voice that waits for the delay.
    EXPECT_EQ(SoundsInUse().size(), 1u);
    int iFrames = 0;
    while (OSS::GetNumVoicesInUse() == 0 && iFrames < 100)
    {
        Frames(1);
        ++iFrames;
    }
    // Half a second is 30 frames of 1/60 second. One more is allowed, as the summed frame times
    // may fall just short of 0.5.
    EXPECT_GE(iFrames, 30);
    EXPECT_LE(iFrames, 31);
}

// Six children are listed and four play. The 16 kHz tone is the fourth, so finding it shows that
// the first four are taken in order.
TEST_F(SoundEvents, AllChildrenAtOnceMeansTheFirstFour)
{
    ASSERT_TRUE(Load({EventOf("six", 0,
                              {{TONE_SAMPLE, 0},
                               {CLICK_SAMPLE, 0},
                               {TONE_SAMPLE, 0},
                               {TONE_16K_SAMPLE, 0},
                               {TONE_SAMPLE, 0},
                               {TONE_SAMPLE, 0}})}));
    OSES::PlayEvent(Find("six"), nullptr, nullptr, 1.0f);
    EXPECT_EQ(SoundsInUse(), (std::multiset<u32>{TONE, CLICK, TONE, TONE_16K}));
    EXPECT_EQ(OSS::GetNumVoicesInUse(), 4);
}

TEST_F(SoundEvents, HeldInstancesFollowTheirHolder)
{
    SoundChunkWriter::Event e = EventOf("held", 2, {{TONE_SAMPLE, 0}});
    e.iSpatialMode = 0;
    e.bLooping = true;
    SoundChunkWriter::Event c = EventOf("circle", 2, {{TONE_SAMPLE, 0}});
    c.iSpatialMode = 4;
    ASSERT_TRUE(Load({e, c}));
    int iHandle = -1;
    const Orvan_Vector_3 xNear(0, 0, 2);
    OSES::PlayEvent(Find("held"), &iHandle, &xNear, 1.0f);
    ASSERT_NE(iHandle, -1);
    const int iSound = *std::begin(OSES::GetInstance(iHandle)->m_apxSoundingControllers)
                            ? OSES::GetInstance(iHandle)->m_apxSoundingControllers[0]->m_iSound
                            : -1;
    ASSERT_NE(iSound, -1);
    EXPECT_EQ(OSS::GetActiveSound(iSound)->m_xPosition, xNear);
    // Position and volume scale reach the active sound within the call, without a frame in
    // between.
    OSES::UpdatePosition(iHandle, {0, 0, 3});
    EXPECT_EQ(OSS::GetActiveSound(iSound)->m_xPosition, Orvan_Vector_3(0, 0, 3));
    const float fVolume = OSS::GetActiveSound(iSound)->m_fVolume;
    OSES::SetVolumeScale(iHandle, 0.5f);
    EXPECT_FLOAT_EQ(OSS::GetActiveSound(iSound)->m_fVolume, 0.5f * fVolume);
    EXPECT_TRUE(OSES::IsLooping(iHandle));
    // Letting a looping instance go stops it at once; the handle goes next update.
    OSES::FinishedWithHandle(iHandle);
    EXPECT_EQ(iHandle, -1);
    EXPECT_EQ(OSS::GetNumVoicesInUse(), 0);
    EXPECT_EQ(OSES::GetNumInstancesInUse(), 1);
    Frames(1);
    EXPECT_EQ(OSES::GetNumInstancesInUse(), 0);

    // Spatial mode 4: a pan and fade on the circle around the middle.
    OSES::PlayEvent(Find("circle"), &iHandle, nullptr, 1.0f);
    const Orvan_ActiveSoundSample* pxSound =
        OSS::GetActiveSound(OSES::GetInstance(iHandle)->m_apxSoundingControllers[0]->m_iSound);
    // Pan and fade run from 0 to 1 with the middle at 0.5, so the circle has radius 0.5 and a
    // squared radius of 0.25. Pan 0.5 with fade 1.0 gives 0 + 0.25, and any other angle passes as
    // well.
    const float fPan = pxSound->m_fForcedPan - 0.5f;
    const float fFade = pxSound->m_fForcedFade - 0.5f;
    EXPECT_NEAR(fPan * fPan + fFade * fFade, 0.25f, 1e-5f);
}

TEST_F(SoundEvents, AResetStopsWhatNobodyHoldsAndWhatWillBeDeleted)
{
    SoundChunkWriter::Event e = EventOf("level_loop", 2, {{TONE_SAMPLE, 0}});
    e.bLooping = true;
    ASSERT_TRUE(Load({e}));
    int iLevel = -1;
    int iCore = -1;
    // Three instances for three outcomes: one held whose event goes with the level, one held of
    // the permanent event, and one that nobody holds.
    OSES::PlayEvent(Find("level_loop"), &iLevel, nullptr, 1.0f);
    OSES::PlayEvent(Find("core_event"), &iCore, nullptr, 1.0f);
    OSES::PlayEvent(Find("core_event"), nullptr, nullptr, 1.0f);
    EXPECT_EQ(OSES::GetNumInstancesInUse(), 3);
    OSS::Reset();
    // The held core instance stays; the stale level handle is ignored.
    EXPECT_EQ(OSES::GetNumInstancesInUse(), 1);
    EXPECT_NE(OSES::GetInstance(iCore), nullptr);
    OSES::UpdatePosition(iLevel, {1, 2, 3});
    OSES::Stop(iLevel);
    EXPECT_EQ(iLevel, -1);
    Frames(2);
}

TEST_F(SoundEvents, PausedEventsStandStillButStillPlay)
{
    SoundChunkWriter::Event e = EventOf("late", 2, {{TONE_SAMPLE, 0}});
    // 0.1 seconds are 6 frames. Had the delay run on during the 20 paused frames, the voice would
    // have started; it needs the 7 frames after the pause.
    e.fDelayMin = e.fDelayMax = 0.1f;
    ASSERT_TRUE(Load({e}));
    OSS::PauseAllSystems(false);
    int iHandle = -1;
    OSES::PlayEvent(Find("late"), &iHandle, nullptr, 1.0f);
    EXPECT_NE(iHandle, -1);
    Frames(20);
    EXPECT_EQ(OSS::GetNumVoicesInUse(), 0);
    OSS::UnpauseAllSystems();
    Frames(7);
    EXPECT_EQ(OSS::GetNumVoicesInUse(), 1);
}
