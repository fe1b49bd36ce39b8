// The start-up warning screen: its two pictures read in the console's
// language, faded in, shown for their times and faded out, before the game's
// first frame; and the built-in font's text.
#include "engine/platform/Orvan_GX.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "console/dvd/Console_DVD.h"
#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "console/os/Console_OS.h"
#include "console/sc/Console_SC.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_DeferredFree.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/platform/Orvan_Vela_ROMFont.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "engine/render/Orvan_Render.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/ShellRun.h"
#include "tests/support/TestDisc.h"
#include "tools/TPLWriter.h"

namespace GX = Console::GX;

namespace
{
constexpr u32 STRAP_FORMAT = 1;

class WarningScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Console::OS::GetHostSettings().bHeadless = true;
        Console::OS::SetManualTime(true);
        Console::SC::SetLanguage(Console::SC::LANGUAGE_ENGLISH);
        Console::SC::SetAspectRatio(Console::SC::ASPECT_RATIO_4_3);
        Orvan_Vela_Video::s_bCaptureCommands = true;
        Orvan_Vela_Video::s_szScreenshotPath.clear();
        Orvan_Core::PlatformInitialise();
        Orvan_FileAccess::Initialise();
    }
    void TearDown() override
    {
        Orvan_GX::Shutdown();
        Orvan_FileAccess::Shutdown();
        Orvan_Core::PlatformShutdown();
        Orvan_Vela_Video::s_bCaptureCommands = false;
        Console::OS::SetManualTime(false);
        Console::SC::SetLanguage(Console::SC::LANGUAGE_ENGLISH);
        Console::SC::SetAspectRatio(Console::SC::ASPECT_RATIO_4_3);
    }
    void WriteScreen(const char* szName, u16 uTexel)
    {
        m_xDisc.Write(std::string("Graphics/StrapReminder/us/") + szName + "_640x480_English.tpl",
                      TPLWriter_Write({TPLWriter_SolidRGB5A3(8, 8, uTexel)}));
    }
    // Starts the graphics layer (state 0 and the thread's fade-in), then runs
    // game frames of 1/60 s until the game's own frames begin; the frames
    // that took.
    int RunUntilTheGameDraws()
    {
        GX::Capture::Clear();
        Orvan_GX::Initialise();
        while (Orvan_GX::s_uVelaStrapState.load() < 3)
            Console::OS::YieldThread();
        int iFrames = 0;
        while (!Orvan_GX::s_bCompletelyDoneStrap && iFrames < 3000)
        {
            Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK / 60);
            Orvan_Render::BeginFrame();
            Orvan_Render::EndFrame();
            ++iFrames;
        }
        return iFrames;
    }
    // The warning screen's draws: texels drawn and grey level.
    struct StrapDraw
    {
        const void* pTexels;
        int iGrey;
        float fLeft, fRight;
    };
    static std::vector<StrapDraw> StrapDraws()
    {
        std::vector<StrapDraw> x;
        for (const GX::Capture::Draw& d : GX::Capture::Draws())
        {
            if (d.uFormat != STRAP_FORMAT || d.axVertices.size() != 4)
                continue;
            x.push_back({d.xState.axTexMaps[0].pData, d.xState.axTevRegs[1].r, d.axVertices[0].afPos[0],
                         d.axVertices[1].afPos[0]});
        }
        return x;
    }
    // The texels of each run of draws of one picture.
    static std::vector<const void*> Pictures(const std::vector<StrapDraw>& x)
    {
        std::vector<const void*> xRuns;
        for (const StrapDraw& d : x)
            if (xRuns.empty() || xRuns.back() != d.pTexels)
                xRuns.push_back(d.pTexels);
        return xRuns;
    }

    TestDisc m_xDisc;
};
} // namespace

