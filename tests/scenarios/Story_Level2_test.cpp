// The demo's way on and its end as a player meets them: the first level's
// goal pad loads the second level (the second part of episode 1, a court
// at dusk) with the character's state kept, the power orbs taken on the
// way among it; the second level's end pad ends the episode: its page
// shows the episode's time, its OK saves and goes on to the house hub, and
// the episode can be played again from the front end's Episodes. The
// finale, won, rolls the credits; backing out of them returns to the front
// end's main menu, whose Play starts a level on the disc.
#include "tests/scenarios/FrontEnd.h"

namespace
{
const char* const POWER_BAR = "HUD.Global.PowerBarVisible";
const char* const CREDITS = "Menu.CreditsRunning";
} // namespace

TEST(Story, TheGoalPadLoadsTheSecondLevelWithTheCharactersStateKept)
{
    // Straight ahead from the start the character takes two power orbs
    // (the power bar shows) and reaches the goal pad at the far wall.
    Scenario x("level2_transition");
    FrontEnd::StartLevel(x, "01_FAR");
    x.Arg("+Player.ShowStats 1");
    x.Frames(630).Stick(30, 0.0f, 1.0f).Console(480, POWER_BAR).Stick(540, 0.0f, 0.0f);
    x.Console(600, POWER_BAR).Shot(620, "arrival");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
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
    x.Arg("--verbose");
    x.Stick(30, 0.0f, 1.0f).Stick(940, 0.0f, 0.0f).Shot(950, "episode_complete").Tap(960, "A");
    // In the hub, back onto the pad behind the start: the finale, won; OK
    // rolls the credits, B leaves them for the front end's main menu. There
    // Episodes (the page takes A after a second), and A.
    x.Stick(1150, 0.0f, -1.0f).Stick(1210, 0.0f, 0.0f).Tap(1450, "A").Tap(1550, "B");
    const uint32_t f = FrontEnd::Taps(x, 1750, {"DOWN", "A"}, 16);
    x.Console(f + 20, "Menu.Episode.IsLocked").Tap(f + 80, "A").Frames(f + 300);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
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
        uAt = r.Output().find(std::string("Opening envs/") + pszLevel + ".wii", uAt);
        ASSERT_NE(uAt, std::string::npos) << pszLevel << "\n" << r.Output();
    }
    EXPECT_FALSE(r.Printed("could not be loaded")) << r.Output();
    EXPECT_EQ(r.Value("Menu.Episode.IsLocked"), "false") << r.Output();
}

TEST(Story, TheFinaleRollsTheCreditsAndPlayThenStartsALevelOnTheDisc)
{
    Scenario x("level2_credits");
    FrontEnd::StartLevel(x, "16_FINA");
    x.Arg("--verbose");
    x.Frames(700).Tap(120, "A").Console(150, CREDITS).Shot(225, "credits");
    x.Tap(250, "B").Console(350, CREDITS).Shot(370, "main_menu").Tap(400, "A");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_EQ(r.Count("Level won after"), 1u) << r.Output();
    const std::size_t uRolling = r.Position(std::string(CREDITS) + ": true");
    ASSERT_NE(uRolling, std::string::npos) << r.Output();
    EXPECT_NE(r.Output().find(std::string(CREDITS) + ": false", uRolling), std::string::npos) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "credits", "level2_credits"));
    EXPECT_TRUE(MatchesGolden(r, "main_menu", "level2_back_at_main_menu"));
    // Play from there loads a level the disc has.
    const std::size_t uFrontEnd = r.Position("Opening envs/Frontend.wii");
    ASSERT_NE(uFrontEnd, std::string::npos) << r.Output();
    EXPECT_NE(r.Output().find("Opening envs/01_", uFrontEnd), std::string::npos) << r.Output();
    EXPECT_FALSE(r.Printed("could not be loaded")) << r.Output();
}
