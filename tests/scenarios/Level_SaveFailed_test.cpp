// A save asked for in a level that cannot be made: the game was begun by
// the level's name and every slot holds another game's save. Save game, or
// Leave level and Yes (save first): the box says the game could not be
// saved; closed with A or B (in a window: Return, a click) it gives back the
// pause menu it was asked from, open and drawn, the level kept and nothing
// written; Resume there and the hero walks, and 2 pauses again at its first
// press.
#include "console/gx/Console_GX.h"
#include "tests/scenarios/FrontEnd.h"
#include "tests/scenarios/Window.h"

#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace
{
using A = const ScenarioRun&;
const char* const NOT_SAVED = "Save: every slot holds another game's save";

// Every slot holds a save of another game's (the slots go by the files'
// names: what they hold is never read here).
void FillEverySlot(const ScratchFolder& rxNand)
{
    for (const char* psz : {"kim.0", "mik.1", "im.2"})
        rxNand.Write(psz, ScratchPattern(0x40000, 7));
}

enum class Asked
{
    SAVE_GAME,
    LEAVE_LEVEL,
};

struct Way
{
    const char* pszName;
    Asked eAsked;
    // The button that closes the box.
    const char* pszClose;
};
void PrintTo(const Way& x, std::ostream* pxOut) { *pxOut << x.pszName; }

// The pause menu's entry a save is asked for by.
const char* EntryOf(Asked e) { return e == Asked::SAVE_GAME ? "Save" : "Leave"; }

class SaveFailedInALevel : public ::testing::TestWithParam<Way>
{
};
} // namespace

TEST_P(SaveFailedInALevel, TheBoxGivesBackThePauseMenuAndTheLevelGoesOn)
{
    const Way& w = GetParam();
    ScratchFolder xNand;
    FillEverySlot(xNand);
    const std::map<std::string, FrontEnd::SavedFile> xBefore = FrontEnd::SavedFiles(xNand.Path());

    Scenario x(std::string("save_failed_") + w.pszName);
    FrontEnd::StartLevel(x, "01_FAR");
    x.Arg("--verbose").Arg("+Game.ShowWhatRuns 1").Arg("+Player.ShowStats 1");
    x.When("playing", Logged("Game.Runs: level"), [](Scenario&, A) {});
    x.TapUntil("paused", "2", "Game.Focus: PauseMenu\n", 0, 40, 40);
    // Save game is the second entry, Leave level the third.
    x.When("asked", Now, [&w](Scenario& s, A) {
        if (w.eAsked == Asked::SAVE_GAME)
            FrontEnd::Taps(s, 20, {"DOWN", "A"}, 14);
        else
            FrontEnd::Taps(s, 20, {"DOWN", "DOWN", "A"}, 14);
    });
    // The question's Yes (lit first) saves, then leaves.
    if (w.eAsked == Asked::LEAVE_LEVEL)
        x.When("yes", Logged("Game.Focus: QuitBox\n"), [](Scenario& s, A) { s.Tap(20, "A"); });
    x.When("failed", Logged("Game.Focus: SaveFailed\n"), [&w](Scenario& s, A) {
        s.Console(10, "GUIMenu.ShowFocusedPage").Tap(40, w.pszClose);
    });
    // Once the box has gone: the page the player is on, then Resume by B.
    x.When("closed", Logged("Game.Focus:"), [](Scenario& s, A) {
        s.Console(20, "GUIMenu.ShowFocusedPage").Tap(50, "B");
    });
    // The stick pushed forward a second and a half, then 2 once.
    x.When("resumed", Logged("Pause over"), [](Scenario& s, A) {
        s.Stick(10, 0.0f, 1.0f).Stick(100, 0.0f, 0.0f).Tap(130, "2");
    });
    x.When("paused again", Logged("Game.Focus: PauseMenu\n"), [](Scenario& s, A) { s.Console(20, "Quit"); });
    const ScenarioRun r = x.Nand(xNand.Path()).Frames(3000).Timeout(400).Run();

    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("failed"), 0) << "the box never showed\n" << r.StepsTaken() << r.Output();
    EXPECT_EQ(r.Count(NOT_SAVED), 1u) << r.Output();
    const std::vector<FrontEnd::PageReport> axShown = FrontEnd::PageReports(r);
    ASSERT_GE(axShown.size(), 1u) << r.Output();
    EXPECT_EQ(axShown[0].szPage, "SaveFailed") << r.Output();
    EXPECT_TRUE(axShown[0].Says("The game could not be saved.")) << r.Output();
    // The box closed, the pause menu it was asked from is back, open, its
    // entry still lit; the level is not left.
    ASSERT_GE(r.StepFrame("closed"), 0) << r.StepsTaken() << r.Output();
    ASSERT_EQ(axShown.size(), 2u) << r.StepsTaken() << r.Output();
    EXPECT_EQ(axShown[1].szPage, "PauseMenu") << r.Output();
    EXPECT_EQ(axShown[1].szState, "open, 0 fading") << r.Output();
    EXPECT_EQ(axShown[1].szWidget, EntryOf(w.eAsked)) << r.Output();
    EXPECT_FALSE(r.Printed("Game.Runs: front end")) << r.Output();
    // Resumed, the hero walks the whole push...
    ASSERT_GE(r.StepFrame("resumed"), 0) << "B did not resume\n" << r.StepsTaken() << r.Output();
    const std::vector<std::array<float, 3>> axPlaces = r.Places("Player 2000 ", r.Position("Pause over"));
    ASSERT_GE(axPlaces.size(), 10u) << "the hero did not walk\n" << r.Output();
    EXPECT_GT(std::hypot(axPlaces.back()[0] - axPlaces.front()[0], axPlaces.back()[2] - axPlaces.front()[2]), 3.0f)
        << r.Output();
    // ...and the first press of 2 pauses again.
    ASSERT_GE(r.StepFrame("paused again"), 0) << r.StepsTaken() << r.Output();
    EXPECT_LE(r.StepFrame("paused again"), r.StepFrame("resumed") + 130 + 30) << r.StepsTaken();
    EXPECT_EQ(r.Count("Paused by player 1"), 2u) << r.Output();
    // Nothing of any other game's written.
    EXPECT_EQ(FrontEnd::ChangedFiles(xBefore, FrontEnd::SavedFiles(xNand.Path())), "") << r.Output();
    EXPECT_EQ(r.Value("Game.Slot"), "-1") << r.Output();
}

