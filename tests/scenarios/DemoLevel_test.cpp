// The test room as a player meets it: the view from the start camera, the
// level won by its timer, the lift that arrives. It is started by name from
// the front end's title, on the command console, which the change of level
// closes.
#include "tests/scenarios/FrontEnd.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SkipOrFail.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <vector>

namespace
{
std::string FileBytes(const std::string& szPath)
{
    std::ifstream xIn(szPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(xIn), std::istreambuf_iterator<char>());
}

// Once the title is up, the test room typed on the console, which is left
// for the change of level to close.
void LoadTheTestRoomFromTheTitle(Scenario& rx, Scenario::Actions fnThen = [](Scenario&, const ScenarioRun&) {})
{
    FrontEnd::SkipTheWarningScreen(rx);
    FrontEnd::OnPage(rx, "title", "PressStart", [fnThen](Scenario& s, const ScenarioRun& r) {
        s.Input(std::to_string(r.Frame()) + " 0 key console")
            .Input(std::to_string(r.Frame() + 1) + " 0 type Menu.LoadNamedEpisode testroom")
            .Input(std::to_string(r.Frame() + 1) + " 0 key return");
        fnThen(s, r);
    });
}
} // namespace

TEST(DemoLevel, IsWonByItsTimerWhileTheLiftArrives)
{
    const auto Won = []() {
        Scenario x("demo_level_won");
        LoadTheTestRoomFromTheTitle(x, [](Scenario& s, const ScenarioRun&) {
            s.Console(70, "FrontEnd.Counter").Console(75, "FrontEnd.LiftArrivals").Console(88, "Quit");
        });
        return x.Arg("--verbose").Frames(1000);
    };
    const ScenarioRun r = RunWithShot(Won, "title", 60, "view");
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("title"), 0) << r.StepsTaken() << r.Output();
    EXPECT_TRUE(r.Printed("Level won after 1.01 seconds")) << r.Output();
    EXPECT_TRUE(r.Printed("Lift 106 stopped at lift node 108")) << r.Output();
    EXPECT_EQ(r.Value("FrontEnd.Counter"), "4") << r.Output();
    EXPECT_EQ(r.Value("FrontEnd.LiftArrivals"), "1") << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "view", "demo_level_view"));
}

// A level loaded from the console closes it, as any change of level does:
// a line typed afterwards goes nowhere until the console key opens the
// console again. A press of the console key in the frame after the line,
// made on the console still shown open, leaves it closed.
TEST(DemoLevel, ALevelLoadedFromTheConsoleClosesIt)
{
    const std::string szLine = "> Menu.LoadNamedEpisode testroom";
    for (const bool bKeyAfterTheLine : {false, true})
    {
        SCOPED_TRACE(bKeyAfterTheLine ? "the console key in the frame after the line" : "no key");
        Scenario x("console_closed_by_level");
        LoadTheTestRoomFromTheTitle(x);
        if (bKeyAfterTheLine)
            x.When("key", Logged(szLine), [](Scenario& s, const ScenarioRun&) { s.Key(0, "console"); });
        x.When("won", Logged("Level won after"), [](Scenario& s, const ScenarioRun& r) {
            s.Input(std::to_string(r.Frame()) + " 0 type FrontEnd.LiftArrivals")
                .Input(std::to_string(r.Frame()) + " 0 key return");
            s.Console(10, "FrontEnd.Counter").Console(20, "Quit");
        });
        const ScenarioRun r = x.Arg("--verbose").Frames(1000).Run();
        ASSERT_EQ(r.Status(), 0) << r.Output();
        ASSERT_GE(r.StepFrame("won"), 0) << r.StepsTaken() << r.Output();
        if (bKeyAfterTheLine)
        {
            ASSERT_EQ(r.StepFrame("key"), r.FrameOfLine(szLine) + 1) << r.StepsTaken();
        }
        EXPECT_FALSE(r.Printed("> FrontEnd.LiftArrivals")) << "typed with the console closed\n" << r.Output();
        EXPECT_EQ(r.Values("FrontEnd.Counter").size(), 1u) << "typed once the console key opened it\n" << r.Output();
    }
}

TEST(DemoLevel, AShotOfAFewFramesDrawnIsTheFrameOfARunThatDrawsThemAll)
{
    // Frames nobody looks at skip their draws; what is shot must not show it.
    // The title, then the save data check that A on it opens.
    const uint32_t uEarly = FrontEnd::TITLE, uLate = FrontEnd::SAVE_DATA + 10;
    Scenario xSkipping("shots_skipping");
    FrontEnd::PassTheStartUp(xSkipping);
    xSkipping.Frames(uLate + 5).Shot(uEarly, "early").Shot(uLate, "late");
    // Drawn every frame from the end of the logo clips, which are drawn by
    // their own player.
    Scenario xDrawing("shots_drawing");
    FrontEnd::PassTheStartUp(xDrawing);
    xDrawing.Frames(uLate + 5).Shot(uEarly, "early").Shot(uLate, "late");
    for (uint32_t f = uEarly - 8; f < uLate; f += 2)
        xDrawing.Shot(f, "drawn_" + std::to_string(f));
    const ScenarioRun a = xSkipping.Run();
    const ScenarioRun b = xDrawing.Run();
    ASSERT_EQ(a.Status(), 0) << a.Output();
    ASSERT_EQ(b.Status(), 0) << b.Output();
    for (const char* szShot : {"early", "late"})
    {
        ASSERT_FALSE(a.FramePath(szShot).empty()) << a.Output();
        ASSERT_FALSE(b.FramePath(szShot).empty()) << b.Output();
        EXPECT_EQ(FileBytes(a.FramePath(szShot)), FileBytes(b.FramePath(szShot))) << szShot;
    }
    EXPECT_NE(FileBytes(a.FramePath("early")), FileBytes(a.FramePath("late")));
}

