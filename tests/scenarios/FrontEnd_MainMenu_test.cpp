// The main menu as a player with a saved game meets it: the game loaded at
// start-up, the music turned down in the options, the demo level started,
// paused and left for the front end, and the program quit from the menu.
#include "tests/scenarios/FrontEnd.h"

TEST(FrontEnd, TheMainMenuLeadsToTheOptionsTheLevelAndOut)
{
    const FrontEnd::GameSavedInSlot2 xSaved("main_menu_profile");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    // Each page tapped once it is the focused one; each run of it starts
    // from the game saved, as it was then.
    const auto MainMenu = [&xSaved]() {
        using FrontEnd::OnPage;
        using FrontEnd::Taps;
        using A = const ScenarioRun&;
        Scenario x("main_menu");
        FrontEnd::PassTheStartUp(x);
        // Load game, slot 2: the main menu.
        OnPage(x, "load game", "SaveData", [](Scenario& s, A) { Taps(s, 0, {"DOWN", "A"}, 20); });
        OnPage(x, "load list", "LoadList", [](Scenario& s, A) { Taps(s, 10, {"DOWN", "A"}, 20); }, 30);
        // Options, Sound, the music slider five steps left, Accept.
        OnPage(
            x, "main menu", "MainMenu",
            [](Scenario& s, A) {
                s.Console(49, "Sound.MixerVolume Music");
                Taps(s, 65, {"DOWN", "DOWN", "DOWN", "A"});
            },
            40);
        OnPage(x, "options", "Options", [](Scenario& s, A) { Taps(s, 10, {"A"}); }, 110);
        OnPage(
            x, "sound", "OptionsAudio",
            [](Scenario& s, A) {
                Taps(s, 10, {"DOWN", "LEFT", "LEFT", "LEFT", "LEFT", "LEFT"});
                Taps(s, 82, {"DOWN", "DOWN", "DOWN", "A"});
                s.Console(130, "Menu.Audio.MusicVolume").Console(134, "Sound.MixerVolume Music");
            },
            20);
        // Back to the main menu (Options still highlighted) and up to Play:
        // episode 1.
        OnPage(x, "accepted", "Options", [](Scenario& s, A) { Taps(s, 10, {"DOWN", "DOWN", "A"}); }, 150);
        OnPage(x, "play", "MainMenu", [](Scenario& s, A) { Taps(s, 10, {"UP", "UP", "UP", "A"}); }, 40);
        // Paused at once, then Leave level, Yes (the box asks with Yes
        // chosen): saved and back to the front end.
        x.When("level", Logged("Opening envs/01_FAR.vela"), [](Scenario& s, A) {
            s.Tap(31, "2");
            Taps(s, 51, {"DOWN", "DOWN", "A"}, 16);
            Taps(s, 109, {"A"}, 16);
        });
        // The main menu again: Quit (up from Play), Yes.
        x.When("front end", Logged("Opening envs/Frontend.vela"), [](Scenario&, A) {});
        OnPage(x, "quit", "MainMenu", [](Scenario& s, A) { Taps(s, 10, {"UP", "A", "LEFT", "A"}, 16); }, 30);
        return x.Nand(xSaved.Fresh()).Frames(3000).Timeout(400).Arg("--verbose");
    };
    const ScenarioRun r =
        RunWithShots(MainMenu, {{"main menu", 45, "main_menu"}, {"sound", 76, "sound"}, {"level", 43, "paused"}});
    ASSERT_GE(r.StepFrame("quit"), 0) << r.StepsTaken() << r.Output();
    ASSERT_EQ(r.Status(), 0) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "main_menu", "frontend_main_menu"));
    EXPECT_TRUE(MatchesGolden(r, "sound", "frontend_sound"));
    EXPECT_TRUE(MatchesGolden(r, "paused", "frontend_paused"));
    // The slider set the option and the mixer's music channel follows it.
    EXPECT_TRUE(r.Printed("Mixer channel Music: 1.00")) << r.Output();
    EXPECT_EQ(r.Value("Menu.Audio.MusicVolume"), "0.500000") << r.Output();
    EXPECT_TRUE(r.Printed("Mixer channel Music: 0.50")) << r.Output();
    // The level was loaded, left unwon for the front end, and the program
    // ended by the menu's Quit, not by its frame limit.
    const std::size_t uLevel = r.Position("Opening envs/01_FAR.vela");
    ASSERT_NE(uLevel, std::string::npos) << r.Output();
    EXPECT_FALSE(r.Printed("Level won after")) << r.Output();
    const std::size_t uFrontEnd = r.Output().find("Opening envs/Frontend.vela", uLevel);
    EXPECT_NE(uFrontEnd, std::string::npos) << r.Output();
    EXPECT_TRUE(r.Printed("Quitting")) << r.Output();
}

TEST(FrontEnd, TheMenusSpeakTheConsolesLanguage)
{
    // French: the warning screen's French pictures, then the title and the
    // save data check in French, shot once it is up. A shot while a logo
    // clip plays shows the clip, as a window does; nothing in the output
    // marks the clips, so that shot stays at a frame while they play.
    const auto French = []() {
        Scenario x("french");
        FrontEnd::PassTheStartUp(x);
        FrontEnd::OnPage(x, "save data", "SaveData", [](Scenario& s, const ScenarioRun&) { s.Console(30, "Quit"); });
        x.Arg("--language").Arg("fr").Arg("--verbose").Frames(1000);
        return x.Shot(430, "logo");
    };
    const ScenarioRun r = RunWithShot(French, "save data", 26, "save_data");
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("save data"), 0) << r.StepsTaken() << r.Output();
    EXPECT_TRUE(r.Printed("Opening envs/frontend.frBE")) << r.Output();
    EXPECT_TRUE(MatchesGolden(r, "save_data", "frontend_save_data_fr"));
    EXPECT_TRUE(MatchesGolden(r, "logo", "frontend_logo_clip"));
}
