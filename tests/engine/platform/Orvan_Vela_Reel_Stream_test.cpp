// Streams of the movie kit played as sound: opens queued to the open thread
// (seven may wait), commands given while a stream opens, the end of a stream
// that does not loop, its sound in the audio layer's mix at its volume, and
// under manual time the same sound however slow the open thread is.
#include "engine/platform/Orvan_Vela_Reel.h"

#include "console/ax/Console_AX.h"
#include "console/dvd/Console_DVD.h"
#include "console/os/Console_OS.h"
#include "tests/support/TestDisc.h"
#include "tools/MovieWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace
{
constexpr i16 AMPLITUDE = 16000;

class ReelStreams : public testing::Test
{
protected:
    void SetUp() override
    {
        m_bManual = Console::OS::IsManualTime();
        Console::OS::SetManualTime(true);
        Console::AX::SetOutput(Console::AX::OUTPUT_MANUAL);
        Console::AX::Init();
        MovieWriter::Contents s;
        s.aiSound = MovieWriter::Tone(500.0f, 0.5f, 32000, AMPLITUDE);
        m_xDisc.Write("Sounds/tone.bik", MovieWriter::Write(s));
        m_pfnSaved = Orvan_Vela_Reel::s_pfnOpenStream;
        Orvan_Vela_Reel::s_pfnOpenStream = nullptr;
        Orvan_Vela_Reel::Initialise();
    }
    void TearDown() override
    {
        Orvan_Vela_Reel::HoldOpens(false);
        Orvan_Vela_Reel::s_iOpenDelayMilliseconds = 0;
        Orvan_Vela_Reel::s_pfnOpenStream = m_pfnSaved;
        Console::AX::Quit();
        Console::AX::SetOutput(Console::AX::OUTPUT_AUTO);
        Console::OS::SetManualTime(m_bManual);
    }
    // Updates until the stream has opened; the open thread may be slow on a
    // loaded machine, so the wait is long.
    static bool WaitOpen(Orvan_Vela_Reel& rxStream)
    {
        const auto xGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (rxStream.IsOpening() && std::chrono::steady_clock::now() < xGiveUp)
        {
            rxStream.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return !rxStream.IsOpening();
    }
    static void Step(Orvan_Vela_Reel& rxStream)
    {
        Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK / 60);
        rxStream.Update();
    }
    // The stream stepped n frames as a headless run steps them (the mix
    // follows the clock): what is heard, left and right.
    static std::vector<i16> Hear(Orvan_Vela_Reel& rxStream, int iSteps)
    {
        std::vector<i16> ai;
        int iMixed = 0;
        for (int iStep = 1; iStep <= iSteps; ++iStep)
        {
            Step(rxStream);
            const int iDue = iStep * Console::AX::SAMPLE_RATE / (60 * Console::AX::FRAME_SAMPLES);
            const size_t uAt = ai.size();
            ai.resize(static_cast<size_t>(iDue) * Console::AX::FRAME_SAMPLES * 2);
            Console::AX::RenderFrames(iDue - iMixed, ai.data() + uAt);
            iMixed = iDue;
        }
        return ai;
    }
    // The loudest sample of the next n audio frames.
    static int Loudest(int n)
    {
        std::vector<i16> ai(static_cast<size_t>(n) * Console::AX::FRAME_SAMPLES * 2);
        Console::AX::RenderFrames(n, ai.data());
        int iMax = 0;
        for (i16 i : ai)
            iMax = std::max(iMax, std::abs(static_cast<int>(i)));
        return iMax;
    }
    TestDisc m_xDisc;
    bool m_bManual = false;
    Orvan_Vela_Reel::OpenStream m_pfnSaved = nullptr;
};
} // namespace

TEST_F(ReelStreams, SevenOpensWaitAndAnEighthIsRefused)
{
    Orvan_Vela_Reel::HoldOpens(true);
    std::vector<std::unique_ptr<Orvan_Vela_Reel>> axStreams;
    for (int i = 0; i < 8; ++i)
    {
        axStreams.push_back(std::make_unique<Orvan_Vela_Reel>());
        EXPECT_EQ(axStreams.back()->Create("Sounds/tone.bik"), i < 7) << i;
    }
    EXPECT_EQ(axStreams[0]->GetLength(), -1.0f);
    EXPECT_EQ(axStreams[0]->GetPosition(), 0.0f);
    EXPECT_FALSE(Orvan_Vela_Reel().Create("Sounds/missing.bik"));

    // Released while their opens wait: the open thread closes what it opens.
    for (int i = 0; i < 4; ++i)
        axStreams[static_cast<size_t>(i)]->Release();
    Orvan_Vela_Reel::HoldOpens(false);
    for (size_t i = 4; i < 7; ++i)
        EXPECT_TRUE(WaitOpen(*axStreams[i])) << i;
    EXPECT_NEAR(axStreams[6]->GetLength(), 0.5f, 0.05f);
    axStreams.clear();
    // The slots are free again.
    Orvan_Vela_Reel xAgain;
    EXPECT_TRUE(xAgain.Create("Sounds/tone.bik"));
    EXPECT_TRUE(WaitOpen(xAgain));
}

