// Saved games as a player with a saved game meets it: a slot chosen there
// opens the load list on that slot, B on the list goes back to Saved games,
// and A loads the game and goes on to the main menu. The slots are named
// alike however the page was reached.
#include "tests/scenarios/FrontEnd.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using FrontEnd::Names;
using FrontEnd::PageReport;
using FrontEnd::SavedFile;
using FrontEnd::SavedFiles;

TEST(FrontEnd, SavedGamesLoadsTheSlotChosenAndBackOnItsListReturnsThere)
{
    const FrontEnd::GameSavedInSlot2 xSaved("saved_games_profile");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    std::vector<std::string> xPages, xSteps;
    const auto Load = [&xSaved, &xPages, &xSteps]() {
        Scenario x("saved_games_load");
        FrontEnd::PassTheStartUp(x);
        FrontEnd::Way w(x);
        // Load game at start-up, slot 2: the main menu; Saved games, slot 2.
        w.At("SaveData", {"DOWN", "A"}).At("LoadList", {"DOWN", "A"}).At("MainMenu", {"DOWN", "DOWN", "A"});
        w.At("Profiles", {"DOWN", "A"});
        // The list, on slot 2; B, Saved games again; A, the list; A loads.
        w.At("LoadList", {"B"}).At("Profiles", {"A"}).At("LoadList", {"A"}).At("MainMenu", {});
        xPages = w.Pages();
        xSteps = w.Steps();
        return x.Nand(xSaved.Fresh()).Frames(2500).Timeout(400);
    };
    const ScenarioRun r = RunWithShot(Load, "page 4", 9, "load_list");
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_EQ(FrontEnd::PagesReached(r, xSteps, xPages), xPages) << r.StepsTaken() << r.Output();
    const std::vector<std::string> xLit = {"New", "Slot1", "Play", "Slot1", "Slot2", "Slot2", "Slot2", "Play"};
    EXPECT_EQ(r.Values("GUIMenu.FocusedWidget"), xLit) << r.StepsTaken() << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "load_list", "frontend_saved_games_load_list"));
}

TEST(FrontEnd, SavedGamesNamesEachSlotsGameAlikeInTheSessionThatMadeItAndAfterALoad)
{
    ScratchFolder xNand;
    // The session that made the game: episode 1 left at once for the front
    // end (saved), then Saved games.
    Scenario a("saved_games_made");
    FrontEnd::StartANewGameInSlot2(a, [](Scenario& s, const ScenarioRun&) {
        s.Tap(31, "2");
        FrontEnd::Taps(s, 51, {"DOWN", "DOWN", "A"}, 16);
        FrontEnd::Taps(s, 109, {"A"}, 16);
    });
    a.When("front end", Logged("Opening envs/Frontend.vela"), [](Scenario&, const ScenarioRun&) {});
    FrontEnd::OnPage(a, "main menu", "MainMenu", [](Scenario& s, const ScenarioRun&) {
        FrontEnd::Taps(s, 10, {"DOWN", "DOWN", "A"});
    }, 30);
    FrontEnd::OnPage(a, "saved games", "Profiles", [](Scenario& s, const ScenarioRun&) {
        s.Console(30, "GUIMenu.ShowFocusedPage").Console(40, "Quit");
    }, 60);
    const ScenarioRun rMade = a.Nand(xNand.Path()).Frames(4000).Timeout(400).Run();
    ASSERT_GE(rMade.StepFrame("saved games"), 0) << rMade.StepsTaken() << rMade.Output();

    // After a restart: the game loaded at start-up, then Saved games.
    Scenario b("saved_games_loaded");
    FrontEnd::PassTheStartUp(b);
    FrontEnd::Way w(b);
    w.At("SaveData", {"DOWN", "A"}).At("LoadList", {"DOWN", "A"}).At("MainMenu", {"DOWN", "DOWN", "A"});
    FrontEnd::OnPage(b, "saved games", "Profiles", [](Scenario& s, const ScenarioRun&) {
        s.Console(30, "GUIMenu.ShowFocusedPage").Console(40, "Quit");
    }, 60);
    const ScenarioRun rLoaded = b.Nand(xNand.Path()).Frames(2000).Timeout(400).Run();
    ASSERT_GE(rLoaded.StepFrame("saved games"), 0) << rLoaded.StepsTaken() << rLoaded.Output();

    const std::vector<PageReport> xMade = FrontEnd::PageReports(rMade), xLoaded = FrontEnd::PageReports(rLoaded);
    ASSERT_EQ(xMade.size(), 1u) << rMade.Output();
    ASSERT_EQ(xLoaded.size(), 1u) << rLoaded.Output();
    // Each slot's label in turn, whichever way the page was reached.
    const std::vector<std::string> xLabels = {"Empty", "anna", "Empty"};
    const std::vector<std::string>& xShown = xMade[0].axTexts;
    EXPECT_NE(std::search(xShown.begin(), xShown.end(), xLabels.begin(), xLabels.end()), xShown.end())
        << rMade.Output();
    EXPECT_EQ(xShown, xLoaded[0].axTexts) << rLoaded.Output();
}

