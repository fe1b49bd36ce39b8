/*
 * Checks how sounds get into the loaded-sound slots, how they leave them, and how their settings
 * reach the mixer's voices. Resources are written to a test disc, opened at a chosen alignment and
 * loaded into a free slot, after which the slot's load state and data are inspected. Other tests
 * load whole levels and reset the sound system to see which slots survive, or play a sound and
 * read its voice back from the audio layer. The slot tables are shared by the whole process, so a
 * slot has to be unloaded before the next case can load into it.
 */
#include "engine/platform/Orvan_Vela_Sound.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/platform/Orvan_AX.h"
#include "engine/platform/Orvan_Vela_StreamSound.h"
#include "tests/engine/sound/SoundTestSupport.h"
#include "tools/LevelChunkWriter.h"

#include <string>

namespace
{
using namespace SoundTestData;
// A slot the tests here treat as empty; a case that loads into it must unload it again, since a
// slot in use is refused.
constexpr int FREE_INDEX = 1500;

class VelaSound : public SoundTest
{
protected:
    void TearDown() override
    {
        // A test may end with its file still open, after a failed assertion or by design. Cases
        // that close their own file set m_iFile back to -1 so that it is not closed twice.
        if (m_iFile >= 0)
            Orvan_FileAccess::Close(m_iFile);
        SoundTest::TearDown();
    }

    // Opens a file whose resource bytes start at uPosition modulo 32 and
    // leaves it there.
    void OpenAt(u32 uModulo, const std::vector<u8>& xResource)
    {
        // Where the content starts once the file's header is read.
        const u32 uContentStart = 8;
        // The filler is 32 to 63 bytes long and makes header plus filler land on the wanted
        // remainder. For 4 it is (4 + 64 - 8) % 32 + 32 = 60, and 8 + 60 = 68, which leaves 4.
        const u32 uFiller = (uModulo + 64 - uContentStart) % 32 + 32;
        std::vector<u8> xContent(uFiller, 0xEE);
        xContent.insert(xContent.end(), xResource.begin(), xResource.end());
        m_xDisc.Write("res.orvBE", AssetFileWriter::MakePlainFile(xContent));
        m_iFile = Orvan_FileAccess::Open("res.orvBE");
        ASSERT_GE(m_iFile, 0);
        ASSERT_TRUE(Orvan_FileAccess::ProcessOrvanFileHeader(m_iFile));
        ASSERT_TRUE(Orvan_FileAccess::SkipData(m_iFile, static_cast<int>(uFiller)));
        // Confirms the 8 byte header assumed above; with another header size every alignment case
        // would test the wrong position.
        ASSERT_EQ(Orvan_FileAccess::GetFilePosition(m_iFile) % 32, uModulo);
    }

    int m_iFile = -1;
};
} // namespace

TEST_F(VelaSound, ZerosBeforeTheTagFillToThe32ByteBoundary)
{
    const SoundChunkWriter::Sound xSound = Tone(32000, 100);
    struct Case
    {
        u32 uModulo;
        u32 uZeros;
        bool bLoads;
    };
    // Four zeros come first, then more up to the next multiple of 32: 4 + 28, 28 + 4 and 12 + 20
    // all put the tag at 32. Starting at 0, the tag follows the four zeros directly. 29 + 3 also
    // reaches 32, but with only three zeros.
    const Case axCases[] = {
        {4, 28, true},   // four zeros and 24 more
        {28, 4, true},   // the tag right after the four zeros
        {0, 4, true},    // nothing dropped at a boundary
        {12, 20, true},  // 16 more
        {29, 3, false},  // too close to the boundary for a run
        {4, 4, false},   // a run that stops short: no tag where it must be
    };
    for (const Case& c : axCases)
    {
        const std::vector<u8> xResource = SoundChunkWriter::SoundResource(xSound, c.uZeros);
        OpenAt(c.uModulo, xResource);
        EXPECT_EQ(Orvan_Vela_Sound::LoadSoundFromResource(m_iFile, static_cast<int>(xResource.size()), FREE_INDEX),
                  c.bLoads)
            << c.uModulo << " " << c.uZeros;
        if (c.bLoads)
        {
            EXPECT_EQ(Orvan_Vela_Sound::s_axSoundLoadStatus[FREE_INDEX], Orvan_Vela_Sound::LOAD_STATE_LEVEL);
            EXPECT_EQ(Orvan_AX::s_axLoadedSounds[FREE_INDEX].uDataBytes, xSound.xAdpcm.xData.size());
            // Frees the slot for the next case, and shows that a level sound, unlike a permanent
            // one, may be unloaded.
            EXPECT_TRUE(Orvan_Vela_Sound::UnloadSound(FREE_INDEX));
        }
        Orvan_FileAccess::Close(m_iFile);
        m_iFile = -1;
    }
}

