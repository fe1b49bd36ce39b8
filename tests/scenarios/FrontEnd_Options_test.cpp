// The options as a player with a saved game meets them: on the Sound page
// the subtitles, and on the Controls page the vibration and the camera's
// two inverts, each switched on and off with right and left and read back
// by its console variable (the page's copy), each left off its default;
// accepted, the controls keep them (Menu.Player1.*), each page goes back to
// its options entry, still highlighted, and once the main menu has saved
// them the game loaded again after a restart shows them.
#include "tests/scenarios/FrontEnd.h"

#include <string>
#include <utility>
#include <vector>

namespace
{
using A = const ScenarioRun&;
// The first player's controls as the game keeps them.
const char* const KEPT[] = {"Menu.Player1.VibrateOn", "Menu.Player1.InvertX", "Menu.Player1.InvertY"};

// Taps each button in turn and asks for the variable after each, 24 frames
// apart from uFrame; the frame after the last.
uint32_t TapAndRead(Scenario& rx, uint32_t uFrame, const std::string& szVariable,
                    std::initializer_list<const char*> axButtons)
{
    for (const char* psz : axButtons)
    {
        rx.Tap(uFrame, psz).Console(uFrame + 8, szVariable);
        uFrame += 24;
    }
    return uFrame;
}
} // namespace

TEST(FrontEnd, TheOptionsSwitchesTurnOnAndOffAndHoldOnceAccepted)
{
    const FrontEnd::GameSavedInSlot2 xSaved("options_profile");
    ASSERT_TRUE(xSaved.Made()) << xSaved.Run().Output();
    // Each run of it starts from the game saved, as it was then.
    const auto Options = [&xSaved]() {
        Scenario x("options");
        FrontEnd::PassTheStartUp(x);
        FrontEnd::Way w(x);
        w.At("SaveData", {"DOWN", "A"}).At("LoadList", {"DOWN", "A"});
        w.At("MainMenu", {"DOWN", "DOWN", "DOWN", "A"}).At("Options", {"A"});
        // Sound: down to the subtitles, on, off, on, then Accept.
        w.AtTimed("OptionsAudio", {});
        x.When("subtitles", Now, [](Scenario& s, A) {
            uint32_t f = FrontEnd::Taps(s, 10, {"DOWN", "DOWN", "DOWN"}, 14);
            f = TapAndRead(s, f, "Menu.Audio.SubsOn", {"RIGHT", "LEFT", "RIGHT"});
            FrontEnd::Taps(s, f, {"DOWN", "A"}, 14);
        });
        w.LookAfter(130).At("Options", {"DOWN", "A"});
        // Controls: the vibration (on at first) off and on; down to each
        // invert, on and off, and on again; back up to the vibration, off
        // again; then down to Accept.
        w.AtTimed("OptionsControls", {});
        x.When("controls", Now, [](Scenario& s, A) {
            uint32_t f = TapAndRead(s, 10, "Menu.Control.VibrateOn", {"LEFT", "RIGHT"});
            s.Tap(f, "DOWN");
            f = TapAndRead(s, f + 14, "Menu.Control.InvertX", {"RIGHT", "LEFT", "RIGHT"});
            s.Tap(f, "DOWN");
            f = TapAndRead(s, f + 14, "Menu.Control.InvertY", {"RIGHT", "LEFT", "RIGHT"});
            f = TapAndRead(s, FrontEnd::Taps(s, f, {"UP", "UP"}, 14), "Menu.Control.VibrateOn", {"LEFT"});
            FrontEnd::Taps(s, f, {"DOWN", "DOWN", "DOWN", "DOWN", "DOWN", "A"}, 14);
        });
        w.LookAfter(380).At("Options", {});
        // Then back to the main menu, which saves them.
        x.When("accepted", Now, [](Scenario& s, A) {
            uint32_t f = 10;
            for (const char* psz : {"GUIMenu.FocusedWidget", "Menu.Audio.SubsOn", "Menu.Control.VibrateOn",
                                    "Menu.Control.InvertX", "Menu.Control.InvertY", KEPT[0], KEPT[1], KEPT[2]})
                s.Console(f += 10, psz);
            s.Tap(f + 20, "B");
        });
        FrontEnd::OnPage(x, "saved", "MainMenu", [](Scenario& s, A) { s.Console(60, "Quit"); }, 120);
        return x.Nand(xSaved.Fresh()).Frames(3000).Timeout(400).Arg("--verbose");
    };
    const ScenarioRun r = RunWithShots(Options, {{"controls", 140, "controls"}});
    ASSERT_EQ(r.Status(), 0) << r.Output();
    ASSERT_GE(r.StepFrame("accepted"), 0) << r.StepsTaken() << r.Output();
    using Values = std::vector<std::string>;
    EXPECT_EQ(r.Values("Menu.Audio.SubsOn"), (Values{"true", "false", "true", "true"})) << r.Output();
    EXPECT_EQ(r.Values("Menu.Control.VibrateOn"), (Values{"false", "true", "false", "false"})) << r.Output();
    EXPECT_EQ(r.Values("Menu.Control.InvertX"), (Values{"true", "false", "true", "true"})) << r.Output();
    EXPECT_EQ(r.Values("Menu.Control.InvertY"), (Values{"true", "false", "true", "true"})) << r.Output();
    // What the controls keep, not the page's copy.
    for (const auto& [szVariable, szValue] : FrontEnd::OPTIONS_SET)
        EXPECT_EQ(r.Value(szVariable), szValue) << szVariable << "\n" << r.Output();
    // Accept on the Controls page went back to the options' Controls entry.
    EXPECT_EQ(r.Value("GUIMenu.FocusedWidget"), "Controls") << r.Output();
    // Each switch shows its value between arrows; the camera speeds'
    // labels take one line each, clear of their rails.
    EXPECT_TRUE(MatchesGolden(r, "controls", "frontend_controls")) << r.Output();
    EXPECT_TRUE(MatchesGoldenRegion(r, "controls", "frontend_controls", {140, 245, 360, 80}));

    // The game loaded again after a restart: the controls and the Controls
    // page show what was chosen.
    const ScenarioRun rAgain = FrontEnd::ReadTheOptionsBack(r.NandPath(), 1);
    ASSERT_EQ(rAgain.Status(), 0) << rAgain.Output();
    EXPECT_TRUE(FrontEnd::ShowsTheOptionsSet(rAgain));
}
