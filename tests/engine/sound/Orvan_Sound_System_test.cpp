/*
 * Exercises the sound system under the events: how sounds are registered and found, how active
 * sounds get and lose voices, and how position becomes volume, pan and fade. The registry tests
 * load levels over the permanent sounds and look IDs and names up through both. The playback tests
 * create a handle, play it and let frames pass, then read the voice on the console side. The
 * positional tests call the calculation directly on short-lived sounds. Much takes effect at the
 * next update, not in the call, so the number of frames between the steps is part of what is
 * tested.
 */
#include "engine/sound/Orvan_Sound_System.h"

#include "engine/core/Orvan_Tracking_Handle_List.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tests/support/ConsoleCapture.h"
#include "tools/LevelChunkWriter.h"

#include <cmath>

namespace
{
using OSS = Orvan_Sound_System;
using namespace SoundTestData;

class SoundSystem : public SoundTest
{
};
} // namespace

class SoundRegistry : public SoundTest
{
protected:
    // A level of sounds loaded under the IDs given (0x7FFFFFFF: made) and names.
    bool Load(std::initializer_list<std::pair<u32, const char*>> xSounds)
    {
        ChunkFileWriter xLevel;
        // The pairs hold the ID first, while AddSound takes the name first. All the sounds share
        // the same short tone, as these tests look at IDs and names and not at the data.
        for (const auto& xSound : xSounds)
            SoundChunkWriter::AddSound(xLevel, xSound.second, xSound.first, Tone(32000, 50));
        return LoadLevel(xLevel);
    }
};

TEST_F(SoundRegistry, DynamicIDsAreBitReversedCountersThatWrap)
{
    // The low 16 bits are a counter read backwards: 1 (0x0001) becomes 0x8000, 2 becomes 0x4000
    // and 3 becomes 0xC000, each on top of 0x10000000.
    ASSERT_TRUE(Load({{OSS::MAKE_DYNAMIC_ID, "a"}, {OSS::MAKE_DYNAMIC_ID, "b"}, {OSS::MAKE_DYNAMIC_ID, "c"}}));
    EXPECT_EQ(OSS::GetSoundIDFromHash(Orvan_GetHashID("a")), 0x10008000u);
    EXPECT_EQ(OSS::GetSoundIDFromHash(Orvan_GetHashID("b")), 0x10004000u);
    EXPECT_EQ(OSS::GetSoundIDFromHash(Orvan_GetHashID("c")), 0x1000C000u);
    // 0xFFFF reads the same backwards. The counter then wraps to 0, which gives 0x10000000 and
    // does not spill into the upper bits.
    OSS::s_uNextDynamicSIDIndex = 0xFFFF;
    ASSERT_TRUE(Load({{OSS::MAKE_DYNAMIC_ID, "d"}, {OSS::MAKE_DYNAMIC_ID, "e"}}));
    EXPECT_EQ(OSS::GetSoundIDFromHash(Orvan_GetHashID("d")), 0x1000FFFFu);
    EXPECT_EQ(OSS::GetSoundIDFromHash(Orvan_GetHashID("e")), 0x10000000u);
}

