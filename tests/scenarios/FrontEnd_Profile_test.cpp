// A first game on a fresh console: a name typed on the on-screen keyboard,
// the game saved into the second slot, and after a restart the saved game
// listed by its name and date.
#include "tests/scenarios/FrontEnd.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{
bool Exists(const std::string& szFolder, const char* szName)
{
    return std::filesystem::exists(std::filesystem::path(szFolder) / szName);
}
} // namespace

TEST(FrontEnd, AProfileMadeOnTheKeyboardIsSavedAndListedAfterARestart)
{
    ScratchFolder xNand;

    // The keyboard shot with the name typed. Each run of it starts afresh.
    const auto Made = [&xNand]() {
        std::filesystem::remove_all(xNand.Path());
        Scenario x("profile_made");
        FrontEnd::StartANewGameInSlot2(x);
        return x.Nand(xNand.Path()).Timeout(400).Arg("--verbose");
    };
    const ScenarioRun a = RunWithShot(Made, "typed", 0, "keyboard");
    ASSERT_EQ(a.Status(), 0) << a.Output();
    ASSERT_GE(a.StepFrame("playing"), 0);
    EXPECT_TRUE(MatchesGolden(a, "keyboard", "frontend_keyboard"));
    // The save in slot 2 under the profile's name, the other two slots
    // held by placeholders, the banner; then episode 1 began.
    EXPECT_TRUE(Exists(xNand.Path(), "anna.1")) << a.Output();
    EXPECT_TRUE(Exists(xNand.Path(), "empty0"));
    EXPECT_TRUE(Exists(xNand.Path(), "empty2"));
    EXPECT_TRUE(Exists(xNand.Path(), "banner.bin"));
    EXPECT_NE(a.Position("Opening envs/01_FAR.vela"), std::string::npos) << a.Output();

    // After a restart: the save data check offers the saved game, the load
    // list shows it in slot 2; loaded, the main menu's saved games show its
    // name and the date it was saved.
    const auto Listed = [&xNand]() {
        using FrontEnd::OnPage;
        using FrontEnd::Taps;
        Scenario x("profile_listed");
        FrontEnd::PassTheStartUp(x);
        OnPage(x, "load game", "SaveData", [](Scenario& s, const ScenarioRun&) { Taps(s, 0, {"DOWN", "A"}, 20); });
        OnPage(
            x, "load list", "LoadList", [](Scenario& s, const ScenarioRun&) { Taps(s, 10, {"DOWN", "A"}, 20); }, 30);
        OnPage(
            x, "main menu", "MainMenu",
            [](Scenario& s, const ScenarioRun&) { Taps(s, 10, {"DOWN", "DOWN", "A"}, 20); }, 40);
        OnPage(
            x, "saved games", "Profiles",
            [](Scenario& s, const ScenarioRun&) {
                Taps(s, 25, {"DOWN"});
                s.Console(80, "Quit");
            },
            60);
        return x.Nand(xNand.Path()).Frames(2000).Timeout(400).Arg("--verbose");
    };
    const ScenarioRun b = RunWithShots(Listed, {{"load list", 5, "load_list"}, {"main menu", 122, "saved_games"}});
    ASSERT_EQ(b.Status(), 0) << b.Output();
    ASSERT_GE(b.StepFrame("saved games"), 0) << b.StepsTaken() << b.Output();
    EXPECT_TRUE(MatchesGolden(b, "load_list", "frontend_load_list"));
    EXPECT_TRUE(MatchesGolden(b, "saved_games", "frontend_saved_games"));
    EXPECT_EQ(b.Position("Opening envs/01_FAR.vela"), std::string::npos) << "loading a game leads to the main menu";
}

TEST(FrontEnd, BackOnANewGamesKeyboardReturnsToItsSlotsAndNoGameStartsUnchosen)
{
    // On a fresh console: Down on the save data check (nothing below New
    // game to go to), New game, the second slot, a letter typed, then B:
    // the slots again, the second still highlighted; B there, and New game
    // again: the second slot, a name and Done start the game.
    ScratchFolder xNand;
    std::vector<std::string> xSteps;
    const auto Keyboard = [&xNand, &xSteps]() {
        std::filesystem::remove_all(xNand.Path());
        Scenario x("keyboard_back");
        FrontEnd::PassTheStartUp(x);
        FrontEnd::Way w(x);
        w.At("SaveData", {"DOWN"}).At("SaveData", {"A"}).At("NewGame", {"DOWN", "A"});
        w.At("Keyboard", {"A", "B"}).At("NewGame", {"B"}).At("SaveData", {"A"}).At("NewGame", {"DOWN", "A"});
        // "a", then down to the last row and right to Done.
        w.At("Keyboard", {"A", "DOWN", "DOWN", "DOWN", "DOWN", "RIGHT", "RIGHT", "RIGHT", "A"});
        x.When("playing", Logged("Player 2000 health"), [](Scenario& s, const ScenarioRun&) { s.Console(60, "Quit"); });
        xSteps = w.Steps();
        return x.Nand(xNand.Path()).Frames(2500).Timeout(400).Arg("--verbose").Arg("+Player.ShowStats 1");
    };
    const ScenarioRun r = RunWithShot(Keyboard, "page 4", 9, "slots_again");
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("playing"), 0) << r.StepsTaken() << r.Output();
    const std::vector<std::string> xHighlighted = {"New", "New", "Slot1", "Key0", "Slot2", "New", "Slot1", "Key0"};
    EXPECT_EQ(r.Values("GUIMenu.FocusedWidget"), xHighlighted) << r.StepsTaken() << r.Output();
    // The game began only once the second name was done, named by it.
    ASSERT_EQ(xSteps.size(), 8u);
    EXPECT_GT(r.FrameOfLine("Opening envs/01_FAR.vela"), r.StepFrame(xSteps.back())) << r.StepsTaken() << r.Output();
    EXPECT_TRUE(Exists(xNand.Path(), "a.1")) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "slots_again", "frontend_keyboard_back"));
}

