// A game saved in one run of the program and carried on in the next: the
// barrel broken, a collectable taken, a fall into the pit, the checkpoint
// crossed, then Save game from the pause menu (the first slot: a level
// started from the command line has no slot, and its first save takes the
// first free one). The next run
// loads that slot at the start-up's save data check and chooses Play: the
// level comes back at the checkpoint's respawn point with the counters the
// checkpoint kept (the barrel's, the deaths, the level's time) and its
// health. A grunt punched down before the checkpoint stays down after the
// load.
#include "tests/scenarios/FrontEnd.h"
#include "tests/scenarios/LevelFight.h"
#include "tests/support/ScratchFolder.h"

#include <cstdlib>
#include <filesystem>

namespace
{
const char* const START_JUMP = "Player 2000 move 0x1B5B7F1A";
const char* const PIT_DEATH = "Player 2000 move 0x540F6026";

// Breaks the barrel behind the start, turns back and runs over the first
// collectable, swerves right into the pit (a death; back at its respawn
// point before it) and runs on over the checkpoint's line to z 24.5.
void BeforeTheCheckpoint(Scenario& rx)
{
    rx.Stick(30, 0.0f, -1.0f).Stick(80, 0.0f, 0.0f).Tap(84, "B");
    rx.Stick(100, 0.0f, 1.0f).Stick(190, 1.0f, 0.0f).Stick(207, 0.0f, 1.0f).Stick(400, 0.0f, 0.0f);
    rx.Stick(430, 0.0f, 1.0f).Stick(578, 0.0f, 0.0f);
}

float Number(const std::string& sz) { return std::strtof(sz.c_str(), nullptr); }

// Load game, the first slot, then Play on the main menu: the frame of Play.
uint32_t LoadTheFirstSlotAndPlay(Scenario& rx)
{
    FrontEnd::PassTheStartUp(rx);
    uint32_t f = FrontEnd::Taps(rx, FrontEnd::SAVE_DATA, {"DOWN", "A"}, 20);
    f = FrontEnd::Taps(rx, f + 20, {"A"}, 20);
    return FrontEnd::Taps(rx, f + 40, {"A"}, 20);
}
} // namespace

TEST(LevelSave, ASaveFromThePauseMenuIsCarriedOnAtItsCheckpointInTheNextRun)
{
    ScratchFolder xNand;

    Scenario xFirst("level_save");
    FrontEnd::StartLevel(xFirst, "01_FAR");
    xFirst.Arg("+Player.ShowStats 1");
    BeforeTheCheckpoint(xFirst);
    // Paused with the 2 button: Save game.
    xFirst.Tap(600, "2").Tap(620, "DOWN").Tap(640, "A");
    xFirst.Console(800, "Game.LevelTimer").Console(810, "Game.Deaths").Console(820, "Demo.BarrelsBroken");
    xFirst.Nand(xNand.Path()).Frames(840);
    const ScenarioRun a = xFirst.Run();
    ASSERT_EQ(a.Status(), 0) << a.Output();
    ASSERT_NE(a.Position(PIT_DEATH), std::string::npos) << "fell into the pit: " << a.Output();
    EXPECT_EQ(a.Value("Game.Deaths"), "1") << a.Output();
    EXPECT_EQ(a.Value("Demo.BarrelsBroken"), "1") << a.Output();
    // The first profile's save in the first slot.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(xNand.Path()) / "Player_1.0")) << a.Output();
    const float fPaused = Number(a.Value("Game.LevelTimer"));

    // The next run: Load game, the first slot, then Play on the main menu.
    Scenario xSecond("level_load");
    const uint32_t uPlay = LoadTheFirstSlotAndPlay(xSecond);
    xSecond.Arg("+Player.ShowStats 1").Arg("--verbose");
    xSecond.Console(uPlay + 40, "Game.LevelTimer").Console(uPlay + 50, "Game.Deaths");
    xSecond.Console(uPlay + 60, "Demo.BarrelsBroken");
    // A jump where it stands (the log gives its place).
    xSecond.Tap(uPlay + 80, "A").Shot(uPlay + 70, "carried_on");
    xSecond.Nand(xNand.Path()).Frames(uPlay + 100);
    const ScenarioRun b = xSecond.Run();
    ASSERT_EQ(b.Status(), 0) << b.Output();
    ASSERT_NE(b.Position("Opening envs/01_FAR.vela"), std::string::npos) << b.Output();
    // At the checkpoint's respawn point, whole.
    EXPECT_NE(b.Position(std::string(START_JUMP) + " at (0.00, 0.00, 23.00)"), std::string::npos) << b.Output();
    EXPECT_TRUE(b.Printed("Player 2000 health 100.0")) << b.Output();
    // The counters as the checkpoint kept them: the level's time goes on from
    // the checkpoint's (crossed a second or so before the pause) rather than
    // from 0.
    EXPECT_EQ(b.Value("Game.Deaths"), "1") << b.Output();
    EXPECT_EQ(b.Value("Demo.BarrelsBroken"), "1") << b.Output();
    const float fCarriedOn = Number(b.Value("Game.LevelTimer"));
    EXPECT_GT(fCarriedOn, fPaused - 2.0f) << b.Output();
    EXPECT_LT(fCarriedOn, fPaused + 1.5f) << b.Output();
    EXPECT_TRUE(MatchesGolden(b, "carried_on", "level1_save_carried_on"));
}