TEST_F(SoundRegistry, NamesAndIDsAreFoundThroughBothHandlers)
{
    EXPECT_EQ(OSS::GetSoundIDFromHash(Orvan_GetHashID(TONE_NAME)), TONE);
    // An unknown name gives ID 0 and an unknown ID gives null, so 0 cannot serve as the ID of a
    // real sound.
    EXPECT_EQ(OSS::GetSoundIDFromHash(Orvan_GetHashID("nothing")), 0u);
    EXPECT_EQ(OSS::GetSoundPropertiesByID(12345), nullptr);
    ASSERT_TRUE(Load({{500, "\\\\/level\\one"}, {501, "level\\one"}, {TONE, "level\\shadow"}, {500, "other"}}));
    // Leading separators do not count; a name already there keeps its ID, and
    // the later sound keeps no name.
    EXPECT_EQ(OSS::GetSoundIDFromHash(Orvan_GetHashID("level\\one")), 500u);
    ASSERT_NE(OSS::GetSoundPropertiesByID(501), nullptr);
    EXPECT_EQ(OSS::GetSoundPropertiesByID(501)->m_uNameHash, 0u);
    // A second 500 was refused; a level may shadow a permanent ID until reset.
    EXPECT_EQ(OSS::GetSoundIDFromHash(Orvan_GetHashID("other")), 0u);
    EXPECT_EQ(OSS::GetSoundIDFromHash(Orvan_GetHashID("level\\shadow")), TONE);
    EXPECT_NE(OSS::GetLoadedIndex(TONE), OSS::s_xPermanentHandler.m_xIDTree.GetDataByHash(TONE, false)[0]);

    // Taken with the level loaded. Three of its four sounds hold a place, 500, 501 and the second
    // TONE, while the refused one holds none. The reset must therefore free exactly three.
    const u32 uInUseBefore = OSS::s_pxLoadedIndexList->GetCount();
    OSS::Reset();
    EXPECT_EQ(OSS::GetSoundPropertiesByID(500), nullptr);
    EXPECT_EQ(OSS::GetSoundIDFromHash(Orvan_GetHashID("level\\one")), 0u);
    EXPECT_EQ(OSS::GetLoadedIndex(TONE), OSS::s_xPermanentHandler.m_xIDTree.GetDataByHash(TONE, false)[0]);
    EXPECT_EQ(OSS::s_pxLoadedIndexList->GetCount(), uInUseBefore - 3);
}

TEST_F(SoundRegistry, MappingsPlayTheFirstRealSoundWithTheirOwnProperties)
{
    ChunkFileWriter xLevel;
    LevelChunkWriter::AddResource(xLevel, 5, 0, "maps",
                                  LevelChunkWriter::SoundIDMappingData(1, {{900, TONE, 0},
                                                                           {901, 900, 0},
                                                                           {902, 0, Orvan_GetHashID(CLICK_NAME)},
                                                                           {903, 777, 0}}));
    // Written after the mappings, since 901 exists just through them.
    LevelChunkWriter::AddResource(xLevel, 4, 0, "props",
                                  LevelChunkWriter::SoundPropertiesData({{901, {-1.0f, 0.0f, 2.0f, -1.0f}}}));
    ASSERT_TRUE(LoadLevel(xLevel));
    const int iTone = OSS::GetLoadedIndex(TONE);
    ASSERT_NE(OSS::GetSoundPropertiesByID(901), nullptr);
    // A mapping stores the index of the real sound at the end of its chain, so playing it needs no
    // further lookups.
    EXPECT_EQ(OSS::GetSoundPropertiesByID(900)->m_iPlatformIndex, iTone);
    EXPECT_EQ(OSS::GetSoundPropertiesByID(901)->m_iPlatformIndex, iTone);
    EXPECT_EQ(OSS::GetSoundPropertiesByID(902)->m_iPlatformIndex, OSS::GetLoadedIndex(CLICK));
    EXPECT_EQ(OSS::GetSoundPropertiesByID(903), nullptr);
    // -1.0 keeps the default, 0.0 sets it.
    const Orvan_Sound_Properties& rxProperties = *OSS::GetSoundPropertiesByID(901);
    EXPECT_EQ(rxProperties.m_afProperties[Orvan_Sound_Properties::PITCH], 1.0f);
    EXPECT_EQ(rxProperties.m_afProperties[Orvan_Sound_Properties::VOLUME], 0.0f);
    // Inner radius and volume were given. Pitch and far radius were -1.0 and keep their defaults
    // of 1.0 and 20.0.
    EXPECT_EQ(rxProperties.m_afProperties[Orvan_Sound_Properties::INNER_RADIUS], 2.0f);
    EXPECT_EQ(rxProperties.m_afProperties[Orvan_Sound_Properties::FAR_RADIUS], 20.0f);
    // The mapping plays the tone's data.
    int iHandle = OSS::CreateSound(901);
    EXPECT_TRUE(OSS::PlaySound(iHandle, false));
    EXPECT_EQ(Orvan_AX::s_axActiveSounds[OSS::GetActiveSound(iHandle)->m_iVoice].iLoadedIndex, iTone);
}

