#include "console/ax/Console_AX.h"

#include "console/os/Console_OS.h"
#include "tools/SoundChunkWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace
{
namespace AX = Console::AX;
constexpr int FRAME_VALUES = 2 * AX::FRAME_SAMPLES;

class ConsoleAX : public testing::Test
{
protected:
    void SetUp() override
    {
        AX::SetOutput(AX::OUTPUT_MANUAL);
        AX::Init();
    }
    void TearDown() override
    {
        AX::Quit();
        AX::SetOutput(AX::OUTPUT_AUTO);
    }

    // Big-endian 16-bit samples mapped for the voices; the byte address.
    u32 MapPcm16(const std::vector<i16>& xSamples)
    {
        m_xBytes.clear();
        for (i16 i : xSamples)
        {
            m_xBytes.push_back(static_cast<u8>(static_cast<u16>(i) >> 8));
            m_xBytes.push_back(static_cast<u8>(i));
        }
        return AX::MapSampleMemory(m_xBytes.data(), m_xBytes.size());
    }

    // A voice heard at 0 dB, all left, playing PCM from uFirst to uLast
    // (sample addresses), then looping to uLoop or stopping there.
    AX::Voice* Play(u32 uFirst, u32 uLast, bool bLooping, u32 uLoop, float fRatio = 1.0f)
    {
        AX::Voice* pxVoice = AX::AcquireVoice(1, nullptr, 0);
        EXPECT_NE(pxVoice, nullptr);
        AX::InitChannel(pxVoice, 0, 0, -960, -960, -960, 0, 127, 0);
        AX::SetVoiceSrcRatio(pxVoice, fRatio);
        AX::SetVoiceAddress(pxVoice, {static_cast<u16>(bLooping), AX::FORMAT_PCM16, uLoop, uLast, uFirst});
        AX::SetVoiceState(pxVoice, AX::STATE_RUN);
        return pxVoice;
    }

    std::vector<i16> Render(int iFrames)
    {
        std::vector<i16> x(static_cast<size_t>(iFrames) * FRAME_VALUES);
        EXPECT_EQ(AX::RenderFrames(iFrames, x.data()), iFrames);
        return x;
    }

    static std::vector<i16> Left(const std::vector<i16>& x)
    {
        std::vector<i16> xLeft;
        for (size_t i = 0; i < x.size(); i += 2)
            xLeft.push_back(x[i]);
        return xLeft;
    }

    std::vector<u8> m_xBytes;
};

AX::AdpcmState State(std::initializer_list<i16> xPairs = {})
{
    AX::AdpcmState x = {};
    int i = 0;
    for (i16 c : xPairs)
        x.aiCoefficients[i++] = c;
    return x;
}
} // namespace

TEST(ConsoleAXDecoder, FramesDecodeByTheirPredictorAndScale)
{
    struct Case
    {
        const char* pszWhat;
        std::vector<u8> xFrame;
        AX::AdpcmState xState;
        std::vector<i16> xExpected;
    };
    const AX::AdpcmState xZero = State();
    const AX::AdpcmState xSum = State({0, 0, 2048, 0});
    const Case axCases[] = {
        {"no prediction: nibble times 2^scale", {0x03, 0x1F, 0x78}, xZero, {8, -8, 56, -64}},
        {"the last sample added", {0x10, 0x11, 0x1F}, xSum, {1, 2, 3, 2}},
        {"predictor 9 is predictor 1", {0x90, 0x11, 0x1F}, xSum, {1, 2, 3, 2}},
        {"held at the top", {0x1C, 0x77, 0x77}, xSum, {28672, 32767, 32767, 32767}},
        {"held at the bottom", {0x1C, 0x88, 0x88}, xSum, {-32768, -32768, -32768, -32768}},
    };
    for (const Case& c : axCases)
    {
        std::vector<u8> xData = c.xFrame;
        xData.resize(8, 0);
        i16 aiOut[4] = {};
        // From the frame's header, which sets the predictor and scale.
        EXPECT_EQ(AX::DecodeAdpcm(xData.data(), xData.size(), c.xState, 0, 5, aiOut, 4), 4) << c.pszWhat;
        EXPECT_EQ(std::vector<i16>(aiOut, aiOut + 4), c.xExpected) << c.pszWhat;
    }
}

