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

    Scenario xFirst("profile_made");
    const uint32_t uTyped = FrontEnd::StartANewGameInSlot2(xFirst);
    xFirst.Nand(xNand.Path()).Frames(uTyped + 320).Shot(uTyped, "keyboard").Timeout(400).Arg("--verbose");
    const ScenarioRun a = xFirst.Run();
    ASSERT_EQ(a.Status(), 0) << a.Output();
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
    Scenario xSecond("profile_listed");
    FrontEnd::PassTheStartUp(xSecond);
    uint32_t f = FrontEnd::Taps(xSecond, FrontEnd::SAVE_DATA, {"DOWN", "A"}, 20);
    xSecond.Shot(f + 20, "load_list");
    f = FrontEnd::Taps(xSecond, f + 30, {"DOWN", "A"}, 20);
    f = FrontEnd::Taps(xSecond, f + 40, {"DOWN", "DOWN", "A"}, 20);
    f = FrontEnd::Taps(xSecond, f + 20, {"DOWN"});
    xSecond.Nand(xNand.Path()).Frames(f + 40).Shot(f + 20, "saved_games").Timeout(400).Arg("--verbose");
    const ScenarioRun b = xSecond.Run();
    ASSERT_EQ(b.Status(), 0) << b.Output();
    EXPECT_TRUE(MatchesGolden(b, "load_list", "frontend_load_list"));
    EXPECT_TRUE(MatchesGolden(b, "saved_games", "frontend_saved_games"));
    EXPECT_EQ(b.Position("Opening envs/01_FAR.wii"), std::string::npos) << "loading a game leads to the main menu";
}
