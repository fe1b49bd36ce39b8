// The demo's first level as a player meets it: the character seen from the
// follow camera, running over a pickup, jumping onto a step and falling off
// it (heard on what it steps on), falling into the pit and coming back at
// the respawn point, climbing the ladder, the ledge and the pole, riding
// the lift and the trampoline, the crate that falls and settles, breaking
// the barrel, and going back to the checkpoint (the goal, which leads on
// to the second level, is Story_Level2_test.cpp's). Variables given on the
// command line before the level registers them ("+Player.ShowStats 1")
// wait for it.
#include "tests/scenarios/FrontEnd.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace
{
// Moves logged by Player.ShowStats.
const char* const START_JUMP = "move 0x1B5B7F1A";
const char* const SMALL_FALL = "move 0x8AD4A49A";
const char* const FALLING = "move 0x98226C91";
const char* const LAND = "move 0x0626BC21";
const char* const STANDING = "move 0x00000000";
const char* const DEATH_VOLUME = "move 0x540F6026";
const char* const FLUNG = "move 0xE366DA00";
const char* const LADDER_ENTER = "move 0x21B9C33D";
const char* const LADDER_CLIMB = "move 0x998287B5";
const char* const LADDER_EXIT_TOP = "move 0x03A4C4AD";
const char* const LEDGE_GRAB = "move 0x2E920065";
const char* const LEDGE_CLIMB = "move 0x15100896";
const char* const POLE_ENTER = "move 0xD12205E3";
const char* const POLE_CLIMB = "move 0x088152F0";
const char* const EXIT_JUMP = "move 0xB11B70EF";

// The course from its start, with the moves logged.
Scenario Course(const std::string& szName)
{
    Scenario x(szName);
    FrontEnd::StartLevel(x, "01_FAR");
    x.Arg("+Player.ShowStats 1");
    return x;
}

// Turns the character to its left or right (a quarter turn) at uFrame and
// puts the camera behind it, then runs on from uRun.
void Turn(Scenario& rx, uint32_t uFrame, float fSide, uint32_t uRun)
{
    rx.Stick(uFrame, fSide, 0.0f).Stick(uFrame + 8, 0.0f, 0.0f).Tap(uFrame + 9, "Z").Stick(uRun, 0.0f, 1.0f);
}

// Where the character stands in the view at the start, and the HUD's count
// of collectables (the digits of "1 / 5", top right).
constexpr FrameRegion CHARACTER_AT_START = {276, 226, 88, 200};
constexpr FrameRegion COLLECTABLE_COUNT = {512, 32, 88, 28};

struct Place
{
    bool bFound = false;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

// Where the character was when the move was logged (the first time at or
// after uFrom in the output).
Place MoveAt(const ScenarioRun& r, const std::string& szMove, std::size_t uFrom = 0)
{
    Place p;
    const std::size_t u = r.Output().find(szMove + " at (", uFrom);
    if (u != std::string::npos)
        p.bFound = std::sscanf(r.Output().c_str() + u + szMove.size(), " at (%f, %f, %f)", &p.x, &p.y, &p.z) == 3;
    return p;
}
} // namespace

TEST(Level, TheCharacterStandsInViewOfTheFollowCamera)
{
    Scenario x = Course("level_start");
    x.Frames(45).Shot(40, "start");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    // Standing at the start, seen from behind in the middle of the view.
    float afAt[3] = {1.0f, 1.0f, 1.0f};
    EXPECT_TRUE(r.LastPlace("Player 2000 ", afAt)) << r.Output();
    EXPECT_EQ(std::hypot(afAt[0], afAt[2]), 0.0f) << r.Output();
    EXPECT_TRUE(MatchesGoldenRegion(r, "start", "level1_start", CHARACTER_AT_START, 20));
    EXPECT_TRUE(MatchesGolden(r, "start", "level1_start"));
}

TEST(Level, RunningOverAPickupTakesItAndTheHUDCountsIt)
{
    // Straight ahead, the first collectable stands 5 units on: gone once run
    // over, and the HUD shows the count of the level's collectables found
    // ("1 / 5", top right) beside the health bar; the character stops at the
    // steps, where the jump's notice shows the A button's face.
    Scenario x = Course("level_pickup");
    x.Frames(110).Console(20, "HUD.Global.CollectibleHUDActive").Stick(30, 0.0f, 1.0f).Stick(95, 0.0f, 0.0f);
    x.Shot(105, "after").Console(106, "HUD.Global.CollectibleHUDActive");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_EQ(r.Count("HUD.Global.CollectibleHUDActive: false"), 1u) << r.Output();
    EXPECT_EQ(r.Value("HUD.Global.CollectibleHUDActive"), "true") << r.Output();
    EXPECT_TRUE(MatchesGoldenRegion(r, "after", "level1_pickup_taken", COLLECTABLE_COUNT)) << "1 / 5";
    EXPECT_TRUE(MatchesGolden(r, "after", "level1_pickup_taken"));
}

// Each collectable is its own: running straight up the yard over two of
// them, the HUD counts both ("2 / 5").
TEST(Level, EachCollectableTakenCountsOnTheHUD)
{
    Scenario x = Course("level_two_collectables");
    x.Stick(29, 0.0f, 1.0f).Stick(469, 0.0f, 0.0f).Frames(470).Shot(464, "two");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_TRUE(MatchesGoldenRegion(r, "two", "level1_two_collectables", COLLECTABLE_COUNT)) << "2 / 5";
    EXPECT_TRUE(MatchesGolden(r, "two", "level1_two_collectables"));
}

TEST(Level, AJumpOntoTheStepAndAFallOffItAreLoggedAndHeardOnWhatTheyTread)
{
    // Up a jump onto the plank step (its top one unit up), across it and off
    // its back edge down to the stone.
    Scenario x = Course("level_step");
    x.Frames(240).Stick(30, -0.25f, 0.97f).Tap(95, "A").Shot(120, "on_step").Listen();
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::size_t uJump = r.Position(START_JUMP);
    ASSERT_NE(uJump, std::string::npos) << r.Output();
    const Place xOnStep = MoveAt(r, LAND, uJump);
    ASSERT_TRUE(xOnStep.bFound) << r.Output();
    EXPECT_NEAR(xOnStep.y, -1.0f, 0.02f) << r.Output();
    const std::size_t uFall = r.Position(FALLING);
    ASSERT_NE(uFall, std::string::npos) << r.Output();
    EXPECT_LT(uJump, r.Position(SMALL_FALL));
    EXPECT_LT(r.Position(SMALL_FALL), uFall);
    const Place xDown = MoveAt(r, LAND, uFall);
    ASSERT_TRUE(xDown.bFound) << r.Output();
    EXPECT_NEAR(xDown.y, 0.0f, 0.02f) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "on_step", "level1_on_step"));

    // Each footstep rings at its surface's pitch: stone ticks at 1400 Hz,
    // planks knock at 420 Hz. Steps come every third of a second while the
    // character runs: stone before the jump, planks on the step, stone after.
    const std::vector<int16_t> xSound = r.Sound();
    ASSERT_GT(xSound.size(), 32000u * 3u);
    std::ostringstream xHeard;
    std::size_t uStone = 0, uPlanks = 0;
    bool bPlanksAfterStone = false, bStoneAfterPlanks = false;
    for (std::size_t i = 0; i < xSound.size(); ++i)
    {
        if (std::abs(int(xSound[i])) < 1500)
            continue;
        const double dStone = ToneStrength(xSound, i, 1600, 1400.0);
        const double dPlanks = ToneStrength(xSound, i, 1600, 420.0);
        const double dThuds = ToneStrength(xSound, i, 3000, 160.0) + ToneStrength(xSound, i, 3000, 110.0);
        xHeard << "at " << i / 32000.0 << " s: stone " << dStone << ", planks " << dPlanks << ", thud " << dThuds
               << "\n";
        if (dThuds < dStone + dPlanks)
        {
            if (dStone > 10.0 * dPlanks)
            {
                ++uStone;
                bStoneAfterPlanks = bStoneAfterPlanks || uPlanks > 0;
            }
            else if (dPlanks > 10.0 * dStone)
            {
                ++uPlanks;
                bPlanksAfterStone = bPlanksAfterStone || uStone > 0;
            }
        }
        i += 3000;
    }
    EXPECT_GE(uStone, 2u) << xHeard.str();
    EXPECT_GE(uPlanks, 2u) << xHeard.str();
    EXPECT_TRUE(bPlanksAfterStone && bStoneAfterPlanks) << xHeard.str();
}