TEST_F(SoundSystem, OneShotsPlayTheirVoiceToItsEndAndFreeIt)
{
    int iHandle = OSS::CreateSound(CLICK);
    ASSERT_EQ(iHandle, 0);
    EXPECT_TRUE(OSS::PlaySound(iHandle, false));
    EXPECT_TRUE(OSS::SoundIsPlaying(iHandle));
    // Playing again changes nothing, not even the looping flag.
    EXPECT_TRUE(OSS::PlaySound(iHandle, true));
    EXPECT_FALSE(OSS::GetActiveSound(iHandle)->m_uFlags & OSS::FLAG_LOOPING);
    // The click is over within one frame, while its voice stays taken for a while after that.
    Frames(1);
    EXPECT_FALSE(OSS::SoundIsPlaying(iHandle));
    // The finished voice is given back eleven frames after it stopped.
    Frames(10);
    EXPECT_EQ(OSS::GetNumVoicesInUse(), 1);
    Frames(1);
    EXPECT_EQ(OSS::GetNumVoicesInUse(), 0);
    OSS::FinishedWithSoundHandle(iHandle);
    EXPECT_EQ(iHandle, -1);
    // The handle is given up in the call, but the active sound goes at the next update.
    Frames(1);
    EXPECT_EQ(OSS::GetActiveSound(0), nullptr);
    // The handle released last is taken first.
    const int iFirst = OSS::CreateSound(TONE);
    int iSecond = OSS::CreateSound(TONE);
    const int iThird = OSS::CreateSound(TONE);
    EXPECT_EQ(iFirst, 0);
    EXPECT_EQ(iThird, 2);
    // DestroySound writes -1 into the variable it is given, so the number is kept here for the
    // comparison.
    const int iReleased = iSecond;
    OSS::DestroySound(iSecond);
    EXPECT_EQ(iSecond, -1);
    EXPECT_EQ(OSS::CreateSound(TONE), iReleased);
}

TEST_F(SoundSystem, ALoopingSoundWaitsOutOfRangeAndGivesItsVoiceBack)
{
    const Orvan_Vector_3 xFar(0, 0, 50);
    // The far radius is 20 and the listener is 50 away. Playing still succeeds, because a looping
    // sound may come into range later; it just gets no voice yet.
    int iHandle = OSS::Create3dSound(TONE, &xFar, 20.0f, 1.0f);
    EXPECT_TRUE(OSS::PlaySound(iHandle, true));
    EXPECT_EQ(VoiceOf(iHandle), nullptr);
    Frames(3);
    EXPECT_EQ(VoiceOf(iHandle), nullptr);
    // Moves the listener to within 5 of the sound, and the next update gives it a running voice.
    OSS::SetSoundCentre(0, {0, 0, 45}, IDENTITY);
    Frames(1);
    ASSERT_NE(VoiceOf(iHandle), nullptr);
    EXPECT_EQ(Console::AX::GetVoiceState(VoiceOf(iHandle)), Console::AX::STATE_RUN);
    OSS::SetSoundCentre(0, {0, 0, 0}, IDENTITY);
    // Out of range again, the voice is kept for ten frames and given back on the eleventh. A
    // listener moving about the edge so does not cost a voice change each frame.
    Frames(10);
    EXPECT_NE(VoiceOf(iHandle), nullptr);
    Frames(1);
    EXPECT_EQ(VoiceOf(iHandle), nullptr);
    // A waiting sound handed over goes at the next update.
    OSS::FinishedWithSoundHandle(iHandle);
    Frames(1);
    EXPECT_EQ(OSS::s_pxActiveSoundHandleList->GetCount(), 0u);
}