TEST(ConsoleAXDecoder, HistoryCrossesFramesAndReadsStopAtTheData)
{
    // Two frames of "add one" with the running sum: the second frame goes on
    // from the first one's last sample.
    std::vector<u8> xData = {0x10, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                             0x10, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11};
    i16 aiOut[28] = {};
    ASSERT_EQ(AX::DecodeAdpcm(xData.data(), xData.size(), State({0, 0, 2048, 0}), 0, 31, aiOut, 28), 28);
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(aiOut[i], i + 1);
    // An end past the data stops at the data's end.
    EXPECT_EQ(AX::DecodeAdpcm(xData.data(), 8, State({0, 0, 2048, 0}), 0, 1000, aiOut, 28), 14);
}

TEST(ConsoleAXDecoder, TheWritersEncoderKeepsASineCleanAbove30Decibels)
{
    const std::vector<i16> xSine = SoundChunkWriter::Sine(440.0f, 12000.0f, 3200, 32000);
    const SoundChunkWriter::Adpcm xAdpcm = SoundChunkWriter::EncodeAdpcm(xSine);
    AX::AdpcmState xState = {};
    std::copy(std::begin(xAdpcm.aiCoefficients), std::end(xAdpcm.aiCoefficients), xState.aiCoefficients);
    xState.uPredScale = xAdpcm.FirstPredScale();
    std::vector<i16> xOut(xSine.size());
    ASSERT_EQ(AX::DecodeAdpcm(xAdpcm.xData.data(), xAdpcm.xData.size(), xState, 2, xAdpcm.EndNibble(), xOut.data(),
                              static_cast<int>(xOut.size())),
              static_cast<int>(xSine.size()));
    double dSignal = 0.0;
    double dNoise = 0.0;
    for (size_t i = 0; i < xSine.size(); ++i)
    {
        dSignal += double(xSine[i]) * xSine[i];
        dNoise += double(xSine[i] - xOut[i]) * (xSine[i] - xOut[i]);
    }
    EXPECT_GT(10.0 * std::log10(dSignal / dNoise), 30.0);
}

TEST_F(ConsoleAX, AVoiceAtFullLevelPlaysItsSamplesUnchanged)
{
    std::vector<i16> xRamp(300);
    for (size_t i = 0; i < xRamp.size(); ++i)
        xRamp[i] = static_cast<i16>(100 * i - 15000);
    const u32 uBase = MapPcm16(xRamp) / 2;
    AX::Voice* pxVoice = Play(uBase, uBase + 299, false, uBase);
    const std::vector<i16> xLeft = Left(Render(4));
    for (size_t i = 0; i < 300; ++i)
        ASSERT_EQ(xLeft[i], xRamp[i]) << i;
    // Past the last sample: silence, the voice stopped at its loop address.
    for (size_t i = 300; i < xLeft.size(); ++i)
        ASSERT_EQ(xLeft[i], 0) << i;
    EXPECT_EQ(AX::GetVoiceState(pxVoice), AX::STATE_STOP);
    EXPECT_EQ(AX::GetVoiceCurrentAddress(pxVoice), uBase);
}

TEST_F(ConsoleAX, TheRateRatioStretchesHoldsOrSkips)
{
    const std::vector<i16> xOnes(200, 1000);
    const u32 uBase = MapPcm16(xOnes) / 2;
    struct Case
    {
        float fRatio;
        int iSamplesHeard; // of 576
    };
    for (const Case& c : {Case{1.0f, 200}, Case{2.0f, 100}, Case{0.5f, 400}, Case{0.0f, 0}, Case{NAN, 0}})
    {
        AX::Voice* pxVoice = Play(uBase, uBase + 199, false, uBase, c.fRatio);
        const std::vector<i16> xLeft = Left(Render(6));
        int iHeard = 0;
        for (i16 i : xLeft)
            iHeard += i != 0;
        EXPECT_NEAR(iHeard, c.iSamplesHeard, 1) << c.fRatio;
        if (c.iSamplesHeard == 0)
        {
            // A voice at rate 0 keeps its place.
            EXPECT_EQ(AX::GetVoiceState(pxVoice), AX::STATE_RUN);
            EXPECT_EQ(AX::GetVoiceCurrentAddress(pxVoice), uBase + 2);
        }
        AX::FreeVoice(pxVoice);
    }
}