TEST(Level, ThePitsDeathVolumeBringsTheCharacterBackAtTheRespawnPoint)
{
    // Into the pit; once back on its feet, the stick pushed straight up.
    Scenario x = Course("level_pit");
    x.Frames(470).Stick(30, 0.34f, 0.94f).Stick(360, 0.0f, 0.0f).Stick(420, 0.0f, 1.0f);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::size_t uDeath = r.Position(DEATH_VOLUME);
    ASSERT_NE(uDeath, std::string::npos) << r.Output();
    EXPECT_LT(r.Position(FALLING), uDeath);
    // Back on its feet at the respawn point...
    const std::size_t uBack = r.Output().find("move 0x00000000 at (0.00, 0.00, 12.00)", uDeath);
    ASSERT_NE(uBack, std::string::npos) << r.Output();
    // ... and under control: the stick runs it on up the yard from there.
    float afAt[3] = {};
    ASSERT_TRUE(r.LastPlace("Player 2000 ", afAt, uBack)) << r.Output();
    EXPECT_GT(afAt[2], 13.0f) << r.Output();
    EXPECT_NEAR(afAt[0], 0.0f, 1.5f) << r.Output();
}

TEST(Level, TheCrateFallsAndSettlesOnTheGround)
{
    // Woken at the start, it drops four units, rocks and sleeps.
    Scenario x = Course("level_crate");
    x.Frames(200).Arg("--verbose");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    // Where it rests, read as numbers: resting a hair above the ground, its
    // height prints as -0.00.
    const std::string szSettled = "Physics object 301 settled at ";
    ASSERT_EQ(r.Count(szSettled), 1u) << r.Output();
    float afAt[3] = {};
    ASSERT_EQ(std::sscanf(r.Output().c_str() + r.Position(szSettled) + szSettled.size(), "%f, %f, %f", &afAt[0],
                          &afAt[1], &afAt[2]),
              3)
        << r.Output();
    EXPECT_NEAR(afAt[0], 4.0f, 0.005f);
    EXPECT_NEAR(afAt[1], 0.0f, 0.005f);
    EXPECT_NEAR(afAt[2], 6.0f, 0.005f);
}