TEST_F(SoundSystem, AOneShotOutOfRangeIsNeverHeard)
{
    const Orvan_Vector_3 xFar(100, 0, 0);
    OSS::PlayOneShotSound(TONE, &xFar, -1.0f, -1.0f, 1.0f, 1.0f);
    // The sound is made but gets no voice. Unlike a looping one it does not wait for the listener,
    // and the next update removes it.
    EXPECT_EQ(OSS::s_pxActiveSoundHandleList->GetCount(), 1u);
    EXPECT_EQ(OSS::GetNumVoicesInUse(), 0);
    Frames(1);
    EXPECT_EQ(OSS::s_pxActiveSoundHandleList->GetCount(), 0u);
}

TEST_F(SoundSystem, TheConsoleGetsThreeQuartersOfAVolumeAtMostOne)
{
    struct Case
    {
        float fVolume;
        int iInput; // tenths of a decibel
    };
    // Volume 1.0 becomes 0.75, which is 20 * log10(0.75) = -2.499 dB and is cut, not rounded, to
    // -24 tenths. 2.0 would be 1.5 and is held at 1.0, so 0. 0.5 becomes 0.375, or -8.52 dB, so
    // -85. Silence has no logarithm and takes the floor of -960.
    for (const Case& c : {Case{1.0f, -24}, Case{2.0f, 0}, Case{0.5f, -85}, Case{0.0f, -960}})
    {
        int iHandle = OSS::CreateSound(TONE);
        OSS::SetSoundVolume(iHandle, c.fVolume);
        ASSERT_TRUE(OSS::PlaySound(iHandle, false));
        EXPECT_EQ(InputOf(iHandle), c.iInput) << c.fVolume;
        OSS::DestroySound(iHandle);
    }
}

TEST_F(SoundSystem, PitchFollowsTheGameSpeedUnlessToldNot)
{
    int iFollows = OSS::CreateSound(TONE_16K);
    int iKeeps = OSS::CreateSound(TONE_16K);
    // This sound opts out of the time scale, so it keeps its ratio of 0.5 while the other halves
    // to 0.25.
    OSS::SetSoundPitchUsesTimeScale(iKeeps, false, 1.0f);
    OSS::PlaySound(iFollows, true);
    OSS::PlaySound(iKeeps, true);
    // 16 kHz at pitch 1.0 plays at half the output rate.
    EXPECT_FLOAT_EQ(Console::AX::GetVoiceSrcRatio(VoiceOf(iFollows)), 0.5f);
    Orvan_Timers::s_fGameTimeScale = 0.5f;
    Frames(1);
    EXPECT_FLOAT_EQ(Console::AX::GetVoiceSrcRatio(VoiceOf(iFollows)), 0.25f);
    EXPECT_FLOAT_EQ(Console::AX::GetVoiceSrcRatio(VoiceOf(iKeeps)), 0.5f);
    // A system pause acts like a time scale of 0 on the sound that follows the game speed.
    Orvan_Timers::s_bSystemPause = true;
    Frames(1);
    EXPECT_FLOAT_EQ(Console::AX::GetVoiceSrcRatio(VoiceOf(iFollows)), 0.0f);
    // A new pitch reaches the voice within the call: 0.5 * 2.0 = 1.0, with no frame in between and
    // even during the pause.
    OSS::SetSoundPitch(iKeeps, 2.0f);
    EXPECT_FLOAT_EQ(Console::AX::GetVoiceSrcRatio(VoiceOf(iKeeps)), 1.0f);
}