TEST_F(WarningScreen, NamesFollowTheConsolesLanguage)
{
    struct Case
    {
        unsigned char ucLanguage;
        const char* szScreenA;
    };
    for (const Case& k : {Case{Console::SC::LANGUAGE_ENGLISH, "Graphics/StrapReminder/us/strapA_640x480_English.tpl"},
                          Case{Console::SC::LANGUAGE_GERMAN, "Graphics/StrapReminder/us/strapA_640x480_English.tpl"},
                          Case{Console::SC::LANGUAGE_FRENCH, "Graphics/StrapReminder/us/strapA_640x480_French.tpl"},
                          Case{Console::SC::LANGUAGE_SPANISH, "Graphics/StrapReminder/us/strapA_640x480_Spanish_US.tpl"},
                          Case{Console::SC::LANGUAGE_JAPANESE, "Graphics/StrapReminder/us/strapA_640x480_English.tpl"}})
    {
        Console::SC::SetLanguage(k.ucLanguage);
        EXPECT_STREQ(Orvan_GX::GetStrapFilename(Orvan_GX::GetStrapLanguage(), false, false), k.szScreenA);
    }
    EXPECT_STREQ(Orvan_GX::GetStrapFilename(4, true, true), "Graphics/StrapReminder/eu/strapB_640x480_Spanish_EU.tpl");
    EXPECT_STREQ(Orvan_GX::GetStrapFilename(8, false, true), "Graphics/StrapReminder/us/strapB_640x480_Dutch.tpl");

    // Fades: in over state 1, out over state 9.
    EXPECT_EQ(Orvan_GX::StrapConstantColour(1, 0), 0);
    EXPECT_EQ(Orvan_GX::StrapConstantColour(1, 250), 127);
    EXPECT_EQ(Orvan_GX::StrapConstantColour(1, 500), 255);
    EXPECT_EQ(Orvan_GX::StrapConstantColour(9, 250), 128);
    EXPECT_EQ(Orvan_GX::StrapConstantColour(9, 500), 0);
    EXPECT_EQ(Orvan_GX::StrapConstantColour(4, 1234), 255);
}

TEST_F(WarningScreen, BothPicturesShowInTurnThenTheGameBegins)
{
    WriteScreen("strapA", 0xFC00); // red
    WriteScreen("strapB", 0x801F); // blue
    const int iFrames = RunUntilTheGameDraws();
    // About 21 seconds of warning screen, the fade-in on the thread included.
    EXPECT_GE(iFrames, 20 * 60);
    EXPECT_LE(iFrames, 21 * 60);
    EXPECT_TRUE(Orvan_GX::s_bStrapReminderShown.load());
    EXPECT_EQ(Orvan_GX::s_uVelaStrapState.load(), 10u);

    const std::vector<StrapDraw> x = StrapDraws();
    ASSERT_GT(x.size(), 100u);
    const std::vector<const void*> xPictures = Pictures(x);
    ASSERT_EQ(xPictures.size(), 4u) << "A, B, A, B (the fade-out keeps B)";
    EXPECT_NE(xPictures[0], xPictures[1]);
    EXPECT_EQ(xPictures[0], xPictures[2]);
    EXPECT_EQ(xPictures[1], xPictures[3]);
    // Faded in from black, full in the middle, faded out at the end.
    EXPECT_LT(x.front().iGrey, 20);
    EXPECT_EQ(x[x.size() / 2].iGrey, 255);
    EXPECT_LT(x.back().iGrey, 20);
    for (size_t i = 1; i < 30; ++i)
        EXPECT_GE(x[i].iGrey, x[i - 1].iGrey);
    EXPECT_EQ(x[x.size() / 2].fLeft, 0.0f);
    EXPECT_EQ(x[x.size() / 2].fRight, 640.0f);
}

