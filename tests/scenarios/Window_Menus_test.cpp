// The menus in a real window, walked at the keyboard as a new player walks
// them, each key a quick tap: Space for A, Ctrl for B, the arrows. The game
// is asked on its standard input which page has the focus and which entry
// it shows highlighted ("GUIMenu.FocusedPage", "GUIMenu.FocusedWidget").
#include "tests/scenarios/FrontEnd.h"
#include "tests/scenarios/Window.h"

#include <chrono>
#include <csignal>
#include <thread>

namespace
{
// Starting the sanitised program in a window takes long on a busy machine.
constexpr int START_SECONDS = 120;

void Pause(int iMilliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(iMilliseconds)); }

// Waits until the page has the focus; false when it has not within
// iSeconds.
bool WaitForPage(WindowedGame& rx, const std::string& szPage, int iSeconds = 60)
{
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(iSeconds);
    while (rx.Running() && std::chrono::steady_clock::now() < xEnd)
    {
        if (rx.Ask("GUIMenu.FocusedPage", 20) == szPage)
            return true;
        Pause(200);
    }
    return false;
}

// The entry the focused page shows highlighted, once its taps have acted.
std::string Highlighted(WindowedGame& rx)
{
    Pause(300);
    return rx.Ask("GUIMenu.FocusedWidget", 20);
}

// Taps each key in turn as a player moving through a menu does: the next
// once the highlight has moved (a busy machine may draw a frame less often
// than a player taps).
void Taps(WindowedGame& rx, std::initializer_list<const char*> axKeys)
{
    for (const char* psz : axKeys)
    {
        const std::string szBefore = rx.Ask("GUIMenu.FocusedWidget", 20);
        rx.Tap(psz);
        const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (rx.Running() && std::chrono::steady_clock::now() < xEnd &&
               rx.Ask("GUIMenu.FocusedWidget", 20) == szBefore)
            Pause(100);
    }
}

// Taps a key and waits until the page has the focus.
bool TapFor(WindowedGame& rx, const std::string& szKey, const std::string& szPage)
{
    rx.Tap(szKey);
    return WaitForPage(rx, szPage);
}


// Space held through the warning screen and the logo clips, to the title.
bool PassTheStartUp(WindowedGame& rx)
{
    rx.Press("space");
    const bool bTitle = WaitForPage(rx, "PressStart", START_SECONDS);
    rx.Release("space");
    Pause(300);
    return bTitle && TapFor(rx, "space", "SaveData");
}

// Load game, slot 2: the main menu.
bool LoadSlot2(WindowedGame& rx)
{
    return PassTheStartUp(rx) && TapFor(rx, "Down", "SaveData") && TapFor(rx, "space", "LoadList") &&
           TapFor(rx, "Down", "LoadList") && TapFor(rx, "space", "MainMenu");
}
} // namespace

// On a fresh console: Down on the save data check keeps New game lit; a
// new game's keyboard, left with Ctrl, gives back its slots with the slot
// chosen still lit, and Ctrl there the save data check: no game started.
TEST(Window, ANewGamesKeyboardBacksOutToItsSlots)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    WindowedGame x("keyboard_back");
    x.Arg("--verbose");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(PassTheStartUp(x)) << x.Output();
    x.Tap("Down");
    EXPECT_EQ(Highlighted(x), "New") << x.Output();
    ASSERT_TRUE(TapFor(x, "space", "NewGame")) << x.Output();
    Taps(x, {"Down"});
    EXPECT_EQ(Highlighted(x), "Slot2");
    ASSERT_TRUE(TapFor(x, "space", "Keyboard")) << x.Output();
    x.Tap("space");
    ASSERT_TRUE(TapFor(x, "Control_L", "NewGame")) << x.Output();
    EXPECT_EQ(Highlighted(x), "Slot2");
    ASSERT_TRUE(TapFor(x, "Control_L", "SaveData")) << x.Output();
    Pause(1000);
    EXPECT_EQ(x.Output().find("Opening envs/01_FAR.wii"), std::string::npos) << x.Output();
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}