TEST_F(SoundSystem, MuteSilencesBothGroupsAtTheNextUpdate)
{
    // Called for its effect: it takes away earlier output so that the next call returns just the
    // lines of the command.
    NewConsoleLines();
    bool bResult = false;
    ASSERT_TRUE(Orvan_CommandConsole::Execute(u"Mute", &bResult, nullptr));
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{"Mute on"});
    // The command has printed its line, yet the group volumes change only with the next update.
    EXPECT_EQ(OSS::GetSoundGroupVolume(OSS::SOUND_GROUP_EFFECTS), 1.0f);
    Frames(1);
    EXPECT_EQ(OSS::GetSoundGroupVolume(OSS::SOUND_GROUP_EFFECTS), 0.0f);
    EXPECT_EQ(OSS::GetSoundGroupVolume(OSS::SOUND_GROUP_MUSIC), 0.0f);
    // A voice of a muted group is at the floor plus its own level.
    int iHandle = OSS::CreateSound(TONE);
    OSS::PlaySound(iHandle, false);
    // The group at volume 0 gives -960 and the sound at its own volume of 1.0 gives -24, which add
    // up to -984.
    EXPECT_EQ(InputOf(iHandle), -984);
    ASSERT_TRUE(Orvan_CommandConsole::Execute(u"Mute", &bResult, nullptr));
    EXPECT_EQ(NewConsoleLines(), std::vector<std::string>{"Mute off"});
    Frames(1);
    EXPECT_EQ(OSS::GetSoundGroupVolume(OSS::SOUND_GROUP_EFFECTS), 1.0f);
    EXPECT_EQ(OSS::GetSoundGroupVolume(OSS::SOUND_GROUP_MUSIC), 1.0f);
}

TEST_F(SoundSystem, PausesNestAndAPausedVoiceStillPlays)
{
    int iHandle = OSS::CreateSound(TONE);
    OSS::PlaySound(iHandle, false);
    // Two pauses need two unpauses: the voice stays stopped after the first and runs after the
    // second. The sound counts as playing all along, so its holder does not take the pause for the
    // end.
    OSS::PauseAllSystems(false);
    OSS::PauseAllSystems(false);
    EXPECT_TRUE(OSS::SoundIsPlaying(iHandle));
    EXPECT_EQ(Console::AX::GetVoiceState(VoiceOf(iHandle)), Console::AX::STATE_STOP);
    OSS::UnpauseAllSystems();
    EXPECT_EQ(Console::AX::GetVoiceState(VoiceOf(iHandle)), Console::AX::STATE_STOP);
    OSS::UnpauseAllSystems();
    EXPECT_EQ(Console::AX::GetVoiceState(VoiceOf(iHandle)), Console::AX::STATE_RUN);
    EXPECT_EQ(OSS::s_uNumSystemPauses, 0u);
}

TEST_F(SoundSystem, StopAllTakesOnlyAutoReleaseSoundsAndResetTakesAll)
{
    int iHeld = OSS::CreateSound(TONE);
    OSS::PlaySound(iHeld, true);
    // A sound played this way hands out no handle and releases itself, which is what StopAll goes
    // by. The held looping sound stays until the reset.
    OSS::PlayOneShotSound(TONE, nullptr, -1.0f, -1.0f, 1.0f, 1.0f);
    EXPECT_EQ(OSS::s_pxActiveSoundHandleList->GetCount(), 2u);
    OSS::StopAll();
    EXPECT_EQ(OSS::s_pxActiveSoundHandleList->GetCount(), 1u);
    EXPECT_NE(OSS::GetActiveSound(iHeld), nullptr);
    OSS::Reset();
    EXPECT_EQ(OSS::s_pxActiveSoundHandleList->GetCount(), 0u);
    EXPECT_EQ(OSS::GetNumVoicesInUse(), 0);
}

TEST_F(SoundSystem, ADroppedVoiceEndsAOneShot)
{
    int iHandle = OSS::CreateSound(TONE);
    OSS::PlaySound(iHandle, false);
    ASSERT_NE(VoiceOf(iHandle), nullptr);
    // The console side takes the voice away from under the sound. The sound then counts as
    // finished, and letting its handle go must clean up without a voice.
    Console::AX::DropVoice(Console::AX::GetVoiceIndex(VoiceOf(iHandle)));
    EXPECT_FALSE(OSS::SoundIsPlaying(iHandle));
    OSS::FinishedWithSoundHandle(iHandle);
    Frames(1);
    EXPECT_EQ(OSS::s_pxActiveSoundHandleList->GetCount(), 0u);
    EXPECT_EQ(OSS::GetNumVoicesInUse(), 0);
}

// ---- the positional model ---------------------------------------------------------

