// Back (B) on every page of the front end and of the pause menu, as a
// player with a saved game meets them: each page is entered from the page
// before it, and B returns there. "GUIMenu.FocusedPage" names the page that
// has the focus (none while the game plays).
#include "tests/scenarios/FrontEnd.h"

#include <utility>
#include <vector>

using FrontEnd::PagesReached;
using FrontEnd::Way;

TEST(FrontEnd, BackReturnsFromEveryPageToThePageBefore)
{
    const FrontEnd::GameSavedInSlot2 xSaved("back_profile");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();

    // The way's pages and steps, as the last run built them. Each run of it
    // starts from the game saved, as it was then.
    std::vector<std::string> xPages, xSteps;
    const auto Back = [&xSaved, &xPages, &xSteps]() {
        Scenario x("back");
        FrontEnd::PassTheStartUp(x);
        Way w(x);
        // The save data check: Load game and New game, each left with B.
        w.EnterAndBack("SaveData", {"DOWN", "A"}, "LoadList").EnterAndBack("SaveData", {"UP", "A"}, "NewGame");
        // Load game, slot 2: the main menu, Play focused as it opens. Each
        // page left by B shows the entry that led there still highlighted.
        w.At("SaveData", {"DOWN", "A"}).At("LoadList", {"DOWN", "A"});
        w.EnterAndBack("MainMenu", {"DOWN", "A"}, "Episodes");
        w.EnterAndBack("MainMenu", {"DOWN", "A"}, "Profiles");
        // Saved games' empty slot 1: the keyboard.
        w.EnterAndBack("MainMenu", {"A", "A"}, "Keyboard", {"Profiles"});
        w.EnterAndBack("MainMenu", {"DOWN", "A"}, "Options");
        w.EnterAndBack("MainMenu", {"A", "A"}, "OptionsAudio", {"Options"});
        w.EnterAndBack("MainMenu", {"A", "DOWN", "A"}, "OptionsControls", {"Options"});
        w.EnterAndBack("MainMenu", {"DOWN", "A"}, "Credits");
        w.EnterAndBack("MainMenu", {"DOWN", "A"}, "QuitGame");
        // Play (down from Quit): episode 1, paused once it plays.
        w.At("MainMenu", {"DOWN", "A"});
        x.Arg("--verbose").When("level", Logged("Opening envs/01_FAR.vela"),
                                [](Scenario& s, const ScenarioRun&) { s.Tap(259, "2"); });
        // The pause menu: B resumes, and so does 2 pressed again; Save (2
        // there, then Save) and, a second on, Leave level, whose question B
        // takes back.
        w.LookAfter(270).At("PauseMenu", {"B"}).At("", {"2"}).At("PauseMenu", {"2"});
        w.AtTimed("", {{10, "2"}, {26, "DOWN"}, {42, "A"}, {102, "DOWN"}, {118, "A"}});
        // Taken back, the pause menu is looked at a while (shot) before B.
        w.At("QuitBox", {"B"}).AtTimed("PauseMenu", {{40, "B"}}).At("", {});
        xPages = w.Pages();
        xSteps = w.Steps();
        return x.Nand(xSaved.Fresh()).Frames(4000).Timeout(400);
    };
    // Back from Saved games (page 9): the main menu, whole. The question
    // over the pause menu (page 29 leaves the level), and the pause menu
    // again once B has taken it back (page 30).
    const ScenarioRun r =
        RunWithShots(Back, {{"page 9", 38, "main_menu"}, {"page 29", 144, "quit_box"}, {"page 30", 40, "paused"}});
    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::vector<std::string> xExpected = {
        "SaveData", "LoadList", "SaveData", "NewGame", "SaveData", "LoadList", "MainMenu",
        "Episodes", "MainMenu",
        "Profiles", "MainMenu",
        "Keyboard", "Profiles", "MainMenu",
        "Options", "MainMenu",
        "OptionsAudio", "Options", "MainMenu",
        "OptionsControls", "Options", "MainMenu",
        "Credits", "MainMenu",
        "QuitGame", "MainMenu",
        "PauseMenu", "", "PauseMenu", "",
        "QuitBox", "PauseMenu", ""};
    ASSERT_EQ(xPages, xExpected);
    EXPECT_EQ(PagesReached(r, xSteps, xPages), xExpected) << r.StepsTaken() << r.Output();
    const std::vector<std::string> xHighlighted = {
        "New", "Slot1", "Load", "Slot1", "New", "Slot1", "Play",
        "Browse", "Episodes",
        "Slot1", "Profiles",
        "Key0", "Slot1", "Profiles",
        "Audio", "Options",
        "Sfx", "Audio", "Options",
        "Vibration", "Controls", "Options",
        "BackOut", "Credits",
        "No", "Quit",
        "Resume", "", "Resume", "",
        "Yes", "Leave", ""};
    EXPECT_EQ(r.Values("GUIMenu.FocusedWidget"), xHighlighted) << r.StepsTaken() << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "main_menu", "frontend_back_main_menu"));
    // The question hides the pause menu under it; taken back, the menu
    // says the game was saved.
    EXPECT_TRUE(MatchesGolden(r, "quit_box", "frontend_quit_box"));
    EXPECT_TRUE(MatchesGolden(r, "paused", "frontend_paused_saved"));
}

TEST(FrontEnd, BackOnTheSaveDataCheckReturnsToTheTitle)
{
    // On a fresh console the title's A opens the save data check; B there
    // goes back to the title, whose A opens the check again.
    Scenario x("back_save_data");
    FrontEnd::PassTheStartUp(x);
    Way w(x);
    w.At("SaveData", {"B"}).At("PressStart", {"A"}).At("SaveData", {});
    const std::vector<std::string> xSteps = w.Steps(), xPages = w.Pages();
    const ScenarioRun r = x.Frames(1500).Timeout(300).Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_EQ(PagesReached(r, xSteps, xPages), xPages) << r.StepsTaken() << r.Output();
    EXPECT_EQ(r.Values("GUIMenu.FocusedWidget"), (std::vector<std::string>{"New", "Start", "New"})) << r.Output();
}