// With a saved game: the subtitles switched on and off on the Sound page,
// and each page left with Ctrl showing the entry that led there.
TEST(Window, OptionsSwitchAndPagesLeftWithCtrlKeepTheirEntryLit)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const FrontEnd::GameSavedInSlot2 xSaved("window_options_profile");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    WindowedGame x("options");
    x.Nand(xSaved.Fresh());
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(LoadSlot2(x)) << x.Output();
    Taps(x, {"Down", "Down", "Down"});
    ASSERT_TRUE(TapFor(x, "space", "Options")) << x.Output();
    ASSERT_TRUE(TapFor(x, "space", "OptionsAudio")) << x.Output();
    Taps(x, {"Down", "Down", "Down"});
    EXPECT_EQ(Highlighted(x), "Subtitles");
    x.Tap("Right");
    Pause(300);
    EXPECT_EQ(x.Ask("Menu.Audio.SubsOn", 20), "true") << x.Output();
    x.Tap("Left");
    Pause(300);
    EXPECT_EQ(x.Ask("Menu.Audio.SubsOn", 20), "false") << x.Output();
    ASSERT_TRUE(TapFor(x, "Control_L", "Options")) << x.Output();
    EXPECT_EQ(Highlighted(x), "Audio");
    ASSERT_TRUE(TapFor(x, "Control_L", "MainMenu")) << x.Output();
    EXPECT_EQ(Highlighted(x), "Options");
    Taps(x, {"Up", "Up"});
    ASSERT_TRUE(TapFor(x, "space", "Episodes")) << x.Output();
    ASSERT_TRUE(TapFor(x, "Control_L", "MainMenu")) << x.Output();
    EXPECT_EQ(Highlighted(x), "Episodes");
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}

// With episode 1 played through: the front end's credits left with Ctrl;
// Play, the hub, the pad behind its start (S held): the finale, won; Space
// rolls its credits and Ctrl leaves them for the main menu.
TEST(Window, TheFinalesCreditsAfterTheFrontEndsLeadToTheMainMenu)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    const FrontEnd::GameSavedInSlot2 xSaved("window_finale_episode", FrontEnd::GameSavedInSlot2::EPISODE_1_DONE);
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().StepsTaken() << xSaved.Run().Output();
    WindowedGame x("finale");
    x.Nand(xSaved.Fresh()).Arg("--verbose").Arg("+Player.ShowStats 1");
    ASSERT_TRUE(x.Start()) << x.Output();
    ASSERT_TRUE(LoadSlot2(x)) << x.Output();
    Taps(x, {"Down", "Down", "Down", "Down"});
    ASSERT_TRUE(TapFor(x, "space", "Credits")) << x.Output();
    Pause(1000);
    ASSERT_TRUE(TapFor(x, "Control_L", "MainMenu")) << x.Output();
    Taps(x, {"Down", "Down"});
    x.Tap("space");
    std::size_t uHub = 0;
    ASSERT_TRUE(x.WaitFor("Opening envs/01_House.wii", START_SECONDS, 0, &uHub)) << x.Output();
    ASSERT_TRUE(x.WaitFor("Player 2000 health", START_SECONDS, uHub)) << x.Output().substr(uHub);
    Pause(1500);
    x.Press("s");
    const bool bFinale = x.WaitFor("Opening envs/16_FINA.wii", 60, uHub);
    x.Release("s");
    ASSERT_TRUE(bFinale) << x.Output().substr(uHub);
    ASSERT_TRUE(x.WaitFor("Level won after", START_SECONDS, uHub)) << x.Output().substr(uHub);
    ASSERT_TRUE(WaitForPage(x, "EpisodeComplete")) << x.Output().substr(uHub);
    Pause(1500);
    ASSERT_TRUE(TapFor(x, "space", "CreditsRoll")) << x.Output().substr(uHub);
    Pause(1500);
    x.Tap("Control_L");
    EXPECT_TRUE(x.WaitFor("Opening envs/Frontend.wii", START_SECONDS, uHub)) << x.Output().substr(uHub);
    EXPECT_TRUE(WaitForPage(x, "MainMenu", START_SECONDS)) << x.Output().substr(uHub);
    double dSeconds = 0.0;
    EXPECT_EQ(x.Stop(SIGTERM, 30, dSeconds), 0) << x.Output();
}