INSTANTIATE_TEST_SUITE_P(Ways, SaveFailedInALevel,
                         ::testing::Values(Way{"SaveGameClosedWithA", Asked::SAVE_GAME, "A"},
                                           Way{"SaveGameClosedWithB", Asked::SAVE_GAME, "B"},
                                           Way{"LeaveLevelClosedWithA", Asked::LEAVE_LEVEL, "A"},
                                           Way{"LeaveLevelClosedWithB", Asked::LEAVE_LEVEL, "B"}),
                         [](const ::testing::TestParamInfo<Way>& x) { return x.param.pszName; });

namespace
{
// Starting the sanitised program in a window takes long on a busy machine.
constexpr int START_SECONDS = 120;

void Pause(int iMilliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(iMilliseconds)); }

bool WaitForPage(WindowedGame& rx, const std::string& szPage, int iSeconds = 60)
{
    return WaitUntil(rx, iSeconds, [&] { return rx.Ask("GUIMenu.FocusedPage", 20) == szPage; });
}

// The pause menu's frame in the window (640x480): its pixels as they are.
bool PauseFrame(WindowedGame& rx, std::vector<uint8_t>& rxPixels)
{
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    ScreenPicture xScreen;
    if (!rx.Geometry(iX, iY, iWidth, iHeight) || !rx.Screen().Read(xScreen))
        return false;
    rxPixels.clear();
    for (int y = iY + iHeight * 100 / 480; y < iY + iHeight * 335 / 480 && y < xScreen.iHeight; ++y)
        for (int x = iX + iWidth * 150 / 640; x < iX + iWidth * 490 / 640 && x < xScreen.iWidth; ++x)
            rxPixels.insert(rxPixels.end(), xScreen.At(x, y), xScreen.At(x, y) + 3);
    if (const char* szKeep = std::getenv("DOSK_KEEP_FRAMES"))
        Console::GX::WritePNG((std::string(szKeep) + "/save_failed_" + std::to_string(iY) + ".png").c_str(),
                              xScreen.xRGBA.data(), xScreen.iWidth, xScreen.iHeight);
    return !rxPixels.empty();
}

// The share of two looks at the pause menu's frame that differs.
double Differs(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    if (a.size() != b.size() || a.empty())
        return 1.0;
    std::size_t uDiffer = 0;
    for (std::size_t i = 0; i < a.size(); i += 3)
        uDiffer += std::abs(int(a[i]) - int(b[i])) + std::abs(int(a[i + 1]) - int(b[i + 1])) +
                       std::abs(int(a[i + 2]) - int(b[i + 2])) >
                   48;
    return double(uDiffer) / double(a.size() / 3);
}

