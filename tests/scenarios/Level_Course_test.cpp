// The demo's first level as a player meets it: the character seen from the
// follow camera, running over a pickup, jumping onto a step and falling off
// it, falling into the pit and coming back at the respawn point, and
// reaching the goal that wins the level. Variables given on the command line
// before the level registers them ("+Player.ShowStats 1") wait for it.
#include "tests/scenarios/Scenario.h"

namespace
{
// Moves logged by Player.ShowStats.
const char* const START_JUMP = "move 0x1B5B7F1A";
const char* const SMALL_FALL = "move 0x8AD4A49A";
const char* const FALLING = "move 0x98226C91";
const char* const LAND = "move 0x0626BC21";
const char* const DEATH_VOLUME = "move 0x540F6026";

// The course from its start, with the moves logged.
Scenario Course(const std::string& szName)
{
    Scenario x(szName);
    x.Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+Player.ShowStats 1");
    return x;
}
} // namespace

TEST(Level, TheCharacterStandsInViewOfTheFollowCamera)
{
    Scenario x = Course("level_start");
    x.Frames(45).Shot(40, "start");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_TRUE(r.Printed("Variable 'Player.ShowStats' registered: set to '1'.")) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "start", "level1_start"));
}

TEST(Level, RunningOverAPickupTakesIt)
{
    // Straight ahead, the first collectable stands 5 units on: gone once run over.
    Scenario x = Course("level_pickup");
    x.Frames(110).Stick(30, 0.0f, 1.0f).Stick(85, 0.0f, 0.0f).Shot(105, "after");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "after", "level1_pickup_taken"));
}

TEST(Level, AJumpOntoTheStepAndAFallOffItAreLogged)
{
    Scenario x = Course("level_step");
    x.Frames(240).Stick(30, -0.25f, 0.97f).Tap(95, "A").Shot(120, "on_step");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    // Up a jump onto the step (its top is one unit up), then off its back
    // edge down to the ground.
    const std::size_t uJump = r.Position(START_JUMP);
    ASSERT_NE(uJump, std::string::npos) << r.Output();
    EXPECT_TRUE(r.Printed("move 0x0626BC21 at (-2.49, -1.01")) << r.Output();
    const std::size_t uFall = r.Position(FALLING);
    ASSERT_NE(uFall, std::string::npos) << r.Output();
    EXPECT_LT(uJump, r.Position(SMALL_FALL));
    EXPECT_LT(r.Position(SMALL_FALL), uFall);
    EXPECT_NE(r.Output().find(LAND, uFall), std::string::npos) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "on_step", "level1_on_step"));
}

TEST(Level, ThePitsDeathVolumeBringsTheCharacterBackAtTheRespawnPoint)
{
    Scenario x = Course("level_pit");
    x.Frames(420).Stick(30, 0.34f, 0.94f).Console(400, "Player.ShowStats");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::size_t uDeath = r.Position(DEATH_VOLUME);
    ASSERT_NE(uDeath, std::string::npos) << r.Output();
    EXPECT_LT(r.Position(FALLING), uDeath);
    // Back on its feet at the respawn point, still under control.
    EXPECT_NE(r.Output().find("move 0x00000000 at (0.00, 0.00, 12.00)", uDeath), std::string::npos) << r.Output();
    EXPECT_EQ(r.Value("Player.ShowStats"), "true");
}

TEST(Level, ReachingTheGoalWinsTheLevel)
{
    Scenario x = Course("level_goal");
    x.Frames(470).Stick(30, 0.0f, 1.0f);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_TRUE(r.Printed("Level won after")) << r.Output();
    EXPECT_EQ(r.Count("Level won after"), 1u) << r.Output();
}