TEST_F(VelaSound, AHeaderMustFitItsData)
{
    struct Case
    {
        const char* pszWhat;
        // Sample addresses in nibbles; the case "as written" leaves both at -1.
        i64 iStart, iEnd;
        u32 uRate;
        u32 uCutData; // bytes of data left out
        bool bLoads;
    };
    const SoundChunkWriter::Sound xBase = Tone(32000, 100);
    // Each byte holds two nibbles counted from 0, so 8 bytes would end at nibble 15. One address
    // further lies outside the data.
    const i64 iLastNibble = 2 * static_cast<i64>(xBase.xAdpcm.xData.size()) - 1;
    // The limits are tried from both sides where it matters: the last nibble loads and the next
    // does not. 256001 is one more than 8 * 32000.
    const Case axCases[] = {
        {"as written", -1, -1, 32000, 0, true},
        {"end on the last nibble", -1, iLastNibble, 32000, 0, true},
        {"end past the data", -1, iLastNibble + 1, 32000, 0, false},
        {"start past the end", 20, 10, 32000, 0, false},
        {"rate 0", -1, -1, 0, 0, false},
        {"rate past eight times the output", -1, -1, 256001, 0, false},
        {"no frame of data", 0, 0, 32000, static_cast<u32>(xBase.xAdpcm.xData.size()), false},
    };
    for (const Case& c : axCases)
    {
        SoundChunkWriter::Sound xSound = xBase;
        xSound.iStartAddress = c.iStart;
        xSound.iEndAddress = c.iEnd;
        xSound.uSampleRate = c.uRate;
        std::vector<u8> xResource = SoundChunkWriter::SoundResource(xSound);
        xResource.resize(xResource.size() - c.uCutData);
        OpenAt(0, xResource);
        EXPECT_EQ(Orvan_Vela_Sound::LoadSoundFromResource(m_iFile, static_cast<int>(xResource.size()), FREE_INDEX),
                  c.bLoads)
            << c.pszWhat;
        // The result is not checked, because after a refused load there is nothing to unload.
        Orvan_Vela_Sound::UnloadSound(FREE_INDEX);
        Orvan_FileAccess::Close(m_iFile);
        m_iFile = -1;
    }
    // A resource that is not DSP ADPCM, and a slot in use, are refused.
    std::vector<u8> xWrongTag = SoundChunkWriter::SoundResource(xBase);
    xWrongTag[0] = 'X';
    OpenAt(0, xWrongTag);
    EXPECT_FALSE(Orvan_Vela_Sound::LoadSoundFromResource(m_iFile, static_cast<int>(xWrongTag.size()), FREE_INDEX));
    EXPECT_FALSE(Orvan_Vela_Sound::LoadSoundFromResource(m_iFile, 200, Orvan_Sound_System::GetLoadedIndex(TONE)));
}