// The programs a run links are kept in this test program's own cache
// folder, never the user's, made for the user alone; a driver that gives no
// program binaries keeps none, and the test cannot tell.
TEST(DemoLevel, TheProgramsARunLinksAreKeptInTheTestProgramsCache)
{
    Scenario x("programs_kept");
    x.Frames(5).Shot(3, "shot");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const char* szCache = std::getenv("XDG_CACHE_HOME");
    ASSERT_NE(szCache, nullptr);
    const std::string szFolder = std::string(szCache) + "/dosk";
    struct stat xInfo;
    std::size_t uPrograms = 0;
    if (stat(szFolder.c_str(), &xInfo) == 0)
        for (const auto& rxEntry : std::filesystem::directory_iterator(szFolder))
            uPrograms += rxEntry.path().filename().string().rfind("program-", 0) == 0 ? 1 : 0;
    if (uPrograms == 0)
        DOSK_SKIP_OR_FAIL("the GL driver gives no program binaries");
    EXPECT_EQ(xInfo.st_mode & 07777, 0700u);
}

// Without program binaries (Mesa's with its own disk cache off) the test
// above skips, saying so; with DOSK_NO_SKIPS=1 it fails.
TEST(DemoLevel, ADriverWithoutProgramBinariesSkipsOrUnderDoskNoSkipsFails)
{
    ExpectSkippedOrFailed("DemoLevel.TheProgramsARunLinksAreKeptInTheTestProgramsCache",
                          "MESA_SHADER_CACHE_DISABLE=true", "the GL driver gives no program binaries");
}

TEST(DemoLevel, TheLastFrameOfARunThatDrawsOnlyItsLastIsTheFrameOfARunThatDrawsThemAll)
{
    // The screenshot of the last frame shown has only the last few frames
    // drawn (none of the warning screen's or the logo clips'), whether the
    // run ends at its frame limit or by a Quit nobody could foresee.
    const uint32_t uEnd = FrontEnd::SAVE_DATA + 10;
    struct Case
    {
        const char* szName;
        bool bQuit;
    };
    for (const Case& c : {Case{"limit", false}, Case{"quit", true}})
    {
        SCOPED_TRACE(c.szName);
        ScratchFolder xShots;
        std::vector<ScenarioRun> axRuns;
        for (bool bDrawing : {false, true})
        {
            Scenario x(std::string("last_frame_") + c.szName + (bDrawing ? "_drawing" : "_skipping"));
            FrontEnd::PassTheStartUp(x);
            x.Arg("--screenshot").Arg(xShots.File(bDrawing ? "drawing.png" : "skipping.png"));
            if (c.bQuit)
                x.Frames(uEnd + 200).Console(uEnd - 1, "Quit");
            else
                x.Frames(uEnd);
            // Shots every other frame have every frame about the end drawn.
            for (uint32_t f = uEnd - 40; bDrawing && f < uEnd + 40; f += 2)
                x.Shot(f, "drawn_" + std::to_string(f));
            axRuns.push_back(x.Run());
            ASSERT_EQ(axRuns.back().Status(), 0) << axRuns.back().Output();
            ASSERT_TRUE(axRuns.back().Printed("Screenshot: " + xShots.File(bDrawing ? "drawing.png" : "skipping.png")))
                << axRuns.back().Output();
        }
        EXPECT_EQ(c.bQuit, axRuns[0].Printed("Quitting")) << axRuns[0].Output();
        const std::string szSkipping = FileBytes(xShots.File("skipping.png"));
        EXPECT_FALSE(szSkipping.empty());
        EXPECT_EQ(szSkipping, FileBytes(xShots.File("drawing.png")));
    }
}

TEST(DemoLevel, AShotNeedsAFrameNumberAndAFile)
{
    // Each refusal names what is wrong with the shot asked for (the usage
    // line that follows names the option whatever went wrong).
    const struct
    {
        const char* pszFrame;
        const char* pszFile;
        const char* pszRefusal;
    } axCases[] = {
        {"soon", "x.png", "dosk: --screenshot-at wants a whole number of frames, not 'soon'"},
        {"-1", "x.png", "dosk: --screenshot-at wants a whole number of frames, not '-1'"},
        {"", "x.png", "dosk: --screenshot-at wants a whole number of frames, not ''"},
        {"10", "", "dosk: --screenshot-at '' wants a file name"},
        {"10", "/", "dosk: --screenshot-at '/' cannot be written: it is a folder"},
        {"10", "/no/such/folder/x.png", "dosk: --screenshot-at '/no/such/folder/x.png' cannot be written"},
    };
    for (const auto& c : axCases)
    {
        Scenario x("shot_refused");
        x.Frames(1).Arg("--screenshot-at").Arg(c.pszFrame).Arg(c.pszFile);
        const ScenarioRun r = x.Run();
        EXPECT_EQ(r.Status(), 2) << r.Output();
        EXPECT_TRUE(r.Printed(c.pszRefusal)) << r.Output();
    }
}
