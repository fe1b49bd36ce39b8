#include "console/vi/Console_VI.h"

#include "console/gx/Console_GX.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace Console::VI;

namespace
{
std::vector<std::string> s_asEvents;
void Pre(uint32_t u) { s_asEvents.push_back("pre " + std::to_string(u)); }
void Post(uint32_t u) { s_asEvents.push_back("post " + std::to_string(u)); }
} // namespace

TEST(ConsoleVI, AFlushedFrameBufferIsShownFromTheNextRetrace)
{
    Init(RETRACE_MANUAL);
    uint8_t auA[4], auB[4];
    SetNextFrameBuffer(auA);
    SetBlack(false);
    EXPECT_EQ(GetShownFrameBuffer(), nullptr);
    Retrace(); // not flushed: nothing changes
    EXPECT_EQ(GetShownFrameBuffer(), nullptr);
    EXPECT_TRUE(IsBlack());
    Flush();
    EXPECT_EQ(GetShownFrameBuffer(), nullptr);
    Retrace();
    EXPECT_EQ(GetShownFrameBuffer(), auA);
    EXPECT_FALSE(IsBlack());
    EXPECT_EQ(GetShownSinceRetrace(), 2u);
    SetNextFrameBuffer(auB);
    Flush();
    SetBlack(true); // after the flush: waits for the next one
    Retrace();
    EXPECT_EQ(GetShownFrameBuffer(), auB);
    EXPECT_FALSE(IsBlack());
    Flush();
    Retrace();
    EXPECT_TRUE(IsBlack());
    EXPECT_EQ(GetShownSinceRetrace(), 3u);
    EXPECT_EQ(GetRetraceCount(), 4u);
    Shutdown();
}

TEST(ConsoleVI, CallbacksSurroundEachRetraceInOrder)
{
    Init(RETRACE_VIRTUAL);
    s_asEvents.clear();
    SetPreRetraceCallback(&Pre);
    EXPECT_EQ(SetPostRetraceCallback(&Post), nullptr);
    WaitForRetrace(); // the virtual clock makes the retrace
    WaitForRetrace();
    EXPECT_EQ(s_asEvents, (std::vector<std::string>{"pre 1", "post 1", "pre 2", "post 2"}));
    SetPreRetraceCallback(nullptr);
    SetPostRetraceCallback(nullptr);
    Shutdown();
}

TEST(ConsoleVI, TheRealTimeClockTicksAtSixtyHertz)
{
    Init(RETRACE_REALTIME);
    const auto xStart = std::chrono::steady_clock::now();
    const uint32_t uFirst = GetRetraceCount();
    for (int i = 0; i < 3; ++i)
    {
        WaitForRetrace();
    }
    const double fSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
    EXPECT_GE(GetRetraceCount(), uFirst + 3);
    EXPECT_GT(fSeconds, 0.03);
    EXPECT_LT(fSeconds, 1.0);
    Shutdown();
}

// In a window a frame shown is shown again now and then, but never while
// the last is still queued: graphics slower than the retraces (held here by
// a breakpoint) get one frame to show, not one a retrace. A frame flushed
// meanwhile is queued all the same.
TEST(ConsoleVI, TheRealTimeClockQueuesNoFrameBehindOneNotYetShown)
{
    ASSERT_TRUE(Console::GX::Init(Console::GX::Config{}));
    Console::GX::EnableBreakPt(Console::GX::WritePosition());
    Init(RETRACE_REALTIME);
    const auto xGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Console::GX::PresentPending() && std::chrono::steady_clock::now() < xGiveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(Console::GX::PresentPending());
    const uint64_t uQueued = Console::GX::PendingBytes();
    const uint32_t uRetraces = GetRetraceCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_GE(GetRetraceCount(), uRetraces + 6);
    EXPECT_EQ(Console::GX::PendingBytes(), uQueued);

    uint8_t auXfb[4];
    SetNextFrameBuffer(auXfb);
    Flush();
    WaitForRetrace();
    WaitForRetrace();
    EXPECT_GT(Console::GX::PendingBytes(), uQueued);
    Console::GX::DisableBreakPt();
    Console::GX::DrawDone();
    EXPECT_FALSE(Console::GX::PresentPending());
    Shutdown();
    Console::GX::Shutdown();
}
