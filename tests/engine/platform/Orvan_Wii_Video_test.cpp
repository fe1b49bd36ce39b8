/*
 * Runs the video module headless, counting retraces on a virtual clock in one test and reading
 * back a rendered picture in the other. Headless mode and the screenshot path are static settings,
 * set before Initialise. EndFrame then drives the display, and Shutdown closes the run before the
 * picture is read.
 */
#include "engine/platform/Orvan_Wii_Video.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

#include "console/gx/Console_GX.h"
#include "console/os/Console_OS.h"
#include "console/vi/Console_VI.h"

namespace
{
std::vector<std::pair<uint32_t, const void*>> s_axShown;
void RecordShown(uint32_t uRetrace) { s_axShown.emplace_back(uRetrace, Console::VI::GetShownFrameBuffer()); }
} // namespace

TEST(WiiVideo, FramesAlternateBuffersAndAppearOnlyOnEvenRetraces)
{
    Console::OS::GetHostSettings().bHeadless = true;
    Orvan_Wii_Video::s_szScreenshotPath.clear();
    Orvan_Wii_Video::Initialise();
    EXPECT_EQ(Console::VI::GetClock(), Console::VI::RETRACE_VIRTUAL);
    s_axShown.clear();
    Console::VI::SetPostRetraceCallback(&RecordShown);
    std::vector<const void*> axBuffers;
    for (int i = 0; i < 5; ++i)
    {
        Orvan_Wii_Video::EndFrame();
        EXPECT_EQ(Console::GX::PendingBytes(), 0u) << "at most one frame in flight";
        EXPECT_EQ(Console::VI::GetShownSinceRetrace() % 2, 0u) << i;
        axBuffers.push_back(Console::VI::GetShownFrameBuffer());
    }
    // Detached before the checks, so the record stops growing and later retraces no longer reach
    // this vector.
    Console::VI::SetPostRetraceCallback(nullptr);
    // Starts at 2 because each frame is compared with the one two before: with two buffers the
    // order is A B A B A.
    for (int i = 2; i < 5; ++i)
    {
        EXPECT_EQ(axBuffers[size_t(i)], axBuffers[size_t(i - 2)]);
        EXPECT_NE(axBuffers[size_t(i)], axBuffers[size_t(i - 1)]);
    }
    // A new buffer appears only at an even retrace.
    const void* pLast = nullptr;
    for (const auto& x : s_axShown)
    {
        if (x.second != pLast)
        {
            EXPECT_EQ(x.first % 2, 0u) << "retrace " << x.first;
        }
        pLast = x.second;
    }
    EXPECT_EQ(Orvan_Wii_Video::s_uFramesShown, 5u);
    Orvan_Wii_Video::Shutdown();
}

TEST(WiiVideo, AHeadlessScreenshotRendersAndWritesTheLastFrame)
{
    char acPath[] = "/tmp/dosk_screenshot_XXXXXX";
    // mkstemp leaves an empty file, so ReadPNG can succeed only if a picture was written over it.
    const int iFile = mkstemp(acPath);
    ASSERT_GE(iFile, 0);
    close(iFile);
    Console::OS::GetHostSettings().bHeadless = true;
    Orvan_Wii_Video::s_szScreenshotPath = acPath;
    Orvan_Wii_Video::Initialise();
    ASSERT_EQ(Console::GX::GetBackend(), Console::GX::BACKEND_GL) << Console::GX::GetInitError();
    Console::GX::SetCopyClear(Console::GX::Color{10, 20, 30, 0}, 0xFFFFFF);
    Orvan_Wii_Video::EndFrame(); // clears to that colour after copying the first
    Orvan_Wii_Video::EndFrame();
    Orvan_Wii_Video::Shutdown();
    std::vector<uint8_t> xPixels;
    int iWidth = 0, iHeight = 0;
    ASSERT_TRUE(Console::GX::ReadPNG(acPath, xPixels, iWidth, iHeight));
    EXPECT_EQ(iWidth, 640);
    EXPECT_EQ(iHeight, 480);
    EXPECT_EQ(xPixels[0], 10);
    EXPECT_EQ(xPixels[1], 20);
    // Four bytes a pixel: index 1228798 is the blue of the last pixel, so the clear reached the
    // far corner.
    EXPECT_EQ(xPixels[4 * (640 * 480) - 2], 30);
    // Opaque in the file although the clear colour's alpha is 0.
    EXPECT_EQ(xPixels[3], 255);
    std::remove(acPath);
    Orvan_Wii_Video::s_szScreenshotPath.clear();
}