// Each game saves into its own slot, whichever slot Saved games had lit: a
// new game made there in an empty slot while another is loaded, and a game
// loaded from another slot than the one chosen there, saved from the pause
// menu. The other slot's file is never touched, and Saved games shows the
// slot loaded as the one in use.
TEST(FrontEnd, EachGameSavesIntoItsOwnSlotWhicheverSlotSavedGamesHadLit)
{
    const FrontEnd::GameSavedInSlot2 xSaved("saved_games_slots");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    const std::string szNand = xSaved.Fresh();
    const std::map<std::string, SavedFile> xAnna = SavedFiles(szNand);
    ASSERT_TRUE(xAnna.count("anna.1")) << Names(xAnna);

    // anna's game loaded; Saved games, the empty slot 1: a new game, b.
    Scenario a("saved_games_new_game");
    FrontEnd::PassTheStartUp(a);
    FrontEnd::Way wa(a);
    wa.At("SaveData", {"DOWN", "A"}).At("LoadList", {"DOWN", "A"}).At("MainMenu", {"DOWN", "DOWN", "A"});
    wa.At("Profiles", {"A"}).At("Keyboard", {"RIGHT", "A", "DOWN", "DOWN", "DOWN", "DOWN", "RIGHT", "RIGHT", "RIGHT", "A"});
    a.When("playing", Logged("Player 2000 health"), [](Scenario& s, const ScenarioRun&) { s.Console(60, "Quit"); });
    const ScenarioRun rA = a.Nand(szNand).Arg("+Player.ShowStats 1").Frames(3000).Timeout(400).Run();
    ASSERT_GE(rA.StepFrame("playing"), 0) << rA.StepsTaken() << rA.Output();
    const std::map<std::string, SavedFile> xMade = SavedFiles(szNand);
    EXPECT_TRUE(xMade.count("b.0")) << "the new game is in slot 1:" << Names(xMade);
    ASSERT_TRUE(xMade.count("anna.1")) << "anna's game in slot 2 was lost:" << Names(xMade);
    EXPECT_TRUE(xMade.at("anna.1") == xAnna.at("anna.1")) << "anna's game was written over";

    // anna's game loaded; Saved games, slot 1 (b's) lit, but slot 2 (anna's)
    // loaded from the list; Saved games again, then anna's game played and
    // saved from the pause menu.
    Scenario b("saved_games_other_slot");
    FrontEnd::PassTheStartUp(b);
    FrontEnd::Way wb(b);
    wb.At("SaveData", {"DOWN", "A"}).At("LoadList", {"DOWN", "A"}).At("MainMenu", {"DOWN", "DOWN", "A"});
    wb.At("Profiles", {"A"}).At("LoadList", {"DOWN", "A"}).At("MainMenu", {"DOWN", "DOWN", "A"});
    FrontEnd::OnPage(b, "in use", "Profiles", [](Scenario& s, const ScenarioRun&) {
        s.Console(10, "Menu.Profile.HilightedProfileInUse").Tap(20, "DOWN");
        s.Console(40, "Menu.Profile.HilightedProfileInUse").Tap(50, "B");
    }, 60);
    wb.LookAfter(70).At("MainMenu", {"UP", "UP", "A"});
    b.When("playing", Logged("Player 2000 health"), [](Scenario& s, const ScenarioRun&) {
        s.Tap(31, "2");
        FrontEnd::Taps(s, 51, {"DOWN", "A"}, 16);
        s.Console(240, "Quit");
    });
    const ScenarioRun rB = b.Nand(szNand).Arg("+Player.ShowStats 1").Frames(4000).Timeout(400).Run();
    ASSERT_GE(rB.StepFrame("playing"), 0) << rB.StepsTaken() << rB.Output();
    EXPECT_EQ(rB.Values("Menu.Profile.HilightedProfileInUse"), (std::vector<std::string>{"false", "true"}))
        << "slot 1 lit, then slot 2" << rB.Output();
    const std::map<std::string, SavedFile> xAfter = SavedFiles(szNand);
    EXPECT_EQ(Names(xAfter), Names(xMade));
    ASSERT_TRUE(xAfter.count("b.0") && xAfter.count("anna.1")) << Names(xAfter);
    EXPECT_TRUE(xAfter.at("b.0") == xMade.at("b.0")) << "b's game was written over";
    EXPECT_FALSE(xAfter.at("anna.1") == xMade.at("anna.1")) << "anna's game was not saved" << rB.Output();
}