class Positional : public SoundTest
{
protected:
    struct Result
    {
        bool bAudible;
        float fVolume, fPan, fFade;
    };
    // Makes a sound just for the calculation and destroys it again, so that a row of cases uses up
    // no handles. The defaults give a volume of 1 up to a distance of 1, falling to 0 at 20.
    Result At(const Orvan_Vector_3& xPosition, float fInner = 1.0f, float fFar = 20.0f)
    {
        int iHandle = OSS::Create3dSound(TONE, &xPosition, fFar, fInner);
        Result r;
        r.bAudible = OSS::Calculate3dVolumePanAndFade(iHandle, &r.fVolume, &r.fPan, &r.fFade);
        OSS::DestroySound(iHandle);
        return r;
    }
};

TEST_F(Positional, RadialFallOffAndDirection)
{
    struct Case
    {
        Orvan_Vector_3 xPosition;
        float fVolume, fPan, fFade;
    };
    // Between the radii the volume is (20 - d) / (20 - 1), so at 10.5 it is 9.5 / 19 = 0.5. With t
    // the angle from straight ahead, pan is 0.5 + 0.5 * sin t and fade 0.5 + 0.5 * cos t. At a
    // distance of 0.5, half the inner radius, the fade reaches just half as far: 0.5 + 0.5 * 0.5 =
    // 0.75.
    const Case axCases[] = {
        {{0, 0, 0.5f}, 1.0f, 0.5f, 0.75f},  // inside the inner radius pan and fade narrow
        {{0, 0, 10.5f}, 0.5f, 0.5f, 1.0f},  // straight ahead
        {{10.5f, 0, 0}, 0.5f, 1.0f, 0.5f},  // t = pi/2
        {{0, 0, -10.5f}, 0.5f, 0.5f, 0.0f}, // behind
        {{-10.5f, 0, 0}, 0.5f, 0.0f, 0.5f}, // t = 3pi/2
        {{0, 0.0001f, 0}, 1.0f, 0.5f, 0.5f}, // at the listener
        {{0, 0, 20.0f}, 0.0f, 0.5f, 1.0f},
    };
    for (const Case& c : axCases)
    {
        const Result r = At(c.xPosition);
        // A sound exactly at the far radius has volume 0 and is reported as not audible, yet its
        // pan and fade are still filled in.
        EXPECT_EQ(r.bAudible, c.fVolume != 0.0f);
        EXPECT_NEAR(r.fVolume, c.fVolume, 1e-5f) << c.xPosition.x << " " << c.xPosition.z;
        EXPECT_NEAR(r.fPan, c.fPan, 1e-5f) << c.xPosition.x << " " << c.xPosition.z;
        EXPECT_NEAR(r.fFade, c.fFade, 1e-5f) << c.xPosition.x << " " << c.xPosition.z;
    }
}

TEST_F(Positional, CuboidFallOffTakesTheSmallestAxis)
{
    const Orvan_Cuboid3dSoundData xCuboid{{1, 1, 1}, {3, 3, 3}};
    struct Case
    {
        Orvan_Vector_3 xOffset;
        float fFactor;
    };
    // Each axis gives (3 - |x|) / (3 - 1), held between 0 and 1. An offset of 2 on two axes stays
    // 0.5 and is not multiplied to 0.25; 2.5 and 1.5 give 0.25 and 0.75, and the smaller one
    // counts.
    for (const Case& c : {Case{{2, 0, 0}, 0.5f}, Case{{2, 2, 0}, 0.5f}, Case{{2.5f, 1.5f, 0}, 0.25f},
                          Case{{3.5f, 0, 0}, 0.0f}, Case{{0, 0, -0.5f}, 1.0f}})
        EXPECT_FLOAT_EQ(OSS::GetCuboidVolumeFalloff(&xCuboid, &c.xOffset), c.fFactor);
    // A turned cuboid: a quarter turn about y takes the sound at z 2 onto x.
    const Orvan_Vector_3 xPosition(0, 0, 2);
    int iHandle = OSS::Create3dSound(TONE, &xPosition, 20.0f, 1.0f);
    // At z 2 the sound lies well inside the inner extent of 5. Turned onto x, the same 2 is beyond
    // the outer extent of 1.5 and nothing is heard.
    OSS::SetSoundCuboidParameters(iHandle, {1, 1, 5}, {1.5f, 1.5f, 6});
    OSS::SetSoundUseCuboidFalloff(iHandle, true);
    float fVolume, fPan, fFade;
    EXPECT_TRUE(OSS::Calculate3dVolumePanAndFade(iHandle, &fVolume, &fPan, &fFade));
    OSS::SetSoundOrient(iHandle, {0, 0.70710678f, 0, 0.70710678f});
    OSS::SetSoundUseOrient(iHandle, true);
    EXPECT_FALSE(OSS::Calculate3dVolumePanAndFade(iHandle, &fVolume, &fPan, &fFade));
}

