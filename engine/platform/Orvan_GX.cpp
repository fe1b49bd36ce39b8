/*
 * Sets up video and GX, paces each frame from its drawing to the screen, and holds the projection,
 * lighting and texture-stage set-up that other drawing builds on. BeginFrame and EndFrame bracket
 * a frame under the rendering mutex; CopyBuffer queues the picture copy, a draw sync token reports
 * it finished, and the retrace callbacks put it on screen, with a frame counter for each stage.
 * Until the start-up warning screen has run its first states, its thread owns the GX stream, and
 * the main thread takes over only after joining it. Initialise must come first, as it resets the
 * counters and installs the callbacks.
 */
#include "engine/platform/Orvan_GX.h"

#include "console/dvd/Console_DVD.h"
#include "console/gx/Console_GX.h"
#include "console/os/Console_OS.h"
#include "console/pad/Console_PAD.h"
#include "console/sc/Console_SC.h"
#include "console/tpl/Console_TPL.h"
#include "console/vi/Console_VI.h"
#include "engine/platform/Orvan_GX_SmoothSkinRenderer.h"
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/files/Orvan_FileProblem.h"
#include "engine/effects/Orvan_Photon_System.h"
#include "engine/input/Orvan_Rumble_System.h"
#include "engine/input/Orvan_Input.h"
#include "engine/platform/Orvan_GX_Texture_Management.h"
#include "engine/platform/Orvan_PlatformFileAccessUtils.h"
#include "engine/platform/Orvan_Render_States.h"
#include "engine/platform/Orvan_Vela_Controller.h"
#include "engine/platform/Orvan_Vela_HomeButtonMenu.h"
#include "engine/platform/Orvan_Vela_MEM2.h"
#include "engine/platform/Orvan_Vela_NAND.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_TextureAnimationController.h"
#include "engine/render/Orvan_Texture_Management.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <thread>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace GX = Console::GX;
namespace VI = Console::VI;

Orvan_GX_RenderModeObj Orvan_GX::s_xRenderModeObj = {};
// Frame n is copied to and shown from buffer n % 2. CopyBuffer and RetraceCallback both choose the
// buffer by this rule, each from its own counter, so the two must change together.
void* Orvan_GX::s_pvFrameBuffer[2] = {nullptr, nullptr};
// The four counters follow a frame on its way: queued by the CPU, rendered when the GPU has done
// the copy, shown1 when handed to the video hardware, shown once the retrace step has seen it.
// Each trails the one before it or equals it. With 7, 6, 6, 5, one frame is still being copied and
// one has been handed over but not yet counted as shown.
std::atomic<u32> Orvan_GX::s_uFramesQueued{0};
std::atomic<u32> Orvan_GX::s_uFramesRendered{0};
std::atomic<u32> Orvan_GX::s_uFramesShown1{0};
std::atomic<u32> Orvan_GX::s_uFramesShown{0};
// Ring of callback kinds. The CPU count is the next slot to fill and the GPU count the next to
// serve; the token sent to the GPU is the CPU count after the slot was filled.
u32 Orvan_GX::s_auDrawSyncTokenBuffer[Orvan_GX::TOKEN_RING_SIZE] = {};
std::atomic<u16> Orvan_GX::s_uDrawSyncTokenCPUCnt{0};
std::atomic<u16> Orvan_GX::s_uDrawSyncTokenGPUCnt{0};
Orvan_GX::FramePoints Orvan_GX::m_FramePoints = {};
Orvan_Mutex Orvan_GX::g_xRenderingMutex;
bool Orvan_GX::s_bFirstFrame = true;
bool Orvan_GX::s_bSyncEndOfFrame = false;
unsigned int Orvan_GX::s_uDimmingCount = 0;
// A new picture goes up only on retraces whose count divides by this: 2 gives 30 pictures from 60
// retraces. 0 and 1 allow every retrace.
u32 Orvan_GX::dbg_u32FrameRateLock = 2;
bool Orvan_GX::dbg_bUsePostVSync = true;
bool Orvan_GX::dbg_bEnableTrapDV = true;
std::atomic<bool> Orvan_GX::s_bResetHasBeenPressed{false};
std::atomic<bool> Orvan_GX::s_bPowerHasBeenPressed{false};
std::atomic<int> Orvan_GX::s_iDVDCheckResult{0};
std::atomic<bool> Orvan_GX::s_bDVDCheckComplete{false};
void (*Orvan_GX::s_pfnVertexFormatSetupCB)() = nullptr;
// A depth count, not a flag, kept per thread. While it is above 0, this thread may draw and run
// whole frames although the warning screen is not done; other threads are still held back.
thread_local int Orvan_GX::s_bInsideStrapReminder = 0;
std::atomic<bool> Orvan_GX::s_bStrapReminderShown{false};
bool Orvan_GX::s_bCompletelyDoneStrap = false;
// Index into STRAP_MODES. The warning thread runs the states below 3, and the main thread the rest
// from BeginFrame.
std::atomic<u32> Orvan_GX::s_uVelaStrapState{0};
bool Orvan_GX::s_bStrapThreadJoined = false;

float Orvan_GX::s_xViewMatrix[3][4] = {};
float Orvan_GX::s_xProjMatrix[4][4] = {};
bool Orvan_GX::s_bThreeD = false;
float Orvan_GX::s_fCurrentZOffset = 0.0f;
int Orvan_GX::s_iWhiteTextureIndex = -1;
unsigned char Orvan_GX::s_cTexturesLoaded = 0;