TEST_F(ConsoleAX, ALoopingVoiceGoesBackToItsLoopStart)
{
    const std::vector<i16> xSamples = {1, 2, 3, 4, 5};
    const u32 uBase = MapPcm16(xSamples) / 2;
    Play(uBase, uBase + 4, true, uBase + 2);
    const std::vector<i16> xLeft = Left(Render(1));
    const std::vector<i16> xExpected = {1, 2, 3, 4, 5, 3, 4, 5, 3, 4, 5};
    EXPECT_EQ(std::vector<i16>(xLeft.begin(), xLeft.begin() + 11), xExpected);
}

TEST_F(ConsoleAX, ChannelWritesAreHeardFromTheFrameAfterTheUpdate)
{
    const std::vector<i16> xOnes(2000, 10000);
    const u32 uBase = MapPcm16(xOnes) / 2;
    AX::Voice* pxVoice = Play(uBase, uBase + 1999, false, uBase);
    AX::SetInput(pxVoice, -60); // -6 dB
    std::vector<i16> xLeft = Left(Render(1));
    EXPECT_EQ(xLeft[95], 10000);
    AX::UpdateSettings();
    // The next frame moves to the new level by its end, the one after holds it.
    xLeft = Left(Render(2));
    EXPECT_LT(xLeft[0], 10000);
    EXPECT_GT(xLeft[0], 9000);
    EXPECT_NEAR(xLeft[95], 5012, 2);
    EXPECT_NEAR(xLeft[100], 5012, 2);
    // Muted, then a frame to fade out: silence.
    AX::Mute(pxVoice);
    AX::UpdateSettings();
    xLeft = Left(Render(2));
    EXPECT_EQ(xLeft[100], 0);
}

TEST_F(ConsoleAX, PanKeepsThePowerAndFoldsTheSurround)
{
    const std::vector<i16> xOnes(2000, 10000);
    const u32 uBase = MapPcm16(xOnes) / 2;
    struct Case
    {
        int iPan, iSurround;
        float fLeft, fRight;
    };
    const Case axCases[] = {
        {0, 127, 10000.0f, 0.0f},
        {127, 127, 0.0f, 10000.0f},
        {63, 127, 7114.7f, 7027.2f}, // the centre of the engine's pans: within 0.11 dB
        {64, 0, 4969.0f, 5030.8f},   // behind: 3 dB down
    };
    for (const Case& c : axCases)
    {
        AX::Voice* pxVoice = AX::AcquireVoice(1, nullptr, 0);
        AX::InitChannel(pxVoice, 0, 0, -960, -960, -960, c.iPan, c.iSurround, 0);
        AX::SetVoiceSrcRatio(pxVoice, 1.0f);
        AX::SetVoiceAddress(pxVoice, {0, AX::FORMAT_PCM16, uBase, uBase + 1999, uBase});
        AX::SetVoiceState(pxVoice, AX::STATE_RUN);
        const std::vector<i16> x = Render(1);
        EXPECT_NEAR(x[20], c.fLeft, 10.0f) << c.iPan;
        EXPECT_NEAR(x[21], c.fRight, 10.0f) << c.iPan;
        AX::FreeVoice(pxVoice);
    }
}

TEST_F(ConsoleAX, EveryFrameRunsTheCallbackOnce)
{
    static int s_iCalls = 0;
    s_iCalls = 0;
    AX::RegisterCallback([] { ++s_iCalls; });
    Render(7);
    EXPECT_EQ(s_iCalls, 7);
    EXPECT_EQ(AX::GetFramesMixed(), 7u);
}

