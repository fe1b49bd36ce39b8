#pragma once
// The sound tests' set-up: the whole sound system over a disc whose core
// sound file a test may choose, the console's audio mixed only when a test
// asks (Frames), and one listener at the origin looking along +z.
#include "console/ax/Console_AX.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/platform/Orvan_AX.h"
#include "engine/platform/Orvan_Vela_Reel.h"
#include "engine/sound/Orvan_Sound_System.h"
#include "tests/support/TestDisc.h"
#include "tools/AssetFileWriter.h"
#include "tools/ChunkFileWriter.h"
#include "tools/SoundChunkWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace SoundTestData
{
// Sounds of the standard core file, by fixed ID.
constexpr u32 TONE = 100;     // 1 kHz, 0.25 s at 32 kHz
constexpr u32 TONE_16K = 101; // the same at 16 kHz
constexpr u32 CLICK = 102;    // 100 samples at 32 kHz
const char* const TONE_NAME = "fx\\tone";
const char* const TONE_16K_NAME = "fx\\tone16";
const char* const CLICK_NAME = "fx\\click";

inline SoundChunkWriter::Sound Tone(u32 uRate, u32 uSamples, bool bLooping = false)
{
    SoundChunkWriter::Sound xSound;
    xSound.uSampleRate = uRate;
    xSound.bLooping = bLooping;
    xSound.xAdpcm = SoundChunkWriter::EncodeAdpcm(SoundChunkWriter::Sine(1000.0f, 10000.0f, uSamples, uRate));
    return xSound;
}

// The three sounds, a sample of each ("s_" and the sound's name) and a
// mixer with "SFX" and "Music" feeding the master and preset "default".
inline void AddStandardCore(ChunkFileWriter& rxWriter)
{
    using namespace SoundChunkWriter;
    Mixer xMixer;
    xMixer.xChannels = {{"SFX", "", {}}, {"Music", "", {}}};
    xMixer.xPresets = {{"default", {{"SFX", {}}, {"Music", {}}}}};
    AddMixer(rxWriter, xMixer);
    AddSound(rxWriter, TONE_NAME, TONE, Tone(32000, 8000));
    AddSound(rxWriter, TONE_16K_NAME, TONE_16K, Tone(16000, 4000));
    AddSound(rxWriter, CLICK_NAME, CLICK, Tone(32000, 100));
    for (const char* pszName : {TONE_NAME, TONE_16K_NAME, CLICK_NAME})
    {
        Sample xSample;
        xSample.xName = std::string("s_") + pszName;
        xSample.uSoundHash = Orvan_GetHashID(pszName);
        AddSample(rxWriter, xSample);
    }
}
} // namespace SoundTestData

// A stream decoder of the tests: its open completes after a number of
// updates, it plays for its length in frame times and records its volume.
class FakeStream : public Orvan_Vela_Reel_Stream
{
public:
    FakeStream(int iEntry, u32 uOffset) : m_iEntry(iEntry), m_uOffset(uOffset) { Open().push_back(this); }
    ~FakeStream() override { std::erase(Open(), this); }
    float GetLength() override
    {
        if (m_iOpenIn > 0)
        {
            --m_iOpenIn;
            return -1.0f;
        }
        return m_fLength;
    }
    float GetPosition() override { return m_fPosition; }
    void SetPaused(bool bPaused) override { m_bPaused = bPaused; }
    void Rewind() override { m_fPosition = 0.0f; }
    bool Decode(bool bLooping) override
    {
        if (m_bPaused)
            return false;
        m_fPosition += Orvan_Timers::s_fFrameTime;
        if (m_fPosition < m_fLength)
            return false;
        if (bLooping)
        {
            m_fPosition -= m_fLength;
            return false;
        }
        m_fPosition = m_fLength;
        return true;
    }
    void SetVolume(float fVolume) override { m_fVolume = fVolume; }

    // The streams open now, oldest first.
    static std::vector<FakeStream*>& Open()
    {
        static std::vector<FakeStream*> s_apxOpen;
        return s_apxOpen;
    }
    // What the next streams open with.
    static inline int s_iOpenAfter = 1;
    static inline float s_fNextLength = 10.0f;

