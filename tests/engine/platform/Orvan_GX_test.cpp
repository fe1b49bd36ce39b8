/*
 * Runs the engine's frame cycle and its graphics pipeline set-up with the host headless, and
 * compares the outcome with values worked out by hand. Tests on the shared fixture initialise the
 * engine with command capture on, draw through BeginFrame and EndFrame, and then read the engine's
 * counters and what GX::Capture recorded. GX::Capture::Clear marks the point from which recorded
 * copies and calls count. The engine's state is static, so tests write its flags and counters
 * directly to reach a situation, and the order of those writes and of the frames between them
 * matters. The last test stands outside the fixture: it draws through the GL backend and checks
 * the pixels of the written picture.
 */
#include "engine/platform/Orvan_GX.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>
#include <unistd.h>

#include "console/dvd/Console_DVD.h"
#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "console/os/Console_OS.h"
#include "console/vi/Console_VI.h"
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_DeferredFree.h"
#include "engine/core/Orvan_Thread_System.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "engine/platform/Orvan_Vela_NAND.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_TextureAnimationController.h"
#include "tests/support/CameraRestorer.h"
#include "tests/support/RenderStatesRestorer.h"

namespace GX = Console::GX;
namespace VI = Console::VI;

namespace
{
// The frame cycle over the capture backend, headless (virtual retraces).
class FrameCycle : public ::testing::Test
{
protected:
    // The host settings and the capture flag are written before the two initialise calls, so both
    // start up under them. Clearing the screenshot path keeps a value left by another test out of
    // this one.
    void SetUp() override
    {
        Console::OS::GetHostSettings().bHeadless = true;
        Orvan_Vela_Video::s_bCaptureCommands = true;
        Orvan_Vela_Video::s_szScreenshotPath.clear();
        Orvan_Core::PlatformInitialise(); // this thread is the main thread
        Orvan_GX::Initialise();
    }
    // Undoes SetUp in reverse order. The capture flag must go back to false because the screenshot
    // test expects the GL backend from the same Orvan_GX::Initialise call. The headless setting
    // stays on.
    void TearDown() override
    {
        Orvan_GX::Shutdown();
        Orvan_Core::PlatformShutdown();
        Orvan_Vela_Video::s_bCaptureCommands = false;
    }
    // Draws on whichever thread calls it. The loading-thread test relies on this to run a frame
    // away from the main thread.
    static void Frame()
    {
        Orvan_Render::BeginFrame();
        Orvan_Render::EndFrame();
    }
    // Filters the recorded copies down to those marked as display copies and keeps their order, so
    // index i is the i-th frame copied since the last GX::Capture::Clear.
    static std::vector<const void*> DisplayCopies()
    {
        std::vector<const void*> axCopies;
        for (const GX::Capture::Copy& c : GX::Capture::Copies())
        {
            if (c.bDisplay)
                axCopies.push_back(c.pDest);
        }
        return axCopies;
    }

    // As fixture members these two are constructed before SetUp and destroyed after TearDown, so
    // they span the whole test, including its changes to the current camera and to
    // Orvan_Render::CurrentStates.
    CameraRestorer m_xCameras;
    RenderStatesRestorer m_xStates;
};

// One entry per retrace: its number and the frame buffer on screen once the engine had handled it.
// The list outlives a test, so each user clears it before installing RecordShown.
std::vector<std::pair<uint32_t, const void*>> s_axShown;
// Installed as the post-retrace callback, so it has to pass the retrace on to the engine itself.
// The shown buffer is read after that call, so a switch made in this retrace is recorded under
// this retrace's number.
void RecordShown(uint32_t uRetrace)
{
    Orvan_GX::RetraceCallback2(uRetrace);
    s_axShown.emplace_back(uRetrace, VI::GetShownFrameBuffer());
}

std::vector<std::string> s_axReports;
// Stores a std::string copy, so the text need not outlive the call.
void RecordReport(const char* szText) { s_axReports.emplace_back(szText); }
} // namespace

