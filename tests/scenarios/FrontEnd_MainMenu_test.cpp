// The main menu as a player with a saved game meets it: the game loaded at
// start-up, the music turned down in the options, the demo level started,
// paused and left for the front end, and the program quit from the menu.
#include "tests/scenarios/FrontEnd.h"
#include "tests/support/ScratchFolder.h"

TEST(FrontEnd, TheMainMenuLeadsToTheOptionsTheLevelAndOut)
{
    ScratchFolder xNand;
    Scenario xProfile("main_menu_profile");
    FrontEnd::StartANewGameInSlot2(xProfile);
    xProfile.Nand(xNand.Path()).Timeout(400);
    ASSERT_EQ(xProfile.Run().Status(), 0);

    using FrontEnd::Taps;
    Scenario x("main_menu");
    FrontEnd::PassTheStartUp(x);
    // Load game, slot 2: the main menu.
    uint32_t f = Taps(x, FrontEnd::SAVE_DATA, {"DOWN", "A"}, 20);
    f = Taps(x, f + 20, {"DOWN", "A"}, 20);
    const uint32_t uMenu = f + 40;
    x.Shot(uMenu, "main_menu").Console(uMenu + 4, "Sound.MixerVolume Music");
    // Options, Sound, the music slider five steps left, Accept.
    f = Taps(x, uMenu + 20, {"DOWN", "DOWN", "DOWN", "A"});
    f = Taps(x, f + 10, {"A"});
    f = Taps(x, f + 10, {"DOWN", "LEFT", "LEFT", "LEFT", "LEFT", "LEFT"});
    x.Shot(f + 4, "sound");
    f = Taps(x, f + 10, {"DOWN", "DOWN", "DOWN", "A"});
    x.Console(f + 10, "Menu.Audio.MusicVolume").Console(f + 14, "Sound.MixerVolume Music");
    // Back to the main menu and Play: episode 1.
    f = Taps(x, f + 20, {"DOWN", "DOWN", "A"});
    f = Taps(x, f + 10, {"A"});
    // Paused at once, then Leave level, Yes (the box asks with Yes chosen):
    // saved and back to the front end.
    const uint32_t uPause = f + 20;
    x.Tap(uPause, "2").Shot(uPause + 12, "paused");
    f = Taps(x, uPause + 20, {"DOWN", "DOWN", "A"}, 16);
    f = Taps(x, f + 10, {"A"}, 16);
    // The main menu again: Quit (up from Play), Yes.
    const uint32_t uBack = f + 120;
    Taps(x, uBack, {"UP", "A", "LEFT", "A"}, 16);
    x.Nand(xNand.Path()).Frames(uBack + 400).Timeout(400).Arg("--verbose");
    const ScenarioRun r = x.Run();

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
    const std::size_t uLevel = r.Position("Opening envs/01_FAR.wii");
    ASSERT_NE(uLevel, std::string::npos) << r.Output();
    EXPECT_FALSE(r.Printed("Level won after")) << r.Output();
    const std::size_t uFrontEnd = r.Output().find("Opening envs/Frontend.wii", uLevel);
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