TEST_F(VelaSound, PermanentSoundsStayAndLevelSoundsGo)
{
    // TONE is loaded as a permanent sound by the time the test body runs, so it stands for the
    // sounds that a reset must leave alone.
    const int iTone = Orvan_Sound_System::GetLoadedIndex(TONE);
    EXPECT_EQ(Orvan_Vela_Sound::s_axSoundLoadStatus[iTone], Orvan_Vela_Sound::LOAD_STATE_PERMANENT);
    EXPECT_FALSE(Orvan_Vela_Sound::UnloadSound(iTone));
    ChunkFileWriter xLevel;
    SoundChunkWriter::AddSound(xLevel, "level\\tone", 600, Tone(32000, 100));
    ASSERT_TRUE(LoadLevel(xLevel));
    // The slot number is looked up before the reset so that the same slot can be examined after
    // it.
    const int iLevel = Orvan_Sound_System::GetLoadedIndex(600);
    EXPECT_EQ(Orvan_Vela_Sound::s_axSoundLoadStatus[iLevel], Orvan_Vela_Sound::LOAD_STATE_LEVEL);
    Orvan_Sound_System::Reset();
    EXPECT_EQ(Orvan_Vela_Sound::s_axSoundLoadStatus[iLevel], Orvan_Vela_Sound::LOAD_STATE_NONE);
    EXPECT_EQ(Orvan_AX::s_axLoadedSounds[iLevel].pucData, nullptr);
    EXPECT_NE(Orvan_AX::s_axLoadedSounds[iTone].pucData, nullptr);
}

TEST_F(VelaSound, AFinishedOneShotStaysStoppedWhenUnpaused)
{
    int iHandle = Orvan_Sound_System::CreateSound(CLICK);
    ASSERT_TRUE(Orvan_Sound_System::PlaySound(iHandle, false));
    const int iVoice = Orvan_Sound_System::GetActiveSound(iHandle)->m_iVoice;
    Frames(1);
    EXPECT_FALSE(Orvan_AX::IsSoundPlaying(iVoice));
    // A finished one-shot's voice rests on the zero buffer, not on the sound's own data.
    EXPECT_EQ(Console::AX::GetVoiceCurrentAddress(VoiceOf(iHandle)), Orvan_AX::s_uZeroBuffer);
    EXPECT_TRUE(Orvan_AX::PauseSound(iVoice));
    // A paused sound counts as playing even when it had already finished; unpausing must bring
    // back the stopped state instead of starting it again.
    EXPECT_TRUE(Orvan_AX::IsSoundPlaying(iVoice));
    EXPECT_TRUE(Orvan_AX::UnpauseSound(iVoice));
    EXPECT_FALSE(Orvan_AX::IsSoundPlaying(iVoice));
    // Without a voice every setting fails and destroying succeeds.
    Console::AX::DropVoice(Console::AX::GetVoiceIndex(VoiceOf(iHandle)));
    EXPECT_FALSE(Orvan_AX::SetVolume(iVoice, 1.0f));
    EXPECT_FALSE(Orvan_AX::SetPan(iVoice, 0.5f));
    EXPECT_FALSE(Orvan_AX::PauseSound(iVoice));
    EXPECT_TRUE(Orvan_AX::DestroySound(iVoice));
}

TEST_F(VelaSound, VolumePanAndFadeBecomeChannelSettings)
{
    int iHandle = Orvan_Sound_System::CreateSound(TONE);
    ASSERT_TRUE(Orvan_Sound_System::PlaySound(iHandle, true));
    const int iVoice = Orvan_Sound_System::GetActiveSound(iHandle)->m_iVoice;
    struct Case
    {
        float fVolume, fPan, fFade;
        int iInput, iPan, iSurroundPan;
    };
    // Volume becomes tenths of a decibel, cut toward zero: 0.75 is -24.99, hence -24. Silence and
    // 1e-6, which would be -1200, both stop at -960. Pan and fade are scaled by 127, so 0.5 gives
    // 63; NAN and negative values give 0.
    const Case axCases[] = {
        {0.75f, 0.5f, 1.0f, -24, 63, 127},
        {1.0f, 0.0f, 0.0f, 0, 0, 0},
        {0.0f, 1.0f, 0.5f, -960, 127, 63},
        {1e-6f, NAN, -3.0f, -960, 0, 0},
    };
    for (const Case& c : axCases)
    {
        EXPECT_TRUE(Orvan_Vela_Sound::SetSoundVolumePanAndFade(iVoice, c.fVolume, c.fPan, c.fFade));
        Console::AX::ChannelState xState;
        ASSERT_TRUE(Console::AX::GetChannel(VoiceOf(iHandle), xState));
        EXPECT_EQ(xState.iInput, c.iInput) << c.fVolume;
        EXPECT_EQ(xState.iPan, c.iPan) << c.fPan;
        EXPECT_EQ(xState.iSurroundPan, c.iSurroundPan) << c.fFade;
        // Even volume 0 is expressed through the input level alone, without the mute flag.
        EXPECT_FALSE(xState.uMode & Console::AX::MIX_MODE_MUTE);
    }
}