TEST_F(FrameCycle, FramesAlternateBuffersAndAppearOnlyOnEvenRetraces)
{
    EXPECT_EQ(VI::GetClock(), VI::RETRACE_VIRTUAL);
    EXPECT_FALSE(Orvan_GX::ReadyToDraw()) << "until the first frame begins";
    s_axShown.clear();
    VI::SetPostRetraceCallback(&RecordShown);
    GX::Capture::Clear();
    for (int i = 0; i < 6; ++i)
    {
        Frame();
        const u32 uQueued = Orvan_GX::s_uFramesQueued.load();
        // The difference is unsigned: 5 queued and 4 shown gives 1, while a shown count ahead of
        // the queued one would wrap to a huge number and fail too. The next three checks pin the
        // order shown <= shown1 <= rendered <= queued.
        EXPECT_LE(uQueued - Orvan_GX::s_uFramesShown.load(), 1u) << "at most one frame in flight";
        EXPECT_LE(Orvan_GX::s_uFramesShown.load(), Orvan_GX::s_uFramesShown1.load());
        EXPECT_LE(Orvan_GX::s_uFramesShown1.load(), Orvan_GX::s_uFramesRendered.load());
        EXPECT_LE(Orvan_GX::s_uFramesRendered.load(), uQueued);
    }
    EXPECT_TRUE(Orvan_GX::ReadyToDraw()) << "no warning screen on a disc without one";
    const std::vector<const void*> axCopies = DisplayCopies();
    ASSERT_EQ(axCopies.size(), 6u);
    // Copies 0, 2 and 4 must go to buffer 0, and copies 1, 3 and 5 to buffer 1.
    for (size_t i = 0; i < axCopies.size(); ++i)
        EXPECT_EQ(axCopies[i], Orvan_GX::s_pvFrameBuffer[i % 2]) << i;
    // A new frame buffer shows only from even retraces.
    const void* pLast = Orvan_GX::s_pvFrameBuffer[1];
    // The walk starts from buffer 1 because the first frame goes to buffer 0, so that first
    // appearance counts as a change as well.
    int iChanges = 0;
    for (const auto& x : s_axShown)
    {
        if (x.second != pLast)
        {
            EXPECT_EQ(x.first % 2, 0u) << "retrace " << x.first;
            ++iChanges;
        }
        pLast = x.second;
    }
    // Six frames can give six changes. Five are enough because the last frame may still be waiting
    // for its retrace when the loop ends.
    EXPECT_GE(iChanges, 5);
    EXPECT_FALSE(VI::IsBlack());
}

// What the loading thread retired goes at the end of the main thread's next
// frame, and not at the end of a frame the loading thread draws itself (the
// disc error screen's), while the main thread may be between its reads.
TEST_F(FrameCycle, RetiredBlocksGoAtTheMainThreadsFrameEnd)
{
    Frame();
    // Static because the lambdas below capture nothing and can still name it. It is set to 0 again
    // separately, since the initialiser runs once per process.
    static int s_iFreed = 0;
    s_iFreed = 0;
    ASSERT_TRUE(Orvan_Thread_System::Platform_CreateThread(
        "loading thread",
        [](const void*) {
            static int s_iBlock = 0;
            Orvan_DeferredFree::Retire(&s_iBlock, [](void*) { ++s_iFreed; });
            Frame();
        },
        nullptr));
    // Joining first means the loading thread's own frame has ended before the counts are read. The
    // block must still be waiting then, and go with the main thread's next frame.
    Orvan_Thread_System::Platform_JoinThread();
    EXPECT_EQ(s_iFreed, 0);
    EXPECT_EQ(Orvan_DeferredFree::Waiting(), 1u);
    Frame();
    EXPECT_EQ(s_iFreed, 1);
    EXPECT_EQ(Orvan_DeferredFree::Waiting(), 0u);
}