TEST(FrontEnd, DoneWithoutANameSaysToTypeOneFirst)
{
    // On a fresh console: New game, slot 1, then Done at once: the keyboard
    // stays and says why; a letter typed, the prompt is back and Done
    // begins the game.
    ScratchFolder xNand;
    const auto Keyboard = [&xNand]() {
        std::filesystem::remove_all(xNand.Path());
        Scenario x("keyboard_no_name");
        FrontEnd::PassTheStartUp(x);
        FrontEnd::Way w(x);
        w.At("SaveData", {"A"}).At("NewGame", {"A"});
        FrontEnd::OnPage(x, "keyboard", "Keyboard", [](Scenario& s, const ScenarioRun&) {
            // Down to the last row and along to Done, which is chosen.
            const uint32_t uRefused =
                FrontEnd::Taps(s, 10, {"DOWN", "DOWN", "DOWN", "DOWN", "RIGHT", "RIGHT", "RIGHT", "A"}, 14);
            s.Console(uRefused + 20, "GUIMenu.ShowFocusedPage");
            // Up to a key, typed; down to Done again.
            const uint32_t uTyped =
                FrontEnd::Taps(s, uRefused + 40, {"UP", "UP", "UP", "UP", "A", "DOWN", "DOWN", "DOWN", "DOWN"}, 14);
            s.Console(uTyped + 10, "GUIMenu.ShowFocusedPage").Tap(uTyped + 30, "A");
        }, 40);
        x.When("playing", Logged("Opening envs/01_FAR.vela"),
               [](Scenario& s, const ScenarioRun&) { s.Console(60, "Quit"); });
        return x.Nand(xNand.Path()).Frames(2500).Timeout(400).Arg("--verbose");
    };
    // The shot once Done has been refused (its key lit).
    const ScenarioRun r = RunWithShot(Keyboard, "keyboard", 10 + 8 * 14 + 12, "refused");
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::vector<FrontEnd::PageReport> x = FrontEnd::PageReports(r);
    ASSERT_EQ(x.size(), 2u) << r.StepsTaken() << r.Output();
    EXPECT_EQ(x[0].szPage, "Keyboard");
    EXPECT_EQ(x[0].szWidget, "Done");
    EXPECT_TRUE(x[0].Says("Type a name first, then choose Done")) << r.Output();
    EXPECT_FALSE(x[0].Says("Enter your name")) << r.Output();
    EXPECT_TRUE(x[1].Says("Enter your name")) << r.Output();
    EXPECT_FALSE(x[1].Says("Type a name first")) << r.Output();
    EXPECT_GT(r.FrameOfLine("Opening envs/01_FAR.vela"), r.StepFrame("keyboard")) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "refused", "frontend_keyboard_no_name"));
}

TEST(FrontEnd, ANewGameThatCannotBeSavedSaysSoAndBeginsOnceRead)
{
    // On a fresh console whose files may not grow as large as a save: New
    // game, slot 2, b, Done. The save fails; a page says so and OK there
    // (or B, as on every box) begins the game, which the save folder does
    // not hold.
    for (const char* pszKey : {"A", "B"})
    {
        SCOPED_TRACE(pszKey);
        ScratchFolder xNand;
        Scenario x("save_failed");
        FrontEnd::PassTheStartUp(x);
        FrontEnd::Way w(x);
        w.At("SaveData", {"A"}).At("NewGame", {"DOWN", "A"});
        w.At("Keyboard", {"RIGHT", "A", "DOWN", "DOWN", "DOWN", "DOWN", "RIGHT", "RIGHT", "RIGHT", "A"});
        FrontEnd::OnPage(x, "failed", "SaveFailed", [pszKey](Scenario& s, const ScenarioRun&) {
            s.Console(10, "GUIMenu.ShowFocusedPage").Tap(30, pszKey);
        }, 150);
        x.When("playing", Logged("Player 2000 health"), [](Scenario& s, const ScenarioRun&) { s.Console(60, "Quit"); });
        ScenarioRun r;
        {
            const FrontEnd::FileSizeLimit xLimit(FrontEnd::SMALLER_THAN_A_SAVE);
            ASSERT_TRUE(xLimit.Set());
            r = x.Nand(xNand.Path()).Arg("+Player.ShowStats 1").Frames(3000).Timeout(400).Run();
        }
        ASSERT_EQ(r.Status(), 0) << r.Output();
        EXPECT_TRUE(r.Printed("Save: b.1 could not be written")) << r.Output();
        const std::vector<FrontEnd::PageReport> xShown = FrontEnd::PageReports(r);
        ASSERT_EQ(xShown.size(), 1u) << r.StepsTaken() << r.Output();
        EXPECT_EQ(xShown[0].szWidget, "Ok");
        EXPECT_TRUE(xShown[0].Says("The game could not be saved.")) << r.Output();
        ASSERT_GE(r.StepFrame("playing"), 0) << r.StepsTaken() << r.Output();
        EXPECT_GT(r.StepFrame("playing"), r.StepFrame("failed")) << r.StepsTaken();
        EXPECT_FALSE(Exists(xNand.Path(), "b.1"));
    }
}