TEST_F(WarningScreen, AHeadlessRunFadesInBeforeStartUpGoesOn)
{
    // With the manual clock the fade-in is not left to a thread racing the
    // game's frames: it is done when the graphics layer has started, half a
    // second of the clock later, so every run takes the same frames.
    WriteScreen("strapA", 0xFC00);
    WriteScreen("strapB", 0x801F);
    const std::int64_t iBefore = Console::OS::GetTime();
    Orvan_GX::Initialise();
    EXPECT_GE(Orvan_GX::s_uVelaStrapState.load(), 3u);
    EXPECT_FALSE(Orvan_GX::s_bStrapReminderShown.load()) << "the pictures are still to be shown";
    const std::int64_t iTicksPerMs = Console::OS::BUS_CLOCK / 4 / 1000;
    EXPECT_NEAR(static_cast<double>((Console::OS::GetTime() - iBefore) / iTicksPerMs), 500.0, 34.0);
}

// Pictures padded with zeros to just under the 2 GiB the drive can address
// (sparse files) are read only as far as their headers say, shown, and each
// named in one line.
TEST_F(WarningScreen, PaddedPicturesAreReadAsFarAsTheirHeadersSayAndNamed)
{
    WriteScreen("strapA", 0xFC00);
    WriteScreen("strapB", 0x83E0);
    for (const char* szName : {"strapA", "strapB"})
        ASSERT_EQ(truncate((m_xDisc.Root() + "/Graphics/StrapReminder/us/" + szName + "_640x480_English.tpl").c_str(),
                           0x7FFFFFE0),
                  0)
            << szName;
    NewConsoleLines();
    const long long iBefore = BytesReadBy(getpid());
    RunUntilTheGameDraws();
    EXPECT_LT(BytesReadBy(getpid()) - iBefore, 1 << 20) << "the padding was read";
    const std::vector<const void*> xPictures = Pictures(StrapDraws());
    ASSERT_EQ(xPictures.size(), 4u) << "A, B, A, B: both pictures are shown";
    EXPECT_NE(xPictures[0], xPictures[1]);
    const std::vector<std::string> axLines = NewConsoleLines();
    for (const char* szName : {"strapA", "strapB"})
    {
        std::vector<std::string> axNaming;
        for (const std::string& szLine : axLines)
            if (szLine.find(szName) != std::string::npos)
                axNaming.push_back(szLine);
        ASSERT_EQ(axNaming.size(), 1u) << szName;
        EXPECT_NE(axNaming[0].find("is damaged: 2147483"), std::string::npos) << axNaming[0];
    }
}

// The drive fails while the warning screen's own thread fades in: that
// thread draws the disc-error screen's frames, and a block retired before
// them stays until the main thread ends a frame, as the main thread may be
// between its reads of it.
TEST_F(WarningScreen, ItsThreadsFramesFreeNothingRetired)
{
    WriteScreen("strapA", 0xFC00);
    WriteScreen("strapB", 0x801F);
    Console::OS::SetManualTime(false); // the fade-in on a thread of its own
    static std::atomic<int> s_iFreed;
    s_iFreed = 0;
    static int s_iBlock = 0;
    const u32 uWaiting = Orvan_DeferredFree::Waiting();
    Orvan_DeferredFree::Retire(&s_iBlock, [](void*) { ++s_iFreed; });
    // No disc for three looks from any thread but this one.
    const std::thread::id xMain = std::this_thread::get_id();
    static std::atomic<int> s_iFailed;
    s_iFailed = 0;
    struct Drive
    {
        ~Drive() { Console::DVD::SetDriveStatusSource({}); }
    } xRestoreTheDrive;
    Console::DVD::SetDriveStatusSource([xMain]() -> int32_t {
        if (std::this_thread::get_id() == xMain || s_iFailed.load() >= 3)
            return Console::DVD::kStateIdle;
        ++s_iFailed;
        return Console::DVD::kStateNoDisc;
    });
    const u32 uFramesBefore = Orvan_Render::s_uFramesEnded;
    Orvan_GX::Initialise();
    while (Orvan_GX::s_uVelaStrapState.load() < 3)
        Console::OS::YieldThread();
    ASSERT_EQ(s_iFailed.load(), 3);
    // The error screen's frames, on that thread.
    ASSERT_GE(Orvan_Render::s_uFramesEnded - uFramesBefore, 3u);
    EXPECT_EQ(s_iFreed.load(), 0);
    EXPECT_EQ(Orvan_DeferredFree::Waiting(), uWaiting + 1);
    Orvan_Render::BeginFrame();
    Orvan_Render::EndFrame();
    EXPECT_EQ(s_iFreed.load(), 1);
    EXPECT_EQ(Orvan_DeferredFree::Waiting(), 0u);
}