TEST_F(ConsoleAX, ADroppedVoiceIsToldAndFreed)
{
    static std::vector<std::uintptr_t> s_xDropped;
    s_xDropped.clear();
    auto fnDrop = [](AX::Voice* pxVoice) { s_xDropped.push_back(AX::GetVoiceUser(pxVoice)); };
    std::vector<AX::Voice*> xVoices;
    for (int i = 0; i < AX::MAX_VOICES; ++i)
        xVoices.push_back(AX::AcquireVoice(1, fnDrop, static_cast<std::uintptr_t>(100 + i)));
    EXPECT_EQ(AX::AcquireVoice(1, fnDrop, 0), nullptr);
    AX::DropVoice(AX::GetVoiceIndex(xVoices[5]));
    EXPECT_EQ(s_xDropped, std::vector<std::uintptr_t>{105});
    EXPECT_NE(AX::AcquireVoice(1, fnDrop, 7), nullptr);
    // A voice of higher priority takes one of lower priority.
    EXPECT_NE(AX::AcquireVoice(5, fnDrop, 8), nullptr);
    EXPECT_EQ(s_xDropped.size(), 2u);
}

TEST_F(ConsoleAX, UnmappedMemoryStopsItsVoicesAndIsNeverRead)
{
    const std::vector<i16> xOnes(2000, 10000);
    const u32 uAddress = MapPcm16(xOnes);
    AX::Voice* pxVoice = Play(uAddress / 2, uAddress / 2 + 1999, false, uAddress / 2);
    Render(1);
    AX::UnmapSampleMemory(uAddress);
    EXPECT_EQ(AX::GetVoiceState(pxVoice), AX::STATE_STOP);
    // A voice sent at memory nobody mapped stops without a sound.
    AX::SetVoiceAddress(pxVoice, {0, AX::FORMAT_PCM16, 0x100, 0x10000, 0x100});
    AX::SetVoiceState(pxVoice, AX::STATE_RUN);
    const std::vector<i16> x = Render(1);
    EXPECT_EQ(*std::max_element(x.begin(), x.end()), 0);
    EXPECT_EQ(AX::GetVoiceState(pxVoice), AX::STATE_STOP);
}

namespace
{
// A WAV file's bytes (removed), checked to be a 16-bit stereo file at 32 kHz
// whose header counts exactly the uFrames audio frames it holds.
void ExpectWavOfFrames(const char* szPath, u32 uFrames)
{
    std::ifstream xIn(szPath, std::ios::binary);
    const std::vector<char> xBytes((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
    std::remove(szPath);
    const u32 uData = uFrames * AX::FRAME_SAMPLES * 4;
    ASSERT_EQ(xBytes.size(), 44u + uData);
    auto fnLE = [&xBytes](size_t i) {
        return u32(u8(xBytes[i])) | u32(u8(xBytes[i + 1])) << 8 | u32(u8(xBytes[i + 2])) << 16 |
               u32(u8(xBytes[i + 3])) << 24;
    };
    EXPECT_EQ(std::string(xBytes.data(), 4), "RIFF");
    EXPECT_EQ(fnLE(4), 36 + uData);
    EXPECT_EQ(fnLE(24), 32000u);
    EXPECT_EQ(fnLE(40), uData);
}

// Starts the library on a WAV file of its own, the clock in manual time.
void StartWav(char (&acPath)[20])
{
    std::snprintf(acPath, sizeof(acPath), "/tmp/dosk_ax_XXXXXX");
    const int iFile = mkstemp(acPath);
    ASSERT_GE(iFile, 0);
    close(iFile);
    Console::OS::SetManualTime(true);
    AX::SetOutput(AX::OUTPUT_WAV, acPath);
    AX::Init();
    EXPECT_EQ(AX::GetOutput(), AX::OUTPUT_WAV);
}

void StopWav()
{
    AX::Quit();
    AX::SetOutput(AX::OUTPUT_AUTO);
    Console::OS::SetManualTime(false);
}
} // namespace

TEST(ConsoleAXOutput, AWavFileFollowsTheClock)
{
    char acPath[20];
    StartWav(acPath);
    Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK); // one second
    AX::Pump();
    EXPECT_EQ(AX::GetFramesMixed(), 333u);
    Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK / 60);
    AX::Pump();
    EXPECT_EQ(AX::GetFramesMixed(), 338u);
    StopWav();
    ExpectWavOfFrames(acPath, 338);
}

