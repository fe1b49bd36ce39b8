// The program headless on the demo disc with the stand-in player walking
// from a script: the camera follows it, and two runs give the same path.
#include "console/pad/Console_PAD.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "engine/render/Orvan_Camera.h"
#include "game/actors/Dosk_ClientEntity_StandInPlayer.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Game_Core.h"
#include "tests/support/LaunchSettings.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/ShellRun.h"
#include "tools/DemoDisc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
struct Sample
{
    Orvan_Vector_3 xCamera;
    Orvan_Vector_3 xPlayer;
};
std::vector<Sample> s_axPath;

std::vector<Sample> WalkAndFollow()
{
    ScratchFolder xDisc;
    ScratchFolder xNand;
    EXPECT_TRUE(DemoDisc_WriteWithLevelFirst(xDisc.Path()));
    // Ahead for a second, then to the right, then still.
    const std::string szScript = "doskpad 1\n0 0 connect pod\n10 0 stick 0 1\n70 0 stick 1 0\n100 0 stick 0 0\n";
    EXPECT_TRUE(Console::PAD::SetScript(szScript.data(), szScript.size(), "walk"));
    const char* const apszArgs[] = {"dosk",   "--headless",         "--frames", "120",
                                    "--disc", xDisc.Path().c_str(), "--nand",   xNand.Path().c_str(),
                                    "+Player.StandIn 1"};
    s_axPath.clear();
    Dosk_Game_Core::s_pfnStepHook = [](const char* szStep) {
        if (std::string(szStep) != "Orvan_Render::EndFrame")
            return;
        const Dosk_ClientEntity_Player* pxPlayer =
            Dosk_ClientEntity_Player::s_xList.FindLive(Dosk_ClientEntity_StandInPlayer::GUID);
        if (pxPlayer)
            s_axPath.push_back({Orvan_Camera::GetPosition(), pxPlayer->GetPlayerPosition()});
    };
    EXPECT_EQ(RunProgramBody(9, apszArgs), Orvan_Platform_CommandLine::PARSE_OK);
    Dosk_Game_Core::s_pfnStepHook = nullptr;
    Console::PAD::ClearScript();
    return s_axPath;
}

// The program keeps its state in statics: each run is a process of its own,
// this test program again, running only the walk and writing its path.
std::vector<Sample> WalkAndFollowInOwnProcess(const std::string& szOut)
{
    const std::string szEnv = "DOSK_CAMERA_PATH=" + szOut;
    const char* const apszArgs[] = {"test_game_core", "--gtest_also_run_disabled_tests",
                                    "--gtest_filter=DoskHeadlessCamera.DISABLED_OneWalk", nullptr};
    std::vector<char*> apszEnv;
    // Not one shard of the run, nor its report: the whole of this one test.
    for (char** pp = environ; *pp; ++pp)
        if (std::strncmp(*pp, "GTEST_", 6) != 0)
            apszEnv.push_back(*pp);
    apszEnv.push_back(const_cast<char*>(szEnv.c_str()));
    apszEnv.push_back(nullptr);
    pid_t iChild = 0;
    EXPECT_EQ(posix_spawn(&iChild, "/proc/self/exe", nullptr, nullptr, const_cast<char* const*>(apszArgs),
                          apszEnv.data()),
              0);
    std::string szNoOutput;
    EXPECT_EQ(WaitForChild(iChild, -1, szNoOutput), 0) << szNoOutput;
    std::ifstream xIn(szOut, std::ios::binary);
    std::vector<char> xBytes((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
    std::vector<Sample> axPath(xBytes.size() / sizeof(Sample));
    if (!axPath.empty())
        std::memcpy(axPath.data(), xBytes.data(), axPath.size() * sizeof(Sample));
    return axPath;
}
} // namespace

// One run, started by the test below in a process of its own.
TEST(DoskHeadlessCamera, DISABLED_OneWalk)
{
    const char* pszOut = std::getenv("DOSK_CAMERA_PATH");
    ASSERT_NE(pszOut, nullptr);
    const std::vector<Sample> axPath = WalkAndFollow();
    std::ofstream xOut(pszOut, std::ios::binary);
    xOut.write(reinterpret_cast<const char*>(axPath.data()), static_cast<std::streamsize>(axPath.size() * sizeof(Sample)));
}

TEST(DoskHeadlessCamera, TheCameraFollowsAScriptedWalkTheSameWayEachRun)
{
    ScratchFolder xFolder;
    const std::vector<Sample> axFirst = WalkAndFollowInOwnProcess(xFolder.Path() + "/first");
    ASSERT_GT(axFirst.size(), 60u);
    // The walk moved the player, and the camera kept its distance behind.
    EXPECT_GT((axFirst.back().xPlayer - axFirst.front().xPlayer).Length(), 5.0f);
    EXPECT_GT((axFirst.back().xCamera - axFirst.front().xCamera).Length(), 5.0f);
    for (const Sample& s : axFirst)
        EXPECT_LT((s.xCamera - s.xPlayer).Length(), 10.0f);

    const std::vector<Sample> axSecond = WalkAndFollowInOwnProcess(xFolder.Path() + "/second");
    ASSERT_EQ(axSecond.size(), axFirst.size());
    for (size_t i = 0; i < axFirst.size(); ++i)
    {
        ASSERT_TRUE(axSecond[i].xCamera == axFirst[i].xCamera) << i;
        ASSERT_TRUE(axSecond[i].xPlayer == axFirst[i].xPlayer) << i;
    }
}
