// The demo's way on and its end as a player meets them: the first level's
// goal pad loads the second level (the second part of episode 1, a court
// at dusk) with the character's state kept, the power orbs taken on the
// way among it; the second level's end pad ends the episode: its page
// shows the episode's time, its OK saves and goes on to the house hub, and
// the episode can be played again from the front end's Episodes. The
// finale, won, rolls the credits; backing out of them returns to the front
// end's main menu, whose Play starts a level on the disc.
#include "tests/scenarios/FrontEnd.h"

#include <cstdio>
#include <string>

namespace
{
const char* const POWER_BAR = "HUD.Global.PowerBarVisible";
const char* const CREDITS = "Menu.CreditsRunning";
const char* const PLAYER = "Player 2000 ";
// A level's character logs its state as the level starts.
const char* const NEW_LEVEL = "Player 2000 health 100.0 power 0.0";

// Straight ahead from the first level's start over two power orbs (the
// power bar shows), where fnPast acts, and on onto the goal pad at the far
// wall, which loads the second level ("in the second level").
void OnToTheSecondLevel(Scenario& rx, const Scenario::Actions& fnPast)
{
    rx.WalkTo("past the orbs", 0.0f, 33.0f, 0.8f).When("orbs", Now, fnPast);
    rx.WalkTo("in the second level", 0.0f, 49.5f, 0.5f, 300, PLAYER, NEW_LEVEL);
}
} // namespace

TEST(Story, TheGoalPadLoadsTheSecondLevelWithTheCharactersStateKept)
{
    // Straight ahead from the start the character takes two power orbs
    // (the power bar shows) and reaches the goal pad at the far wall.
    const auto Transition = []() {
        Scenario x("level2_transition");
        FrontEnd::StartLevel(x, "01_FAR");
        x.Arg("+Player.ShowStats 1");
        OnToTheSecondLevel(x, [](Scenario& s, const ScenarioRun&) { s.Console(0, POWER_BAR); });
        x.When("arrived", Now, [](Scenario& s, const ScenarioRun&) { s.Console(85, POWER_BAR).Console(115, "Quit"); });
        return x.Frames(1500);
    };
    // The shot as the second level has faded in.
    const ScenarioRun r = RunWithShot(Transition, "in the second level", 105, "arrival");
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("arrived"), 0) << r.StepsTaken() << r.Output();
    // The goal leads on rather than ending the episode.
    EXPECT_FALSE(r.Printed("Level won after")) << r.Output();
    EXPECT_EQ(r.Count(std::string(POWER_BAR) + ": true"), 2u) << r.Output();
    // The second level's character starts with the power the first one had.
    const std::size_t uOrbs = r.Position("Player 2000 health 100.0 power 40.0");
    ASSERT_NE(uOrbs, std::string::npos) << r.Output();
    const std::size_t uReset = r.Output().find("Player 2000 health 100.0 power 0.0", uOrbs);
    ASSERT_NE(uReset, std::string::npos) << r.Output();
    EXPECT_NE(r.Output().find("Player 2000 health 100.0 power 40.0", uReset), std::string::npos) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "arrival", "level2_arrival"));
}

TEST(Story, TheEndOfTheEpisodeShowsItsTimeLeadsToTheHubAndUnlocksItsReplay)
{
    // Straight on through the first level's goal and the second level to
    // its end pad, the stick held; the page, then OK.
    Scenario x("episode_end");
    FrontEnd::StartLevel(x, "01_FAR");
    // The levels' files are read from the verbose lines.
    const auto Episode = []() {
        Scenario x("episode_end");
        FrontEnd::StartLevel(x, "01_FAR");
        // The levels' files are read from the verbose lines.
        x.Arg("--verbose").Arg("+Player.ShowStats 1");
        OnToTheSecondLevel(x, [](Scenario&, const ScenarioRun&) {});
        // Straight on to the end pad between the pillars; the page, then OK.
        x.WalkTo("won", 0.0f, 33.5f, 0.5f, 300, PLAYER, "Level won after ");
        x.When("page", Now, [](Scenario& s, const ScenarioRun&) { s.Tap(120, "A"); });
        // In the hub, back onto the pad behind the start: the finale, won; OK
        // rolls the credits, B leaves them for the front end's main menu.
        x.When("in the hub", Logged("Opening envs/01_House.vela"), [](Scenario&, const ScenarioRun&) {});
        x.WalkTo("in the finale", 0.0f, -2.5f, 0.5f, 300, PLAYER, "Opening envs/16_FINA.vela");
        x.When("finale won", Logged("Level won after "),
               [](Scenario& s, const ScenarioRun&) { s.Tap(197, "A").Tap(297, "B"); });
        // There Episodes (the page takes A after a second), and A.
        x.When("front end", Logged("Opening envs/Frontend.vela"), [](Scenario& s, const ScenarioRun&) {
            const uint32_t f = FrontEnd::Taps(s, 196, {"DOWN", "A"}, 16);
            s.Console(f + 20 - 16, "Menu.Episode.IsLocked").Tap(f + 80 - 16, "A");
        });
        x.When("replay", Logged("Opening envs/01_FAR.vela"),
               [](Scenario& s, const ScenarioRun&) { s.Console(200, "Quit"); });
        return x.Frames(3000).Timeout(400);
    };
    // The page, shot a little under two seconds after the win.
    const ScenarioRun r = RunWithShot(Episode, "won", 110, "episode_complete");
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("replay"), 0) << r.StepsTaken() << r.Output();
    // The episode's time: both levels', the clock carried into the second.
    const std::size_t uWon = r.Position("Level won after ");
    ASSERT_NE(uWon, std::string::npos) << r.Output();
    EXPECT_GT(std::stod(r.Output().substr(uWon + 16)), 12.0) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "episode_complete", "level2_episode_complete"));
    // OK went on to the house hub, which is on the disc, and the hub to the
    // finale; after its credits the finished episode is offered again, and
    // A plays it.
    std::size_t uAt = uWon;
    for (const char* pszLevel : {"01_House", "16_FINA", "Frontend", "01_FAR"})
    {
        uAt = r.Output().find(std::string("Opening envs/") + pszLevel + ".vela", uAt);
        ASSERT_NE(uAt, std::string::npos) << pszLevel << "\n" << r.Output();
    }
    EXPECT_FALSE(r.Printed("could not be loaded")) << r.Output();
    EXPECT_EQ(r.Value("Menu.Episode.IsLocked"), "false") << r.Output();
}