namespace
{
constexpr u32 STRAP_THREAD_STACK_SIZE = 65536;
constexpr int STRAP_THREAD_PRIORITY = 15;
constexpr f32 XFB_LINES_OF_LARGEST_MODE = 528.0f;

Console::OS::Thread s_xStrapThread;
u8* s_pucStrapThreadStack = nullptr;
bool s_bStrapThreadStarted = false;
// The warning screen's pictures, when the program ends while they show.
void FreeStrapFiles();

// The sample pattern of a mode without anti-aliasing, and the vertical
// filter of the interlaced mode (the progressive one has none).
constexpr u8 SAMPLE_PATTERN[12][2] = {{6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6},
                                      {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}, {6, 6}};
// The seven weights of either filter add up to 64, which GX takes as 1, so filtering keeps the
// brightness: 8+8+10+12+10+8+8 and 21+22+21.
constexpr u8 VFILTER_DEFLICKER[7] = {8, 8, 10, 12, 10, 8, 8};
constexpr u8 VFILTER_NONE[7] = {0, 0, 21, 22, 21, 0, 0};

Orvan_GX_RenderModeObj MakeRenderMode(bool bProgressive)
{
    Orvan_GX_RenderModeObj x = {};
    x.uTvMode = bProgressive ? 1u : 0u;
    x.uFbWidth = 640;
    x.uEfbHeight = 480;
    x.uXfbHeight = 480;
    x.uViXOrigin = 40;
    x.uViYOrigin = 0;
    x.uViWidth = 640;
    x.uViHeight = 480;
    x.bFieldRendering = false;
    x.bAntiAliasing = false;
    std::memcpy(x.aauSamplePattern, SAMPLE_PATTERN, sizeof(SAMPLE_PATTERN));
    std::memcpy(x.auVFilter, bProgressive ? VFILTER_NONE : VFILTER_DEFLICKER, sizeof(x.auVFilter));
    return x;
}

// Waits for a counter that the GPU and the retrace callbacks move. Work not
// yet handed to the GPU is handed over, and while the virtual retrace clock
// runs (headless), a retrace is made once the GPU has done all it can.
template <typename Pred> void WaitUntil(Pred xDone)
{
    u32 uSpins = 0;
    // Without the graphics library nothing would ever move the counters.
    while (!xDone() && GX::IsInitialised())
    {
        GX::Flush();
        if (xDone())
            return;
        if (VI::GetClock() != VI::RETRACE_REALTIME)
        {
            GX::DrawDone();
            if (!xDone())
                VI::WaitForRetrace();
            continue;
        }
        if (++uSpins < 64)
            Console::OS::YieldThread();
        else
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// Counts a handed-over frame as shown, at most one per call, and then lets the GPU go on: the
// breakpoint moves to the next stored position, or is removed when none is stored. Both retrace
// callbacks may call it for the same retrace; the second then finds the counters equal and
// returns.
void FramePointStep()
{
    if (Orvan_GX::s_uFramesShown1.load() == Orvan_GX::s_uFramesShown.load())
        return;
    Orvan_GX::s_uFramesShown.fetch_add(1);
    Orvan_GX::FramePoints& p = Orvan_GX::m_FramePoints;
    const u32 uRead = p.uRead.load();
    if (((p.uWrite.load() - uRead) & Orvan_GX::FRAME_POINT_MASK) != 0)
    {
        const u64 uPoint = p.auPoints[uRead];
        // The position is read before the slot is given back, since CopyBuffer may be waiting to
        // fill that slot.
        p.uRead.store((uRead + 1) & Orvan_GX::FRAME_POINT_MASK);
        GX::EnableBreakPt(uPoint);
    }
    else
    {
        GX::DisableBreakPt();
    }
}

void DrawSyncThunk(uint16_t uToken) { Orvan_GX::DrawSyncCallback(uToken); }
void PreRetraceThunk(uint32_t uCount) { Orvan_GX::RetraceCallback(uCount); }
void PostRetraceThunk(uint32_t uCount) { Orvan_GX::RetraceCallback2(uCount); }

// The result is stored before the flag, because CheckForRestart reads it as soon as it sees the
// flag.
void DVDCheckCallbackFunction(int32_t iResult)
{
    Orvan_GX::s_iDVDCheckResult.store(iResult);
    Orvan_GX::s_bDVDCheckComplete.store(true);
}

void* VelaStrapThread(void*)
{
    // A stop (a signal, the window closed) ends its fade-in at once: the
    // shutdown joins this thread.
    while (Orvan_GX::s_uVelaStrapState.load() < 3 && !Console::OS::IsStopRequested())
    {
        Orvan_GX::VelaStrapReminderUpdate();
        // With manual time (headless) each of the thread's frames is a retrace
        // long, as the main loop's frames are.
        if (Console::OS::IsManualTime())
            Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK / 60);
    }
    return nullptr;
}

// Frees the stack only after the join, since the thread runs on it. The flag and pointer are
// cleared, so BeginFrame and Shutdown can both call it.
void JoinStrapThread()
{
    if (s_bStrapThreadStarted)
    {
        Console::OS::JoinThread(&s_xStrapThread);
        s_bStrapThreadStarted = false;
    }
    delete[] s_pucStrapThreadStack;
    s_pucStrapThreadStack = nullptr;
}

void BlankVideo()
{
    VI::SetBlack(true);
    VI::Flush();
    VI::WaitForRetrace();
}

// Round half away from zero into an int, saturating.
int RoundToPixels(f32 v)
{
    const f32 r = v > 0.0f ? v + 0.5f : v - 0.5f;
    // Written as a negated test so that NaN lands here too and becomes 0; any other value here is
    // too low and gives INT32_MIN.
    if (!(r > -2147483648.0f))
        return r != r ? 0 : INT32_MIN;
    if (r >= 2147483647.0f)
        return INT32_MAX;
    return static_cast<int>(r);
}

// Set3DProjection and SetViewingArea must judge an area by the same test, or the projection would
// be made for another shape than the viewport. NaN fails the comparison and counts as unusable.
bool UsableArea(const Orvan_ViewingArea& a) { return a.m_fWidth >= 0.1f && a.m_fHeight >= 0.1f; }
} // namespace

// ---- frame cycle ----------------------------------------------------------------

void Orvan_GX::Initialise()
{
    // 1-2. The video mode: progressive with a component cable, else interlaced.
    const bool bProgressive = Console::SC::GetProgressiveMode() == 1 && VI::GetDTVStatus() != 0;
    s_xRenderModeObj = MakeRenderMode(bProgressive);
    VI::Init(Orvan_Vela_Video::RetraceClock());
    VI::SetTrapFilter(dbg_bEnableTrapDV);

    // 3. Two frame buffers sized for the largest mode; kept for the whole run.
    for (void*& rpvBuffer : s_pvFrameBuffer)
    {
        if (rpvBuffer == nullptr)
            rpvBuffer = Orvan_Vela_MEM2::Allocate(XFB_BYTES, false);
    }

    // 4-6. A slightly narrowed picture; the screen the engine draws for.
    s_xRenderModeObj.uViWidth = 670;
    s_xRenderModeObj.uViXOrigin = (720 - 670) / 2;
    Orvan_Viewport::Width = s_xRenderModeObj.uFbWidth;
    Orvan_Viewport::Height = s_xRenderModeObj.uXfbHeight;
    Orvan_Viewport::CentreX = static_cast<f32>(Orvan_Viewport::Width) / 2.0f;
    Orvan_Viewport::CentreY = static_cast<f32>(Orvan_Viewport::Height) / 2.0f;
    VI::RenderMode xVIMode;
    xVIMode.uTvMode = s_xRenderModeObj.uTvMode;
    xVIMode.uFbWidth = s_xRenderModeObj.uFbWidth;
    xVIMode.uEfbHeight = s_xRenderModeObj.uEfbHeight;
    xVIMode.uXfbHeight = s_xRenderModeObj.uXfbHeight;
    xVIMode.uViXOrigin = s_xRenderModeObj.uViXOrigin;
    xVIMode.uViYOrigin = s_xRenderModeObj.uViYOrigin;
    xVIMode.uViWidth = s_xRenderModeObj.uViWidth;
    xVIMode.uViHeight = s_xRenderModeObj.uViHeight;
    VI::Configure(xVIMode);

    // 7-8. The graphics library (its command list stands for the FIFO).
    Orvan_Vela_Video::StartGraphics();
    s_uFramesQueued = s_uFramesRendered = s_uFramesShown1 = s_uFramesShown = 0;
    s_uDrawSyncTokenCPUCnt = s_uDrawSyncTokenGPUCnt = 0;
    m_FramePoints.uRead = m_FramePoints.uWrite = 0;
    s_bFirstFrame = true;
    GX::SetDrawSyncCallback(&DrawSyncThunk);

    // 9-11. Viewport, scissor and the display copy; both frame buffers cleared.
    const u16 uWidth = s_xRenderModeObj.uFbWidth;
    const u16 uHeight = s_xRenderModeObj.uEfbHeight;
    GX::SetViewport(0.0f, 0.0f, uWidth, uHeight, 0.0f, 1.0f);
    GX::SetScissor(0, 0, uWidth, uHeight);
    const float fYScale = GX::GetYScaleFactor(uHeight, s_xRenderModeObj.uXfbHeight);
    GX::SetDispCopySrc(0, 0, uWidth, uHeight);
    const u32 uLines = GX::SetDispCopyYScale(fYScale);
    GX::SetDispCopyDst(uWidth, static_cast<u16>(uLines));
    GX::SetCopyFilter(s_xRenderModeObj.bAntiAliasing, s_xRenderModeObj.aauSamplePattern, true,
                      s_xRenderModeObj.auVFilter);
    GX::CopyDisp(s_pvFrameBuffer[0], true);
    GX::CopyDisp(s_pvFrameBuffer[1], true);
    GX::SetDispCopyGamma(0);

    // 12. Frame buffer 1 on screen, then blanked until the first frame.
    VI::SetNextFrameBuffer(s_pvFrameBuffer[1]);
    VI::Flush();
    VI::WaitForRetrace();
    if (s_xRenderModeObj.uTvMode & 1u)
        VI::WaitForRetrace();
    VI::SetBlack(true);

    // 13-15.
    GX::SetCopyClear(GX::Color{0, 0, 0, 0}, 0xFFFFFF);
    InitVertexFormats();
    VI::Flush();
    // Set only now that the counters, frame buffers and graphics library are ready, since from
    // here on a retrace can run the callbacks at any moment.
    VI::SetPreRetraceCallback(&PreRetraceThunk);
    VI::SetPostRetraceCallback(&PostRetraceThunk);

    // 16-18.
    Orvan_Render::CurrentStates.Prime();
    VI::EnableDimming(true);
    Orvan_CommandConsole::AddVar(u"Vela.SyncEOF", &s_bSyncEndOfFrame, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    Orvan_CommandConsole::AddVar(u"Vela.DimmingCount", &s_uDimmingCount, 0u, 4294967295u,
                                 Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);

    // 19-20. The warning screen's first step here, the next ones on its thread.
    s_bStrapReminderShown = false;
    s_bCompletelyDoneStrap = false;
    s_bStrapThreadJoined = false;
    s_uVelaStrapState = 0;
    VelaStrapReminderUpdate();
    // With manual time (headless) the first states run here, so that the
    // frames of a run do not depend on how the threads take turns.
    s_pucStrapThreadStack = Console::OS::IsManualTime() ? nullptr : new (std::nothrow) u8[STRAP_THREAD_STACK_SIZE];
    // CreateThread gets the address just past the block, as the stack grows down. If the block or
    // the thread cannot be had, the flag stays false and the states run on this thread instead;
    // JoinStrapThread still frees the block.
    s_bStrapThreadStarted = s_pucStrapThreadStack != nullptr &&
                            Console::OS::CreateThread(&s_xStrapThread, &VelaStrapThread, nullptr,
                                                      s_pucStrapThreadStack + STRAP_THREAD_STACK_SIZE,
                                                      STRAP_THREAD_STACK_SIZE, STRAP_THREAD_PRIORITY, 0);
    if (s_bStrapThreadStarted)
        Console::OS::ResumeThread(&s_xStrapThread);
    else
        VelaStrapThread(nullptr); // without a thread the first states run here

    // 21.
    ++s_bInsideStrapReminder;
    Orvan_Vela_HomeButtonMenu::Initialise();
    --s_bInsideStrapReminder;
}

// The warning thread is joined first, since it draws and loads the pictures that are freed below.
// The pictures are freed after the graphics have stopped, because queued draws may still read
// them.
void Orvan_GX::Shutdown()
{
    JoinStrapThread();
    // The last frame copied reaches the screen before the screenshot is taken.
    if (GX::IsInitialised() && s_bCompletelyDoneStrap)
        WaitUntil([] { return s_uFramesShown.load() == s_uFramesQueued.load(); });
    Orvan_Vela_Video::StopGraphics();
    // Only now: draws still queued may read the menu's icon.
    Orvan_Vela_HomeButtonMenu::Shutdown();
    FreeStrapFiles();
    // Nothing is drawn after this.
    s_bCompletelyDoneStrap = false;
    s_bStrapReminderShown = false;
    s_uVelaStrapState = 0;
}

// Has three outcomes. While the warning thread still works it waits, and returns without a frame
// if a stop is asked for. After that each call draws one step of the warning screen on the main
// thread. Once the screen has been shown, the call falls through, takes the mutex and starts a
// normal frame in 2D. Calls made from inside the warning screen skip the first two and start a
// frame at once.
void Orvan_GX::BeginFrame()
{
    Orvan_Vela_Video::BeginFrame();
    if (s_bInsideStrapReminder == 0 && !s_bCompletelyDoneStrap)
    {
        // The warning screen's thread owns the GX stream until its states
        // are done: a frame drawn beside it would mix its draws with the
        // thread's, and, drawn with nothing to pace it, would pile up work
        // that the thread's own frames then wait behind. The main thread
        // waits for it (a fraction of a second) rather than draw.
        while (s_bStrapThreadStarted && !s_bStrapThreadJoined && !s_bStrapReminderShown.load() &&
               s_uVelaStrapState.load() < 3 && !Console::OS::IsStopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool bShown = s_bStrapReminderShown.load();
        if (!bShown && s_uVelaStrapState.load() < 3)
            return;
        // The warning thread has finished its states: this thread takes over.
        if (!s_bStrapThreadJoined)
        {
            JoinStrapThread();
            // The stream belongs to one thread at a time. The claim comes after the join, when the
            // warning thread can no longer write to it.
            GX::SetCurrentThread();
            s_bStrapThreadJoined = true;
        }
        if (!bShown)
        {
            VelaStrapReminderUpdate();
            return;
        }
        s_bCompletelyDoneStrap = true;
    }
    s_uDimmingCount = VI::GetDimmingCount() / 60;
    // Held until EndFrame. The early returns above do not take it, and EndFrame leaves early by
    // the same test, so lock and unlock stay paired.
    g_xRenderingMutex.Lock();
    s_fCurrentZOffset = 0.0f;
    GX::SetZScaleOffset(1.0f, 0.0f);
    if (s_xRenderModeObj.bFieldRendering)
        GX::SetViewportJitter(0.0f, 0.0f, s_xRenderModeObj.uFbWidth, s_xRenderModeObj.uEfbHeight, 0.0f, 1.0f,
                              VI::GetNextField());
    else
        GX::SetViewport(Orvan_Render::s_xSubPixelOffset.x, Orvan_Render::s_xSubPixelOffset.y,
                        s_xRenderModeObj.uFbWidth, s_xRenderModeObj.uEfbHeight, 0.0f, 1.0f);
    GX::InvalidateVtxCache();
    GX::SetNumChans(1);
    Set3DProjection(false, true);
    VI::Flush();
    GX::Flush();
    if (s_bCompletelyDoneStrap)
        Orvan_Vela_HomeButtonMenu::ProcessController();
}

void Orvan_GX::EndFrame()
{
    if (!s_bCompletelyDoneStrap && s_bInsideStrapReminder == 0)
    {
        // The warning screen's frame, drawn by BeginFrame.
        Orvan_Vela_Video::EndFrame(Console::PAD::GetFrame());
        return;
    }
    Orvan_Vela_HomeButtonMenu::Render();
    if (s_bFirstFrame)
    {
        VI::SetBlack(false);
        s_bFirstFrame = false;
    }
    CheckForRestart();
    CopyBuffer();
    g_xRenderingMutex.Unlock();
    Orvan_Vela_Video::EndFrame(Console::PAD::GetFrame());
}

void Orvan_GX::FlushFrame()
{
    if (ReadyToDraw())
        GX::Flush();
}

bool Orvan_GX::ReadyToDraw() { return s_bCompletelyDoneStrap || s_bInsideStrapReminder != 0; }

// The kind is stored and the count moved on before the token goes out, because the GPU may answer
// at once. From count 5, slot 5 is filled, the count becomes 6 and token 6 is sent; the callback
// then serves slots up to but not including 6.
void Orvan_GX::AddDrawSyncCallback(GPU_CALLBACK_TOKEN eToken)
{
    const u16 uCPU = s_uDrawSyncTokenCPUCnt.load();
    s_auDrawSyncTokenBuffer[uCPU] = eToken;
    const u16 uNext = static_cast<u16>((uCPU + 1) & TOKEN_RING_MASK);
    s_uDrawSyncTokenCPUCnt.store(uNext);
    GX::SetDrawSync(uNext);
}

void Orvan_GX::LockMutex() { g_xRenderingMutex.Lock(); }

void Orvan_GX::UnlockMutex() { g_xRenderingMutex.Unlock(); }

void Orvan_GX::CopyBuffer()
{
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    rxStates.RequestZBufferEnabled(true);
    rxStates.RequestZBufferWriteEnabled(true);
    rxStates.RequestZBufferCompareMode(ORVAN_ZBUFFERCMP_LESSEQUAL);
    // The clear that goes with the copy writes colour and depth only while both updates are on, so
    // both are turned on before it.
    GX::SetZMode(true, GX::CMP_LEQUAL, true);
    GX::SetColorUpdate(true);
    GX::Flush();

    if (GX::PendingBytes() < PAUSE_THRESHOLD_BYTES || !Orvan_Core::Platform_IsMainThread())
    {
        // Every earlier frame on screen first.
        WaitUntil([] { return s_uFramesQueued.load() == s_uFramesShown.load(); });
    }
    else
    {
        // The GPU may not copy this frame over the buffer still on screen:
        // a breakpoint (or a frame point behind it) holds it until the
        // retrace callbacks let it go. The CPU only waits for the earlier copies.
        Console::OS::LockInterrupts();
        // With 5 queued and 4 shown, frame 3 is on screen from buffer 1, and the new frame 5 needs
        // buffer 1 as well, so the GPU must stop until frame 4 is shown. With a difference of 0
        // the buffer is free. Interrupts stay off from this reading until the breakpoint is set: a
        // retrace in between could do the release first, and the breakpoint would then hold the
        // GPU for good.
        const u32 d = s_uFramesQueued.load() - s_uFramesShown.load();
        if (d == 1)
        {
            GX::EnableBreakPt(GX::WritePosition());
        }
        else if (d >= 2)
        {
            FramePoints& p = m_FramePoints;
            // One slot stays empty, so that equal indexes can only mean an empty ring. While it is
            // full, interrupts are let in again, since only a retrace moves uRead and the wait
            // would otherwise not end.
            while (((p.uWrite.load() + 1) & FRAME_POINT_MASK) == p.uRead.load())
            {
                Console::OS::UnlockInterrupts();
                const u32 uRead = p.uRead.load();
                WaitUntil([uRead] { return m_FramePoints.uRead.load() != uRead; });
                Console::OS::LockInterrupts();
            }
            const u32 uWrite = p.uWrite.load();
            p.auPoints[uWrite] = GX::WritePosition();
            p.uWrite.store((uWrite + 1) & FRAME_POINT_MASK);
        }
        Console::OS::UnlockInterrupts();
        WaitUntil([] { return s_uFramesRendered.load() == s_uFramesQueued.load(); });
    }

    GX::SetCopyFilter(false, s_xRenderModeObj.aauSamplePattern, true, s_xRenderModeObj.auVFilter);
    GX::CopyDisp(s_pvFrameBuffer[s_uFramesQueued.load() % 2], Orvan_Render::s_bEnableScreenClear);
    // Moved on before the token is sent, so that s_uFramesRendered cannot pass it. RetraceCallback
    // and the waits above count on that order.
    s_uFramesQueued.fetch_add(1);
    AddDrawSyncCallback(GPU_CALLBACK_FRAME_COPIED);
    if (s_bSyncEndOfFrame)
    {
        GX::PixModeSync();
        GX::Flush();
        WaitUntil([] { return s_uFramesQueued.load() == s_uFramesShown.load(); });
    }
    AddDrawSyncCallback(GPU_CALLBACK_END_OF_FRAME);
    GX::Flush();
}

// Serves every slot from its own count up to the token, not just the last one, since a later token
// can stand in for earlier ones: from count 5, token 8 serves slots 5, 6 and 7. Tokens from
// FIRST_FOREIGN_TOKEN up do not belong to the ring.
void Orvan_GX::DrawSyncCallback(u16 uToken)
{
    if (uToken >= FIRST_FOREIGN_TOKEN)
        return;
    u16 uGPU = s_uDrawSyncTokenGPUCnt.load();
    while (uGPU != uToken)
    {
        switch (s_auDrawSyncTokenBuffer[uGPU])
        {
        case GPU_CALLBACK_FRAME_COPIED: s_uFramesRendered.fetch_add(1); break;
        case GPU_CALLBACK_SKIN_CONSUMED: Orvan_GX_SmoothSkin_RenderBuffer::IncrementGPUPtr(); break;
        default: break;
        }
        uGPU = static_cast<u16>((uGPU + 1) & TOKEN_RING_MASK);
    }
    s_uDrawSyncTokenGPUCnt.store(uGPU);
}

// Hands the oldest finished frame to the video hardware, at most one per retrace. s_uFramesShown1
// is then one ahead until FramePointStep follows, which by default happens after the retrace, when
// the old buffer is no longer scanned out.
void Orvan_GX::RetraceCallback(u32 uRetraceCount)
{
    const u32 uShown1 = s_uFramesShown1.load();
    if (s_uFramesRendered.load() == uShown1)
        return;
    // The first test also keeps a lock of 0 out of the remainder, which would divide by zero.
    if (dbg_u32FrameRateLock >= 2 && uRetraceCount % dbg_u32FrameRateLock != 0)
        return;
    VI::SetNextFrameBuffer(s_pvFrameBuffer[uShown1 % 2]);
    VI::Flush();
    s_uFramesShown1.store(uShown1 + 1);
    if (!dbg_bUsePostVSync)
        FramePointStep();
}

void Orvan_GX::RetraceCallback2(u32) { FramePointStep(); }

// Serves the reset and power buttons, but not while the NAND is being read or written, so that
// such work is not cut off. The flags are left set then, and a later call serves them.
void Orvan_GX::CheckForRestart()
{
    const Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE eState = Orvan_Vela_NAND::GetState();
    if (eState == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_READING || eState == Orvan_Vela_NAND::ORVAN_VELA_NAND_STATE_WRITING)
        return;
    if (s_bResetHasBeenPressed.load())
    {
        s_bDVDCheckComplete = false;
        // When the check cannot start, its callback is called here with 0. That ends the wait
        // below, and as only 1 restarts, the program goes back to the menu.
        if (!Console::DVD::CheckDiskAsync(&DVDCheckCallbackFunction))
            DVDCheckCallbackFunction(0);
        if (Orvan_Rumble_System::s_bIsInitialised)
            Orvan_Rumble_System::StopAllRumbling();
        BlankVideo();
        while (!s_bDVDCheckComplete.load())
            Console::OS::YieldThread();
        // Served once: the program then stops as by Quit.
        s_bResetHasBeenPressed = false;
        if (s_iDVDCheckResult.load() == 1)
            Console::OS::Restart();
        else
            Console::OS::ReturnToMenu();
    }
    if (s_bPowerHasBeenPressed.load())
    {
        BlankVideo();
        s_bPowerHasBeenPressed = false;
        Console::OS::ShutdownSystem();
    }
}

void Orvan_GX::ReturnToMenu()
{
    BlankVideo();
    Console::OS::ReturnToMenu();
}

void Orvan_GX::SyncGPU()
{
    if (!GX::IsInitialised())
        return;
    // What the GPU has read is the write position less the pending bytes: at 1000 written with 300
    // pending, it has read 700. The target is fixed first, so work added during the wait does not
    // prolong it.
    const u64 uTarget = GX::WritePosition();
    WaitUntil([uTarget] { return GX::WritePosition() - GX::PendingBytes() >= uTarget; });
}

// ---- pipeline set-up ---------------------------------------------------------------

void Orvan_GX::InitVertexFormats()
{
    struct Attribute
    {
        GX::Attr eAttr;
        u32 eCount;
        u32 eType;
        // Fraction bits of fixed-point values: with 10, a stored 1024 means 1.0, and with 14,
        // 16384 does. Float and colour entries leave it 0.
        u8 uFrac;
    };
    struct Format
    {
        u32 uFormat;
        Attribute axAttributes[6];
        u32 uCount;
    };
    static const Format s_axFormats[] = {
        {0,
         {{GX::VA_POS, GX::POS_XYZ, GX::TYPE_F32, 0},
          {GX::VA_NRM, GX::NRM_XYZ, GX::TYPE_F32, 0},
          {GX::VA_CLR0, GX::CLR_RGB, GX::CLR_RGB565, 0},
          {GX::VA_TEX0, GX::TEX_ST, GX::TYPE_S16, 10}},
         4},
        {1,
         {{GX::VA_POS, GX::POS_XYZ, GX::TYPE_S16, 10},
          {GX::VA_NRM, GX::NRM_XYZ, GX::TYPE_S16, 14},
          {GX::VA_CLR0, GX::CLR_RGBA, GX::CLR_RGBA8, 0},
          {GX::VA_TEX0, GX::TEX_ST, GX::TYPE_S16, 10}},
         4},
        {2,
         {{GX::VA_POS, GX::POS_XY, GX::TYPE_F32, 0},
          {GX::VA_CLR0, GX::CLR_RGBA, GX::CLR_RGBA8, 0},
          {GX::VA_TEX0, GX::TEX_ST, GX::TYPE_F32, 0}},
         3},
        {3,
         {{GX::VA_POS, GX::POS_XYZ, GX::TYPE_F32, 0},
          {GX::VA_NRM, GX::NRM_XYZ, GX::TYPE_F32, 0},
          {GX::VA_CLR0, GX::CLR_RGBA, GX::CLR_RGBA8, 0},
          {GX::VA_TEX0, GX::TEX_ST, GX::TYPE_F32, 0}},
         4},
        {4,
         {{GX::VA_POS, GX::POS_XYZ, GX::TYPE_F32, 0},
          {GX::VA_NRM, GX::NRM_XYZ, GX::TYPE_F32, 0},
          {GX::VA_CLR0, GX::CLR_RGBA, GX::CLR_RGBA8, 0},
          {GX::VA_CLR1, GX::CLR_RGBA, GX::CLR_RGBA8, 0},
          {GX::VA_TEX0, GX::TEX_ST, GX::TYPE_S16, 10},
          {static_cast<GX::Attr>(GX::VA_TEX0 + 1), GX::TEX_ST, GX::TYPE_F32, 0}},
         6},
        {6,
         {{GX::VA_POS, GX::POS_XYZ, GX::TYPE_S16, 10},
          {GX::VA_CLR0, GX::CLR_RGBA, GX::CLR_RGBA8, 0},
          {GX::VA_TEX0, GX::TEX_ST, GX::TYPE_S16, 10}},
         3},
    };
    for (const Format& f : s_axFormats)
    {
        for (u32 i = 0; i < f.uCount; ++i)
        {
            const Attribute& a = f.axAttributes[i];
            GX::SetVtxAttrFmt(f.uFormat, a.eAttr, a.eCount, a.eType, a.uFrac);
        }
    }
    if (s_pfnVertexFormatSetupCB != nullptr)
        s_pfnVertexFormatSetupCB();
}

// Builds, keeps and loads the projection and view matrices for the current camera (3D) or the
// screen (2D). Without bForce it does nothing when the mode stays the same, so a caller that has
// changed the camera must force it. The 3D branch leaves viewport and scissor to SetViewingArea;
// the 2D one sets the full viewport itself.
void Orvan_GX::Set3DProjection(bool bThreeD, bool bForce)
{
    if (s_bThreeD == bThreeD && !bForce)
        return;
    s_bThreeD = bThreeD;
    const Orvan_CameraData& c = *Orvan_Camera::s_pxCurrentCamera;
    std::memset(s_xProjMatrix, 0, sizeof(s_xProjMatrix));
    std::memset(s_xViewMatrix, 0, sizeof(s_xViewMatrix));
    if (bThreeD)
    {
        const f32 fVerticalFOV = 2.0f * c.m_fHalfVerticalFOV;
        if (c.m_fAspect != 0.0f && fVerticalFOV > 0.0f && fVerticalFOV <= 3.1415927f)
        {
            // The area used for the viewport: a sliver is drawn as the whole screen.
            const Orvan_ViewingArea& a =
                UsableArea(c.m_xViewingArea) ? c.m_xViewingArea : Orvan_ViewingArea{1.0f, 1.0f, 0.0f, 0.0f};
            s_xProjMatrix[0][0] = 1.0f / std::tan(c.m_fHalfHorizontalFOV);
            // The height term follows from the width term and the shape of the area. With a half
            // angle of 45 degrees, a 4/3 screen and the full area it is 1 * 4/3 * 1 * 480 / 528,
            // about 1.21.
            s_xProjMatrix[1][1] = s_xProjMatrix[0][0] * Orvan_Camera::s_fPhysicalScreenXOverYAspectRatio *
                                  (a.m_fWidth / a.m_fHeight) * static_cast<f32>(s_xRenderModeObj.uEfbHeight) /
                                  XFB_LINES_OF_LARGEST_MODE;
            // A point at distance d gets depth 0.000125 - 0.25 / d, so it runs from about -1 at d
            // = 0.25 up to 0 near d = 2000. GX keeps depths from -1 to 0.
            s_xProjMatrix[2][2] = -0.00012501562f;
            s_xProjMatrix[2][3] = -0.25f;
            s_xProjMatrix[3][2] = -1.0f;
        }
        else
        {
            // 75 degrees vertically, 4/3, near 0.1, far 2000.
            const f32 fNear = 0.1f, fFar = 2000.0f;
            const f32 fCot = 1.0f / std::tan(0.5f * 75.0f * 3.14159265f / 180.0f);
            s_xProjMatrix[0][0] = fCot / (4.0f / 3.0f);
            s_xProjMatrix[1][1] = fCot;
            s_xProjMatrix[2][2] = -fNear / (fFar - fNear);
            s_xProjMatrix[2][3] = -(fFar * fNear) / (fFar - fNear);
            s_xProjMatrix[3][2] = -1.0f;
        }
        GX::SetProjection(s_xProjMatrix, GX::PROJECTION_PERSPECTIVE);

        // Rows (e0,e3,e6), (-e1,-e4,-e7), (-e2,-e5,-e8), then the translation by -p.
        const Orvan_Matrix_3x3& e = c.m_xOrientation;
        // The negated rows turn the camera's axes into those of GX, which has y up and looks along
        // -z.
        const f32 r[3][3] = {{e[0], e[3], e[6]}, {-e[1], -e[4], -e[7]}, {-e[2], -e[5], -e[8]}};
        const Orvan_Vector_3& p = c.m_xPosition;
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
                s_xViewMatrix[i][j] = r[i][j];
            // Turns -p by the rows, so that the camera's own position comes out at the origin.
            s_xViewMatrix[i][3] = -(r[i][0] * p.x + r[i][1] * p.y + r[i][2] * p.z);
        }
        GX::LoadPosMtxImm(s_xViewMatrix, GX::PNMTX0);

        f32 n[3][3];
        NormalMatrix(s_xViewMatrix, n);
        GX::LoadNrmMtxImm3x3(n, GX::PNMTX0);
        SetViewingArea();
        return;
    }

    // 2D: top 0, lower edge the screen's height, near 500, far 1000.
    const f32 fTop = 0.0f, fBottom = static_cast<f32>(Orvan_Viewport::Height);
    const f32 fLeft = 0.0f, fRight = static_cast<f32>(Orvan_Viewport::Width);
    OrthographicMatrix(fLeft, fRight, fTop, fBottom, 500.0f, 1000.0f, s_xProjMatrix);
    GX::SetProjection(s_xProjMatrix, GX::PROJECTION_ORTHOGRAPHIC);
    // Looking from (0, 0, 800) towards (0, 0, -100) with y up.
    s_xViewMatrix[0][0] = 1.0f;
    s_xViewMatrix[1][1] = 1.0f;
    s_xViewMatrix[2][2] = 1.0f;
    // The eye at 800 with planes at 500 and 1000 keeps z from 300 down to -200, so 2D drawing at z
    // = 0 lies inside.
    s_xViewMatrix[2][3] = -800.0f;
    GX::LoadPosMtxImm(s_xViewMatrix, GX::PNMTX0);
    GX::SetViewport(Orvan_Render::s_xSubPixelOffset.x, Orvan_Render::s_xSubPixelOffset.y, s_xRenderModeObj.uFbWidth,
                    s_xRenderModeObj.uEfbHeight, 0.0f, 1.0f);
}

// Gives normals their own matrix, so that they stay square to surfaces even under uneven scaling;
// for a pure rotation it equals the rotation. Since m is read after n has been partly written, the
// two must not overlap.
void Orvan_GX::NormalMatrix(const float (*m)[4], float (*n)[3])
{
    // The inverse's transpose, as cofactors over the determinant.
    n[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    n[0][1] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    n[0][2] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    n[1][0] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    n[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    n[1][2] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    n[2][0] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    n[2][1] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    n[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const f32 fDet = m[0][0] * n[0][0] + m[0][1] * n[0][1] + m[0][2] * n[0][2];
    // A matrix without an inverse leaves the plain cofactors in n rather than dividing by zero.
    if (fDet == 0.0f)
        return;
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            n[r][c] /= fDet;
    }
}

// Turns the camera's area, given in fractions of the screen, into whole pixels for viewport and
// scissor: width 0.5 of 640 gives 320. Then it rebuilds the projection for that shape.
// Set3DProjection calls this method and is called by it, so either may be the entry; s_bInside
// ends the loop at the second visit.
void Orvan_GX::SetViewingArea()
{
    static bool s_bInside = false;
    if (s_bInside)
        return;
    s_bInside = true;
    const Orvan_ViewingArea& xCamera = Orvan_Camera::s_pxCurrentCamera->m_xViewingArea;
    const Orvan_ViewingArea a = UsableArea(xCamera) ? xCamera : Orvan_ViewingArea{1.0f, 1.0f, 0.0f, 0.0f};
    const f32 fWidth = static_cast<f32>(Orvan_Viewport::Width);
    const f32 fHeight = static_cast<f32>(Orvan_Viewport::Height);
    const int W = RoundToPixels(a.m_fWidth * fWidth);
    const int H = RoundToPixels(a.m_fHeight * fHeight);
    const int X = RoundToPixels(a.m_fLeft * fWidth);
    const int Y = RoundToPixels(a.m_fTop * fHeight);
    GX::SetViewport(static_cast<f32>(X) + Orvan_Render::s_xSubPixelOffset.x,
                    static_cast<f32>(Y) + Orvan_Render::s_xSubPixelOffset.y, static_cast<f32>(W),
                    static_cast<f32>(H), 0.0f, 1.0f);
    GX::SetScissor(static_cast<u32>(X), static_cast<u32>(Y), static_cast<u32>(W), static_cast<u32>(H));
    Set3DProjection(true, true);
    s_bInside = false;
}

// Clears nothing: it moves the depth of what is drawn afterwards by 0.5 towards the viewer, so
// that it wins against what is already there. The offset adds up over calls, -0.5 then -1.0, until
// BeginFrame resets it.
void Orvan_GX::ClearZBuffer()
{
    s_fCurrentZOffset -= 0.5f;
    GX::SetZScaleOffset(1.0f, s_fCurrentZOffset);
}

void Orvan_GX::SetZBufferMode(bool bEnable, u32 eCompare, bool bWrite)
{
    // eCompare is an index into this table; 3 and above are refused and leave the depth mode as it
    // was.
    static const GX::CompareFunc s_aeCompare[] = {GX::CMP_LEQUAL, GX::CMP_ALWAYS, GX::CMP_EQUAL};
    if (eCompare >= 3)
        return;
    GX::SetZMode(bEnable, s_aeCompare[eCompare], bWrite);
}

// Fills the texture stages from stage s on and sets the stage count to match. The number of loaded
// textures and the flags choose the recipe: no texture ignores the flags, bit 0 is tested before
// bit 1, and with neither the result is texture times base. The base is the raster colour at stage
// 0 and the previous stage's result later on, though some recipes take the raster colour directly.
// uTexGenCount counts coordinates besides the first.
void Orvan_GX::InitialiseTevStages(unsigned int uFlags, unsigned int s, unsigned int uTexGenCount,
                                   const Orvan_TextureAnimationOutput* pxAnimation)
{
    Orvan_Render_States& rxStates = Orvan_Render::CurrentStates;
    const u8 s0 = static_cast<u8>(s);
    const u8 s1 = static_cast<u8>(s + 1);
    // The two-texture recipes give one stage another swap table, which would stay for the next
    // material, so the stages are put back to table 0 first.
    for (u32 i = 0; i < 3; ++i)
        GX::SetTevSwapMode(static_cast<u8>(s + i), 0, 0);
    GX::SetNumTexGens(static_cast<u8>(uTexGenCount + 1));
    if (pxAnimation != nullptr)
    {
        const float afTranslate[2][4] = {{1.0f, 0.0f, 0.0f, pxAnimation->m_fU}, {0.0f, 1.0f, 0.0f, pxAnimation->m_fV}};
        GX::LoadTexMtxImm(afTranslate, GX::TEXMTX0, GX::MTX_2x4);
        GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::TEXMTX0);
    }
    else
    {
        GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY);
    }

    // Every stage adds, clamps and writes the previous-result register.
    auto Colour = [](u8 uStage, GX::TevColorArg a, GX::TevColorArg b, GX::TevColorArg c, GX::TevColorArg d,
                     GX::TevScale eScale) {
        // GX works out d + (1 - c) * a + c * b, then scales and clamps. ZERO, TEXC, RASC, ZERO is
        // therefore texture times raster colour.
        GX::SetTevColorIn(uStage, a, b, c, d);
        GX::SetTevColorOp(uStage, GX::TEV_ADD, GX::TB_ZERO, eScale, true, GX::TEVPREV);
    };
    auto Alpha = [](u8 uStage, GX::TevAlphaArg a, GX::TevAlphaArg b, GX::TevAlphaArg c, GX::TevAlphaArg d) {
        GX::SetTevAlphaIn(uStage, a, b, c, d);
        GX::SetTevAlphaOp(uStage, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    };
    auto StandardAlpha = [&](u8 uStage) { Alpha(uStage, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO); };
    const GX::TevColorArg eBase = s == 0 ? GX::CC_RASC : GX::CC_CPREV;

    if (s_cTexturesLoaded == 0)
    {
        GX::SetTevOrder(s0, 0, 0, GX::CH_COLOR0A0);
        Colour(s0, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_RASC, GX::CS_SCALE_2);
        StandardAlpha(s0);
        GX::SetNumTevStages(static_cast<u8>(s + 1));
        return;
    }
    const bool bTwoTextures = s_cTexturesLoaded == 2;
    if (uFlags & 1)
    {
        rxStates.RequestAlphaTest(false, 10);
        if (bTwoTextures)
        {
            // Together the two stages give 2 * texture 0 * (base + half of texture 1's alpha).
            // With base 0.5 and texture 0.4, an alpha of 0 gives 0.4 and an alpha of 1 gives 0.8,
            // so the second texture marks the parts that are brightened.
            GX::SetTevOrder(s0, 0, 1, GX::CH_COLOR0A0);
            GX::SetTevSwapMode(s0, 0, 1);
            Colour(s0, GX::CC_ZERO, GX::CC_TEXA, GX::CC_HALF, eBase, GX::CS_SCALE_1);
            StandardAlpha(s0);
            GX::SetTevOrder(s1, 0, 0, GX::CH_COLOR0A0);
            Colour(s1, GX::CC_ZERO, GX::CC_CPREV, GX::CC_TEXC, GX::CC_ZERO, GX::CS_SCALE_2);
            StandardAlpha(s1);
        }
        else
        {
            // With one texture the second stage adds the texture again on top of its lit colour:
            // texture 0.3 and raster 0.5 give 0.3 + 0.3 = 0.6, and even a raster colour of 0 still
            // shows 0.3.
            GX::SetTevOrder(s0, 0, 0, GX::CH_COLOR0A0);
            Colour(s0, GX::CC_ZERO, GX::CC_TEXC, GX::CC_RASC, GX::CC_ZERO, GX::CS_SCALE_2);
            StandardAlpha(s0);
            GX::SetTevOrder(s1, 0, 0, GX::CH_COLOR0A0);
            Colour(s1, GX::CC_TEXC, GX::CC_ZERO, GX::CC_ZERO, GX::CC_CPREV, GX::CS_SCALE_1);
            StandardAlpha(s1);
        }
        GX::SetNumTevStages(static_cast<u8>(s + 2));
        return;
    }
    if (uFlags & 2)
    {
        rxStates.RequestAlphaTest(true, 10);
        rxStates.RequestTranslucencyMode(ORVAN_TRANSLUCENCY_ALPHA);
        GX::SetTevOrder(s0, 0, 0, GX::CH_COLOR0A0);
        // Colour comes from texture 0. Alpha comes from texture 1 times the raster alpha when
        // there are two textures, and otherwise from texture 0 alone, without the raster alpha.
        Colour(s0, GX::CC_ZERO, GX::CC_TEXC, bTwoTextures ? eBase : GX::CC_RASC, GX::CC_ZERO, GX::CS_SCALE_2);
        if (bTwoTextures)
        {
            StandardAlpha(s0);
            GX::SetTevOrder(s1, 0, 1, GX::CH_COLOR0A0);
            GX::SetTevSwapMode(s1, 0, 1);
            Colour(s1, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_CPREV, GX::CS_SCALE_1);
            Alpha(s1, GX::CA_ZERO, GX::CA_TEXA, GX::CA_RASA, GX::CA_ZERO);
            GX::SetNumTevStages(static_cast<u8>(s + 2));
            return;
        }
        Alpha(s0, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_TEXA);
        GX::SetNumTevStages(static_cast<u8>(s + 1));
        return;
    }
    rxStates.RequestAlphaTest(false, 10);
    GX::SetTevOrder(s0, 0, 0, GX::CH_COLOR0A0);
    Colour(s0, GX::CC_ZERO, GX::CC_TEXC, eBase, GX::CC_ZERO, GX::CS_SCALE_2);
    Alpha(s0, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_RASA);
    GX::SetNumTevStages(static_cast<u8>(s + 1));
}

// Puts up to three photons found for the box into lights 0 to 2, a highlight from the first into
// light 3 and a red light into light 4, then sets the channels that read them. Light positions go
// through s_xViewMatrix, so the 3D view must be set first. pxDirection and pxColour may be null
// and are written only when a photon was found.
void Orvan_GX::SetUpEntityLights(const Orvan_Bounding_Box& xBox, Orvan_Vector_3* pxDirection,
                                 Console::GX::Color* pxColour)
{
    const Orvan_Vector_3 xCentre(0.5f * (xBox.fMinX + xBox.fMaxX), 0.5f * (xBox.fMinY + xBox.fMaxY),
                                 0.5f * (xBox.fMinZ + xBox.fMaxZ));
    Orvan_Photon_System::MakePhotonListForBoundingBox(xBox, xCentre, true, true, 3, true);
    const u32 uCount = Orvan_Photon_System::NumberOfLocalPhotons < 3 ? Orvan_Photon_System::NumberOfLocalPhotons : 3;
    auto ToView = [](const Orvan_Vector_3& v, bool bTranslate) {
        const float(*m)[4] = s_xViewMatrix;
        const f32 w = bTranslate ? 1.0f : 0.0f;
        return Orvan_Vector_3(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + w * m[0][3],
                              m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + w * m[1][3],
                              m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + w * m[2][3]);
    };
    // Truncates after cutting to 1: 0.5 gives 127, 2.0 gives 255, and negative values and NaN give
    // 0.
    auto ToByte = [](f32 v) {
        v = v > 1.0f ? 1.0f : v;
        return static_cast<u8>(v * 255.0f > 0.0f ? v * 255.0f : 0.0f);
    };
    for (u32 i = 0; i < uCount; ++i)
    {
        const Orvan_Photon& rxPhoton = *Orvan_Photon_System::LocalPhotons[i].pxPhoton;
        const f32 fScale =
            (rxPhoton.m_uFlags & Orvan_Photon::FLAG_STATIC) ? Orvan_Photon_System::s_fShadowVolumeScale : 1.0f;
        const GX::Color xColour{ToByte(rxPhoton.m_afColour[0] * fScale), ToByte(rxPhoton.m_afColour[1] * fScale),
                                ToByte(rxPhoton.m_afColour[2] * fScale), 255};
        GX::LightObj xLight;
        GX::InitLightColor(xLight, xColour);
        const Orvan_Vector_3 xPosition = ToView(rxPhoton.m_xPosition, true);
        GX::InitLightPos(xLight, xPosition.x, xPosition.y, xPosition.z);
        GX::InitLightDir(xLight, 1.0f, 0.0f, 0.0f);
        GX::InitLightAttn(xLight, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        // Comes after InitLightAttn because it replaces the three distance terms set there. The
        // light falls to half its brightness at half the photon's range.
        GX::InitLightDistAttn(xLight, 0.5f * rxPhoton.m_fRange, 0.5f, GX::DA_STEEP);
        GX::LoadLightObjImm(xLight, 1u << i);
        if (i != 0)
            continue;
        Orvan_Vector_3 d(xCentre.x - rxPhoton.m_xPosition.x, xCentre.y - rxPhoton.m_xPosition.y,
                         xCentre.z - rxPhoton.m_xPosition.z);
        const f32 fLength = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // A photon exactly at the box's centre keeps a zero direction, which is also what
        // pxDirection then receives.
        if (fLength != 0.0f)
            d = Orvan_Vector_3(d.x / fLength, d.y / fLength, d.z / fLength);
        if (pxDirection != nullptr)
            *pxDirection = d;
        if (pxColour != nullptr)
            *pxColour = xColour;
        GX::LightObj xSpecular;
        GX::InitLightColor(xSpecular, GX::Color{255, 255, 255, 255});
        const Orvan_Vector_3 xDirection = ToView(d, false);
        GX::InitSpecularDir(xSpecular, xDirection.x, xDirection.y, xDirection.z);
        // With c the cosine between normal and half-angle, the highlight is c*c / (32 - 31*c*c): 1
        // at c = 1 but only about 0.12 at 0.9, which keeps it small.
        GX::InitLightAttn(xSpecular, 0.0f, 0.0f, 1.0f, 32.0f, 0.0f, -31.0f);
        GX::LoadLightObjImm(xSpecular, 8);
    }
    // Channel 0 reads lights 0 to 2 whatever the count, so unused ones are made black; otherwise
    // an earlier entity's lights would stay on.
    for (u32 i = uCount; i < 3; ++i)
    {
        GX::LightObj xDark;
        GX::InitLightPos(xDark, 0.0f, 0.0f, 0.0f);
        GX::InitLightColor(xDark, GX::Color{0, 0, 0, 0});
        GX::InitLightDir(xDark, 1.0f, 0.0f, 0.0f);
        GX::InitLightDistAttn(xDark, 1.0f, 0.05f, GX::DA_OFF);
        GX::LoadLightObjImm(xDark, 1u << i);
    }
    // Stands at the origin of view space, the eye, and is the only light of colour channel 1, so
    // that channel's red grows as a surface turns towards the camera.
    GX::LightObj xRed;
    GX::InitLightPos(xRed, 0.0f, 0.0f, 0.0f);
    GX::InitLightColor(xRed, GX::Color{255, 0, 0, 255});
    GX::InitLightDir(xRed, 1.0f, 0.0f, 0.0f);
    GX::InitLightDistAttn(xRed, 1.0f, 0.05f, GX::DA_OFF);
    GX::LoadLightObjImm(xRed, 16);

    GX::SetChanCtrl(GX::CH_COLOR0, true, GX::SRC_REG, GX::SRC_REG, 0x7, GX::DF_CLAMP, GX::AF_SPOT);
    GX::SetChanCtrl(GX::CH_ALPHA0, true, GX::SRC_REG, GX::SRC_REG, 0x8, GX::DF_NONE, GX::AF_SPEC);
    GX::SetChanCtrl(GX::CH_COLOR1, true, GX::SRC_REG, GX::SRC_REG, 0x10, GX::DF_CLAMP, GX::AF_NONE);
    GX::SetChanCtrl(GX::CH_ALPHA1, false, GX::SRC_REG, GX::SRC_REG, 0, GX::DF_NONE, GX::AF_NONE);
    // Ambient 128 is half brightness, which the scale of 2 in InitialiseTevStages brings back to
    // about full for an entity without photons.
    for (GX::ChannelId eChannel : {GX::CH_COLOR0A0, GX::CH_COLOR1A1})
    {
        GX::SetChanAmbColor(eChannel, GX::Color{128, 128, 128, 128});
        GX::SetChanMatColor(eChannel, GX::Color{255, 255, 255, 255});
    }
}

void Orvan_GX::LoadWhiteTexture()
{
    s_iWhiteTextureIndex = Orvan_Texture_Management::AddTextureWithResetGroup("white_pixel.tpl", 1, nullptr);
    Orvan_Texture_Management::LoadTextures();
}

// Made for one or two stages. Stage 0 gives texture times vertex colour with the vertex alpha;
// stage 1 keeps the colour and multiplies the alpha by texture 1's.
void Orvan_GX::SetupTextureTimesVertexColourStages(u8 uStages)
{
    GX::SetNumChans(1);
    GX::SetNumTexGens(1);
    GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY);
    GX::SetNumIndStages(0);
    GX::SetNumTevStages(uStages);
    GX::SetTevSwapMode(0, 0, 0);
    GX::SetTevOrder(0, 0, 0, GX::CH_COLOR0A0);
    GX::SetTevDirect(0);
    GX::SetTevColorIn(0, GX::CC_ZERO, GX::CC_TEXC, GX::CC_RASC, GX::CC_ZERO);
    GX::SetTevColorOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_RASA);
    GX::SetTevAlphaOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    if (uStages < 2)
        return;
    GX::SetTevSwapMode(1, 0, 1);
    GX::SetTevOrder(1, 0, 1, GX::CH_COLOR_NULL);
    GX::SetTevDirect(1);
    GX::SetTevColorIn(1, GX::CC_ZERO, GX::CC_ZERO, GX::CC_ZERO, GX::CC_CPREV);
    GX::SetTevColorOp(1, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, false, GX::TEVPREV);
    GX::SetTevAlphaIn(1, GX::CA_ZERO, GX::CA_TEXA, GX::CA_APREV, GX::CA_ZERO);
    GX::SetTevAlphaOp(1, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
}

// ---- start-up warning screen -------------------------------------------------------

namespace
{
// One state of the warning screen.
struct StrapMode
{
    u32 uDurationMs;
    bool bSkipAllowed;
    int iScreen; // 0 screen A, 1 screen B, -1 none (the last loaded stays)
    bool bLoadScreenB;
    bool bFadeIn;
    bool bFadeOut;
};
constexpr StrapMode STRAP_MODES[11] = {
    {0, false, 0, false, false, false},    {500, false, 0, false, true, false},  {0, false, 0, false, false, false},
    {0, false, 0, true, false, false},     {5000, false, 0, false, false, false}, {1000, false, 1, false, false, false},
    {4000, true, 1, false, false, false},  {5000, true, 0, false, false, false}, {5000, true, 1, false, false, false},
    {500, false, -1, false, false, true},  {0, true, -1, false, false, false},
};
constexpr u32 STRAP_END = 10;
constexpr u32 STRAP_FADE_OUT = 9;
constexpr u32 STRAP_VERTEX_FORMAT = 1;
constexpr u32 HELD_BUTTONS_BUT_HOME = 0x7FFF;

GX::TexObj s_xScreenATex;
GX::TexObj s_xScreenBTex;
u8* s_pTPLScreenA = nullptr;
u8* s_pTPLScreenB = nullptr;
i64 s_iStrapStartTime = 0;
u8 s_ucStrapSwap = 0;
char s_acStrapFilename[512];

void FreeStrapFile(u8*& rpFile)
{
    delete[] rpFile;
    rpFile = nullptr;
}

void FreeStrapFiles()
{
    FreeStrapFile(s_pTPLScreenA);
    FreeStrapFile(s_pTPLScreenB);
}

// Reads a warning-screen picture; null when the file cannot be opened or
// holds no image that can be drawn. Another TPL version stops the system.
u8* LoadTPL(const char* szName, GX::TexObj& rxTexture)
{
    Console::DVD::FileInfo xInfo;
    if (!Console::DVD::Open(szName, &xInfo))
    {
        Orvan_FileProblem::Report(szName, "Texture %s cannot be loaded: %s", szName, Console::DVD::GetOpenProblem());
        return nullptr;
    }
    // Bytes past the picture's end are never read.
    const Orvan_PlatformFileAccessUtils::PictureSpan xSpan = Orvan_PlatformFileAccessUtils::PictureToRead(xInfo);
    const u32 uLength = xSpan.uRead;
    // Rounded up to whole blocks of 32 bytes, so 100 becomes 128. An empty file still gets 32, so
    // a null block can only mean that memory ran out.
    const u32 uBytes = (uLength + 31u) & ~31u;
    u8* pFile = new (std::nothrow) u8[uBytes ? uBytes : 32];
    if (pFile == nullptr || uLength == 0)
    {
        if (uLength == 0)
            Orvan_FileProblem::Report(szName, "Texture %s cannot be loaded: it is empty", szName);
        delete[] pFile;
        Console::DVD::Close(&xInfo);
        return nullptr;
    }
    const bool bRead = Orvan_PlatformFileAccessUtils::ReadAt(xInfo, 0, pFile, uLength);
    Console::DVD::Close(&xInfo);
    if (!bRead || uLength < 4)
    {
        Orvan_FileProblem::Report(szName, "Texture %s cannot be loaded: %s", szName,
                                  bRead ? "it is cut short" : "it cannot be read");
        delete[] pFile;
        return nullptr;
    }
    if ((u32(pFile[0]) << 24 | u32(pFile[1]) << 16 | u32(pFile[2]) << 8 | u32(pFile[3])) != Console::TPL::kVersion)
    {
        delete[] pFile;
        Console::OS::Panic("Orvan_GX", 0, "invalid version number for texture palette in %s\n", szName);
    }
    Console::TPL::Palette xPalette;
    Console::TPL::Image xImage;
    // rxTexture points into pFile from here on, so on success the caller owns the block and must
    // keep it until the last draw with that texture is done.
    if (!Console::TPL::Bind(xPalette, pFile, uLength) || !Console::TPL::Get(xPalette, 0, xImage) ||
        !Orvan_GX_Texture_Management::InitTexObjFromImage(xImage, rxTexture))
    {
        Orvan_FileProblem::Report(szName, "%s holds no picture that can be drawn", szName);
        delete[] pFile;
        return nullptr;
    }
    Orvan_PlatformFileAccessUtils::ReportPictureTail(szName, xSpan);
    return pFile;
}

// Equal s0 and s1 ask for a flat colour: t then stays 0 as well, so all four corners sample one
// texel.
void StrapQuad(f32 x0, f32 x1, f32 s0, f32 s1, f32 fHeight)
{
    GX::Begin(GX::PRIM_QUADS, STRAP_VERTEX_FORMAT, 4);
    GX::Position2f32(x0, 0.0f);
    GX::TexCoord2f32(s0, 0.0f);
    GX::Position2f32(x1, 0.0f);
    GX::TexCoord2f32(s1, 0.0f);
    GX::Position2f32(x1, fHeight);
    GX::TexCoord2f32(s1, s1 == s0 ? 0.0f : 1.0f);
    GX::Position2f32(x0, fHeight);
    GX::TexCoord2f32(s0, s1 == s0 ? 0.0f : 1.0f);
    GX::End();
}

void RenderAndDisplayVelaStrap(bool bWidescreen)
{
    const f32 W = static_cast<f32>(Orvan_GX::s_xRenderModeObj.uFbWidth);
    const f32 H = static_cast<f32>(Orvan_GX::s_xRenderModeObj.uEfbHeight);
    if (bWidescreen)
    {
        // The picture in the middle three quarters; the bars take its first texel.
        StrapQuad(0.0f, W / 8.0f, 0.0f, 0.0f, H);
        // At a width of 640 the picture covers 80 to 560; three quarters of 16:9 is 4:3, so it is
        // not stretched.
        StrapQuad(W / 8.0f, 7.0f * W / 8.0f, 0.0f, 1.0f, H);
        StrapQuad(7.0f * W / 8.0f, W, 0.0f, 0.0f, H);
    }
    else
    {
        StrapQuad(0.0f, W, 0.0f, 1.0f, H);
    }
    // The swap bit alternates the buffers from frame to frame: with 0 frames shown, bit 0 gives
    // buffer 0 and bit 1 gives buffer 1. Initialise put buffer 1 on screen, so the first picture
    // does not go into the one being shown.
    void* pvBuffer =
        Orvan_GX::s_pvFrameBuffer[(Orvan_GX::s_uFramesShown.load() + (s_ucStrapSwap ^ 1u) + 1u) % 2u];
    GX::CopyDisp(pvBuffer, false);
    // The copy is finished before the buffer is handed over, and the wait limits the warning
    // screen to one picture per retrace.
    GX::DrawDone();
    VI::WaitForRetrace();
    s_ucStrapSwap ^= 1u;
    VI::SetNextFrameBuffer(pvBuffer);
    VI::Flush();
}

// The warning screen's GX set-up: 2D, no depth, no blending, the texture
// times constant colour 0 with full alpha.
void SetUpStrapDrawing()
{
    Orvan_GX::Set3DProjection(false, true);
    GX::SetAlphaCompare(GX::CMP_ALWAYS, 0, GX::AOP_AND, GX::CMP_ALWAYS, 0);
    GX::SetZCompLoc(true);
    GX::SetCullMode(GX::CULL_NONE);
    GX::SetZMode(false, GX::CMP_ALWAYS, false);
    GX::SetBlendMode(GX::BM_NONE, GX::BL_ONE, GX::BL_ZERO, GX::LO_COPY);
    GX::ClearVtxDesc();
    GX::SetVtxDesc(GX::VA_POS, GX::ATTR_DIRECT);
    GX::SetVtxDesc(GX::VA_TEX0, GX::ATTR_DIRECT);
    GX::SetVtxAttrFmt(STRAP_VERTEX_FORMAT, GX::VA_POS, GX::POS_XY, GX::TYPE_F32, 0);
    GX::SetVtxAttrFmt(STRAP_VERTEX_FORMAT, GX::VA_TEX0, GX::TEX_ST, GX::TYPE_F32, 0);
    GX::SetNumChans(0);
    GX::SetNumTexGens(1);
    GX::SetTexCoordGen(0, GX::TG_MTX2x4, GX::TG_TEX0, GX::IDENTITY);
    GX::SetNumIndStages(0);
    GX::SetNumTevStages(1);
    GX::SetTevDirect(0);
    GX::SetTevOrder(0, 0, 0, GX::CH_COLOR_NULL);
    GX::SetTevSwapMode(0, 0, 0);
    GX::SetTevColorIn(0, GX::CC_ZERO, GX::CC_TEXC, GX::CC_C0, GX::CC_ZERO);
    GX::SetTevColorOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
    GX::SetTevKAlphaSel(0, GX::KASEL_1);
    GX::SetTevAlphaIn(0, GX::CA_ZERO, GX::CA_ZERO, GX::CA_ZERO, GX::CA_KONST);
    GX::SetTevAlphaOp(0, GX::TEV_ADD, GX::TB_ZERO, GX::CS_SCALE_1, true, GX::TEVPREV);
}

// False for an empty port or another kind of controller: dynamic_cast then gives null.
bool StrapSkipHeld()
{
    const Orvan_Vela_Controller* pxController = dynamic_cast<const Orvan_Vela_Controller*>(Orvan_Input::GetController(0));
    return pxController != nullptr && (pxController->GetStatus() & Orvan_Vela_Controller::STATUS_CONNECTED) != 0 &&
           (pxController->GetSample(0).uHold & HELD_BUTTONS_BUT_HOME) != 0;
}
} // namespace

int Orvan_GX::GetStrapLanguage()
{
    switch (Console::SC::GetLanguage())
    {
    case Console::SC::LANGUAGE_FRENCH:
        return 1;
    case Console::SC::LANGUAGE_SPANISH:
        return 4;
    default:
        return 0;
    }
}

// Returns a shared buffer that the next call overwrites. Language 4, not Europe, screen B gives
// Graphics/StrapReminder/us/strapB_640x480_Spanish_US.tpl; an unknown language gives English.
const char* Orvan_GX::GetStrapFilename(int iLanguage, bool bEurope, bool bScreenB)
{
    const char* szLanguage = "English";
    switch (iLanguage)
    {
    case 1:
        szLanguage = "French";
        break;
    case 2:
        szLanguage = "German";
        break;
    case 3:
        szLanguage = "Italian";
        break;
    case 8:
        szLanguage = "Dutch";
        break;
    case 4:
        szLanguage = bEurope ? "Spanish_EU" : "Spanish_US";
        break;
    default:
        break;
    }
    std::snprintf(s_acStrapFilename, sizeof s_acStrapFilename, "Graphics/StrapReminder/%s%s640x480_%s.tpl",
                  bEurope ? "eu/" : "us/", bScreenB ? "strapB_" : "strapA_", szLanguage);
    return s_acStrapFilename;
}

// A fade-in 250 ms into 500 gives 127, a fade-out 128. The caller must keep uElapsedMs within the
// duration, or the fade-out would wrap; a duration of 0 is answered before the division.
u8 Orvan_GX::StrapConstantColour(u32 uState, u32 uElapsedMs)
{
    const StrapMode& m = STRAP_MODES[uState < 11 ? uState : STRAP_END];
    if (m.uDurationMs == 0)
        return 255;
    if (m.bFadeIn)
        return static_cast<u8>(uElapsedMs * 255u / m.uDurationMs);
    if (m.bFadeOut)
        return static_cast<u8>(255u - uElapsedMs * 255u / m.uDurationMs);
    return 255;
}

// Runs one step: serves the buttons and the disc check, draws the current state, then moves on by
// at most one state, or straight to the fade-out on a skip. The warning thread and the main thread
// call it in turn, not at once, because BeginFrame waits for the states below 3.
void Orvan_GX::VelaStrapReminderUpdate()
{
    CheckForRestart();
    ++s_bInsideStrapReminder;
    Orvan_PlatformFileAccessUtils::CheckDiscStatus(nullptr);
    --s_bInsideStrapReminder;

    u32 uState = s_uVelaStrapState.load();
    if (uState >= STRAP_END)
        return;
    const StrapMode& m = STRAP_MODES[uState];
    const i64 iNow = Console::OS::GetTime();
    const i64 iTicksPerMs = Console::OS::BUS_CLOCK / 4 / 1000;
    const i64 iElapsed = (iNow - s_iStrapStartTime) / iTicksPerMs;
    // Cut to the duration exactly, since the step to the next state below tests for equality. A
    // start time in the future counts as 0.
    const u32 uElapsed = iElapsed < 0 ? 0u : (iElapsed > i64(m.uDurationMs) ? m.uDurationMs : u32(iElapsed));

    if (uState == 0)
    {
        ++s_bInsideStrapReminder;
        s_pTPLScreenA = LoadTPL(GetStrapFilename(GetStrapLanguage(), false, false), s_xScreenATex);
        --s_bInsideStrapReminder;
        VI::SetBlack(false);
        // Without screen A there is nothing to show, so the sequence ends at once and counts as
        // shown, which lets BeginFrame go on.
        if (s_pTPLScreenA == nullptr)
        {
            s_bStrapReminderShown = true;
            s_uVelaStrapState = STRAP_END;
            return;
        }
        s_iStrapStartTime = iNow;
    }
    else
    {
        if (m.bLoadScreenB)
        {
            ++s_bInsideStrapReminder;
            s_pTPLScreenB = LoadTPL(GetStrapFilename(GetStrapLanguage(), false, true), s_xScreenBTex);
            --s_bInsideStrapReminder;
            // Screen A stands in for a missing B. The copied texture points into A's block, which
            // stays until the end state.
            if (s_pTPLScreenB == nullptr)
                s_xScreenBTex = s_xScreenATex;
        }
        SetUpStrapDrawing();
        if (m.iScreen >= 0)
            GX::LoadTexObj(m.iScreen == 0 ? s_xScreenATex : s_xScreenBTex, 0);
        const u8 c = StrapConstantColour(uState, uElapsed);
        GX::SetTevColor(GX::TEVREG0, GX::Color{c, c, c, 255});
        RenderAndDisplayVelaStrap(Console::SC::GetAspectRatio() == Console::SC::ASPECT_RATIO_16_9);
    }

    if (m.bSkipAllowed && StrapSkipHeld())
    {
        s_iStrapStartTime = iNow;
        uState = STRAP_FADE_OUT;
    }
    else if (uElapsed == m.uDurationMs)
    {
        // States of 0 ms leave the start alone, so the time state 3 takes to load screen B counts
        // towards state 4's 5000 ms.
        if (m.uDurationMs != 0)
            s_iStrapStartTime = iNow;
        ++uState;
    }
    s_uVelaStrapState = uState;
    // RenderAndDisplayVelaStrap has waited for the GPU, so nothing still reads the pictures when
    // they are freed.
    if (uState == STRAP_END && !s_bStrapReminderShown.load())
    {
        s_bStrapReminderShown = true;
        FreeStrapFile(s_pTPLScreenA);
        FreeStrapFile(s_pTPLScreenB);
    }
}