TEST_F(ReelStreams, PlayAskedWhileOpeningStartsOnOpenAndAStreamEndsAtItsStart)
{
    Orvan_Vela_Reel::HoldOpens(true);
    Orvan_Vela_Reel xStream;
    ASSERT_TRUE(xStream.Create("Sounds/tone.bik"));
    xStream.SetVolume(1.0f);
    xStream.Play(false);
    Orvan_Vela_Reel::HoldOpens(false);
    ASSERT_TRUE(WaitOpen(xStream));
    Step(xStream);
    EXPECT_GT(Loudest(20), AMPLITUDE * 9 / 10) << "heard at its volume";

    int iSteps = 0;
    while (!xStream.IsFinished() && iSteps < 200)
    {
        Step(xStream);
        Loudest(11);
        ++iSteps;
    }
    EXPECT_TRUE(xStream.IsFinished());
    EXPECT_NEAR(iSteps, 30, 4) << "half a second of sound";
    EXPECT_EQ(xStream.GetPosition(), 0.0f) << "it rests at its start";
    Loudest(60);
    EXPECT_EQ(Loudest(10), 0) << "and is silent";

    // Played again at volume 0: never quite silent.
    xStream.SetVolume(0.0f);
    xStream.Play(true);
    for (int i = 0; i < 5; ++i)
        Step(xStream);
    const int iQuiet = Loudest(20);
    EXPECT_GT(iQuiet, 0);
    EXPECT_LE(iQuiet, AMPLITUDE * 100 / 32768 + 2);
}

TEST_F(ReelStreams, UnderManualTimeASlowOpenIsHeardAsAQuickOne)
{
    // A stream played at once: what is heard, frame by frame.
    const auto HearOpenedAfter = [](int iOpenDelay) {
        Orvan_Vela_Reel::s_iOpenDelayMilliseconds = iOpenDelay;
        Orvan_Vela_Reel xStream;
        EXPECT_TRUE(xStream.Create("Sounds/tone.bik"));
        xStream.SetVolume(1.0f);
        xStream.Play(false);
        return Hear(xStream, 24);
    };
    const std::vector<i16> xQuick = HearOpenedAfter(0);
    const std::vector<i16> xSlow = HearOpenedAfter(250);
    ASSERT_EQ(xQuick.size(), xSlow.size());
    // Heard within its first tenth of a second, at its volume.
    int iEarly = 0;
    for (size_t i = 0; i < static_cast<size_t>(Console::AX::SAMPLE_RATE / 10) * 2; ++i)
        iEarly = std::max(iEarly, std::abs(static_cast<int>(xSlow[i])));
    EXPECT_GT(iEarly, AMPLITUDE * 9 / 10);
    EXPECT_TRUE(xQuick == xSlow) << "the slow open is heard otherwise";
}

