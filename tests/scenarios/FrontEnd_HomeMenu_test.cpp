// The HOME menu over what the player was doing: opened with HOME (held as a
// person holds a key) and closed with B or HOME held for a few frames, it
// leaves the page under it as it was (the page, its lit entry, its texts),
// and the level under it too: the hero does not punch. HOME held after it
// closes does not open it again.
#include "tests/scenarios/FrontEnd.h"

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

using FrontEnd::PageReport;

namespace
{
constexpr std::initializer_list<uint32_t> HOLDS = {2, 3, 4, 6, 10};

// From frame uFrom of a step: the page reported, then for each hold the
// HOME menu opened (HOME held four frames) and closed by szCloser held that
// long, and the page reported again once all is let go. The frame after.
uint32_t HomeMenuOver(Scenario& s, uint32_t uFrom, const char* pszCloser = "B")
{
    uint32_t t = uFrom;
    s.Console(t, "GUIMenu.ShowFocusedPage");
    t += 10;
    for (const uint32_t uHold : HOLDS)
    {
        s.Press(t, "HOME").Release(t + 4, "HOME");
        s.Press(t + 30, pszCloser).Release(t + 30 + uHold, pszCloser);
        t += 30 + uHold + 20;
        s.Console(t, "GUIMenu.ShowFocusedPage");
        t += 10;
    }
    return t;
}
constexpr uint32_t HOME_MENU_FRAMES = 10 + 5 * (30 + 20 + 10) + (2 + 3 + 4 + 6 + 10);

// The reports of one page's turn: the one before the HOME menu and one
// after each hold.
std::vector<PageReport> Turn(const std::vector<PageReport>& axReports, std::size_t uTurn)
{
    const std::size_t uEach = HOLDS.size() + 1;
    if (axReports.size() < (uTurn + 1) * uEach)
        return {};
    return std::vector<PageReport>(axReports.begin() + long(uTurn * uEach), axReports.begin() + long((uTurn + 1) * uEach));
}

std::string Describe(const PageReport& x)
{
    std::string sz = "page '" + x.szPage + "' lit '" + x.szWidget + "' texts:";
    for (const std::string& szText : x.axTexts)
        sz += " [" + szText + "]";
    return sz;
}

// Each page's turn in order: the page before the HOME menu as named, and
// after each hold as before it (its texts too, unless bTexts is false: the
// credits roll on).
void ExpectTurns(const ScenarioRun& r, const std::vector<std::string>& axPages, bool (*pfnTexts)(const std::string&))
{
    const std::vector<PageReport> axReports = FrontEnd::PageReports(r);
    for (std::size_t i = 0; i < axPages.size(); ++i)
    {
        SCOPED_TRACE(axPages[i].empty() ? "the level" : axPages[i]);
        const std::vector<PageReport> axTurn = Turn(axReports, i);
        if (axTurn.empty())
        {
            ADD_FAILURE() << "the HOME menu was not tried over it: the way there was lost\n"
                          << r.StepsTaken() << "\n"
                          << r.Output();
            return;
        }
        EXPECT_EQ(axTurn[0].szPage, axPages[i]) << Describe(axTurn[0]);
        for (std::size_t h = 1; h < axTurn.size(); ++h)
            EXPECT_TRUE(axTurn[h].szPage == axTurn[0].szPage && axTurn[h].szWidget == axTurn[0].szWidget &&
                        (!pfnTexts(axPages[i]) || axTurn[h].axTexts == axTurn[0].axTexts))
                << "B held " << *(HOLDS.begin() + long(h - 1)) << " frames to close the HOME menu; before it "
                << Describe(axTurn[0]) << "\nafter it " << Describe(axTurn[h]);
    }
}
} // namespace