// A program stopped while another thread holds the library (here this one)
// still completes its WAV file from the stopping thread: all that was mixed,
// buffered or written, counted by the header; nothing after it.
TEST(ConsoleAXOutput, AWavFileIsCompletedFromAnotherThreadWhileTheLibraryIsHeld)
{
    char acPath[20];
    StartWav(acPath);
    Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK); // past one flush of the buffer
    AX::Pump();
    ASSERT_EQ(AX::GetFramesMixed(), 333u);
    Console::OS::LockInterrupts();
    std::future<AX::WavEnd> xFinished = std::async(std::launch::async, [] { return AX::FinishWavNow(); });
    const bool bInTime = xFinished.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    Console::OS::UnlockInterrupts();
    EXPECT_TRUE(bInTime) << "it waited for the library's lock";
    const AX::WavEnd xEnd = xFinished.get();
    EXPECT_EQ(xEnd.eState, AX::WavEnd::FINISHED);
    EXPECT_DOUBLE_EQ(xEnd.dSeconds, 333.0 * AX::FRAME_SAMPLES / 32000.0);
    EXPECT_EQ(AX::FinishWavNow().eState, AX::WavEnd::NONE) << "completed already";
    Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK);
    AX::Pump();
    EXPECT_FALSE(AX::WavWriteFailed());
    StopWav();
    ExpectWavOfFrames(acPath, 333);
}

// A WAV file whose name no longer leads to it at the end (moved away,
// removed, or another file put in its place during the run) has not kept
// the sound where it was asked for: the WAV fails, said in one line naming
// it, or, completed by a forced stop (which says it in its own line), by
// the state it ends in. One left in place is whole.
TEST(ConsoleAXOutput, AWavFileMovedRemovedOrReplacedDuringTheRunFailsIt)
{
    static std::string s_sReported;
    const struct
    {
        const char* szName;
        bool (*pfnChange)(const std::string& sPath);
    } cases[] = {
        {"left in place", nullptr},
        {"moved away", [](const std::string& s) { return std::rename(s.c_str(), (s + ".away").c_str()) == 0; }},
        {"removed", [](const std::string& s) { return unlink(s.c_str()) == 0; }},
        {"replaced",
         [](const std::string& s) {
             std::ofstream(s + ".other") << "another file";
             return std::rename((s + ".other").c_str(), s.c_str()) == 0;
         }},
    };
    Console::OS::SetReportHook([](const char* sz) { s_sReported += sz; });
    for (const auto& c : cases)
        for (const bool bForced : {false, true})
        {
            const std::string sCase = std::string(c.szName) + (bForced ? ", a forced stop" : "");
            s_sReported.clear();
            char acPath[20];
            StartWav(acPath);
            Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK);
            AX::Pump();
            const bool bChanged = c.pfnChange != nullptr;
            if (bChanged)
            {
                EXPECT_TRUE(c.pfnChange(acPath)) << sCase;
            }
            if (bForced)
            {
                EXPECT_EQ(AX::FinishWavNow().eState, bChanged ? AX::WavEnd::GONE : AX::WavEnd::FINISHED) << sCase;
            }
            StopWav();
            EXPECT_EQ(AX::WavWriteFailed(), bChanged) << sCase;
            const std::string sLine = std::string("Audio: ") + acPath +
                                      " was moved away, removed or replaced during the run: the sound is not there\n";
            EXPECT_EQ(s_sReported, bChanged && !bForced ? sLine : std::string()) << sCase;
            for (const char* szTail : {"", ".away"})
                std::remove((std::string(acPath) + szTail).c_str());
        }
    Console::OS::SetReportHook(nullptr);
}
