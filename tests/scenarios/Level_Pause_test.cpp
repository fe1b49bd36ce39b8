// The pause as a player meets it: 2 opens the pause menu and 2 pressed
// again closes it, whether the button is tapped or held; the game goes on
// from where it stood. The pause and its end are read from the verbose
// lines, so that no console line is typed while the menu is up.
#include "tests/scenarios/FrontEnd.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
const char* const PAUSED = "Paused by player 1";
const char* const RESUMED = "Pause over";

float Number(const std::string& sz) { return std::strtof(sz.c_str(), nullptr); }

// The values a console variable printed, in order (an empty one as "").
std::vector<std::string> Values(const ScenarioRun& r, const std::string& szVariable)
{
    std::vector<std::string> x;
    const std::string szKey = "\n" + szVariable + ":";
    for (std::size_t u = r.Output().find(szKey); u != std::string::npos; u = r.Output().find(szKey, u + 1))
    {
        std::size_t uFrom = u + szKey.size();
        uFrom += r.Output().compare(uFrom, 1, " ") == 0 ? 1 : 0;
        x.push_back(r.Output().substr(uFrom, r.Output().find('\n', uFrom) - uFrom));
    }
    return x;
}
} // namespace

TEST(LevelPause, TwoPressedAgainClosesThePauseMenuItOpenedHoweverLongItIsHeld)
{
    // A tap (two frames) and a hold of two thirds of a second, for both
    // presses.
    for (const uint32_t uHold : {2u, 40u})
    {
        SCOPED_TRACE("2 held for " + std::to_string(uHold) + " frames");
        Scenario x("pause_" + std::to_string(uHold));
        FrontEnd::StartLevel(x, "01_FAR");
        x.Arg("--verbose").Arg("+Player.ShowStats 1");
        // Once the hero walks (the level plays): the stick let go, and 2.
        FrontEnd::WalkThenAct(x, [uHold](Scenario& s, const ScenarioRun&) {
            s.Stick(0, 0.0f, 0.0f).Press(20, "2").Release(20 + uHold, "2");
        });
        // Once the menu is up and the first press let go: 2 again.
        x.When("paused", Logged(PAUSED),
               [uHold](Scenario& s, const ScenarioRun&) { s.Press(uHold + 40, "2").Release(2 * uHold + 40, "2"); });
        // Once it has closed and the second press is let go: the clock, read
        // a second apart, and the page in front.
        x.When("resumed", Logged(RESUMED), [uHold](Scenario& s, const ScenarioRun&) {
            s.Console(uHold + 10, "Game.LevelTimer").Console(uHold + 70, "Game.LevelTimer");
            s.Console(uHold + 80, "GUIMenu.FocusedPage").Console(uHold + 90, "Quit");
        });
        const ScenarioRun r = x.Frames(900).Run();
        ASSERT_EQ(r.Status(), 0) << r.Output();
        ASSERT_GE(r.StepFrame("paused"), 0) << r.StepsTaken() << r.Output();
        ASSERT_GE(r.StepFrame("resumed"), 0) << "2 did not close the pause menu\n" << r.StepsTaken() << r.Output();
        // A held press neither closes the menu it opened nor opens it again.
        EXPECT_EQ(r.Count(PAUSED), 1u) << r.Output();
        EXPECT_EQ(r.Count(RESUMED), 1u) << r.Output();
        const std::vector<std::string> axClock = Values(r, "Game.LevelTimer");
        ASSERT_EQ(axClock.size(), 2u) << r.Output();
        EXPECT_NEAR(Number(axClock[1]) - Number(axClock[0]), 1.0f, 0.05f) << r.Output();
        EXPECT_EQ(Values(r, "GUIMenu.FocusedPage"), std::vector<std::string>{""}) << r.Output();
    }
}
