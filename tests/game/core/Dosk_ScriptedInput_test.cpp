// The program on the demo disc with input from a script: HOME in play opens
// the HOME button menu, B closes it, and the level plays on to its end.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/pad/Console_PAD.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "engine/platform/Orvan_Wii_HomeButtonMenu.h"
#include "game/core/Dosk_Core.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/ScratchFolder.h"
#include "tools/DemoDisc.h"

int Orvan_Main(int iArgc, const char* const* pszArgv);

namespace
{
std::vector<std::string> s_axLines;

std::vector<std::string> RunWithScript(const std::string& szScript)
{
    ScratchFolder xDisc;
    ScratchFolder xNand;
    EXPECT_TRUE(DemoDisc_Write(xDisc.Path()));
    EXPECT_TRUE(Console::PAD::SetScript(szScript.data(), szScript.size(), "test"));
    const char* const apszArgs[] = {"dosk",   "--headless",         "--frames", "150",
                                    "--disc", xDisc.Path().c_str(), "--nand",   xNand.Path().c_str()};
    s_axLines.clear();
    Dosk_Core::s_pfnStepHook = [](const char* szStep) {
        if (std::string(szStep) == "Dosk_Game_Core::Shutdown")
            s_axLines = ConsoleLines();
    };
    EXPECT_EQ(Orvan_Main(8, apszArgs), Orvan_Platform_CommandLine::PARSE_OK);
    Dosk_Core::s_pfnStepHook = nullptr;
    Console::PAD::ClearScript();
    return s_axLines;
}
} // namespace

TEST(DoskScriptedInput, TheHomeMenuOpensInPlayAndClosesAgain)
{
    // HOME well after the level has loaded, B thirty frames later closes the menu.
    const std::string szScript = "doskpad 1\n0 0 connect nunchuk\n20 0 press HOME\n21 0 release HOME\n"
                                 "50 0 press B\n51 0 release B\n";
    const std::vector<std::string> axLines = RunWithScript(szScript);
    // The menu drew from the frame after HOME until B, about thirty frames.
    EXPECT_GE(Orvan_Wii_HomeButtonMenu::s_uMenuDraws, 25u);
    EXPECT_LE(Orvan_Wii_HomeButtonMenu::s_uMenuDraws, 31u);
    EXPECT_FALSE(Orvan_Wii_HomeButtonMenu::IsActive());
    EXPECT_EQ(std::count(axLines.begin(), axLines.end(), "Level won after 1.02 seconds"), 1);
}
