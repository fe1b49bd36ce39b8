#include "engine/core/Orvan_Timers.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

int Orvan_Main(int iArgc, const char* const* pszArgv);

// A headless run of N frames ends every frame with the frame timer, on a
// clock that moves exactly 1/60 s per frame.
TEST(DoskCore, HeadlessFramesEndWithTheFrameTimer)
{
    char szDisc[] = "/tmp/dosk_disc_XXXXXX";
    char szNand[] = "/tmp/dosk_nand_XXXXXX";
    ASSERT_NE(mkdtemp(szDisc), nullptr);
    ASSERT_NE(mkdtemp(szNand), nullptr);
    const char* const apszArgs[] = {"dosk", "--headless", "--frames", "30", "--disc", szDisc, "--nand", szNand};

    EXPECT_EQ(Orvan_Main(8, apszArgs), Orvan_Platform_CommandLine::PARSE_OK);
    EXPECT_EQ(Orvan_Timers::s_uFrameNumber, 30u);
    EXPECT_EQ(Orvan_Timers::s_uMilliSecondsSinceStart, 30u * 17);
    EXPECT_EQ(Orvan_Timers::s_fFrameRate, 60.0f);
    EXPECT_NEAR(Orvan_Timers::s_fServerAbsoluteTime, 0.5f, 1e-5);
    EXPECT_NEAR(Orvan_Timers::s_fLocalScaledTime, 0.5f, 1e-5);

    std::filesystem::remove_all(szDisc);
    std::filesystem::remove_all(szNand);
}
