/*
 * Imitates the console's display. A frame buffer address and a black flag pass through three
 * stages: set, latched by Flush, and shown from the next DoRetrace, which also presents the
 * picture and runs the two retrace callbacks. DoRetrace is driven by the Ticker thread on the
 * real-time clock, by WaitForRetrace on the virtual one, and by Retrace on any but the real-time
 * one. All of it shares a single Video object, whose lock is let go around callbacks and
 * presentation.
 */
#include "console/vi/Console_VI.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "console/gx/Console_GX.h"
#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostThread.h"

namespace Console::VI
{
namespace
{
// In a window, a frame shown stays on screen; it is shown again after this
// many retraces without a new one.
constexpr uint32_t REPEAT_RETRACES = 6;

// The one shared state. The pairs pNext and bNextBlack, pFlushed and bFlushedBlack, pShown and
// bBlack are the three stages a frame passes through. The callbacks are atomic so that they can be
// swapped without xLock.
struct Video
{
    std::mutex xLock;
    std::condition_variable xRetraced;
    Clock eClock = RETRACE_VIRTUAL;
    RenderMode xMode;
    uint32_t uRetraces = 0;
    void* pNext = nullptr;
    bool bNextBlack = true;
    bool bFlushed = false;
    void* pFlushed = nullptr;
    bool bFlushedBlack = true;
    const void* pShown = nullptr;
    bool bBlack = true;
    uint32_t uShownSince = 0;
    uint32_t uPresented = 0; // the retrace of the last presentation
    bool bDimming = false;
    std::atomic<RetraceCallback> pfnPre{nullptr};
    std::atomic<RetraceCallback> pfnPost{nullptr};
    std::thread xTicker;
    bool bStop = false;
};

Video& V()
{
    static Video s_xVideo;
    return s_xVideo;
}

// One retrace: the pre-retrace callback, the flushed frame buffer taking
// over (also what the callback flushed), presentation, then the post-retrace
// callback (both callbacks under the interrupt lock, as on the console).
void DoRetrace()
{
    Video& v = V();
    uint32_t uCount = 0;
    {
        // The lock covers the count alone. It must be free again before the callback runs, because
        // a callback may call Flush or GetRetraceCount, which take it, and a std::mutex cannot be
        // locked twice by one thread.
        std::lock_guard<std::mutex> xGuard(v.xLock);
        uCount = ++v.uRetraces;
    }
    Console::OS::LockInterrupts();
    // The pointer is loaded once into a local, so a callback removed between test and call cannot
    // turn into a null call.
    if (RetraceCallback pfn = v.pfnPre.load())
    {
        pfn(uCount);
    }
    Console::OS::UnlockInterrupts();
    const void* pShow = nullptr;
    bool bBlack = false;
    bool bChanged = false;
    bool bPresent = false;
    {
        std::lock_guard<std::mutex> xGuard(v.xLock);
        // In a window every frame flushed is shown, and the same one again
        // now and then (a window uncovered or resized is drawn again), but
        // never while the last is still queued: a slow machine's graphics
        // would fall ever further behind the retraces, and the game's own
        // frames behind them.
        if (v.eClock == RETRACE_REALTIME)
            bPresent = v.bFlushed ||
                       (uCount - v.uPresented >= REPEAT_RETRACES && !Console::GX::PresentPending());
        if (v.bFlushed)
        {
            // Must be compared before the shown pair is overwritten. A change of the black flag
            // alone counts as a change but leaves uShownSince as it is.
            bChanged = v.pShown != v.pFlushed || v.bBlack != v.bFlushedBlack;
            if (v.pShown != v.pFlushed)
            {
                v.uShownSince = uCount;
            }
            v.pShown = v.pFlushed;
            v.bBlack = v.bFlushedBlack;
            v.bFlushed = false;
        }
        pShow = v.pShown;
        bBlack = v.bBlack;
        // On the virtual and manual clocks this is the sole reason to present, so flushing the
        // same buffer again draws nothing there.
        bPresent = bPresent || bChanged;
        // Starts the repeat count anew: a frame presented at retrace 10 is due again at 16. The
        // unsigned difference stays right when the count wraps.
        if (bPresent)
            v.uPresented = uCount;
    }
    if (bPresent)
    {
        // Black is presented as null, while pShown keeps the address for GetShownFrameBuffer.
        Console::GX::PresentXfb(bBlack ? nullptr : pShow);
    }
    Console::OS::LockInterrupts();
    if (RetraceCallback pfn = v.pfnPost.load())
    {
        pfn(uCount);
    }
    Console::OS::UnlockInterrupts();
    // The count went up at the start, but the wake-up comes last, so that waiting threads normally
    // go on after the post-retrace callback has run.
    v.xRetraced.notify_all();
}

void Ticker()
{
    Video& v = V();
    auto xNext = std::chrono::steady_clock::now();
    for (;;)
    {
        // Counted from the last deadline and not from now, so delays do not add up. After a
        // retrace that overran, the next deadlines may already have passed, and the missed
        // retraces follow at once.
        xNext += std::chrono::microseconds(16683); // 59.94 Hz
        {
            std::unique_lock<std::mutex> xGuard(v.xLock);
            // Both the sleep and the stop signal: it answers true when bStop is set and false when
            // the deadline comes. Wake-ups from DoRetrace's own notify just continue the wait.
            if (v.xRetraced.wait_until(xGuard, xNext, [&] { return v.bStop; }))
            {
                return;
            }
        }
        DoRetrace();
    }
}
} // namespace

// The old ticker has to be joined before the fields are reset, and bStop cleared before a new one
// starts, or it would return at once. The callbacks and the configured mode outlive a new Init.
void Init(Clock eClock)
{
    Shutdown();
    Video& v = V();
    {
        std::lock_guard<std::mutex> xGuard(v.xLock);
        v.eClock = eClock;
        v.uRetraces = 0;
        v.pNext = nullptr;
        v.pShown = nullptr;
        v.bNextBlack = v.bBlack = true;
        v.bFlushed = false;
        v.uShownSince = 0;
        v.uPresented = 0;
        v.bStop = false;
    }
    if (eClock == RETRACE_REALTIME)
    {
        v.xTicker = Console::OS::StartHostThread("the retrace clock's", Ticker);
    }
}

// May be called again or without a ticker, since joinable is then false. It must not be called
// from a retrace callback on the real-time clock: that runs on the ticker, and a thread cannot
// join itself.
void Shutdown()
{
    Video& v = V();
    if (v.xTicker.joinable())
    {
        {
            // Setting the flag under the lock keeps the ticker from missing it between its test
            // and its sleep. The notify also frees threads in WaitForRetrace.
            std::lock_guard<std::mutex> xGuard(v.xLock);
            v.bStop = true;
        }
        v.xRetraced.notify_all();
        v.xTicker.join();
    }
}

Clock GetClock() { return V().eClock; }

void Configure(const RenderMode& rxMode)
{
    std::lock_guard<std::mutex> xGuard(V().xLock);
    V().xMode = rxMode;
}

const RenderMode& GetConfiguredMode() { return V().xMode; }

void SetNextFrameBuffer(void* pXfb)
{
    std::lock_guard<std::mutex> xGuard(V().xLock);
    V().pNext = pXfb;
}

// Takes a copy of the pair, so later changes wait for another Flush. Of several calls between two
// retraces the last one wins.
void Flush()
{
    Video& v = V();
    std::lock_guard<std::mutex> xGuard(v.xLock);
    v.pFlushed = v.pNext;
    v.bFlushedBlack = v.bNextBlack;
    v.bFlushed = true;
}

void SetBlack(bool bBlack)
{
    std::lock_guard<std::mutex> xGuard(V().xLock);
    V().bNextBlack = bBlack;
}

// On the virtual clock the caller's own thread runs the whole retrace, callbacks included. On the
// manual clock another thread has to call Retrace, or Shutdown's flag must already be set.
void WaitForRetrace()
{
    Video& v = V();
    if (v.eClock == RETRACE_VIRTUAL)
    {
        DoRetrace();
        return;
    }
    std::unique_lock<std::mutex> xGuard(v.xLock);
    const uint32_t uNow = v.uRetraces;
    // Tests for a different count and not a larger one, which also holds when the count wraps.
    v.xRetraced.wait(xGuard, [&] { return v.uRetraces != uNow || v.bStop; });
}

uint32_t GetRetraceCount()
{
    std::lock_guard<std::mutex> xGuard(V().xLock);
    return V().uRetraces;
}

// Does nothing on the real-time clock, where the ticker alone makes retraces.
void Retrace()
{
    if (V().eClock != RETRACE_REALTIME)
    {
        DoRetrace();
    }
}

// Returns the callback it replaces, so that a caller can put it back later; null removes it.
RetraceCallback SetPreRetraceCallback(RetraceCallback pfnCallback) { return V().pfnPre.exchange(pfnCallback); }

RetraceCallback SetPostRetraceCallback(RetraceCallback pfnCallback) { return V().pfnPost.exchange(pfnCallback); }

void EnableDimming(bool bEnable) { V().bDimming = bEnable; }

// The screen never dims on the host.
uint32_t GetDimmingCount() { return 0; }

uint32_t GetNextField() { return 1; }

uint32_t GetDTVStatus() { return 1; }

uint32_t GetTvFormat() { return TV_NTSC; }

void SetTrapFilter(bool) {}

const void* GetShownFrameBuffer()
{
    std::lock_guard<std::mutex> xGuard(V().xLock);
    return V().pShown;
}

bool IsBlack()
{
    std::lock_guard<std::mutex> xGuard(V().xLock);
    return V().bBlack;
}

uint32_t GetShownSinceRetrace()
{
    std::lock_guard<std::mutex> xGuard(V().xLock);
    return V().uShownSince;
}

bool SaveScreenshot(const char* szPath)
{
    const void* pShown = GetShownFrameBuffer();
    std::vector<uint8_t> xPixels;
    int iWidth = 0, iHeight = 0;
    if (pShown == nullptr)
    {
        return false;
    }
    if (!Console::GX::ReadXfb(pShown, xPixels, iWidth, iHeight))
    {
        Console::OS::Report("VI: the frame shown cannot be read back for %s\n", szPath);
        return false;
    }
    // A black screen still needs the read above for the picture's size. The pixels are then
    // cleared and every fourth byte, the alpha, set to 255, so the PNG is opaque black.
    if (IsBlack())
    {
        std::fill(xPixels.begin(), xPixels.end(), 0);
        for (size_t i = 3; i < xPixels.size(); i += 4)
        {
            xPixels[i] = 255;
        }
    }
    return Console::GX::WritePNG(szPath, xPixels.data(), iWidth, iHeight);
}
} // namespace Console::VI