TEST(LevelSave, AGruntPunchedDownBeforeTheCheckpointStaysDownInTheNextRun)
{
    ScratchFolder xNand;

    // The fight in the back right corner won as the fight scenario wins it,
    // then a walk out of the corner and up the yard over the checkpoint's
    // line; Save game.
    using namespace LevelFight;
    Scenario xFirst("level_save_fight");
    xFirst.Arg("+Menu.LoadNamedEpisode 01_FAR").Arg("+AI.ShowBehaviours 1").Arg("+Player.ShowStats 1");
    FrontEnd::SkipTheWarningScreen(xFirst);
    IntoTheCorner(xFirst);
    FightEveryone(xFirst, 160);
    xFirst.WalkTo("out of the corner", 1.0f, 1.0f).WalkTo("over the checkpoint", 0.5f, 24.5f);
    xFirst.When(
        "saved", [](const ScenarioRun&) { return true; },
        [](Scenario& s, const ScenarioRun&) { s.Tap(20, "2").Tap(40, "DOWN").Tap(60, "A"); });
    xFirst.Nand(xNand.Path()).Frames(LEVEL + 2300);
    const ScenarioRun a = xFirst.Run();
    ASSERT_EQ(a.Status(), 0) << a.Output();
    ASSERT_TRUE(a.Printed("AI 400 behaviour 1011 state 0 health 0.0")) << "the grunt went down: " << a.Output();
    ASSERT_GE(a.StepFrame("saved"), 0) << a.StepsTaken() << a.Output();
    EXPECT_LT(a.StepFrame("saved"), long(LEVEL + 2100)) << "time to save before the end";

    // Loaded, at the checkpoint, the grunt lies where it fell, without
    // health, and does not wake again.
    Scenario xSecond("level_load_fight");
    const uint32_t uPlay = LoadTheFirstSlotAndPlay(xSecond);
    xSecond.Arg("+AI.ShowBehaviours 1").Arg("+Player.ShowStats 1").Arg("--verbose").Tap(uPlay + 80, "A");
    xSecond.Nand(xNand.Path()).Frames(uPlay + 100);
    const ScenarioRun b = xSecond.Run();
    ASSERT_EQ(b.Status(), 0) << b.Output();
    const std::size_t uLevel = b.Position("Opening envs/01_FAR.vela");
    ASSERT_NE(uLevel, std::string::npos) << b.Output();
    const std::size_t uGrunt = b.Output().find("AI 400 behaviour 1011", uLevel);
    ASSERT_NE(uGrunt, std::string::npos) << b.Output();
    EXPECT_EQ(b.Output().find("AI 400 behaviour 1011 state 0 health 0.0", uLevel), uGrunt) << b.Output();
    EXPECT_EQ(b.Count("AI 400 behaviour 1011"), 1u) << b.Output();
    EXPECT_NE(b.Position(std::string(START_JUMP) + " at (0.00, 0.00, 23.00)"), std::string::npos) << b.Output();
}
