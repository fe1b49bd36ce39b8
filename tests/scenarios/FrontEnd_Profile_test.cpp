// A first game on a fresh console: a name typed on the on-screen keyboard,
// the game saved into the second slot, and after a restart the saved game
// listed by its name and date.
#include "tests/scenarios/FrontEnd.h"
#include "tests/support/ScratchFolder.h"

#include <filesystem>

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
    EXPECT_NE(a.Position("Opening envs/01_FAR.wii"), std::string::npos) << a.Output();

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
    EXPECT_EQ(b.Position("Opening envs/01_FAR.wii"), std::string::npos) << "loading a game leads to the main menu";
}
