// The demo's way on and its end as a player meets them: the first level's
// goal pad loads the second level (the second part of episode 1, a court
// at dusk) with the character's state kept, the power orbs taken on the
// way among it; the second level's end pad leads to the finale, where the
// level is won, the episode-complete page's OK rolls the credits, and
// backing out of them returns to the front end's main menu.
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

TEST(Story, TheEndOfTheSecondLevelRollsTheCreditsAndReturnsToTheFrontEnd)
{
    Scenario x("level2_credits");
    FrontEnd::StartLevel(x, "01_FAR2");
    x.Frames(730).Stick(30, 0.0f, 1.0f).Stick(390, 0.0f, 0.0f);
    x.Tap(470, "A").Console(500, CREDITS).Shot(575, "credits");
    x.Tap(600, "B").Console(700, CREDITS).Shot(720, "main_menu");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_EQ(r.Count("Level won after"), 1u) << r.Output();
    const std::size_t uRolling = r.Position(std::string(CREDITS) + ": true");
    ASSERT_NE(uRolling, std::string::npos) << r.Output();
    EXPECT_NE(r.Output().find(std::string(CREDITS) + ": false", uRolling), std::string::npos) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "credits", "level2_credits"));
    EXPECT_TRUE(MatchesGolden(r, "main_menu", "level2_back_at_main_menu"));
}