TEST_F(VelaSound, StreamedSoundsRegisterFromTheirTableUpToFourFiles)
{
    // The levels are loaded with no reset between them, so their file names pile up and level i
    // takes entry i. The fifth still loads, but its sound is not registered and its hash gives ID
    // 0.
    for (int i = 0; i < 5; ++i)
    {
        ChunkFileWriter xLevel;
        const std::string xName = "stream" + std::to_string(i);
        SoundChunkWriter::AddStreamedSounds(xLevel, "table",
                                            {{Orvan_GetHashID(xName.c_str()), 64, 1000}, {0, -4, 10}});
        ASSERT_TRUE(LoadLevel(xLevel, (xName + ".orvBE").c_str()));
        const u32 uID = Orvan_Sound_System::GetSoundIDFromHash(Orvan_GetHashID(xName.c_str()));
        if (i < 4)
        {
            ASSERT_NE(uID, 0u) << i;
            const int iIndex = Orvan_Sound_System::GetLoadedIndex(uID);
            EXPECT_EQ(Orvan_Vela_Sound::s_axSoundLoadStatus[iIndex], Orvan_Vela_Sound::LOAD_STATE_STREAMED);
            EXPECT_EQ(Orvan_Vela_Sound::s_axSoundFileData[iIndex].uOffset, 64u);
            // The slot keeps an index into the file name table, not the path itself.
            EXPECT_EQ(Orvan_Vela_Sound::s_axSoundFileData[iIndex].iFilename, i);
            EXPECT_STREQ(Orvan_Vela_Sound::s_axSoundFilenames[i].acPath, (xName + ".orvBE").c_str());
        }
        else
        {
            EXPECT_EQ(uID, 0u);
        }
    }
    // A stream voice plays until its player reports the end.
    int iHandle = Orvan_Sound_System::CreateSound(
        Orvan_Sound_System::GetSoundIDFromHash(Orvan_GetHashID("stream0")));
    EXPECT_TRUE(Orvan_Sound_System::PlaySound(iHandle, false));
    EXPECT_TRUE(Orvan_Sound_System::SoundIsPlaying(iHandle));
    // The level's files go at the reset.
    Orvan_Sound_System::Reset();
    EXPECT_EQ(Orvan_Vela_Sound::s_uNumFilenames, 0u);
}

TEST(VelaStreamSound, StreamNamesTakeTheStreamExtension)
{
    struct Case
    {
        const char* pszName;
        const char* pszPath;
    };
    // Only the part after the last dot of the file name is replaced, so the dot in the folder
    // "fx.old" stays and "a.b.c" loses just its "c".
    const Case axCases[] = {
        {"music\\theme.wav", "music/theme.bik"},
        {"music\\theme", "music/theme.bik"},
        {"fx.old\\loop", "fx.old/loop.bik"},
        {"a.b.c", "a.b.bik"},
    };
    for (const Case& c : axCases)
    {
        char acPath[Orvan_Vela_StreamSound::PATH_SIZE];
        ASSERT_TRUE(Orvan_Vela_StreamSound::MakePath(c.pszName, acPath, sizeof(acPath)));
        EXPECT_STREQ(acPath, c.pszPath);
    }
    // "abc.bik" with its terminator fills the 8 bytes exactly, while "long_name.bik" would need 14
    // and is refused.
    char acSmall[8];
    EXPECT_FALSE(Orvan_Vela_StreamSound::MakePath("long_name", acSmall, sizeof(acSmall)));
    EXPECT_TRUE(Orvan_Vela_StreamSound::MakePath("abc", acSmall, sizeof(acSmall)));
}
