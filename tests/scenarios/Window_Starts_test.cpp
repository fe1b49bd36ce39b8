// Windowed starts, again and again, two at a time on one screen: a level
// named on the command line, the warning screen held through, then Save game
// from the pause menu. Only a windowed start runs the start-up's threads side
// by side (the warning screen's thread beside the main thread's start-up,
// the loading thread beside the load page frames, the retrace clock, the
// graphics worker): each run must end by itself at its frame limit with
// status 0, its save written, and, in a sanitised build, nothing from the
// sanitizers (their leak check included).
#include "tests/scenarios/Window.h"

#include "tests/support/ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace
{
constexpr int PAIRS = 3;
// A sanitised run of its frames takes long on a busy machine.
constexpr int RUN_SECONDS = 400;
constexpr const char* FRAMES = "680";

// A held from frame 380 skips the warning screen as soon as it lets itself
// be skipped, on a fast machine as on a slow one; the level plays from about
// frame 470, and 2, Down and A save it in the first slot.
const char* const SCRIPT = "doskpad 1\n0 0 connect pod\n"
                           "380 0 press A\n440 0 release A\n"
                           "520 0 press 2\n524 0 release 2\n"
                           "540 0 press DOWN\n544 0 release DOWN\n"
                           "560 0 press A\n564 0 release A\n";

// What a sanitizer says when it finds a fault.
bool SanitizerSpoke(const std::string& szOutput)
{
    for (const char* sz : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "WARNING: ThreadSanitizer",
                           "ERROR: ThreadSanitizer", "runtime error:"})
        if (szOutput.find(sz) != std::string::npos)
            return true;
    return false;
}
} // namespace

TEST(WindowStarts, ALevelAndASaveTwoAtATimeEndCleanlyEveryTime)
{
    WINDOWED_SCENARIO_NEEDS_A_SCREEN();
    ScratchFolder xFolder;
    const std::string szScript = xFolder.File("save.txt");
    std::ofstream(szScript) << SCRIPT;
    for (int iPair = 0; iPair < PAIRS; ++iPair)
    {
        std::unique_ptr<WindowedGame> apx[2];
        std::string aszNand[2];
        for (int i = 0; i < 2; ++i)
        {
            const std::string szName = "start_" + std::to_string(iPair * 2 + i + 1);
            aszNand[i] = xFolder.File(szName + "_nand");
            std::filesystem::create_directories(aszNand[i]);
            apx[i] = std::make_unique<WindowedGame>(szName);
            apx[i]->Nand(aszNand[i]).CheckLeaks();
            apx[i]->Arg("--input").Arg(szScript).Arg("--frames").Arg(FRAMES).Arg("+Menu.LoadNamedEpisode 01_FAR");
            ASSERT_TRUE(apx[i]->Launch()) << apx[i]->Output();
        }
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE("start " + std::to_string(iPair * 2 + i + 1));
            WindowedGame& rx = *apx[i];
            EXPECT_EQ(rx.Wait(RUN_SECONDS), 0) << rx.Output();
            const std::string szOutput = rx.Output();
            EXPECT_FALSE(SanitizerSpoke(szOutput)) << szOutput;
            EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(aszNand[i]) / "Player_1.0"))
                << "no save\n" << szOutput;
        }
    }
}