TEST(Level, TheLadderIsClimbedOntoTheTower)
{
    // Along the course, then left to the foot of the ladder; the stick held
    // up climbs it and gets off at the top.
    Scenario x = Course("level_ladder");
    x.Frames(660).Stick(30, 0.0f, 1.0f).Shot(600, "climbing");
    Turn(x, 272, -1.0f, 297);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::size_t uEnter = r.Position(LADDER_ENTER);
    ASSERT_NE(uEnter, std::string::npos) << r.Output();
    EXPECT_LT(uEnter, r.Position(LADDER_CLIMB));
    const std::size_t uExit = r.Position(LADDER_EXIT_TOP);
    ASSERT_NE(uExit, std::string::npos) << r.Output();
    const Place xTop = MoveAt(r, STANDING, uExit);
    ASSERT_TRUE(xTop.bFound) << r.Output();
    EXPECT_NEAR(xTop.y, -4.0f, 0.02f) << "on the tower's top: " << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "climbing", "level1_ladder"));
}

TEST(Level, TheWallTooHighToJumpIsClimbedByItsLedge)
{
    Scenario x = Course("level_ledge");
    x.Frames(400).Stick(30, 0.0f, 1.0f).Tap(283, "A");
    Turn(x, 172, -1.0f, 197);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::size_t uGrab = r.Position(LEDGE_GRAB);
    ASSERT_NE(uGrab, std::string::npos) << r.Output();
    EXPECT_LT(r.Position(START_JUMP), uGrab);
    const std::size_t uClimb = r.Position(LEDGE_CLIMB);
    ASSERT_NE(uClimb, std::string::npos) << r.Output();
    EXPECT_LT(uGrab, uClimb);
    // The climb done, the next move starts on the wall's top.
    const std::size_t uOnTop = r.Output().find("Player 2000 move 0x", uClimb + 1);
    ASSERT_NE(uOnTop, std::string::npos) << r.Output();
    unsigned uMove = 0;
    Place xTop;
    ASSERT_EQ(std::sscanf(r.Output().c_str() + uOnTop, "Player 2000 move 0x%x at (%f, %f, %f)", &uMove, &xTop.x, &xTop.y,
                          &xTop.z),
              4)
        << r.Output();
    EXPECT_NEAR(xTop.y, -3.0f, 0.02f) << "on the wall's top: " << r.Output();
}

TEST(Level, ThePoleIsClimbedAndLeftByAJumpOntoTheRoost)
{
    Scenario x = Course("level_pole");
    x.Frames(830).Stick(30, 0.0f, 1.0f).Tap(750, "A");
    Turn(x, 386, -1.0f, 411);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::size_t uEnter = r.Position(POLE_ENTER);
    ASSERT_NE(uEnter, std::string::npos) << r.Output();
    EXPECT_LT(uEnter, r.Position(POLE_CLIMB));
    const std::size_t uJump = r.Position(EXIT_JUMP);
    ASSERT_NE(uJump, std::string::npos) << r.Output();
    const Place xRoost = MoveAt(r, LAND, uJump);
    ASSERT_TRUE(xRoost.bFound) << r.Output();
    EXPECT_NEAR(xRoost.y, -4.0f, 0.02f) << "on the roost: " << r.Output();
    EXPECT_LT(xRoost.x, -8.0f) << r.Output();
}

