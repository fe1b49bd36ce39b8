// Back (B) on every page of the front end and of the pause menu, as a
// player with a saved game meets them: each page is entered from the page
// before it, and B returns there. "GUIMenu.FocusedPage" names the page that
// has the focus (none while the game plays).
#include "tests/scenarios/FrontEnd.h"
#include "tests/support/ScratchFolder.h"

#include <sstream>

namespace
{
const char* const PAGE = "GUIMenu.FocusedPage";

// The pages named, in the order they were asked for ("" for none).
std::vector<std::string> PagesNamed(const ScenarioRun& r)
{
    std::vector<std::string> x;
    std::istringstream xLines(r.Output());
    const std::string szPrefix = std::string(PAGE) + ":";
    for (std::string sz; std::getline(xLines, sz);)
        if (sz.compare(0, szPrefix.size(), szPrefix) == 0)
            x.push_back(sz.size() > szPrefix.size() + 1 ? sz.substr(szPrefix.size() + 1) : "");
    return x;
}

// Enters a page by the taps, names it, presses B and names the page then;
// the frame after.
uint32_t EnterAndBack(Scenario& rx, uint32_t f, std::initializer_list<const char*> axTaps, uint32_t uBacks = 1)
{
    f = FrontEnd::Taps(rx, f, axTaps, 14);
    rx.Console(f + 14, PAGE);
    f += 30;
    for (uint32_t i = 0; i < uBacks; ++i, f += 30)
        rx.Tap(f, "B").Console(f + 16, PAGE);
    return f + 10;
}
} // namespace

TEST(FrontEnd, BackReturnsFromEveryPageToThePageBefore)
{
    ScratchFolder xNand;
    Scenario xProfile("back_profile");
    FrontEnd::StartANewGameInSlot2(xProfile);
    xProfile.Nand(xNand.Path()).Timeout(400);
    ASSERT_EQ(xProfile.Run().Status(), 0);

    Scenario x("back");
    FrontEnd::PassTheStartUp(x);
    // The save data check: Load game and New game, each left with B.
    uint32_t f = EnterAndBack(x, FrontEnd::SAVE_DATA, {"DOWN", "A"});
    f = EnterAndBack(x, f, {"A"});
    // Load game, slot 2: the main menu, Play focused whenever it opens.
    f = FrontEnd::Taps(x, f, {"DOWN", "A"}, 20);
    f = FrontEnd::Taps(x, f + 10, {"DOWN", "A"}, 20) + 40;
    x.Console(f, PAGE);
    f += 20;
    f = EnterAndBack(x, f, {"DOWN", "A"});                           // Episodes
    f = EnterAndBack(x, f, {"DOWN", "DOWN", "A"});                   // Saved games
    x.Shot(f - 12, "main_menu");
    f = EnterAndBack(x, f, {"DOWN", "DOWN", "A", "A"}, 2);           // its empty slot 1: the keyboard
    f = EnterAndBack(x, f, {"DOWN", "DOWN", "DOWN", "A"});           // Options
    f = EnterAndBack(x, f, {"DOWN", "DOWN", "DOWN", "A", "A"}, 2);   // Options, Sound
    f = EnterAndBack(x, f, {"DOWN", "DOWN", "DOWN", "A", "DOWN", "A"}, 2); // Options, Controls
    f = EnterAndBack(x, f, {"DOWN", "DOWN", "DOWN", "DOWN", "A"});   // Credits
    f = EnterAndBack(x, f, {"UP", "A"});                             // Quit
    // Play: episode 1. The pause menu: B resumes, and so does 2 pressed
    // again; Save, then Leave level, whose question B takes back.
    f = FrontEnd::Taps(x, f, {"A"}) + 260;
    f = EnterAndBack(x, f, {"2"});
    x.Tap(f, "2").Console(f + 16, PAGE).Tap(f + 30, "2").Console(f + 46, PAGE);
    f += 70;
    f = FrontEnd::Taps(x, f, {"2", "DOWN", "A"}, 16) + 60;
    f = FrontEnd::Taps(x, f, {"DOWN", "A"}, 16);
    x.Shot(f + 10, "quit_box").Console(f + 14, PAGE);
    x.Tap(f + 30, "B").Console(f + 46, PAGE).Shot(f + 60, "paused");
    x.Tap(f + 70, "B").Console(f + 86, PAGE);
    x.Nand(xNand.Path()).Frames(f + 100).Timeout(400);
    const ScenarioRun r = x.Run();

    ASSERT_EQ(r.Status(), 0) << r.Output();
    const std::vector<std::string> xExpected = {
        "LoadList", "SaveData", "NewGame", "SaveData", "MainMenu",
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
    EXPECT_EQ(PagesNamed(r), xExpected) << r.Output();
    // Back from Saved games: the main menu, whole.
    EXPECT_TRUE(MatchesGolden(r, "main_menu", "frontend_back_main_menu"));
    // The question hides the pause menu under it; taken back, the menu
    // says the game was saved.
    EXPECT_TRUE(MatchesGolden(r, "quit_box", "frontend_quit_box"));
    EXPECT_TRUE(MatchesGolden(r, "paused", "frontend_paused_saved"));
}