// B closing the HOME menu over each front-end page: the save data check, a
// new game's keyboard with a letter typed, Options and the credits.
TEST(FrontEnd, BClosingTheHomeMenuLeavesTheFrontEndPageUnderItAsItWas)
{
    const FrontEnd::GameSavedInSlot2 xSaved("home_menu_profile");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    Scenario x("home_menu_pages");
    FrontEnd::PassTheStartUp(x);
    const auto Over = [](Scenario& s, const ScenarioRun&) { HomeMenuOver(s, 0); };
    // Each page in turn, each left the way a player leaves it; each page is
    // looked for once the taps before are done (the console takes them).
    FrontEnd::OnPage(x, "save data", "SaveData", [](Scenario& s, const ScenarioRun&) {
        FrontEnd::Taps(s, HomeMenuOver(s, 0), {"DOWN", "A"});
    });
    FrontEnd::OnPage(x, "load list", "LoadList", [](Scenario& s, const ScenarioRun&) { FrontEnd::Taps(s, 10, {"DOWN", "A"}); },
                     HOME_MENU_FRAMES + 40);
    FrontEnd::OnPage(x, "main menu", "MainMenu", [](Scenario& s, const ScenarioRun&) {
        FrontEnd::Taps(s, 10, {"DOWN", "DOWN", "DOWN", "A"});
    }, 40);
    FrontEnd::OnPage(x, "options", "Options", [](Scenario& s, const ScenarioRun&) {
        FrontEnd::Taps(s, HomeMenuOver(s, 0), {"B", "DOWN", "A"}, 20);
    }, 60);
    FrontEnd::OnPage(x, "credits", "Credits", Over, HOME_MENU_FRAMES + 70);
    // Saved games from the main menu (the credits left by B), its empty
    // slot 1: the keyboard, "b" typed.
    FrontEnd::OnPage(x, "credits left", "Credits", [](Scenario& s, const ScenarioRun&) { s.Tap(0, "B"); },
                     HOME_MENU_FRAMES + 10);
    FrontEnd::OnPage(x, "main menu again", "MainMenu", [](Scenario& s, const ScenarioRun&) {
        FrontEnd::Taps(s, 10, {"UP", "UP", "A", "A"});
    }, 20);
    FrontEnd::OnPage(x, "keyboard", "Keyboard", [](Scenario& s, const ScenarioRun&) {
        FrontEnd::Taps(s, HomeMenuOver(s, FrontEnd::Taps(s, 10, {"RIGHT", "A"}) + 10), {"B"});
    }, 60);
    x.When("done", [](const ScenarioRun& r) { return r.Frame() >= r.LastStepFrame() + HOME_MENU_FRAMES + 100; },
           [](Scenario& s, const ScenarioRun&) { s.Console(0, "Quit"); });
    const ScenarioRun r = x.Nand(xSaved.Fresh()).Frames(6000).Timeout(500).Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ExpectTurns(r, {"SaveData", "Options", "Credits", "Keyboard"},
                [](const std::string& szPage) { return szPage != "Credits"; });
    EXPECT_GE(r.StepFrame("done"), 0) << r.StepsTaken();
}

// In a level: the HOME menu closed by HOME held a while goes on shut (the
// level clock runs again), and closed by B over the level, the pause menu
// and the question that leaves the level, leaves each as it was: no punch,
// the menu still up, the question still asked.
TEST(FrontEnd, TheHomeMenuClosesOnHomeAndItsBLeavesTheLevelUnderItAsItWas)
{
    Scenario x("home_menu_level");
    FrontEnd::StartLevel(x, "01_FAR");
    x.Arg("--verbose").Arg("+Player.ShowStats 1");
    // Once the hero walks (the level plays) and stands again: HOME held to
    // close as to open, the clock read a second after each close.
    FrontEnd::WalkThenAct(x, [](Scenario& s, const ScenarioRun&) {
        s.Stick(0, 0.0f, 0.0f);
        uint32_t t = 60;
        for (const uint32_t uHold : HOLDS)
        {
            s.Press(t, "HOME").Release(t + uHold, "HOME");
            s.Press(t + 30, "HOME").Release(t + 30 + uHold, "HOME");
            s.Console(t + 30 + uHold + 10, "Game.LevelTimer").Console(t + 30 + uHold + 70, "Game.LevelTimer");
            t += 30 + uHold + 90;
        }
    });
    x.When("standing", [](const ScenarioRun& r) { return r.Frame() >= r.LastStepFrame() + 60 + 5 * 120 + 25 + 30; },
           [](Scenario& s, const ScenarioRun&) { FrontEnd::Taps(s, HomeMenuOver(s, 0), {"2"}); });
    FrontEnd::OnPage(x, "paused", "PauseMenu", [](Scenario& s, const ScenarioRun&) {
        FrontEnd::Taps(s, HomeMenuOver(s, 0), {"DOWN", "DOWN", "A"}, 16);
    }, HOME_MENU_FRAMES + 20);
    FrontEnd::OnPage(x, "question", "QuitBox", [](Scenario& s, const ScenarioRun&) {
        s.Console(HomeMenuOver(s, 0) + 10, "Quit");
    }, HOME_MENU_FRAMES + 3 * 16 + 10);
    const ScenarioRun r = x.Frames(5000).Timeout(500).Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();

    // Each close by HOME: the clock ran for the second after it.
    const std::vector<std::string> axClock = r.Values("Game.LevelTimer");
    ASSERT_EQ(axClock.size(), 2 * HOLDS.size()) << r.StepsTaken() << r.Output();
    for (std::size_t i = 0; i < HOLDS.size(); ++i)
        EXPECT_NEAR(std::strtof(axClock[2 * i + 1].c_str(), nullptr) - std::strtof(axClock[2 * i].c_str(), nullptr),
                    1.0f, 0.05f)
            << "HOME held " << *(HOLDS.begin() + long(i)) << " frames did not close the HOME menu";

    // No move of the hero's while B closed the HOME menu over the level.
    const std::size_t uStanding = r.Output().find("\nGUIMenu.FocusedPage:", r.Output().rfind("Game.LevelTimer"));
    ASSERT_NE(uStanding, std::string::npos) << r.Output();
    const std::size_t uMove = r.Output().find("Player 2000 move", uStanding);
    EXPECT_TRUE(uMove == std::string::npos || uMove > r.Output().find("Paused by player 1", uStanding))
        << "the hero moved as B closed the HOME menu: "
        << r.Output().substr(uMove, r.Output().find('\n', uMove) - uMove);
    ExpectTurns(r, {"", "PauseMenu", "QuitBox"}, [](const std::string&) { return true; });
    EXPECT_GE(r.StepFrame("question"), 0) << r.StepsTaken();
}
