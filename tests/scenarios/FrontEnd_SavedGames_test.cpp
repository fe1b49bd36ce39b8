// Saved games as a player with a saved game meets it: a slot chosen there
// opens the load list on that slot, B on the list goes back to Saved games,
// and A loads the game and goes on to the main menu. The slots are named
// alike however the page was reached.
#include "tests/scenarios/FrontEnd.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using FrontEnd::PageReport;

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
    a.When("front end", Logged("Opening envs/Frontend.wii"), [](Scenario&, const ScenarioRun&) {});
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