TEST_F(Positional, ListenersAverageAndExcludedOnesStillCount)
{
    OSS::s_iNumSplitScreens = 2;
    // The second listener is 99.5 away and hears nothing, the first hears the sound fully, so the
    // average is (1 + 0) / 2 = 0.5.
    OSS::SetSoundCentre(1, {0, 0, 100}, IDENTITY);
    Result r = At({0, 0, 0.5f});
    EXPECT_FLOAT_EQ(r.fVolume, 0.5f);
    const Orvan_Vector_3 xPosition(0, 0, 0.5f);
    int iHandle = OSS::Create3dSound(TONE, &xPosition, 20.0f, 1.0f);
    Orvan_OrientedVolume xVolume;
    // The pairs are the least and greatest x, y and z. No listener stands between z 200 and 300,
    // so the box shuts both out until it is inverted.
    xVolume.m_xBox = {-1, 1, -1, 1, 200, 300};
    OSS::SetSoundBoundingBox(iHandle, xVolume);
    OSS::SetSoundUseBoundingBox(iHandle, true);
    float fVolume, fPan, fFade;
    EXPECT_FALSE(OSS::Calculate3dVolumePanAndFade(iHandle, &fVolume, &fPan, &fFade));
    // Inverted, both listeners hear it: the first fully, the second not at all.
    OSS::SetSoundInvertBoundingBox(iHandle, true);
    EXPECT_TRUE(OSS::Calculate3dVolumePanAndFade(iHandle, &fVolume, &fPan, &fFade));
    EXPECT_FLOAT_EQ(fVolume, 0.5f);
    // A sound that is not spatial is centred and in front.
    OSS::SetSoundSpatial(iHandle, false);
    // Five to the side would move the pan away from the middle if the sound were still spatial.
    OSS::SetSoundPosition(iHandle, {5, 0, 0}, true);
    OSS::Calculate3dVolumePanAndFade(iHandle, &fVolume, &fPan, &fFade);
    EXPECT_FLOAT_EQ(fPan, 0.5f);
    EXPECT_FLOAT_EQ(fFade, 1.0f);
    // Without listeners nothing is heard.
    OSS::s_iNumSplitScreens = 0;
    EXPECT_FALSE(OSS::Calculate3dVolumePanAndFade(iHandle, &fVolume, &fPan, &fFade));
    EXPECT_FALSE(OSS::IsSphereInRange({0, 0, 0}, 1000.0f));
}

TEST_F(Positional, RangeTestsSphereStrictBoxInclusive)
{
    // The distance is exactly 5, from 3, 4, 5, and a sphere must reach past the listener to count.
    // A box counts when the listener lies on its face, as at x 0 here.
    EXPECT_FALSE(OSS::IsSphereInRange({3, 4, 0}, 5.0f));
    EXPECT_TRUE(OSS::IsSphereInRange({3, 4, 0}, 5.001f));
    EXPECT_TRUE(OSS::IsBBInRange({0, 1, -1, 0, 0, 0}));
    EXPECT_FALSE(OSS::IsBBInRange({0.001f, 1, -1, 0, 0, 0}));
    // A listener index of 4 or more is refused.
    OSS::SetSoundCentre(4, {9, 9, 9}, IDENTITY);
    // The first listener must still be at the origin, so a small sphere there still finds it.
    EXPECT_TRUE(OSS::IsSphereInRange({0, 0, 0}, 0.5f));
}