// With anna's game loaded, Saved games, its empty slot 1, "anna" typed and
// Done: the name is the game in play's, so the game says it is taken and
// writes nothing; the list still names one game anna.
TEST(FrontEnd, ANewGameFromSavedGamesMayNotTakeTheNameOfTheGameInPlay)
{
    const FrontEnd::GameSavedInSlot2 xSaved("saved_games_name_taken");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    const std::string szNand = xSaved.Fresh();
    const std::map<std::string, SavedFile> xBefore = SavedFiles(szNand);
    Scenario x("saved_games_name_in_play");
    FrontEnd::PassTheStartUp(x);
    FrontEnd::Way w(x);
    w.At("SaveData", {"DOWN", "A"}).At("LoadList", {"DOWN", "A"}).At("MainMenu", {"DOWN", "DOWN", "A"});
    w.At("Profiles", {"A"});
    // a, n, n, a on the keyboard's rows of eight, then Done.
    w.At("Keyboard", {"A", "DOWN", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "A", "A", "UP", "LEFT", "LEFT", "LEFT",
                      "LEFT", "LEFT", "A", "DOWN", "DOWN", "DOWN", "DOWN", "RIGHT", "RIGHT", "RIGHT", "A"});
    FrontEnd::OnPage(x, "taken", "NameTaken", [](Scenario& s, const ScenarioRun&) {
        s.Console(0, "GUIMenu.ShowFocusedPage").Console(20, "Quit");
    }, 24 * 14);
    const ScenarioRun r = x.Nand(szNand).Arg("--verbose").Frames(4000).Timeout(400).Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_EQ(r.Position("Opening envs/01_FAR.vela"), std::string::npos) << "a second anna's game began" << r.Output();
    ASSERT_GE(r.StepFrame("taken"), 0) << r.StepsTaken() << r.Output();
    const std::vector<PageReport> ax = FrontEnd::PageReports(r);
    ASSERT_EQ(ax.size(), 1u) << r.Output();
    EXPECT_TRUE(ax[0].Says("That name is already used.")) << r.Output();
    EXPECT_EQ(Names(SavedFiles(szNand)), Names(xBefore));
}