TEST_F(FrameCycle, WarningScreenGateLocksNothingAndDrawsNothing)
{
    // The warning screen's thread runs its first states on its own; it is
    // joined before the test takes the states over, or on a loaded machine
    // it would still be moving them.
    const auto xGiveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Running out of time does not fail here. The assertion on s_bStrapThreadJoined after the next
    // frame stops the test if the thread never got that far.
    while (Orvan_GX::s_uVelaStrapState.load() < 3 && std::chrono::steady_clock::now() < xGiveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    Frame();
    ASSERT_TRUE(Orvan_GX::s_bStrapThreadJoined);
    // Winds the state back by hand to before the first frame: screen black, reminder not shown.
    // The joined flag stays true because the thread really has been joined, and the test now moves
    // the states in its place.
    Orvan_GX::s_bFirstFrame = true;
    VI::SetBlack(true);
    Orvan_GX::s_bCompletelyDoneStrap = false;
    Orvan_GX::s_bStrapReminderShown = false;
    Orvan_GX::s_bStrapThreadJoined = true;
    Orvan_GX::s_uVelaStrapState = 1;
    GX::Capture::Clear();
    Frame();
    EXPECT_EQ(Orvan_GX::g_xRenderingMutex.GetLockCount(), 0u);
    EXPECT_FALSE(Orvan_GX::ReadyToDraw());
    EXPECT_TRUE(DisplayCopies().empty());
    EXPECT_TRUE(VI::IsBlack()) << "still blanked";
    // Once the warning screen is over, the next frame is the first real one:
    // it unblanks before its copy.
    Orvan_GX::s_uVelaStrapState = 10;
    Orvan_GX::s_bStrapReminderShown = true;
    // Begin and end are called separately here so that the lock can be seen held between them.
    // EndFrame is what clears s_bFirstFrame and gives the lock back.
    Orvan_Render::BeginFrame();
    EXPECT_EQ(Orvan_GX::g_xRenderingMutex.GetLockCount(), 1u);
    EXPECT_TRUE(Orvan_GX::s_bFirstFrame);
    Orvan_Render::EndFrame();
    EXPECT_FALSE(Orvan_GX::s_bFirstFrame);
    EXPECT_EQ(Orvan_GX::g_xRenderingMutex.GetLockCount(), 0u);
    // Counts from the Clear before the shut-out frame, so it is 0 copies from that frame plus 1
    // from this one.
    EXPECT_EQ(DisplayCopies().size(), 1u);
}

TEST_F(FrameCycle, TheWarningScreenGateOpensOnlyForTheThreadHoldingIt)
{
    // Warning-screen code on another thread (the warning thread reading the
    // disc) raises the gate; this thread's frames stay shut out meanwhile.
    Frame();
    Orvan_GX::s_bCompletelyDoneStrap = false;
    Orvan_GX::s_bStrapReminderShown = false;
    Orvan_GX::s_uVelaStrapState = 1;
    // Handshake between the two threads: 1 means the holder has raised the gate and noted what it
    // sees, 2 means this thread has finished its shut-out frame and the holder may lower it.
    std::atomic<int> iStep{0};
    bool bOpenThere = false;
    std::thread xHolder([&] {
        ++Orvan_GX::s_bInsideStrapReminder;
        bOpenThere = Orvan_GX::ReadyToDraw();
        iStep = 1;
        // Keeps the gate raised while the other thread draws. Lowering it earlier would reduce the
        // test to a gate that nobody holds.
        while (iStep.load() != 2)
            std::this_thread::yield();
        --Orvan_GX::s_bInsideStrapReminder;
    });
    while (iStep.load() != 1)
        std::this_thread::yield();
    EXPECT_FALSE(Orvan_GX::ReadyToDraw());
    GX::Capture::Clear();
    Frame();
    EXPECT_EQ(Orvan_GX::g_xRenderingMutex.GetLockCount(), 0u);
    EXPECT_TRUE(DisplayCopies().empty());
    iStep = 2;
    xHolder.join();
    // A plain bool is enough because it is read after the join.
    EXPECT_TRUE(bOpenThere);
    // Opens the gate again before TearDown, with the same two values that end the warning screen
    // in the test above.
    Orvan_GX::s_uVelaStrapState = 10;
    Orvan_GX::s_bStrapReminderShown = true;
}

TEST_F(FrameCycle, TheRenderingMutexIsRecursivePerThread)
{
    // The count goes 2, 1, 0 over the two locks and two unlocks, and the other thread may get in
    // only at 0.
    Orvan_GX::LockMutex();
    Orvan_GX::LockMutex();
    bool bTaken = false;
    std::thread xOther([&] {
        Orvan_GX::LockMutex();
        bTaken = true;
        Orvan_GX::UnlockMutex();
    });
    Orvan_GX::UnlockMutex();
    // Gives the other thread time to reach LockMutex. If it is slower than this, bTaken is still
    // false, so a loaded machine cannot make the check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(bTaken) << "one unlock of two leaves it held";
    Orvan_GX::UnlockMutex();
    xOther.join();
    EXPECT_TRUE(bTaken);
    Orvan_GX::UnlockMutex(); // at count 0: nothing
    EXPECT_EQ(Orvan_GX::g_xRenderingMutex.GetLockCount(), 0u);
}

TEST_F(FrameCycle, TokensAreWalkedUpToTheGPUsAndForeignOnesIgnored)
{
    const u32 uRendered = Orvan_GX::s_uFramesRendered.load();
    const u16 uStart = Orvan_GX::s_uDrawSyncTokenCPUCnt.load();
    // Sets the GPU's position in the ring equal to the CPU's, so the entries written below are the
    // only ones left to walk. The write is made with interrupts locked.
    Console::OS::LockInterrupts();
    Orvan_GX::s_uDrawSyncTokenGPUCnt = uStart;
    Console::OS::UnlockInterrupts();
    GX::SetDrawSyncCallback(nullptr); // the test delivers the tokens itself
    Orvan_GX::s_auDrawSyncTokenBuffer[uStart] = Orvan_GX::GPU_CALLBACK_FRAME_COPIED;
    // Positions past uStart are masked, so a start on the last slot carries on at slot 0. uStart
    // itself is used as an index unmasked, which relies on the count already lying inside the
    // ring.
    Orvan_GX::s_auDrawSyncTokenBuffer[(uStart + 1) & Orvan_GX::TOKEN_RING_MASK] = 3;
    Orvan_GX::s_auDrawSyncTokenBuffer[(uStart + 2) & Orvan_GX::TOKEN_RING_MASK] = Orvan_GX::GPU_CALLBACK_FRAME_COPIED;
    Orvan_GX::DrawSyncCallback(0x4444);
    EXPECT_EQ(Orvan_GX::s_uDrawSyncTokenGPUCnt.load(), uStart);
    // A token names the slot after the last finished entry, so uStart + 3 covers slots uStart, + 1
    // and + 2. Two of those are frame copies, hence the rise of 2 in s_uFramesRendered.
    Orvan_GX::DrawSyncCallback(static_cast<u16>((uStart + 3) & Orvan_GX::TOKEN_RING_MASK));
    EXPECT_EQ(Orvan_GX::s_uFramesRendered.load(), uRendered + 2) << "value 3 does not stop the walk";
    EXPECT_EQ(Orvan_GX::s_uDrawSyncTokenGPUCnt.load(), (uStart + 3) & Orvan_GX::TOKEN_RING_MASK);
}

TEST_F(FrameCycle, ABusyGPUIsPausedAtTheFrameStillOnScreen)
{
    s_axShown.clear();
    VI::SetPostRetraceCallback(&RecordShown);
    for (int i = 0; i < 5; ++i)
    {
        Orvan_Render::BeginFrame();
        // Work the GPU has not reached at the end of the frame: held at
        // first by the test, then by the frame cycle's own breakpoints.
        if (i == 0)
            GX::EnableBreakPt(GX::WritePosition());
        // Setting the same cull mode over and over changes nothing in the picture; the calls are
        // there to fill the command buffer.
        for (int j = 0; j < 400; ++j)
            GX::SetCullMode(GX::CULL_NONE);
        Orvan_Render::EndFrame();
        if (i > 0)
        {
            EXPECT_GT(GX::PendingBytes(), 0u) << i << ": the copy waits behind a breakpoint";
        }
        // One more than in the idle-GPU test: a frame may wait behind the breakpoint while the one
        // before it is still due on screen.
        EXPECT_LE(Orvan_GX::s_uFramesQueued.load() - Orvan_GX::s_uFramesShown.load(), 2u) << i;
        // Exactly one copy, that of the frame just ended, is outstanding after EndFrame.
        EXPECT_EQ(Orvan_GX::s_uFramesRendered.load() + 1, Orvan_GX::s_uFramesQueued.load())
            << "the CPU waits only for the earlier copies";
    }
    const void* pLast = Orvan_GX::s_pvFrameBuffer[1];
    for (const auto& x : s_axShown)
    {
        if (x.second != pLast)
        {
            EXPECT_EQ(x.first % 2, 0u) << "retrace " << x.first;
        }
        pLast = x.second;
    }
}

TEST_F(FrameCycle, SyncedFramesEndOnScreen)
{
    // With this flag EndFrame returns once its frame is on screen, so shown equals queued straight
    // away and frames 0, 1 and 2 show buffers 0, 1 and 0. The flag is static and is put back at
    // the end.
    Orvan_GX::s_bSyncEndOfFrame = true;
    for (int i = 0; i < 3; ++i)
    {
        Frame();
        EXPECT_EQ(Orvan_GX::s_uFramesShown.load(), Orvan_GX::s_uFramesQueued.load());
        EXPECT_EQ(VI::GetShownFrameBuffer(), Orvan_GX::s_pvFrameBuffer[i % 2]);
    }
    Orvan_GX::s_bSyncEndOfFrame = false;
}

TEST_F(FrameCycle, ResetWaitsForTheSaveThenRestartsOrLeavesForTheMenu)
{
    Orvan_GX::s_bResetHasBeenPressed = true;
    // While the NAND state is WRITING a whole frame passes without serving the button. Going back
    // to IDLE lets the CheckForRestart calls below act on it.
    Orvan_Vela_NAND::s_eState = Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_WRITING;
    Frame();
    EXPECT_TRUE(Orvan_GX::s_bResetHasBeenPressed) << "latched while the save runs";
    Orvan_Vela_NAND::s_eState = Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_IDLE;
    // A writable array, because mkdtemp replaces the X characters in place with the name it made.
    char acDisc[] = "/tmp/dosk_disc_XXXXXX";
    ASSERT_NE(mkdtemp(acDisc), nullptr);
    // Each asks the program to stop, which then shuts the game down as Quit
    // does; the button is served once.
    const struct
    {
        const char* szDisc;
        bool bPower;
        const char* szLine;
    } axCases[] = {
        {acDisc, false, "System: restart\n"},
        {nullptr, false, "System: return to the system menu\n"},
        {nullptr, true, "System: power off\n"},
    };
    for (const auto& xCase : axCases)
    {
        SCOPED_TRACE(xCase.szLine);
        // Cleared for each case, so the stop request checked below comes from this case and not
        // from the one before.
        Console::OS::ClearStopRequest();
        Console::DVD::SetDiscRoot(xCase.szDisc);
        (xCase.bPower ? Orvan_GX::s_bPowerHasBeenPressed : Orvan_GX::s_bResetHasBeenPressed) = true;
        s_axReports.clear();
        // The hook is in place only around CheckForRestart. Comparing the whole list then shows
        // that exactly one line was reported, with nothing before or after it.
        const Console::OS::ReportHook pfnOld = Console::OS::SetReportHook(&RecordReport);
        Orvan_GX::CheckForRestart();
        Console::OS::SetReportHook(pfnOld);
        EXPECT_EQ(s_axReports, std::vector<std::string>{xCase.szLine});
        EXPECT_TRUE(Console::OS::IsStopRequested());
        EXPECT_FALSE(Orvan_GX::s_bResetHasBeenPressed);
        EXPECT_FALSE(Orvan_GX::s_bPowerHasBeenPressed);
    }
    // The stop request and the disc root outlast the test, so both are reset, the root before its
    // directory is removed.
    Console::OS::ClearStopRequest();
    Console::DVD::SetDiscRoot(nullptr);
    rmdir(acDisc);
}

// ---- pipeline set-up ----------------------------------------------------------------------

TEST_F(FrameCycle, ProjectionOfA75DegreeCameraAndTheFallback)
{
    Orvan_Camera::SetCameraIndex(0);
    Orvan_Camera::SetPhysicalScreenAspectRatio(4.0f / 3.0f);
    Orvan_Camera::SetViewingArea(1.0f, 1.0f, 0.0f, 0.0f);
    Orvan_Camera::SetHorizontalFieldOfView(1.3089969f, 1.0f);
    Orvan_Camera::SetPosition(Orvan_Vector_3(1.0f, 2.0f, 3.0f));
    Orvan_Camera::SetOrientation(Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    Orvan_GX::Set3DProjection(true, true);
    const GX::State& s = GX::Capture::Current();
    EXPECT_EQ(s.eProjectionType, GX::PROJECTION_PERSPECTIVE);
    // 1.3089969 radians is 75 degrees, so this is the cotangent of 37.5 degrees, about 1.3032. The
    // field of view is horizontal here, so it lands in [0][0], and [1][1] is 1.3032 * 4/3 *
    // 480/528, about 1.5797.
    const float f00 = 1.0f / std::tan(0.5f * 1.3089969f);
    EXPECT_FLOAT_EQ(s.afProjection[0][0], f00);
    EXPECT_FLOAT_EQ(s.afProjection[1][1], f00 * (4.0f / 3.0f) * 480.0f / 528.0f);
    EXPECT_EQ(s.afProjection[2][2], -0.00012501562f);
    EXPECT_EQ(s.afProjection[2][3], -0.25f);
    EXPECT_EQ(s.afProjection[3][2], -1.0f);
    EXPECT_EQ(s.afProjection[3][3], 0.0f);
    // Rows (e0,e3,e6), (-e1,-e4,-e7), (-e2,-e5,-e8) times the translation by -p.
    const float afView[3][4] = {{1, 0, 0, -1}, {0, -1, 0, 2}, {0, 0, -1, 3}};
    // With identity axes and the position (1, 2, 3), the last column is the negated position with
    // rows 1 and 2 negated once more: -1, 2, 3.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(s.aafPosMtx[0][i][j], afView[i][j]) << i << "," << j;
    EXPECT_EQ(s.aafNrmMtx[0][1][1], -1.0f);
    // A camera without an aspect takes 75 degrees, 4/3, 0.1 to 2000.
    Orvan_Camera::s_pxCurrentCamera->m_fAspect = 0.0f;
    Orvan_GX::Set3DProjection(true, true);
    const GX::State& f = GX::Capture::Current();
    // In the fallback the 75 degrees are vertical: the cotangent goes to [1][1], and [0][0] is
    // that divided by 4/3, about 0.9774. The depth terms are -n / (f - n) and -f * n / (f - n)
    // with n = 0.1 and f = 2000.
    const float fCot = 1.0f / std::tan(37.5f * 3.14159265f / 180.0f);
    EXPECT_FLOAT_EQ(f.afProjection[1][1], fCot);
    EXPECT_FLOAT_EQ(f.afProjection[0][0], fCot * 0.75f);
    EXPECT_FLOAT_EQ(f.afProjection[2][2], -0.1f / 1999.9f);
    EXPECT_FLOAT_EQ(f.afProjection[2][3], -200.0f / 1999.9f);
    // The same projection again does nothing unless forced.
    GX::Capture::Clear();
    // False as the second argument means not forced. The capture was emptied just before, so even
    // a single GX call would show up.
    Orvan_GX::Set3DProjection(true, false);
    EXPECT_TRUE(GX::Capture::Calls().empty());
}

TEST_F(FrameCycle, ViewingAreasBecomeViewportAndScissor)
{
    struct Case
    {
        Orvan_ViewingArea xArea;
        float afViewport[4];
        u32 auScissor[4];
    };
    // An area is width, height, left, top as fractions of 640 by 480, while the expected
    // rectangles are left, top, width, height. In the first row left 0.5 becomes 320 and width 0.5
    // becomes 320. In the second, 0.05 would be 32 pixels wide and is replaced by the full screen.
    const Case axCases[] = {
        {{0.5f, 1.0f, 0.5f, 0.0f}, {320, 0, 320, 480}, {320, 0, 320, 480}},
        {{0.05f, 1.0f, 0.5f, 0.0f}, {0, 0, 640, 480}, {0, 0, 640, 480}}, // a sliver: the whole screen
        {{0.5f, 0.5f, 0.0f, 0.5f}, {0, 240, 320, 240}, {0, 240, 320, 240}},
        {{0.3333f, 1.0f, 0.0f, 0.0f}, {0, 0, 213, 480}, {0, 0, 213, 480}}, // 213.3 rounds to 213
    };
    for (const Case& c : axCases)
    {
        Orvan_Camera::SetViewingArea(c.xArea);
        Orvan_GX::SetViewingArea();
        const GX::State& s = GX::Capture::Current();
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(s.afViewport[i], c.afViewport[i]) << c.xArea.m_fWidth << " " << i;
            EXPECT_EQ(s.auScissor[i], c.auScissor[i]) << c.xArea.m_fWidth << " " << i;
        }
        EXPECT_EQ(s.eProjectionType, GX::PROJECTION_PERSPECTIVE);
    }
}

TEST_F(FrameCycle, ClearingTheDepthBufferMovesTheOffsetUntilTheNextFrame)
{
    Orvan_Render::BeginFrame();
    // Each clear lowers the offset by 0.5, so three give -1.5, and the engine's copy and the value
    // sent to GX must agree.
    for (int i = 0; i < 3; ++i)
        Orvan_Render::Platform_ClearZBuffer();
    EXPECT_EQ(Orvan_GX::s_fCurrentZOffset, -1.5f);
    EXPECT_EQ(GX::Capture::Current().fZOffset, -1.5f);
    Orvan_Render::EndFrame();
    Orvan_Render::BeginFrame();
    EXPECT_EQ(Orvan_GX::s_fCurrentZOffset, 0.0f);
    EXPECT_EQ(GX::Capture::Current().fZOffset, 0.0f);
    EXPECT_EQ(GX::Capture::Current().eProjectionType, GX::PROJECTION_ORTHOGRAPHIC) << "frames start in 2D";
    Orvan_Render::EndFrame();
}

TEST_F(FrameCycle, TevStagesFollowTheMaterialFlagsAndTheTexturesBound)
{
    // One row per combination of material flags and bound textures, with the expected state after
    // the call. The four inputs are in TEV order a, b, c, d, combined as d + (1 - c) * a + c * b
    // and then scaled. So zero, TEXC, RASC, zero at scale 2 is texture times raster colour,
    // doubled.
    struct Case
    {
        u32 uFlags;
        u8 uTextures;
        u8 uStages;        // stage count from first stage 1
        bool bAlphaTest;   // after the call, from "on"
        u32 uTranslucency; // after the call, from 0
        u8 aeStage1Colour[4];
        u8 aeStage1Alpha[4];
        u8 uStage1Scale;
    };
    // The alpha test stays on with no texture or with flags 2, and is switched off in the other
    // rows. Flags 2 also sets the translucency mode to 1. A stage count of 3 means the call used
    // stages 1 and 2.
    const Case axCases[] = {
        {0, 0, 2, true, 0, {GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_RASC}, {7, 7, 7, 7}, GX::CS_SCALE_2},
        {1, 0, 2, true, 0, {GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_RASC}, {7, 7, 7, 7}, GX::CS_SCALE_2},
        {0, 1, 2, false, 0, {GX::CC_ZERO, GX::CC_TEXC, GX::CC_CPREV, GX::CC_ZERO}, {7, 7, 7, GX::CA_RASA},
         GX::CS_SCALE_2},
        {1, 1, 3, false, 0, {GX::CC_ZERO, GX::CC_TEXC, GX::CC_RASC, GX::CC_ZERO}, {7, 7, 7, 7}, GX::CS_SCALE_2},
        {2, 1, 2, true, 1, {GX::CC_ZERO, GX::CC_TEXC, GX::CC_RASC, GX::CC_ZERO}, {7, 7, 7, GX::CA_TEXA},
         GX::CS_SCALE_2},
        {1, 2, 3, false, 0, {GX::CC_ZERO, GX::CC_TEXA, GX::CC_HALF, GX::CC_CPREV}, {7, 7, 7, 7}, GX::CS_SCALE_1},
        {2, 2, 3, true, 1, {GX::CC_ZERO, GX::CC_TEXC, GX::CC_CPREV, GX::CC_ZERO}, {7, 7, 7, 7}, GX::CS_SCALE_2},
        {0, 2, 2, false, 0, {GX::CC_ZERO, GX::CC_TEXC, GX::CC_CPREV, GX::CC_ZERO}, {7, 7, 7, GX::CA_RASA},
         GX::CS_SCALE_2},
    };
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    for (const Case& c : axCases)
    {
        // Put back for every row because the call itself changes the alpha test and the
        // translucency mode; otherwise a row would start from the result of the one before.
        rxStates.m_uAlphaTestReference = 10;
        rxStates.SetAlphaTest(true);
        rxStates.SetTranslucencyMode(ORVAN_TRANSLUCENCY_NONE);
        Orvan_GX::s_cTexturesLoaded = c.uTextures;
        Orvan_GX::InitialiseTevStages(c.uFlags, 1, 0, nullptr);
        const GX::State& s = GX::Capture::Current();
        const std::string sCase = std::to_string(c.uFlags) + "/" + std::to_string(c.uTextures);
        EXPECT_EQ(s.uNumTevStages, c.uStages) << sCase;
        EXPECT_EQ(rxStates.m_bAlphaTest, c.bAlphaTest) << sCase;
        EXPECT_EQ(rxStates.m_eTranslucencyMode, c.uTranslucency) << sCase;
        for (int i = 0; i < 4; ++i)
        {
            EXPECT_EQ(s.axStages[1].aeColorIn[i], c.aeStage1Colour[i]) << sCase << " colour " << i;
            EXPECT_EQ(s.axStages[1].aeAlphaIn[i], c.aeStage1Alpha[i]) << sCase << " alpha " << i;
        }
        EXPECT_EQ(s.axStages[1].eColorScale, c.uStage1Scale) << sCase;
        EXPECT_EQ(s.uNumTexGens, 1u);
        EXPECT_EQ(s.axTexGens[0].uMtx, static_cast<u32>(GX::IDENTITY));
    }
    // A texture animation moves texture coordinate 0 through texture matrix 0.
    Orvan_TextureAnimationOutput xOffset;
    xOffset.m_fU = 0.25f;
    xOffset.m_fV = -0.5f;
    // Starts at stage 0 with the texture count of 2 left by the last row. The third argument adds
    // to the base texture coordinate: 0 gave one generator above, 2 gives three here.
    Orvan_GX::InitialiseTevStages(0, 0, 2, &xOffset);
    const GX::State& s = GX::Capture::Current();
    EXPECT_EQ(s.uNumTexGens, 3u);
    EXPECT_EQ(s.axTexGens[0].uMtx, static_cast<u32>(GX::TEXMTX0));
    // The offset sits in the translation column of the matrix: U in row 0, V in row 1.
    EXPECT_EQ(s.aafTexMtx[0][0][3], 0.25f);
    EXPECT_EQ(s.aafTexMtx[0][1][3], -0.5f);
    // The last row above had CPREV in this same input at stage 1. Stage 0 has no stage before it,
    // so the raster colour takes that place.
    EXPECT_EQ(s.axStages[0].aeColorIn[2], GX::CC_RASC) << "the first stage's base is the raster colour";
}

TEST_F(FrameCycle, EntityLightsWithoutPhotonsAreDarkOverHalfAmbient)
{
    const Orvan_Bounding_Box xBox(-1, 1, -1, 1, -1, 1);
    Orvan_GX::SetUpEntityLights(xBox, nullptr, nullptr);
    const GX::State& s = GX::Capture::Current();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(s.axLights[i].xColor.r, 0) << i;
        EXPECT_EQ(s.axLights[i].xColor.a, 0) << i;
    }
    EXPECT_EQ(s.axLights[4].xColor.r, 255);
    EXPECT_EQ(s.axLights[4].xColor.g, 0);
    EXPECT_TRUE(s.axChans[0].bEnable);
    // Bit n of a mask selects light n: 7 is lights 0 to 2, 8 is light 3 and 16 is light 4. The
    // dark lights checked above are thus the ones feeding channel 0, which leaves its ambient of
    // 128 out of 255.
    EXPECT_EQ(s.axChans[0].uLightMask, 7u);
    EXPECT_EQ(s.axChans[2].uLightMask, 8u);
    EXPECT_EQ(s.axChans[1].uLightMask, 16u);
    EXPECT_FALSE(s.axChans[3].bEnable);
    EXPECT_EQ(s.axAmbColor[0].r, 128);
    EXPECT_EQ(s.axMatColor[1].g, 255);
}

