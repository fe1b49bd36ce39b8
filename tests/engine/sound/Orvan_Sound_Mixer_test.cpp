/*
 * Loads a small mixer as core data and checks how its channels, presets and chunk reader behave.
 * Settings change through a preset, a message, a reset or a direct call, and the resulting volumes
 * are read after Update has recomputed them, so each test runs frames before it looks. Update also
 * reports whether it had anything to do, which shows when a fade is over. The mixer is one static
 * instance that keeps the first chunk it reads.
 */
#include "engine/sound/Orvan_Sound_Mixer_System.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "tests/engine/sound/SoundTestSupport.h"

namespace
{
using OSMS = Orvan_Sound_Mixer_System;
using namespace SoundChunkWriter;

ChannelSettings Volume(float f)
{
    ChannelSettings x;
    x.fVolume = f;
    return x;
}

class SoundMixer : public SoundTest
{
protected:
    void AddCoreData(ChunkFileWriter& rxWriter) override
    {
        SoundChunkWriter::Mixer xMixer;
        // The order of the channels matters. Early names Late before Late has been read and so
        // loses its output, while Feeder comes after Late and keeps it.
        xMixer.xChannels = {{"A", "", Volume(1.0f)},     {"Music", "", Volume(0.5f)}, {"Child", "Music", Volume(0.8f)},
                            {"Early", "Late", Volume(1.0f)}, {"Late", "", Volume(1.0f)},   {"Feeder", "Late", Volume(1.0f)}};
        ChannelSettings xSolo;
        xSolo.bSoloed = true;
        ChannelSettings xMute;
        xMute.bMuted = true;
        // The default preset lists A and Music but not Late, which the reset test relies on.
        // "Nobody" is no channel, and the preset must still reach A.
        xMixer.xPresets = {{"default", {{"A", Volume(1.0f)}, {"Music", Volume(0.5f)}}},
                           {"fade", {{"A", Volume(0.0f)}}},
                           {"soloA", {{"A", xSolo}}},
                           {"muteA", {{"A", xMute}, {"Nobody", xMute}}},
                           {"plainA", {{"A", Volume(1.0f)}}}};
        AddMixer(rxWriter, xMixer);
    }

    static float VolumeOf(const char* pszChannel)
    {
        return OSMS::GetMixerVolume(OSMS::FindChannelInternal(Orvan_GetHashID(pszChannel)));
    }
    static bool Preset(const char* pszName, float fFade) { return OSMS::SetPreset(Orvan_GetHashID(pszName), fFade); }
    // Mixer updates of one frame each; how many of them recomputed.
    static int Run(int iFrames)
    {
        int iRecomputed = 0;
        for (int i = 0; i < iFrames; ++i)
            iRecomputed += OSMS::Update() ? 1 : 0;
        return iRecomputed;
    }
};
} // namespace

TEST_F(SoundMixer, NamesHashAsTheDataExpects)
{
    EXPECT_EQ(Orvan_GetHashID("default"), OSMS::DEFAULT_PRESET_HASH);
    EXPECT_EQ(Orvan_GetHashID("master"), OSMS::MASTER_CHANNEL_HASH);
    EXPECT_EQ(Orvan_GetHashID("music"), OSMS::MUSIC_CHANNEL_HASH);
}

TEST_F(SoundMixer, ChainsMultiplyAndTheMasterComesLast)
{
    Run(1);
    // Child is 0.8 and its output Music 0.5, so 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(VolumeOf("Child"), 0.4f);
    // An output named before it exists leaves the channel on the master.
    EXPECT_EQ(OSMS::FindChannelInternal(Orvan_GetHashID("Early"))->m_pxOutput, nullptr);
    EXPECT_EQ(OSMS::GetMixerVolume(nullptr), 1.0f);
    EXPECT_FALSE(OSMS::IsIgnoreGameSpeedPitch(nullptr));
    // With a master of 0.5 a channel computed before its output takes the
    // master once, one computed after it twice.
    OSMS::s_pxInstance->m_fMasterVolume = 0.5f;
    // Late exists by now, so the name that failed during loading is found.
    OSMS::FindChannelInternal(Orvan_GetHashID("Early"))->SetOutputMixerName("Late");
    Run(1);
    // Early comes before Late in the list and still sees it at 1.0: 1.0 * 0.5 = 0.5. Feeder sees
    // Late already at 0.5 and takes the master again: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(VolumeOf("Early"), 0.5f);
    EXPECT_FLOAT_EQ(VolumeOf("Feeder"), 0.25f);
    EXPECT_EQ(OSMS::GetMixerVolume(nullptr), 0.5f);
}

TEST_F(SoundMixer, AFadeMovesLinearlyAndStopsRecomputingWhenDone)
{
    Run(1);
    ASSERT_TRUE(Preset("fade", 2.0f));
    // Two seconds are 120 frames, so 60 is halfway from 1.0 to 0.0. The 70 after that run past the
    // end, and then nothing is left to recompute.
    EXPECT_EQ(Run(60), 60);
    EXPECT_NEAR(VolumeOf("A"), 0.5f, 0.01f);
    Run(70);
    EXPECT_FLOAT_EQ(VolumeOf("A"), 0.0f);
    EXPECT_EQ(Run(5), 0);
    EXPECT_FALSE(Preset("nothing", 1.0f));
}

