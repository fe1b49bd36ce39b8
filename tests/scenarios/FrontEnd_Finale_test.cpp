// The end of the game as a player meets it: episode 1 played through from a
// new game, its page left with B for the house hub; then, after a look at
// the front end's credits, the finale from the hub: its credits, left with
// B, return to the main menu, whose saved games show where the game stands.
#include "tests/scenarios/FrontEnd.h"

namespace
{
const char* const PLAYER = "Player 2000 ";
using A = const ScenarioRun&;
} // namespace

TEST(FrontEnd, TheFinalesCreditsAfterTheFrontEndsLeadToTheMainMenu)
{
    // A new game in slot 2, played through episode 1; B on the episode's
    // page, as OK, saves and leads to the hub.
    const FrontEnd::GameSavedInSlot2 xSaved("finale_episode", FrontEnd::GameSavedInSlot2::EPISODE_1_DONE);
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().StepsTaken() << xSaved.Run().Output();

    // Load game, slot 2; the credits from the main menu, left with B (which
    // keeps Credits highlighted); Play: the hub; the pad behind the start:
    // the finale, won at once; OK rolls its credits and B leaves them; then
    // the saved games, slot 2 highlighted.
    const auto Finale = [&xSaved]() {
        Scenario x("finale_after_credits");
        FrontEnd::PassTheStartUp(x);
        FrontEnd::Way w(x);
        w.At("SaveData", {"DOWN", "A"}).At("LoadList", {"DOWN", "A"});
        w.At("MainMenu", {"DOWN", "DOWN", "DOWN", "DOWN", "A"}).AtTimed("Credits", {{60, "B"}});
        w.At("MainMenu", {"DOWN", "DOWN", "A"});
        x.When("in the hub", Logged("Opening envs/01_House.vela"), [](Scenario&, A) {});
        x.WalkTo("in the finale", 0.0f, -2.5f, 0.5f, 300, PLAYER, "Opening envs/16_FINA.vela");
        x.When("finale won", Logged("Level won after "), [](Scenario& s, A) { s.Tap(197, "A").Tap(297, "B"); });
        w.LookAfter(310).At("MainMenu", {"DOWN", "DOWN", "A"}).AtTimed("Profiles", {{25, "DOWN"}});
        x.When("saved games", Now, [](Scenario& s, A) { s.Console(80, "Quit"); });
        return x.Arg("--verbose").Arg("+Player.ShowStats 1").Nand(xSaved.Fresh()).Frames(4000).Timeout(400);
    };
    const ScenarioRun r = RunWithShot(Finale, "saved games", 70, "saved_games");
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("saved games"), 0) << r.StepsTaken() << r.Output();
    // The slot's place line names the finale, the last level saved.
    EXPECT_TRUE(MatchesGoldenRegion(r, "saved_games", "frontend_finale_saved_games", {160, 330, 320, 28}));
}