TEST_F(ReelStreams, ALoopedStreamGoesOnWithoutABreakAtItsLoopPoints)
{
    // Half a second of a 500 Hz tone is 250 whole periods: played in a loop
    // it is heard as one unbroken tone, each sample equal to the one a period
    // (64 samples) before it, across three loop points; at the mixer's rate,
    // and at one resampled to it.
    for (const u32 uRate : {32000u, 48000u})
    {
        SCOPED_TRACE(uRate);
        MovieWriter::Contents s;
        s.aiSound = MovieWriter::Tone(500.0f, 0.5f, uRate, AMPLITUDE);
        s.uSoundRate = uRate;
        m_xDisc.Write("Sounds/looped.bik", MovieWriter::Write(s));
        Orvan_Vela_Reel xStream;
        ASSERT_TRUE(xStream.Create("Sounds/looped.bik"));
        xStream.SetVolume(1.0f);
        xStream.Play(true);
        ASSERT_TRUE(WaitOpen(xStream));
        const std::vector<i16> ai = Hear(xStream, 110);
        size_t uFirst = 0;
        while (uFirst < ai.size() / 2 && ai[2 * uFirst] == 0)
            ++uFirst;
        const size_t uPeriod = 64;
        const size_t uHeard = ai.size() / 2 - uFirst;
        ASSERT_GT(uHeard, static_cast<size_t>(Console::AX::SAMPLE_RATE) * 16 / 10) << "over three loop points";
        size_t uBreaks = 0;
        // A resampler's filter fills in over its first few samples.
        const size_t uSettled = uFirst + (uRate == Console::AX::SAMPLE_RATE ? 0 : 32);
        for (size_t i = uSettled + uPeriod; i < ai.size() / 2; ++i)
            uBreaks += std::abs(ai[2 * i] - ai[2 * (i - uPeriod)]) > 2 ? 1 : 0;
        EXPECT_EQ(uBreaks, 0u) << "heard from sample " << uFirst << " of " << ai.size() / 2;
    }
}

// A stream that cannot be played is named in one line however often it is
// opened again (a music segment each time it plays), a stream cut short
// however it was cut, and a pipe in a stream's place is never waited on.
TEST_F(ReelStreams, AStreamThatCannotBePlayedIsNamedOnceHoweverOftenItIsOpened)
{
    MovieWriter::Contents s;
    s.aiSound = MovieWriter::Tone(500.0f, 0.5f, 32000, AMPLITUDE);
    const std::vector<u8> xWhole = MovieWriter::Write(s);
    ASSERT_GT(xWhole.size(), 1000u);
    m_xDisc.Write("Sounds/empty.bik", {});
    m_xDisc.Write("Sounds/quarter.bik", std::vector<u8>(xWhole.begin(), xWhole.begin() + long(xWhole.size() / 4)));
    m_xDisc.Write("Sounds/short.bik", std::vector<u8>(xWhole.begin(), xWhole.end() - 1));
    m_xDisc.MakeFolder("Sounds/folder.bik");
    ASSERT_EQ(mkfifo((m_xDisc.Root() + "/Sounds/pipe.bik").c_str(), 0600), 0);
    const struct
    {
        const char* pszName;
        const char* pszReport;
    } axCases[] = {
        {"Sounds/missing.bik", "Movie: \"Sounds/missing.bik\" cannot be played: there is no such file\n"},
        {"Sounds/folder.bik", "Movie: \"Sounds/folder.bik\" cannot be played: it is a folder, not a file\n"},
        {"Sounds/pipe.bik", "Movie: \"Sounds/pipe.bik\" cannot be played: it is a pipe, not a file\n"},
        {"Sounds/empty.bik", "Movie: \"Sounds/empty.bik\" cannot be read: it is empty\n"},
        {"Sounds/quarter.bik", "Movie: \"Sounds/quarter.bik\" is damaged: its end is missing\n"},
        {"Sounds/short.bik", "Movie: \"Sounds/short.bik\" is damaged: its end is missing\n"},
    };
    static std::vector<std::string> s_asReports;
    s_asReports.clear();
    const Console::OS::ReportHook pfnReport =
        Console::OS::SetReportHook([](const char* psz) { s_asReports.push_back(psz); });
    for (const auto& c : axCases)
    {
        for (int iTime = 0; iTime < 3; ++iTime)
        {
            Orvan_Vela_Reel xStream;
            if (!xStream.Create(c.pszName))
                continue;
            // Under manual time the first update takes the open's end.
            xStream.Play(false);
            Hear(xStream, 40);
        }
    }
    Console::OS::SetReportHook(pfnReport);
    std::vector<std::string> asExpected;
    for (const auto& c : axCases)
        asExpected.push_back(c.pszReport);
    EXPECT_EQ(s_asReports, asExpected);

    // The whole stream says nothing and plays to its end.
    s_asReports.clear();
    Console::OS::SetReportHook([](const char* psz) { s_asReports.push_back(psz); });
    Orvan_Vela_Reel xStream;
    m_xDisc.Write("Sounds/whole.bik", xWhole);
    ASSERT_TRUE(xStream.Create("Sounds/whole.bik"));
    xStream.Play(false);
    ASSERT_TRUE(WaitOpen(xStream));
    Hear(xStream, 40);
    Console::OS::SetReportHook(pfnReport);
    EXPECT_TRUE(xStream.IsFinished());
    EXPECT_EQ(s_asReports, std::vector<std::string>{});
}