TEST_F(FrameCycle, VertexFormatsAndTheGameHook)
{
    static int s_iHookCalls = 0;
    Orvan_GX::s_pfnVertexFormatSetupCB = [] { ++s_iHookCalls; };
    Orvan_GX::InitVertexFormats();
    // Taken out again before the checks, since the hook is static and would otherwise be called by
    // later set-ups.
    Orvan_GX::s_pfnVertexFormatSetupCB = nullptr;
    EXPECT_EQ(s_iHookCalls, 1);
    const GX::State& s = GX::Capture::Current();
    EXPECT_EQ(s.aaxVat[1][GX::VA_POS].uType, GX::TYPE_S16);
    // Ten fraction bits make a stored step 1/1024, so a signed 16-bit position reaches just under
    // 32. With the 14 bits of the normals, 1.0 is stored as 16384.
    EXPECT_EQ(s.aaxVat[1][GX::VA_POS].uFrac, 10);
    EXPECT_EQ(s.aaxVat[1][GX::VA_NRM].uFrac, 14);
    EXPECT_EQ(s.aaxVat[0][GX::VA_CLR0].uType, GX::CLR_RGB565);
    EXPECT_EQ(s.aaxVat[2][GX::VA_POS].uCount, GX::POS_XY);
    EXPECT_EQ(s.aaxVat[4][GX::VA_TEX0 + 1].uType, GX::TYPE_F32);
    EXPECT_EQ(s.aaxVat[6][GX::VA_TEX0].uFrac, 10);
}