TEST_F(SoundMixer, SoloSilencesTheOthersAndFadesBack)
{
    ASSERT_TRUE(Preset("soloA", 0.0f));
    Run(1);
    EXPECT_FLOAT_EQ(VolumeOf("A"), 1.0f);
    EXPECT_FLOAT_EQ(VolumeOf("Music"), 0.0f);
    EXPECT_TRUE(OSMS::FindChannelInternal(Orvan_GetHashID("A"))->m_bSoloed);
    ASSERT_TRUE(Preset("plainA", 1.0f));
    Run(30);
    // Music climbs from 0 back to its own 0.5 in 60 frames and is at 0.25 after 30. The solo flag
    // is gone as soon as the fade starts.
    EXPECT_NEAR(VolumeOf("Music"), 0.25f, 0.01f);
    EXPECT_FALSE(OSMS::FindChannelInternal(Orvan_GetHashID("A"))->m_bSoloed);
    Run(31);
    EXPECT_FLOAT_EQ(VolumeOf("Music"), 0.5f);
}

TEST_F(SoundMixer, MutingFadesByTheMuteLevelAndEndsAtZero)
{
    ASSERT_TRUE(Preset("muteA", 1.0f));
    Run(15);
    // A quarter of the fade has passed: 1 - 15/60 = 0.75. The flag turns true when the fade ends,
    // not when it begins.
    EXPECT_NEAR(VolumeOf("A"), 0.75f, 0.01f);
    EXPECT_FALSE(OSMS::FindChannelInternal(Orvan_GetHashID("A"))->m_bMuted);
    Run(46);
    EXPECT_EQ(VolumeOf("A"), 0.0f);
    EXPECT_TRUE(OSMS::FindChannelInternal(Orvan_GetHashID("A"))->m_bMuted);
}

TEST_F(SoundMixer, ResetAppliesTheDefaultToTheChannelsItLists)
{
    ASSERT_TRUE(Preset("fade", 0.0f));
    Orvan_Sound_Mixer_Channel_Settings xHalf;
    xHalf.m_fVolume = 0.5f;
    OSMS::FindChannelInternal(Orvan_GetHashID("Late"))->Set(xHalf, 0.0f);
    Orvan_Sound_System::Reset();
    Run(1);
    EXPECT_FLOAT_EQ(VolumeOf("A"), 1.0f);
    EXPECT_FLOAT_EQ(VolumeOf("Late"), 0.5f);
}

TEST_F(SoundMixer, Message40AppliesAPreset)
{
    // Big-endian: the hash of the preset in the first four bytes, the fade time as a float in the
    // next four.
    u8 aucPayload[8];
    Orvan_BE_WriteU32(aucPayload, Orvan_GetHashID("fade"));
    Orvan_BE_WriteF32(aucPayload + 4, 0.0f);
    Orvan_Message xMessage = {};
    xMessage.uType = 40;
    xMessage.uDataSize = sizeof(aucPayload);
    xMessage.pData = aucPayload;
    Orvan_Network::ClientMessageHandler(&xMessage);
    Run(1);
    EXPECT_FLOAT_EQ(VolumeOf("A"), 0.0f);
}

TEST_F(SoundMixer, OneMixerChunkOnlyAndNothingOfABrokenOne)
{
    // A second chunk, a newer version and a cut one are all refused.
    for (u32 uVersion : {1u, 2u})
    {
        ChunkFileWriter xLevel;
        SoundChunkWriter::Mixer xMixer;
        xMixer.uVersion = uVersion;
        xMixer.xChannels = {{"Z", "", {}}};
        AddMixer(xLevel, xMixer);
        ASSERT_TRUE(LoadLevel(xLevel));
        EXPECT_EQ(OSMS::FindChannelInternal(Orvan_GetHashID("Z")), nullptr);
    }
    // The core mixer has to go first, or the cut chunk would be refused as a second one and prove
    // nothing.
    Orvan_Sound_System::Shutdown();
    ChunkFileWriter xCut;
    SoundChunkWriter::Mixer xMixer;
    xMixer.xChannels = {{"Z", "", {}}, {"Y", "Z", {}}};
    xMixer.xPresets = {{"p", {{"Z", {}}}}};
    AddMixer(xCut, xMixer);
    std::vector<u8> xContent = xCut.Finish(false);
    xContent.resize(xContent.size() - 6);
    // The size is written after the cut, so the chunk's frame agrees with itself and just the
    // mixer data inside ends too early.
    Orvan_BE_WriteU32(&xContent[4], static_cast<u32>(xContent.size()));
    xContent.insert(xContent.end(), 16, 0);
    m_xDisc.Write("Sounds/GmSnd.orvBE", AssetFileWriter::MakePlainFile(xContent));
    Orvan_Sound_System::Initialise();
    EXPECT_EQ(OSMS::FindChannelInternal(Orvan_GetHashID("Z")), nullptr);
    // The cut is at the end, behind both channels, so channels already read must be dropped again.
    EXPECT_EQ(OSMS::s_pxInstance->m_uChannelCount, 0u);
    EXPECT_FALSE(Preset("p", 0.0f));
}