// From the pause menu, its entry lit: the save asked for fails, the box is
// closed by fnClose; the pause menu comes back as it was left, drawn.
void FailAndClose(WindowedGame& rx, bool bLeave, const std::function<void()>& fnClose)
{
    std::vector<uint8_t> xLeft, xBack;
    ASSERT_TRUE(PauseFrame(rx, xLeft)) << rx.Output();
    const std::size_t uFrom = rx.Output().size();
    rx.Tap("space");
    if (bLeave)
    {
        ASSERT_TRUE(WaitForPage(rx, "QuitBox")) << rx.Output().substr(uFrom);
        rx.Tap("space");
    }
    ASSERT_TRUE(WaitForPage(rx, "SaveFailed")) << rx.Output().substr(uFrom);
    EXPECT_TRUE(rx.WaitFor(NOT_SAVED, 20, uFrom)) << rx.Output().substr(uFrom);
    fnClose();
    ASSERT_TRUE(WaitForPage(rx, "PauseMenu", 30)) << rx.Output().substr(uFrom);
    EXPECT_EQ(rx.Ask("GUIMenu.FocusedWidget", 20), bLeave ? "Leave" : "Save") << rx.Output().substr(uFrom);
    Pause(500);
    ASSERT_TRUE(PauseFrame(rx, xBack)) << rx.Output();
    EXPECT_LT(Differs(xLeft, xBack), 0.02) << "the pause menu is not drawn as it was left";
    EXPECT_EQ(rx.Output().find("Game.Runs: front end", uFrom), std::string::npos) << rx.Output().substr(uFrom);
}

// Resumed with Ctrl (B), W held a second and a half walks the hero; 2 once
// pauses again.
void ResumeWalkAndPause(WindowedGame& rx)
{
    const std::size_t uFrom = rx.Output().size();
    rx.Tap("Control_L");
    ASSERT_TRUE(rx.WaitFor("Pause over", 30, uFrom)) << rx.Output().substr(uFrom);
    const std::size_t uWalk = rx.Output().size();
    rx.Press("w");
    Pause(1500);
    rx.Release("w");
    Pause(300);
    std::size_t uLines = 0;
    for (std::size_t u = rx.Output().find("Player 2000 at (", uWalk); u != std::string::npos;
         u = rx.Output().find("Player 2000 at (", u + 1))
        ++uLines;
    EXPECT_GE(uLines, 5u) << "the hero did not walk\n" << rx.Output().substr(uFrom);
    const std::size_t uPause = rx.Output().size();
    rx.Tap("2");
    EXPECT_TRUE(rx.WaitFor("Paused by player 1", 30, uPause) && WaitForPage(rx, "PauseMenu", 30))
        << "2 did not pause\n" << rx.Output().substr(uFrom);
}
} // namespace

// In a window: Save game's box closed with Return, then Leave level's with
// a click on its OK.
TEST(WindowSaveFailed, TheBoxClosedWithReturnOrAClickGivesBackThePauseMenu)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    ScratchFolder xNand;
    FillEverySlot(xNand);
    const std::map<std::string, FrontEnd::SavedFile> xBefore = FrontEnd::SavedFiles(xNand.Path());
    WindowedGame x("save_failed");
    x.Nand(xNand.Path()).Arg("--verbose").Arg("+Player.ShowStats 1").Arg("+Menu.LoadNamedEpisode 01_FAR");
    ASSERT_TRUE(x.Start()) << x.Output();
    // Space held through the warning screen, to the level's play.
    x.Press("space");
    const bool bPlaying = x.WaitFor("Player 2000 health", START_SECONDS) &&
                          WaitUntil(x, START_SECONDS, [&] { return x.Ask("GUIMenu.FocusedPage", 20).empty(); });
    x.Release("space");
    ASSERT_TRUE(bPlaying) << x.Output();
    Pause(1000);

    x.Tap("2");
    ASSERT_TRUE(WaitForPage(x, "PauseMenu")) << x.Output();
    x.Tap("Down");
    ASSERT_TRUE(WaitUntil(x, 30, [&] { return x.Ask("GUIMenu.FocusedWidget", 20) == "Save"; })) << x.Output();
    Pause(500);
    FailAndClose(x, false, [&] { x.Tap("Return"); });
    if (HasFatalFailure())
        return;
    ResumeWalkAndPause(x);
    if (HasFatalFailure())
        return;

    x.Tap("Down");
    ASSERT_TRUE(WaitUntil(x, 30, [&] { return x.Ask("GUIMenu.FocusedWidget", 20) == "Save"; })) << x.Output();
    x.Tap("Down");
    ASSERT_TRUE(WaitUntil(x, 30, [&] { return x.Ask("GUIMenu.FocusedWidget", 20) == "Leave"; })) << x.Output();
    Pause(500);
    // OK in the middle of the box (its picture is 640x480 in the window).
    int iX = 0, iY = 0, iWidth = 0, iHeight = 0;
    ASSERT_TRUE(x.Geometry(iX, iY, iWidth, iHeight));
    FailAndClose(x, true, [&] { x.Click(iWidth / 2, iHeight * 282 / 480); });
    if (HasFatalFailure())
        return;
    ResumeWalkAndPause(x);

    EXPECT_EQ(FrontEnd::ChangedFiles(xBefore, FrontEnd::SavedFiles(xNand.Path())), "") << x.Output();
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}