TEST(FrameCycleScreenshot, AHeadlessScreenshotRendersAndWritesTheLastFrame)
{
    char acPath[] = "/tmp/dosk_screenshot_XXXXXX";
    const int iFile = mkstemp(acPath);
    ASSERT_GE(iFile, 0);
    // mkstemp leaves an empty file behind and just its name is needed. Because the file starts
    // empty, a PNG that can be read later must have been written by the engine.
    close(iFile);
    Console::OS::GetHostSettings().bHeadless = true;
    Orvan_Vela_Video::s_szScreenshotPath = acPath;
    Orvan_GX::Initialise();
    ASSERT_EQ(GX::GetBackend(), GX::BACKEND_GL) << GX::GetInitError();
    Orvan_Render::BeginFrame();
    GX::SetCopyClear(GX::Color{10, 20, 30, 0}, 0xFFFFFF);
    Orvan_Render::EndFrame(); // clears to that colour after copying the first
    // Draws nothing of its own, so its picture is the clear colour left by the first frame's copy.
    Orvan_Render::BeginFrame();
    Orvan_Render::EndFrame();
    // The same frame again compiles no new program.
    GX::DrawDone();
    const uint64_t uPrograms = GX::ProgramsCompiled();
    Orvan_Render::BeginFrame();
    Orvan_Render::EndFrame();
    GX::DrawDone();
    EXPECT_EQ(GX::ProgramsCompiled(), uPrograms);
    // Shut down first: the picture is read back afterwards.
    Orvan_GX::Shutdown();
    std::vector<uint8_t> xPixels;
    int iWidth = 0, iHeight = 0;
    ASSERT_TRUE(GX::ReadPNG(acPath, xPixels, iWidth, iHeight));
    EXPECT_EQ(iWidth, 640);
    EXPECT_EQ(iHeight, 480);
    EXPECT_EQ(xPixels[0], 10);
    EXPECT_EQ(xPixels[1], 20);
    // Four bytes per pixel: the last pixel starts at 4 * 640 * 480 - 4 = 1228796, so this is its
    // blue byte. Together with the first pixel's red and green it checks both ends of the picture.
    // Alpha must read 255 although the clear colour has 0.
    EXPECT_EQ(xPixels[4 * (640 * 480) - 2], 30);
    EXPECT_EQ(xPixels[3], 255);
    std::remove(acPath);
    Orvan_Vela_Video::s_szScreenshotPath.clear();
}