TEST(Level, TheLiftCarriesTheCharacterUpToTheTerrace)
{
    // The lift waits at the bottom from 10 s to 12 s of the level: the
    // character jumps onto it then, rides up, and jumps at the top.
    Scenario x = Course("level_lift");
    x.Arg("--verbose").Frames(890).Stick(100, 0.0f, 1.0f).Tap(612, "A").Stick(626, 0.0f, 0.0f).Tap(870, "A").Shot(780, "riding");
    Turn(x, 460, 1.0f, 485);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::size_t uOn = r.Position(LAND);
    const Place xOn = MoveAt(r, LAND);
    ASSERT_TRUE(xOn.bFound) << r.Output();
    EXPECT_NEAR(xOn.y, -0.25f, 0.02f) << "on the platform at the bottom: " << r.Output();
    const std::size_t uArrived = r.Output().find("Lift 307 stopped at lift node 309", uOn);
    ASSERT_NE(uArrived, std::string::npos) << r.Output();
    const Place xTop = MoveAt(r, START_JUMP, uArrived);
    ASSERT_TRUE(xTop.bFound) << r.Output();
    EXPECT_NEAR(xTop.y, -4.0f, 0.02f) << "carried up to the terrace's height: " << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "riding", "level1_lift"));
}

TEST(Level, TheTrampolineThrowsTheCharacterOntoThePerch)
{
    Scenario x = Course("level_trampoline");
    x.Frames(470).Stick(30, 0.0f, 1.0f).Tap(345, "A").Stick(365, 0.0f, 0.0f);
    Turn(x, 290, 1.0f, 315);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::size_t uFlung = r.Position(FLUNG);
    ASSERT_NE(uFlung, std::string::npos) << r.Output();
    const Place xPerch = MoveAt(r, LAND, uFlung);
    ASSERT_TRUE(xPerch.bFound) << r.Output();
    EXPECT_NEAR(xPerch.y, -4.0f, 0.02f) << "on the perch: " << r.Output();
}

TEST(Level, TheConveyorCarriesWhoStandsOnIt)
{
    // Onto the belt, then standing still: carried back along it, towards -z.
    Scenario x = Course("level_belt");
    x.Frames(620).Stick(30, 0.0f, 1.0f).Stick(540, 0.0f, 0.0f).Tap(548, "A").Tap(605, "A");
    Turn(x, 455, -1.0f, 480);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const Place xFirst = MoveAt(r, START_JUMP);
    ASSERT_TRUE(xFirst.bFound) << r.Output();
    const Place xSecond = MoveAt(r, START_JUMP, r.Position(START_JUMP) + 1);
    ASSERT_TRUE(xSecond.bFound) << r.Output();
    EXPECT_NEAR(xFirst.x, xSecond.x, 0.1f) << r.Output();
    EXPECT_LT(xSecond.z, xFirst.z - 1.0f) << r.Output();
}

TEST(Level, APunchBreaksTheBarrel)
{
    // It stands behind the start: about turn, a few steps, a punch.
    Scenario x = Course("level_barrel");
    x.Frames(116).Stick(30, 0.0f, -1.0f).Stick(80, 0.0f, 0.0f).Tap(84, "B").Console(110, "Demo.BarrelsBroken");
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_EQ(r.Value("Demo.BarrelsBroken"), "1") << r.Output();
}

TEST(Level, BackToTheCheckpointIsBackAtItsRespawnPoint)
{
    // Over the checkpoint's line at z 22, then down the yard to the fight's
    // corner, where the enemies beat the player down: up again, it stands at
    // the checkpoint's respawn point and jumps there.
    Scenario x = Course("level_checkpoint");
    x.Arg("+AI.ShowBehaviours 1");
    x.WalkTo("over the line", 0.5f, 24.5f).WalkTo("down the yard", 1.0f, 1.0f).WalkTo("in the corner", 9.5f, 0.5f);
    x.When(
        "up again",
        [](const ScenarioRun& r) {
            const std::size_t uDown = r.Position("Player 2000 health 0.0");
            return uDown != std::string::npos && r.Output().find("Player 2000 health 100.0", uDown) != std::string::npos;
        },
        [](Scenario& s, const ScenarioRun&) { s.Tap(60, "A"); });
    x.Frames(2400);
    const ScenarioRun r = x.Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("up again"), 0) << r.StepsTaken() << r.Output();
    EXPECT_LT(r.StepFrame("over the line"), r.StepFrame("in the corner")) << r.StepsTaken();
    const Place xBack = MoveAt(r, START_JUMP, r.Position("Player 2000 health 0.0"));
    ASSERT_TRUE(xBack.bFound) << r.Output();
    EXPECT_NEAR(xBack.x, 0.0f, 0.01f) << r.Output();
    EXPECT_NEAR(xBack.z, 23.0f, 0.01f) << r.Output();
}