TEST(Story, TheFinaleRollsTheCreditsAndPlayThenStartsALevelOnTheDisc)
{
    // Won a second after it starts, the episode page showing the time the
    // log gives: a second on, OK rolls the credits, B leaves them for the
    // front end's main menu, and A there plays.
    const auto Finale = []() {
        Scenario x("level2_credits");
        FrontEnd::StartLevel(x, "16_FINA");
        x.Arg("--verbose");
        x.When("won", Logged("Level won after "),
               [](Scenario& s, const ScenarioRun&) {
                   s.Console(30, "GUIMenu.ShowFocusedPage").Tap(59, "A").Console(89, CREDITS).Tap(189, "B");
               });
        x.When("front end", Logged("Opening envs/Frontend.vela"),
               [](Scenario& s, const ScenarioRun&) { s.Console(89, CREDITS).Tap(139, "A").Console(300, "Quit"); });
        return x.Frames(1500);
    };
    const ScenarioRun r = RunWithShots(Finale, {{"won", 164, "credits"}, {"front end", 109, "main_menu"}});
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("front end"), 0) << r.StepsTaken() << r.Output();
    EXPECT_EQ(r.Count("Level won after"), 1u) << r.Output();
    // The episode page's time is the line's, to the hundredth.
    const std::size_t uWon = r.Position("Level won after ");
    const std::size_t uYours = r.Position("GUIMenu.PageText: Your time\nGUIMenu.PageText: ");
    ASSERT_NE(uWon, std::string::npos) << r.Output();
    ASSERT_NE(uYours, std::string::npos) << r.Output();
    int iSeconds = -1, iHundredths = -1, iPageMinutes = -1, iPageSeconds = -1, iPageHundredths = -1;
    ASSERT_EQ(std::sscanf(r.Output().c_str() + uWon, "Level won after %d.%d seconds", &iSeconds, &iHundredths), 2);
    ASSERT_EQ(std::sscanf(r.Output().c_str() + uYours, "GUIMenu.PageText: Your time\nGUIMenu.PageText: %d:%d.%d",
                          &iPageMinutes, &iPageSeconds, &iPageHundredths),
              3)
        << r.Output().substr(uYours, 80);
    EXPECT_EQ(60 * iPageMinutes + iPageSeconds, iSeconds) << r.Output().substr(uYours, 80);
    EXPECT_EQ(iPageHundredths, iHundredths) << r.Output().substr(uYours, 80);
    const std::size_t uRolling = r.Position(std::string(CREDITS) + ": true");
    ASSERT_NE(uRolling, std::string::npos) << r.Output();
    EXPECT_NE(r.Output().find(std::string(CREDITS) + ": false", uRolling), std::string::npos) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "credits", "level2_credits"));
    EXPECT_TRUE(MatchesGolden(r, "main_menu", "level2_back_at_main_menu"));
    // Play from there loads a level the disc has.
    const std::size_t uFrontEnd = r.Position("Opening envs/Frontend.vela");
    ASSERT_NE(uFrontEnd, std::string::npos) << r.Output();
    EXPECT_NE(r.Output().find("Opening envs/01_", uFrontEnd), std::string::npos) << r.Output();
    EXPECT_FALSE(r.Printed("could not be loaded")) << r.Output();
}

// The hero is seen from the level's first frames on, in the hub (where the
// room's back wall brings the camera close) and in the finale (won a second
// in): his red shirt fills the middle of the picture, where he stands.
TEST(Story, TheHeroIsSeenFromTheFirstFramesOfTheHubAndTheFinale)
{
    for (const char* pszLevel : {"01_House", "16_FINA"})
    {
        SCOPED_TRACE(pszLevel);
        Scenario x(std::string("hero_seen_") + pszLevel);
        FrontEnd::StartLevel(x, pszLevel);
        // A third of a second in, once the level has faded in.
        const ScenarioRun r = x.Shot(20, "first").Frames(25).Run();
        ASSERT_EQ(r.Status(), 0) << r.Output();
        Frame xFrame;
        ASSERT_TRUE(ReadFrame(r, "first", xFrame)) << r.Output();
        std::size_t uShirt = 0;
        for (int y = 270; y < 360; ++y)
            for (int i = 260; i < 380; ++i)
                uShirt += xFrame.At(i, y, 0) > 150 && xFrame.At(i, y, 1) < 120 && xFrame.At(i, y, 2) < 120 ? 1 : 0;
        EXPECT_GT(uShirt, 1500u) << "the hero is not drawn";
    }
}
