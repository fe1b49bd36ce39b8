// The program on the demo disc with input from a script: HOME in play opens
// the HOME button menu, B closes it, and the level plays on to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/pad/Console_PAD.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Game_Core.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LaunchSettings.h"
#include "tests/support/ScratchFolder.h"
#include "tools/DemoDisc.h"

namespace
{
std::vector<std::string> s_axLines;

std::vector<std::string> RunWithScript(const std::string& szScript)
{
    ScratchFolder xDisc;
    ScratchFolder xNand;
    EXPECT_TRUE(DemoDisc_WriteWithLevelFirst(xDisc.Path()));
    EXPECT_TRUE(Console::PAD::SetScript(szScript.data(), szScript.size(), "test"));
    const char* const apszArgs[] = {"dosk",   "--headless",         "--frames", "150",
                                    "--disc", xDisc.Path().c_str(), "--nand",   xNand.Path().c_str()};
    s_axLines.clear();
    Dosk_Core::s_pfnStepHook = [](const char* szStep) {
        if (std::string(szStep) == "Dosk_Game_Core::Shutdown")
            s_axLines = ConsoleLines();
    };
    EXPECT_EQ(RunProgramBody(8, apszArgs), Orvan_Platform_CommandLine::PARSE_OK);
    Dosk_Core::s_pfnStepHook = nullptr;
    Console::PAD::ClearScript();
    return s_axLines;
}
} // namespace

TEST(DoskScriptedInput, TheHomeMenuOpensInPlayAndClosesAgain)
{
    // HOME well after the level has loaded, B thirty frames later closes the menu.
    const std::string szScript = "doskpad 1\n0 0 connect pod\n20 0 press HOME\n21 0 release HOME\n"
                                 "50 0 press B\n51 0 release B\n";
    const std::vector<std::string> axLines = RunWithScript(szScript);
    // The menu drew from the frame after HOME until B, about thirty frames.
    EXPECT_GE(Orvan_Vela_HomeButtonMenu::s_uMenuDraws, 25u);
    EXPECT_LE(Orvan_Vela_HomeButtonMenu::s_uMenuDraws, 31u);
    EXPECT_FALSE(Orvan_Vela_HomeButtonMenu::IsActive());
    EXPECT_EQ(std::count(axLines.begin(), axLines.end(), "Level won after 1.01 seconds"), 1);
}

TEST(DoskScriptedInput, AnInputFileMakesTheStartPointsCharacterJump)
{
    ScratchFolder xDisc;
    ScratchFolder xNand;
    ScratchFolder xScripts;
    EXPECT_TRUE(DemoDisc_WriteWithLevelFirst(xDisc.Path()));
    const std::string szScript = "doskpad 1\n0 0 connect pod\n30 0 press A\n31 0 release A\n";
    xScripts.Write("jump.pad", std::vector<uint8_t>(szScript.begin(), szScript.end()));
    const std::string szInput = xScripts.File("jump.pad");
    const char* const apszArgs[] = {"dosk",   "--headless",         "--frames", "120",   "--disc",
                                    xDisc.Path().c_str(), "--nand", xNand.Path().c_str(), "--input", szInput.c_str()};
    s_axLines.clear();
    // The character's moves are shown from the level's start.
    Dosk_Game_Core::s_pfnStepHook = [](const char* szStep) {
        if (std::string(szStep) == "Dosk_ServerEntity_StartPoint::CreatePlayers")
            Dosk_ClientEntity_Player::s_bShowPlayerStats = true;
    };
    Dosk_Core::s_pfnStepHook = [](const char* szStep) {
        if (std::string(szStep) == "Dosk_Game_Core::Shutdown")
            s_axLines = ConsoleLines();
    };
    EXPECT_EQ(RunProgramBody(10, apszArgs), Orvan_Platform_CommandLine::PARSE_OK);
    Dosk_Core::s_pfnStepHook = nullptr;
    Dosk_Game_Core::s_pfnStepHook = nullptr;
    Dosk_ClientEntity_Player::s_bShowPlayerStats = false;
    Console::PAD::ClearScript();
    const auto Has = [&](const char* pszStart) {
        return std::any_of(s_axLines.begin(), s_axLines.end(),
                           [&](const std::string& s) { return s.rfind(pszStart, 0) == 0; });
    };
    EXPECT_TRUE(Has("Player 2000 move 0x1B5B7F1A at (4.00,")) << "the take-off";
    EXPECT_TRUE(Has("Player 2000 move 0x0626BC21 at (4.00,")) << "the landing";

    // A script that cannot be read is refused with the usage status.
    const std::string szBadInput = xScripts.File("missing.pad");
    const char* const apszBad[] = {"dosk", "--headless", "--disc", xDisc.Path().c_str(), "--input", szBadInput.c_str()};
    EXPECT_EQ(RunProgramBody(6, apszBad), Orvan_Platform_CommandLine::EXIT_USAGE);
}
