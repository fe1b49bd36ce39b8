// Saves the game cannot load, chosen as a player chooses them: the page
// that says the save is damaged waits for OK, which goes back to where the
// load was chosen, the entry chosen lit again; no game starts by itself.
#include "tests/scenarios/FrontEnd.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using FrontEnd::PageReport;

namespace
{
// A save file of uBytes bytes that are no save's: a save's size (262144)
// with its check wrong, or one cut short.
void PutDamagedSave(const std::string& szFolder, const char* pszName, std::size_t uBytes)
{
    std::ofstream xOut(std::filesystem::path(szFolder) / pszName, std::ios::binary);
    const std::vector<char> x(uBytes, 0x5A);
    xOut.write(x.data(), std::streamsize(x.size()));
}
constexpr std::size_t SAVE_SIZE = 262144;

bool Exists(const std::string& szFolder, const char* pszName)
{
    return std::filesystem::exists(std::filesystem::path(szFolder) / pszName);
}

// At start-up: Load game, the damaged save's slot, A. The damaged page stays
// until OK, which goes back to the save data check; nothing is saved and no
// game starts.
void ChooseAtStartUp(std::size_t uBytes)
{
    ScratchFolder xNand;
    PutDamagedSave(xNand.Path(), "kim.1", uBytes);
    Scenario x("damaged_at_start_up");
    FrontEnd::PassTheStartUp(x);
    x.Arg("--verbose");
    FrontEnd::OnPage(x, "save data", "SaveData", [](Scenario& s, const ScenarioRun&) {
        FrontEnd::Taps(s, 0, {"DOWN", "A"}, 20);
    });
    FrontEnd::OnPage(x, "load list", "LoadList", [](Scenario& s, const ScenarioRun&) {
        FrontEnd::Taps(s, 10, {"DOWN", "A"}, 20);
    }, 30);
    // Two seconds on, the page is still up; then OK.
    x.When("damaged", Logged("kim.1 is damaged"), [](Scenario& s, const ScenarioRun&) {
        s.Console(120, "GUIMenu.ShowFocusedPage").Tap(140, "A");
    });
    FrontEnd::OnPage(x, "back", "SaveData", [](Scenario& s, const ScenarioRun&) {
        s.Console(0, "GUIMenu.ShowFocusedPage").Console(60, "Quit");
    }, 160);
    const ScenarioRun r = x.Nand(xNand.Path()).Frames(2500).Timeout(300).Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_FALSE(r.Printed("Save: saving is off")) << r.Output();
    EXPECT_EQ(r.Position("Opening envs/01_FAR.vela"), std::string::npos) << "a game began unasked\n" << r.Output();
    ASSERT_GE(r.StepFrame("back"), 0) << r.StepsTaken() << r.Output();
    const std::vector<PageReport> ax = FrontEnd::PageReports(r);
    ASSERT_EQ(ax.size(), 2u) << r.Output();
    EXPECT_EQ(ax[0].szPage, "Damaged") << r.Output();
    EXPECT_EQ(ax[1].szPage, "SaveData") << r.Output();
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(xNand.Path()) / "kim.1"), uBytes);
    EXPECT_FALSE(Exists(xNand.Path(), "NoSave.1")) << r.Output();
}
} // namespace

TEST(FrontEnd, ADamagedSaveChosenAtStartUpWaitsForOkAndGoesBackToTheSaveDataCheck)
{
    const struct
    {
        const char* pszCase;
        std::size_t uBytes;
    } axCases[] = {{"a save's size, its check wrong", SAVE_SIZE}, {"cut short", 1000}};
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(c.pszCase);
        ChooseAtStartUp(c.uBytes);
    }
}

// With anna's game loaded, Saved games: kim's save in slot 1, whole in size
// but its check wrong, and lee's in slot 3, cut short, each chosen and
// loaded from the list. OK on the damaged page goes back to Saved games
// with the slot chosen lit, and anna's game is still the one in play.
TEST(FrontEnd, ADamagedSaveChosenFromSavedGamesGoesBackThereWithItsSlotLit)
{
    const FrontEnd::GameSavedInSlot2 xSaved("damaged_profile");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    const std::string szNand = xSaved.Fresh();
    PutDamagedSave(szNand, "kim.0", SAVE_SIZE);
    PutDamagedSave(szNand, "lee.2", 1000);
    Scenario x("damaged_from_saved_games");
    FrontEnd::PassTheStartUp(x);
    FrontEnd::Way w(x);
    w.At("SaveData", {"DOWN", "A"}).At("LoadList", {"DOWN", "A"}).At("MainMenu", {"DOWN", "DOWN", "A"});
    // Slot 1, A on the list; OK. Then slot 3 likewise.
    w.At("Profiles", {"A"}).At("LoadList", {"A"}).At("Damaged", {"A"});
    w.At("Profiles", {"DOWN", "DOWN", "A"}).At("LoadList", {"A"}).At("Damaged", {"A"});
    FrontEnd::OnPage(x, "back again", "Profiles", [](Scenario& s, const ScenarioRun&) {
        s.Console(0, "GUIMenu.FocusedWidget").Console(10, "Menu.Profile.HilightedProfileInUse").Tap(20, "UP");
        s.Console(40, "Menu.Profile.HilightedProfileInUse").Console(50, "Quit");
    }, 20);
    const std::vector<std::string> axSteps = w.Steps(), axPages = w.Pages();
    const ScenarioRun r = x.Nand(szNand).Frames(4000).Timeout(400).Run();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_EQ(FrontEnd::PagesReached(r, axSteps, axPages), axPages) << r.StepsTaken() << r.Output();
    ASSERT_GE(r.StepFrame("back again"), 0) << r.StepsTaken() << r.Output();
    // The lit entry on each page of the way, then back on Saved games.
    const std::vector<std::string> axLit = {"New", "Slot1", "Play", "Slot1", "Slot1", "Ok",
                                            "Slot1", "Slot3", "Ok", "Slot3"};
    EXPECT_EQ(r.Values("GUIMenu.FocusedWidget"), axLit) << r.StepsTaken() << r.Output();
    // Slot 3 is not the game in play; slot 2, anna's, is.
    EXPECT_EQ(r.Values("Menu.Profile.HilightedProfileInUse"), (std::vector<std::string>{"false", "true"}))
        << r.Output();
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(szNand) / "kim.0"), SAVE_SIZE);
    EXPECT_EQ(std::filesystem::file_size(std::filesystem::path(szNand) / "lee.2"), 1000u);
}