    int m_iEntry;
    u32 m_uOffset;
    int m_iOpenIn = s_iOpenAfter;
    float m_fLength = s_fNextLength;
    float m_fPosition = 0.0f;
    float m_fVolume = -1.0f;
    bool m_bPaused = true;
};

// The sound system over the disc with the writer's chunks as its core sound
// file, the console's audio mixed only when asked, one listener at the origin
// looking along +z (the command console must be up).
inline void StartSound(TestDisc& rxDisc, ChunkFileWriter& rxCore)
{
    Orvan_FileAccess::Initialise();
    Console::AX::SetOutput(Console::AX::OUTPUT_MANUAL);
    rxDisc.Write("Sounds/GmSnd.orvBE", rxCore.FinishPlainFile());
    Orvan_Vela_Reel::s_pfnOpenStream = [](int iEntry, u32 uOffset) -> Orvan_Vela_Reel_Stream* {
        return new FakeStream(iEntry, uOffset);
    };
    Orvan_Timers::s_fFrameTime = 1.0f / 60.0f;
    Orvan_Timers::s_fGameTime = 1.0f / 60.0f;
    Orvan_Timers::s_fGameTimeScale = 1.0f;
    Orvan_Timers::s_bSystemPause = false;
    Orvan_Sound_System::Initialise();
    Orvan_Sound_System::SetUseAutomaticSoundCentre(false);
    Orvan_Sound_System::s_iNumSplitScreens = 1;
    Orvan_Sound_System::SetSoundCentre(0, {0, 0, 0}, Orvan_Matrix_3x3{1, 0, 0, 0, 1, 0, 0, 0, 1});
}

inline void StopSound()
{
    Orvan_Sound_System::Shutdown();
    Orvan_Vela_Reel::s_pfnOpenStream = nullptr;
    Orvan_FileAccess::Shutdown();
    Console::AX::SetOutput(Console::AX::OUTPUT_AUTO);
}

class SoundTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_CommandConsole::EarlyInitialise();
        ChunkFileWriter xCore;
        AddCoreData(xCore);
        StartSound(m_xDisc, xCore);
    }
    void TearDown() override
    {
        StopSound();
        Orvan_CommandConsole::Shutdown();
    }

    virtual void AddCoreData(ChunkFileWriter& rxWriter) { SoundTestData::AddStandardCore(rxWriter); }

    // A level file of the writer's chunks, loaded after the reset point.
    bool LoadLevel(ChunkFileWriter& rxWriter, const char* pszName = "level.orvBE")
    {
        m_xDisc.Write(pszName, rxWriter.FinishPlainFile());
        return Orvan_ChunkLoading_System::LoadOrvanFile(pszName);
    }

    // Game frames of 1/60 s: the sound update, then the audio frames that
    // time has reached (96 samples each, 5 or 6 a frame).
    void Frames(int iCount)
    {
        for (int i = 0; i < iCount; ++i)
        {
            Orvan_Sound_System::Update();
            m_uSamples += 32000;
            const int iAudioFrames = static_cast<int>(m_uSamples / 60 / 96 - m_uAudioFrames);
            m_uAudioFrames += static_cast<u64>(iAudioFrames);
            std::vector<i16> x(static_cast<size_t>(iAudioFrames) * 192);
            Console::AX::RenderFrames(iAudioFrames, x.data());
            m_xOutput.insert(m_xOutput.end(), x.begin(), x.end());
        }
    }

    // The console voice of a sound handle, null when it has none.
    static Console::AX::Voice* VoiceOf(int iHandle)
    {
        const Orvan_ActiveSoundSample* pxSound = Orvan_Sound_System::GetActiveSound(iHandle);
        if (!pxSound || pxSound->m_iVoice < 0)
            return nullptr;
        return Orvan_AX::s_axActiveSounds[pxSound->m_iVoice].pxVoice;
    }
    // The level (tenths of a decibel) last given to a sound's voice; -2000
    // without one.
    static int InputOf(int iHandle)
    {
        Console::AX::ChannelState xState;
        return Console::AX::GetChannel(VoiceOf(iHandle), xState) ? xState.iInput : -2000;
    }

    static constexpr Orvan_Matrix_3x3 IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};
    TestDisc m_xDisc;
    u64 m_uSamples = 0;
    u64 m_uAudioFrames = 0;
    std::vector<i16> m_xOutput;
};