TEST_F(WarningScreen, MissingPicturesAndTheWideScreen)
{
    // Without screen A nothing is shown and the game's frames begin at once.
    EXPECT_EQ(RunUntilTheGameDraws(), 1);
    EXPECT_TRUE(StrapDraws().empty());
    Orvan_GX::Shutdown();

    // Without screen B, screen A stands in for it; on 16:9 the picture fills
    // x from 80 to 560 between two bars.
    WriteScreen("strapA", 0xFC00);
    Console::SC::SetAspectRatio(Console::SC::ASPECT_RATIO_16_9);
    RunUntilTheGameDraws();
    const std::vector<StrapDraw> x = StrapDraws();
    ASSERT_GT(x.size(), 3u);
    EXPECT_EQ(Pictures(x).size(), 1u);
    const size_t uMiddle = (x.size() / 6) * 3;
    EXPECT_EQ(x[uMiddle].fLeft, 0.0f);
    EXPECT_EQ(x[uMiddle].fRight, 80.0f);
    EXPECT_EQ(x[uMiddle + 1].fLeft, 80.0f);
    EXPECT_EQ(x[uMiddle + 1].fRight, 560.0f);
    EXPECT_EQ(x[uMiddle + 2].fRight, 640.0f);
}

TEST_F(WarningScreen, TheBuiltInFontDrawsTextOnceTheScreenIsReady)
{
    Orvan_Vela_ROMFont::Initialise();
    EXPECT_EQ(Orvan_Vela_ROMFont::RenderString(10, 10, 0, "A"), 0) << "nothing before the graphics layer is ready";
    RunUntilTheGameDraws();
    Orvan_Render::BeginFrame();
    Orvan_Vela_ROMFont::SetSize(24, 0);
    GX::Capture::Clear();
    const int iWidthA = Orvan_Vela_ROMFont::RenderString(10, 10, 0, "A");
    EXPECT_GT(iWidthA, 0);
    ASSERT_EQ(GX::Capture::Draws().size(), 1u);
    EXPECT_EQ(GX::Capture::Draws()[0].uFormat, 7);
    // A tab moves the pen to the next multiple of 8 x (size + spacing): B
    // starts 192 pixels after the first glyph.
    GX::Capture::Clear();
    Orvan_Vela_ROMFont::RenderString(10, 10, 0, "A\tB");
    ASSERT_EQ(GX::Capture::Draws().size(), 2u);
    EXPECT_FLOAT_EQ(GX::Capture::Draws()[1].axVertices[0].afPos[0] - GX::Capture::Draws()[0].axVertices[0].afPos[0],
                    192.0f);
    // A new line goes back to the start, one leading lower.
    GX::Capture::Clear();
    Orvan_Vela_ROMFont::RenderString(10, 10, 0, "A\nA");
    ASSERT_EQ(GX::Capture::Draws().size(), 2u);
    EXPECT_EQ(GX::Capture::Draws()[1].axVertices[0].afPos[0], GX::Capture::Draws()[0].axVertices[0].afPos[0]);
    EXPECT_GT(GX::Capture::Draws()[1].axVertices[0].afPos[1], GX::Capture::Draws()[0].axVertices[0].afPos[1]);
    Orvan_Render::EndFrame();
}
