// The command recorder: every call becomes a record in one list, and an
// executor hands whole records to the backend, inline (capture, null) or on
// the backend's worker thread (GL).
#include "console/gx/Console_GX_Internal.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostThread.h"
#include "console/tpl/Console_TPL.h"

namespace Console::GX
{
namespace
{
// The largest position there is, so taking the minimum with it leaves any real position unchanged.
constexpr uint64_t kNoBreakPt = UINT64_MAX;
// The worker is woken when this much is pending even without a Flush.
constexpr size_t kWakeBytes = 64 * 1024;

// What a worker tells the thread that started it, held by both: a worker
// on the display's thread may be given up while it holds it.
struct WorkerAnswer
{
    std::atomic<int> iStarted{-1}; // -1 not yet, 0 failed, 1 started
    std::atomic<bool> bEnded{false};
};

// Positions count bytes of records since Init: uWritten ends what has been recorded, uTaken what
// an executor has picked up, uExecuted what the backend has finished. xPending holds the bytes
// between uTaken and uWritten, so those two and the list must change together under xLock.
// uExecuted is atomic because it moves while records execute without the lock.
struct Recorder
{
    std::mutex xLock;
    // xWake calls the worker to new records, a changed breakpoint or a stop; xProgress calls the
    // threads that wait for records to be executed.
    std::condition_variable xWake;
    std::condition_variable xProgress;
    std::vector<uint8_t> xPending; // whole records from position uTaken on
    uint64_t uWritten = 0;
    uint64_t uTaken = 0;
    std::atomic<uint64_t> uExecuted{0};
    // Where the last PresentXfb's record ends.
    std::atomic<uint64_t> uPresentEnd{0};
    // Records from this position on stay pending until the breakpoint is moved or removed.
    uint64_t uBreakPt = kNoBreakPt;
    bool bStop = false;

    std::unique_ptr<BackendImpl> pxBackend;
    std::atomic<Backend> eKind{BACKEND_NULL};
    bool bThreaded = false;
    std::thread xWorker;
    // The worker runs on the display's thread (a window's backend).
    std::atomic<bool> bOnDisplay{false};
    std::shared_ptr<WorkerAnswer> pxAnswer;
    // The run of records the worker is executing, from position
    // uBatchStart, and the offset of the record after the one under way:
    // where a worker taking over from a display's thread given up goes on.
    std::vector<uint8_t> xBatch;
    uint64_t uBatchStart = 0;
    std::atomic<size_t> uBatchAt{0};
    // Lets a takeover happen once when several threads notice the lost display together, and keeps
    // Shutdown from joining a worker that is just being replaced. It is taken before xLock, never
    // while holding it.
    std::mutex xTakeOver;
    // Held for a whole drain, so that two threads flushing an inline backend cannot execute their
    // batches side by side and out of order.
    std::recursive_mutex xInlineExecution;
    std::string szInitError;

    // The caller's view of the vertex description, to size immediate draws.
    State xShadow;

    std::atomic<DrawSyncCallback> pfnDrawSync{nullptr};
    std::atomic<uint16_t> uLastToken{0};
    std::atomic<std::thread::id> xGXThread{};
};

Recorder& R()
{
    static Recorder s_xRecorder;
    return s_xRecorder;
}

// The gate for recording: until Init sets it, and again once Shutdown clears it, Append drops what
// it is given. The release store in Init pairs with the acquire loads, so a thread that sees true
// also sees the backend and its kind.
std::atomic<bool> s_bReady{false};

// True while this thread is inside the backend. A callback that flushes or waits there returns at
// once instead of starting a nested drain or waiting for itself.
thread_local bool t_bExecuting = false;

// An immediate-mode draw being written by this thread.
struct Immediate
{
    bool bOpen = false;
    uint8_t ePrimitive = 0;
    uint8_t uFormat = 0;
    uint16_t uCount = 0;
    uint32_t uExpected = 0;
    std::vector<uint8_t> xBytes;
};
// One for each thread, so draws written on two threads at once do not mix their bytes.
thread_local Immediate t_xImmediate;

// Rounds up to a multiple of 8: 13 becomes 16, and 16 stays 16.
uint32_t Align8(size_t n) { return static_cast<uint32_t>((n + 7) & ~size_t(7)); }

// The sum of the argument sizes without any padding between them. Six floats and a uint32_t make
// 28, which Append then rounds up to 32. The backend has to read the same types in the same order.
template <typename... Args> constexpr size_t PayloadSize() { return (size_t(0) + ... + sizeof(Args)); }

// Copies byte by byte, since after a bool, for example, the position need not be aligned for T.
template <typename T> void PutValue(uint8_t*& p, const T& xValue)
{
    std::memcpy(p, &xValue, sizeof(T));
    p += sizeof(T);
}

// Takes the records the backend may execute now (up to the breakpoint).
bool TakeExecutable(Recorder& r, std::vector<uint8_t>& rxOut)
{
    // Call this with xLock held. Nothing past the breakpoint is given out, and a breakpoint at or
    // before uTaken yields nothing at all.
    const uint64_t uLimit = std::min(r.uWritten, r.uBreakPt);
    if (uLimit <= r.uTaken)
    {
        return false;
    }
    const size_t uBytes = static_cast<size_t>(uLimit - r.uTaken);
    // When everything pending may go, the buffers are exchanged and no bytes are copied. The clear
    // drops whatever the caller's vector still held.
    if (uBytes == r.xPending.size())
    {
        rxOut.swap(r.xPending);
        r.xPending.clear();
    }
    else
    {
        // A breakpoint lies inside the list. With uTaken 100, uWritten 180 and a breakpoint at
        // 140, the first 40 bytes go out and 40 stay. The cut is made at that very byte, so a
        // breakpoint has to be the end of a record, as WritePosition returns it.
        rxOut.assign(r.xPending.begin(), r.xPending.begin() + uBytes);
        r.xPending.erase(r.xPending.begin(), r.xPending.begin() + uBytes);
    }
    r.uTaken = uLimit;
    return true;
}

// Frames asked for by WriteNextPresented, written as they are presented.
std::mutex s_xShotLock;
std::deque<std::string> s_xShotPaths;
// Lets ExecuteRecords pass a present without taking the shot lock when no picture is wanted.
std::atomic<uint32_t> s_uShotsPending{0};
std::atomic<uint32_t> s_uShotsFailed{0};

// Serves the oldest request with the frame just presented, so two requests made together get the
// next two presents, one each. The payload is the Present record's, read a second time through a
// fresh Reader.
void WritePresentedShot(BackendImpl* pxBackend, Reader xPayload)
{
    std::string szPath;
    {
        std::lock_guard<std::mutex> xGuard(s_xShotLock);
        if (s_xShotPaths.empty())
            return;
        szPath = std::move(s_xShotPaths.front());
        s_xShotPaths.pop_front();
    }
    const void* pXfb = xPayload.Get<const void*>();
    std::vector<uint8_t> xPixels;
    int iWidth = 0, iHeight = 0;
    bool bShown = pXfb == nullptr || pxBackend->ReadFrameBuffer(pXfb, xPixels, iWidth, iHeight);
    if (pXfb == nullptr)
    {
        // A black screen.
        iWidth = 640;
        iHeight = 480;
        xPixels.assign(size_t(iWidth) * iHeight * 4, 0);
        // The alpha bytes, at 3, 7, 11 and so on, are made opaque over the zeroed colours.
        for (size_t i = 3; i < xPixels.size(); i += 4)
            xPixels[i] = 255;
    }
    // A frame buffer that cannot be read back is reported but does not count as a failure; a file
    // that could not be written does.
    if (bShown && WritePNG(szPath.c_str(), xPixels.data(), iWidth, iHeight))
        Console::OS::Report("Screenshot: %s\n", szPath.c_str());
    else if (!bShown)
        Console::OS::Report("Screenshot: nothing drawn to show in %s\n", szPath.c_str());
    else
        s_uShotsFailed.fetch_add(1); // WritePNG has said why
    // Lowered last, after the file is written and a failure counted, so a caller that sees no
    // writes pending finds the failure count up to date.
    s_uShotsPending.fetch_sub(1);
}

// With bTrack, the worker's batch: r.uBatchAt follows it.
void ExecuteRecords(Recorder& r, BackendImpl* pxBackend, const std::vector<uint8_t>& xRecords, bool bTrack)
{
    size_t uAt = 0;
    while (uAt + sizeof(RecordHeader) <= xRecords.size())
    {
        RecordHeader xHeader;
        // Copied out rather than read in place, which leaves no demand on the alignment of the
        // byte buffer.
        std::memcpy(&xHeader, &xRecords[uAt], sizeof(xHeader));
        const uint8_t* pPayload = &xRecords[uAt + sizeof(RecordHeader)];
        // Set before the record runs and pointing past it. If the display's thread is given up
        // inside Execute, the takeover goes on behind this record and does not run it twice.
        if (bTrack)
            r.uBatchAt.store(uAt + sizeof(RecordHeader) + xHeader.uSize);
        pxBackend->Execute(static_cast<Op>(xHeader.uOp), Reader(pPayload, xHeader.uSize));
        // Looked at after Execute, so the backend has already handled the present when the picture
        // is read back.
        if (static_cast<Op>(xHeader.uOp) == Op::Present && s_uShotsPending.load() != 0)
        {
            WritePresentedShot(pxBackend, Reader(pPayload, xHeader.uSize));
        }
        uAt += sizeof(RecordHeader) + xHeader.uSize;
        // Raised once the record is finished, so a thread waiting for a position knows that all
        // work before it is done.
        r.uExecuted.fetch_add(sizeof(RecordHeader) + xHeader.uSize);
    }
}

// Inline backends execute when the caller flushes or waits.
void DrainInline()
{
    Recorder& r = R();
    if (!r.pxBackend || r.bThreaded || t_bExecuting)
    {
        return;
    }
    std::lock_guard<std::recursive_mutex> xExec(r.xInlineExecution);
    std::vector<uint8_t> xRecords;
    // Executing may itself record more, as when a token callback draws, so this goes on until
    // nothing may be taken.
    for (;;)
    {
        {
            // The lock covers the taking alone. Callbacks run without it and can record; holding
            // it through ExecuteRecords would deadlock them in Append.
            std::lock_guard<std::mutex> xGuard(r.xLock);
            if (!TakeExecutable(r, xRecords))
            {
                break;
            }
        }
        t_bExecuting = true;
        ExecuteRecords(r, r.pxBackend.get(), xRecords, false);
        t_bExecuting = false;
        xRecords.clear();
    }
}

// The worker: starts its backend (bStart), then executes what is recorded
// until Shutdown. One on the display's thread pumps the window's events
// while no records come.
void WorkerLoop(Recorder* pr, BackendImpl* pxBackend, std::shared_ptr<WorkerAnswer> pxAnswer, bool bStart)
{
    Recorder& r = *pr;
    // Stays set for the whole life of the worker, since all its callbacks run on this thread.
    t_bExecuting = true;
    if (bStart)
    {
        const bool bStarted = pxBackend->Start();
        // Init polls this value, so it has to be set on failure too or Init would go on waiting.
        pxAnswer->iStarted.store(bStarted ? 1 : 0);
        if (!bStarted)
        {
            pxAnswer->bEnded.store(true);
            return;
        }
    }
    const bool bPumps = pxBackend->OnTheDisplay();
    for (;;)
    {
        {
            std::unique_lock<std::mutex> xGuard(r.xLock);
            bool bTook = false;
            for (;;)
            {
                // Read before TakeExecutable moves uTaken to the end of the batch; a takeover
                // needs the position where the batch began.
                const uint64_t uStart = r.uTaken;
                bTook = TakeExecutable(r, r.xBatch);
                if (bTook)
                {
                    r.uBatchStart = uStart;
                    r.uBatchAt.store(0);
                }
                // Records win over a stop: the worker leaves only when nothing more may be taken,
                // so what was recorded before the stop is still executed.
                if (bTook || r.bStop)
                    break;
                // A worker without a window sleeps until it is called. One with a window wakes
                // after 4 ms without a call to pump events, and lets go of the lock meanwhile so
                // that other threads can record.
                if (!bPumps)
                    r.xWake.wait(xGuard);
                else if (r.xWake.wait_for(xGuard, std::chrono::milliseconds(4)) == std::cv_status::timeout)
                {
                    xGuard.unlock();
                    pxBackend->Pump();
                    xGuard.lock();
                }
            }
            if (!bTook)
            {
                break;
            }
        }
        ExecuteRecords(r, pxBackend, r.xBatch, true);
        r.xBatch.clear();
        r.uBatchAt.store(0);
        pxBackend->Idle();
        {
            // The empty lock is needed. A waiter tests uExecuted under xLock and then sleeps;
            // passing through the lock makes sure it has either seen the new value or is already
            // asleep when the notify comes. Without it the call could fall between the two and be
            // lost.
            std::lock_guard<std::mutex> xGuard(r.xLock);
        }
        r.xProgress.notify_all();
    }
    pxBackend->Stop();
    // Set last, because for a worker on the display's thread Init and Shutdown destroy the backend
    // once they see it.
    pxAnswer->bEnded.store(true);
}

// What goes on executing once the window's display has gone: nothing is
// drawn (and nothing decoded: the state the draws were set up with went
// with the display's thread), but the game's waits on the graphics, its
// tokens and its calls, are answered.
class DisplayGoneBackend : public BackendImpl
{
public:
    bool Threaded() const override { return true; }
    void Execute(Op eOp, Reader xPayload) override
    {
        // The remaining ops are ignored. These two have someone waiting for them: a token
        // callback, or the caller of RunOnBackend.
        if (eOp == Op::DrawSync)
        {
            DeliverToken(xPayload.Get<uint16_t>());
        }
        else if (eOp == Op::HostCall)
        {
            (*xPayload.Get<const std::function<void()>*>())();
        }
    }
};

// The display's thread was given up with the worker on it (held where the
// display's loss met it, or left where the display stopped answering): a
// worker of its own goes on without the display, from the record after the
// one it was held in, so that the game's waits on the graphics (the frames'
// tokens) are answered as they are once the display has gone. What the
// held thread uses stays as it is.
void TakeOverFromTheDisplay(Recorder& r)
{
    // Several waiting threads may get here at once. The first clears bOnDisplay, and the others,
    // let in one by one, find it false and leave.
    std::lock_guard<std::mutex> xOnce(r.xTakeOver);
    if (!r.bOnDisplay.load() || !DisplayThreadGivenUp())
    {
        return;
    }
    {
        std::lock_guard<std::mutex> xGuard(r.xLock);
        // An empty batch means that the worker held no records, so the positions are right as they
        // stand.
        if (!r.xBatch.empty())
        {
            // The part of the batch not yet begun goes back in front of the pending records. With
            // a batch from 1000 of 300 bytes and uBatchAt 120, the last 180 bytes return and
            // uTaken and uExecuted become 1120. The record under way thereby counts as executed,
            // or waits for it would not end.
            const size_t uAt = std::min(r.uBatchAt.load(), r.xBatch.size());
            std::vector<uint8_t> xRest(r.xBatch.begin() + std::ptrdiff_t(uAt), r.xBatch.end());
            r.xPending.insert(r.xPending.begin(), xRest.begin(), xRest.end());
            r.uTaken = r.uBatchStart + uAt;
            r.uExecuted.store(r.uTaken);
        }
        // Never freed: the held thread may be inside it.
        (void)r.pxBackend.release();
        r.pxBackend.reset(new DisplayGoneBackend());
        r.eKind.store(BACKEND_NULL);
        r.bOnDisplay.store(false);
        // A fresh answer, since the worker given up still holds the old one and may yet write to
        // it.
        r.pxAnswer = std::make_shared<WorkerAnswer>();
    }
    // The last argument is false: the new worker does not call Start and goes straight to the
    // records. It finds bStop as it was, so a takeover during Shutdown works off the list and
    // ends.
    r.xWorker = Console::OS::StartHostThread("the graphics", WorkerLoop, &r, r.pxBackend.get(), r.pxAnswer, false);
    r.xProgress.notify_all();
}

// Whether the worker on the display's thread has been given up (checked,
// or given up now for a display that does not answer or a stop), and
// taken over if so.
void TakeOverIfTheDisplayIsGivenUp(Recorder& r)
{
    if (r.bOnDisplay.load() && GiveUpOnTheDisplayIfStuck())
    {
        TakeOverFromTheDisplay(r);
    }
}

// Copies the arguments one after another behind a header, as one record. A pointer travels as an
// address, not as the data behind it. Before Init has succeeded and after Shutdown the call is
// dropped without a word.
template <typename... Args> void Append(Op eOp, const Args&... xArgs)
{
    if (!s_bReady.load(std::memory_order_acquire))
    {
        return;
    }
    Recorder& r = R();
    const uint32_t uSize = Align8(PayloadSize<Args...>());
    bool bWake = false;
    {
        std::lock_guard<std::mutex> xGuard(r.xLock);
        const size_t uAt = r.xPending.size();
        // resize fills the new bytes with zeros, so the padding at the end of the payload is zero
        // as well.
        r.xPending.resize(uAt + sizeof(RecordHeader) + uSize);
        uint8_t* p = &r.xPending[uAt];
        RecordHeader xHeader{static_cast<uint16_t>(eOp), 0, uSize};
        PutValue(p, xHeader);
        (PutValue(p, xArgs), ...);
        r.uWritten += sizeof(RecordHeader) + uSize;
        bWake = r.bThreaded && r.xPending.size() >= kWakeBytes;
    }
    // Notified after the lock is released, so the worker does not wake merely to wait for it.
    // Below the limit the records stay until a flush, a wait or a later wake.
    if (bWake)
    {
        r.xWake.notify_one();
    }
}

// A record whose payload is a fixed part followed by bytes.
template <typename Head> void AppendWithBytes(Op eOp, const Head& xHead, const uint8_t* pBytes, size_t uBytes)
{
    if (!s_bReady.load(std::memory_order_acquire))
    {
        return;
    }
    Recorder& r = R();
    const uint32_t uSize = Align8(sizeof(Head) + uBytes);
    {
        std::lock_guard<std::mutex> xGuard(r.xLock);
        const size_t uAt = r.xPending.size();
        r.xPending.resize(uAt + sizeof(RecordHeader) + uSize);
        uint8_t* p = &r.xPending[uAt];
        RecordHeader xHeader{static_cast<uint16_t>(eOp), 0, uSize};
        PutValue(p, xHeader);
        PutValue(p, xHead);
        // An empty vector may give a null pointer, which memcpy must not be handed even for no
        // bytes.
        if (uBytes != 0)
        {
            std::memcpy(p, pBytes, uBytes);
        }
        r.uWritten += sizeof(RecordHeader) + uSize;
    }
    // The test looks at this record alone, not at all that is pending: one large record wakes the
    // worker at once.
    if (r.bThreaded && uSize >= kWakeBytes)
    {
        r.xWake.notify_one();
    }
}

// Waits until the backend has executed everything before uPosition, or everything before the
// breakpoint if that comes first, since records behind a breakpoint would keep the caller here for
// good.
void WaitExecuted(uint64_t uPosition)
{
    Recorder& r = R();
    if (!r.pxBackend)
    {
        return;
    }
    if (!r.bThreaded)
    {
        // Draining runs all that may run, so the position needs no check here.
        DrainInline();
        return;
    }
    if (t_bExecuting)
    {
        return; // a callback on the worker cannot wait for the worker
    }
    std::unique_lock<std::mutex> xGuard(r.xLock);
    // The records waited for may be too few to have woken the worker, so it is called here.
    r.xWake.notify_one();
    // On the display's thread, a wait with a limit that answers a stop.
    while (r.uExecuted.load() < std::min(uPosition, r.uBreakPt))
    {
        if (!r.bOnDisplay.load())
        {
            r.xProgress.wait(xGuard);
        }
        else if (r.xProgress.wait_for(xGuard, std::chrono::milliseconds(5)) == std::cv_status::timeout)
        {
            // The takeover locks xLock itself, and the mutex is not recursive, so it has to be let
            // go first.
            xGuard.unlock();
            TakeOverIfTheDisplayIsGivenUp(r);
            xGuard.lock();
        }
    }
}

// Writes bytes of an immediate-mode vertex, big-endian as in a list.
void PutImmediate(const void* pBytes, size_t uSize)
{
    Immediate& x = t_xImmediate;
    // Vertex data outside Begin and End is ignored without a message.
    if (!x.bOpen)
    {
        return;
    }
    const uint8_t* p = static_cast<const uint8_t*>(pBytes);
    x.xBytes.insert(x.xBytes.end(), p, p + uSize);
}

void PutBE16(uint16_t u)
{
    const uint8_t ab[2] = {uint8_t(u >> 8), uint8_t(u)};
    PutImmediate(ab, 2);
}

void PutBE32(uint32_t u)
{
    const uint8_t ab[4] = {uint8_t(u >> 24), uint8_t(u >> 16), uint8_t(u >> 8), uint8_t(u)};
    PutImmediate(ab, 4);
}

void PutF32(float f)
{
    uint32_t u;
    // Copies the bit pattern, not the value: 1.0f is written as 3F 80 00 00.
    std::memcpy(&u, &f, 4);
    PutBE32(u);
}
} // namespace

void Warn(const char* szFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, szFormat);
    const std::string szText = Console::OS::FormatWhole(szFormat, xArgs);
    va_end(xArgs);
    Console::OS::Report("GX: %s\n", szText.c_str());
}

// Runs on the thread that executes records, when the token's record is reached. The token is
// stored before the callback is called, so ReadDrawSync inside the callback already returns it.
// Interrupts stay locked across both steps, and the callback should therefore be short.
void DeliverToken(uint16_t uToken)
{
    Recorder& r = R();
    Console::OS::LockInterrupts();
    r.uLastToken.store(uToken);
    DrawSyncCallback pfn = r.pfnDrawSync.load();
    if (pfn != nullptr)
    {
        pfn(uToken);
    }
    Console::OS::UnlockInterrupts();
}

void RunOnBackend(const std::function<void()>& pfnCall)
{
    if (!s_bReady.load())
    {
        return;
    }
    // The record carries just the address of the caller's function object, which therefore has to
    // live until the record has been executed.
    const std::function<void()>* pCall = &pfnCall;
    Append(Op::HostCall, pCall);
    Flush();
    WaitExecuted(R().uWritten);
}

// ---- start-up ---------------------------------------------------------------------------

bool Init(const Config& xConfig)
{
    // Ends an earlier run first, so Init may be called again to change the backend. This has to
    // come before the positions are reset, because the old worker still uses them.
    Shutdown();
    Console::OS::SetWidePicture(xConfig.bWideScreen);
    ResetVertexReports();
    {
        // Pictures asked for in the earlier run but not yet written are forgotten.
        std::lock_guard<std::mutex> xGuard(s_xShotLock);
        s_xShotPaths.clear();
        s_uShotsPending.store(0);
        s_uShotsFailed.store(0);
    }
    Recorder& r = R();
    std::unique_ptr<BackendImpl> pxBackend;
    switch (xConfig.eBackend)
    {
    case BACKEND_CAPTURE:
        pxBackend.reset(CreateCaptureBackend());
        break;
    case BACKEND_GL:
        pxBackend.reset(CreateGLBackend(xConfig));
        break;
    default:
        pxBackend.reset(CreateNullBackend());
        break;
    }
    r.szInitError.clear();
    {
        // Positions start again at 0, so one remembered from an earlier run no longer means
        // anything.
        std::lock_guard<std::mutex> xGuard(r.xLock);
        r.xPending.clear();
        r.uWritten = r.uTaken = 0;
        r.uExecuted = 0;
        r.uPresentEnd = 0;
        r.uBreakPt = kNoBreakPt;
        r.bStop = false;
        r.xShadow = State();
        r.uLastToken = 0;
    }
    // The backend, its kind and bThreaded are set before s_bReady, because other threads read them
    // as soon as they see it true.
    r.bThreaded = pxBackend->Threaded();
    r.pxBackend = std::move(pxBackend);
    r.eKind.store(xConfig.eBackend);
    if (r.bThreaded)
    {
        // Shared rather than kept on this stack: a worker that was given up may write its answer
        // after Init has returned.
        auto pxAnswer = std::make_shared<WorkerAnswer>();
        BackendImpl* pxWorking = r.pxBackend.get();
        const bool bOnDisplay = pxWorking->OnTheDisplay();
        r.pxAnswer = pxAnswer;
        r.bOnDisplay.store(bOnDisplay);
        bool bAnswered = true;
        if (bOnDisplay)
        {
            // The display's thread makes the window; a display that goes or
            // stops answering meanwhile gives it up, and it never touches
            // what it was given again.
            Recorder* pr = &r;
            bAnswered = RunOnTheDisplayThread([pr, pxWorking, pxAnswer] { WorkerLoop(pr, pxWorking, pxAnswer, true); }) &&
                        WaitOnTheDisplayThread([&pxAnswer] { return pxAnswer->iStarted.load() >= 0; });
        }
        else
        {
            r.xWorker = Console::OS::StartHostThread("the graphics", WorkerLoop, &r, pxWorking, pxAnswer, true);
            // Start runs on the worker, so its result is polled here every millisecond.
            while (pxAnswer->iStarted.load() < 0)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        // There are two ways to fail: the display gave no answer (bAnswered false), or Start
        // itself failed (iStarted 0).
        if (!bAnswered || pxAnswer->iStarted.load() != 1)
        {
            // A worker that ended is waited for; one given up keeps its backend.
            if (bAnswered && bOnDisplay)
            {
                // bAnswered is set anew, because the display may also be lost while its worker is
                // ending.
                bAnswered = WaitOnTheDisplayThread([&pxAnswer] { return pxAnswer->bEnded.load(); });
            }
            else if (bAnswered)
            {
                r.xWorker.join();
            }
            // The error is read while the backend still exists; the branch below may destroy it.
            r.szInitError = bAnswered ? r.pxBackend->Error() : "the display was lost";
            // A worker that has ended no longer touches its backend, which can be destroyed. One
            // given up may still be inside it, so the pointer is let go without a delete.
            if (bAnswered)
            {
                r.pxBackend.reset();
            }
            else
            {
                (void)r.pxBackend.release();
            }
            r.bOnDisplay.store(false);
            r.bThreaded = false;
            // The display's loss has had its one line.
            if (!Console::OS::IsDisplayLost())
                Warn("no graphics: %s", r.szInitError.c_str());
            return false;
        }
    }
    else if (!r.pxBackend->Start())
    {
        r.szInitError = r.pxBackend->Error();
        r.pxBackend.reset();
        return false;
    }
    // The last step of a successful start. From here on recorded calls are kept.
    s_bReady.store(true, std::memory_order_release);
    return true;
}

void Shutdown()
{
    Recorder& r = R();
    if (!r.pxBackend)
    {
        return;
    }
    // The order matters. With a breakpoint left in place DrawDone would stop at it and the records
    // behind it would stay; once it is gone everything is executed, and then recording is closed
    // before the worker is told to stop.
    DisableBreakPt();
    DrawDone();
    s_bReady.store(false, std::memory_order_release);
    if (r.bThreaded)
    {
        {
            // Set under the lock, so a worker that has just tested bStop cannot go to sleep and
            // miss it.
            std::lock_guard<std::mutex> xGuard(r.xLock);
            r.bStop = true;
        }
        r.xWake.notify_all();
        // A worker on the display's thread closes the window; one given up
        // meanwhile is taken over, and the worker that takes over ends.
        std::shared_ptr<WorkerAnswer> pxAnswer;
        {
            // Locked for the copy alone: TakeOverFromTheDisplay below takes the same mutex, and
            // holding it here would deadlock.
            std::lock_guard<std::mutex> xOnce(r.xTakeOver);
            pxAnswer = r.pxAnswer;
        }
        if (r.bOnDisplay.load() && !WaitOnTheDisplayThread([&pxAnswer] { return pxAnswer->bEnded.load(); }))
        {
            TakeOverFromTheDisplay(r);
        }
        std::lock_guard<std::mutex> xOnce(r.xTakeOver);
        // There is no thread to join when the worker ran on the display's thread and ended there.
        if (r.xWorker.joinable())
        {
            r.xWorker.join();
        }
        r.bOnDisplay.store(false);
    }
    else
    {
        r.pxBackend->Stop();
    }
    // Destroyed last, when no worker can be executing on it any more.
    r.pxBackend.reset();
    r.bThreaded = false;
}

bool IsInitialised() { return s_bReady.load(); }

Backend GetBackend() { return R().eKind; }

const char* GetInitError() { return R().szInitError.c_str(); }

// ---- frame and synchronisation ----------------------------------------------------------------

void Flush()
{
    // The retrace clock presents (and flushes) from its own thread, which
    // starts before the graphics: the backend and its kind are read only
    // once Init has published them.
    if (!s_bReady.load(std::memory_order_acquire))
    {
        return;
    }
    Recorder& r = R();
    if (r.bThreaded)
    {
        // Each flush is also a chance to notice a display that was given up, so a game that
        // flushes but does not wait gets its new worker too.
        TakeOverIfTheDisplayIsGivenUp(r);
        r.xWake.notify_one();
    }
    else
    {
        DrainInline();
    }
}

// Waits for what had been recorded by the time of the call, by this or another thread. Records
// added later are not waited for, and a breakpoint ends the wait early.
void DrawDone()
{
    Flush();
    WaitExecuted(WritePosition());
}

void PixModeSync() { Append(Op::PixModeSync); }

void SkipDraws(bool bSkip) { Append(Op::SkipDraws, bSkip); }

void WriteNextPresented(const char* szPath)
{
    std::lock_guard<std::mutex> xGuard(s_xShotLock);
    // The path goes in before the count rises, so an executor that sees the count finds the path.
    s_xShotPaths.emplace_back(szPath);
    s_uShotsPending.fetch_add(1);
}

uint32_t PresentedWritesPending() { return s_uShotsPending.load(); }

uint32_t PresentedWritesFailed() { return s_uShotsFailed.load(); }

void PresentXfb(const void* pXfb)
{
    Append(Op::Present, pXfb);
    // Taken after the record was appended. If another thread records in between, the position lies
    // a little further on, and PresentPending stays true a little longer.
    R().uPresentEnd.store(WritePosition());
    Flush();
}

// True from the recording of a present until the backend has executed past it. Both positions
// start at 0, so nothing is pending before the first one.
bool PresentPending() { return R().uExecuted.load() < R().uPresentEnd.load(); }

// Returns the callback that was set before, so a caller can put it back. Null turns the calls off.
DrawSyncCallback SetDrawSyncCallback(DrawSyncCallback pfnCallback) { return R().pfnDrawSync.exchange(pfnCallback); }

// The token is a record like any other, so it is delivered once the backend has executed all that
// was recorded before it.
void SetDrawSync(uint16_t uToken) { Append(Op::DrawSync, uToken); }

uint16_t ReadDrawSync() { return R().uLastToken.load(); }

uint64_t WritePosition()
{
    Recorder& r = R();
    std::lock_guard<std::mutex> xGuard(r.xLock);
    return r.uWritten;
}

// Sets where execution has to stop; what is already executed or taken is not called back. The
// worker is woken because it may be waiting at the old breakpoint. An inline backend goes on at
// the next flush or wait.
void EnableBreakPt(uint64_t uPosition)
{
    Recorder& r = R();
    {
        std::lock_guard<std::mutex> xGuard(r.xLock);
        r.uBreakPt = uPosition;
    }
    r.xWake.notify_one();
}

void DisableBreakPt() { EnableBreakPt(kNoBreakPt); }

// Counts what is waiting and what an executor has taken but not finished. With 500 bytes written
// and 380 executed it returns 120.
uint64_t PendingBytes()
{
    Recorder& r = R();
    std::lock_guard<std::mutex> xGuard(r.xLock);
    return r.uWritten - r.uExecuted.load();
}

// Remembers the calling thread for IsCurrentThread. Recording does not check it, and other threads
// may record as well.
void SetCurrentThread() { R().xGXThread.store(std::this_thread::get_id()); }

bool IsCurrentThread() { return R().xGXThread.load() == std::this_thread::get_id(); }

void InvalidateVtxCache() { Append(Op::InvalidateVtxCache); }

void InvalidateTexAll() { Append(Op::InvalidateTexAll); }

// ---- frame-buffer copies ------------------------------------------------------------------------

void SetCopyClear(Color xColor, uint32_t uZ24) { Append(Op::SetCopyClear, xColor, uZ24); }

void SetCopyFilter(bool bAA, const uint8_t (*)[2], bool bVFilter, const uint8_t* pVFilter)
{
    // The weights used when the caller passes none: 21 + 22 + 21 = 64, all on the three middle
    // entries. A caller's filter must hold 7 bytes.
    uint8_t auFilter[7] = {0, 0, 21, 22, 21, 0, 0};
    if (pVFilter != nullptr)
    {
        std::memcpy(auFilter, pVFilter, 7);
    }
    // Arrays are copied whole, so all 7 weights travel in the record.
    Append(Op::SetCopyFilter, bAA, bVFilter, auFilter);
}

void SetDispCopySrc(uint16_t uLeft, uint16_t uTop, uint16_t uWidth, uint16_t uHeight)
{
    Append(Op::SetDispCopySrc, uLeft, uTop, uWidth, uHeight);
}

void SetDispCopyDst(uint16_t uWidth, uint16_t uHeight) { Append(Op::SetDispCopyDst, uWidth, uHeight); }

uint32_t SetDispCopyYScale(float fScale)
{
    Append(Op::SetDispCopyYScale, fScale);
    const uint16_t uSrcHeight = R().xShadow.auDispCopySrc[3];
    return fScale > 0.0f ? static_cast<uint32_t>(uSrcHeight * fScale + 0.5f) : 0;
}

float GetYScaleFactor(uint16_t uEfbHeight, uint16_t uXfbHeight)
{
    // A source height of 0 gives 1 instead of a division by zero. Otherwise 448 lines shown on 480
    // give about 1.071.
    return uEfbHeight == 0 ? 1.0f : static_cast<float>(uXfbHeight) / static_cast<float>(uEfbHeight);
}

void SetDispCopyGamma(uint8_t eGamma) { Append(Op::SetDispCopyGamma, eGamma); }

void CopyDisp(void* pXfb, bool bClear) { Append(Op::CopyDisp, pXfb, bClear); }

void SetTexCopySrc(uint16_t uLeft, uint16_t uTop, uint16_t uWidth, uint16_t uHeight)
{
    Append(Op::SetTexCopySrc, uLeft, uTop, uWidth, uHeight);
}

void SetTexCopyDst(uint16_t uWidth, uint16_t uHeight, uint32_t eFormat, bool bMipmap)
{
    Append(Op::SetTexCopyDst, uWidth, uHeight, eFormat, bMipmap);
}

void CopyTex(void* pDest, bool bClear) { Append(Op::CopyTex, pDest, bClear); }

uint32_t GetTexBufferSize(uint16_t uWidth, uint16_t uHeight, uint32_t eFormat, bool bMipmap, uint8_t uMaxLod)
{
    // A format for which TPL gives no image size is sized as a copy instead, without regard to
    // mipmaps.
    if (Console::TPL::ImageByteSize(eFormat, uWidth, uHeight) != 0)
    {
        // uMaxLod is passed as the number of levels. Without mipmaps, or with a uMaxLod of 0 or 1,
        // one level is counted.
        return Console::TPL::MipmapByteSize(eFormat, uWidth, uHeight, bMipmap && uMaxLod > 1 ? uMaxLod : 1);
    }
    return Console::TPL::CopyByteSize(eFormat, uWidth, uHeight, false);
}

// ---- pixel pipeline ----------------------------------------------------------------------------------

void SetViewport(float fLeft, float fTop, float fWidth, float fHeight, float fNear, float fFar)
{
    // Shares its op with SetViewportJitter, so the payload needs the same seven values. All ones
    // in the field's place sets the plain viewport apart.
    Append(Op::SetViewport, fLeft, fTop, fWidth, fHeight, fNear, fFar, uint32_t(0xFFFFFFFF));
}

void SetViewportJitter(float fLeft, float fTop, float fWidth, float fHeight, float fNear, float fFar,
                       uint32_t uField)
{
    Append(Op::SetViewport, fLeft, fTop, fWidth, fHeight, fNear, fFar, uField);
}

void SetScissor(uint32_t uLeft, uint32_t uTop, uint32_t uWidth, uint32_t uHeight)
{
    Append(Op::SetScissor, uLeft, uTop, uWidth, uHeight);
}

void SetZMode(bool bCompare, CompareFunc eFunc, bool bUpdate) { Append(Op::SetZMode, bCompare, eFunc, bUpdate); }

void SetZCompLoc(bool bBeforeTexturing) { Append(Op::SetZCompLoc, bBeforeTexturing); }

void SetZScaleOffset(float fScale, float fOffset) { Append(Op::SetZScaleOffset, fScale, fOffset); }

void SetBlendMode(BlendMode eType, BlendFactor eSrc, BlendFactor eDst, LogicOp eOp)
{
    Append(Op::SetBlendMode, eType, eSrc, eDst, eOp);
}

void SetAlphaCompare(CompareFunc eComp0, uint8_t uRef0, AlphaOp eOp, CompareFunc eComp1, uint8_t uRef1)
{
    Append(Op::SetAlphaCompare, eComp0, uRef0, eOp, eComp1, uRef1);
}

void SetCullMode(CullMode eMode) { Append(Op::SetCullMode, eMode); }

void SetColorUpdate(bool bUpdate) { Append(Op::SetColorUpdate, bUpdate); }

void SetAlphaUpdate(bool bUpdate) { Append(Op::SetAlphaUpdate, bUpdate); }

void SetDither(bool bDither) { Append(Op::SetDither, bDither); }

// ---- vertices ------------------------------------------------------------------------------------------

void SetVtxAttrFmt(uint32_t uFormat, Attr eAttr, uint32_t eCount, uint32_t eType, uint8_t uFrac)
{
    // Both values index the shadow's tables, so a call out of range is dropped before it can write
    // beside them, and it is not recorded either.
    if (uFormat >= kVertexFormats || eAttr >= VA_MAX_ATTR)
    {
        Warn("vertex format %u attribute %u out of range", uFormat, unsigned(eAttr));
        return;
    }
    {
        Recorder& r = R();
        std::lock_guard<std::mutex> xGuard(r.xLock);
        // The shadow changes now, the backend's state when it reaches the record. Begin needs the
        // caller's view at once to work out how many bytes its vertices take.
        r.xShadow.aaxVat[uFormat][eAttr] = {uint8_t(eCount), uint8_t(eType), uFrac};
    }
    Append(Op::SetVtxAttrFmt, uFormat, eAttr, eCount, eType, uFrac);
}

void ClearVtxDesc()
{
    {
        Recorder& r = R();
        std::lock_guard<std::mutex> xGuard(r.xLock);
        // Cleared at once like the other shadow values, so a Begin after this call does not count
        // attributes described earlier.
        std::memset(r.xShadow.aeVcd, 0, sizeof(r.xShadow.aeVcd));
    }
    Append(Op::ClearVtxDesc);
}

void SetVtxDesc(Attr eAttr, AttrType eType)
{
    // The attribute indexes the shadow's table, so it is checked before the write.
    if (eAttr >= VA_MAX_ATTR)
    {
        Warn("vertex attribute %u out of range", unsigned(eAttr));
        return;
    }
    {
        Recorder& r = R();
        std::lock_guard<std::mutex> xGuard(r.xLock);
        r.xShadow.aeVcd[eAttr] = static_cast<uint8_t>(eType);
    }
    Append(Op::SetVtxDesc, eAttr, eType);
}

void SetArray(Attr eAttr, const void* pData, uint32_t uSize, uint32_t uStride, ByteOrder eOrder)
{
    // Records where the array lies, not its contents.
    Append(Op::SetArray, eAttr, pData, uSize, uStride, eOrder);
}

// Starts collecting a draw on this thread. Nothing is recorded until End, so state set between the
// two is recorded ahead of the draw and applies to it.
void Begin(Primitive ePrimitive, uint32_t uFormat, uint16_t uCount)
{
    Immediate& x = t_xImmediate;
    if (x.bOpen)
    {
        Warn("Begin inside Begin: the open draw is dropped");
    }
    x.bOpen = true;
    x.ePrimitive = ePrimitive;
    // The low three bits count: format 9 is taken as 1.
    x.uFormat = static_cast<uint8_t>(uFormat & 7);
    x.uCount = uCount;
    x.xBytes.clear();
    Recorder& r = R();
    std::lock_guard<std::mutex> xGuard(r.xLock);
    // The size is fixed here, from the description as it stands now. If it gives 16 bytes a
    // vertex, a draw of 3 vertices expects 48 bytes, and a description changed before End does not
    // alter that.
    x.uExpected = VertexSize(r.xShadow, x.uFormat) * uCount;
}

// This and the vertex calls after it append raw bytes and do not look at the description. The
// caller must send the attributes in the described order and with the described types; End can
// notice a wrong total but not a wrong order.
void Position3f32(float fX, float fY, float fZ)
{
    PutF32(fX);
    PutF32(fY);
    PutF32(fZ);
}

void Position2f32(float fX, float fY)
{
    PutF32(fX);
    PutF32(fY);
}

void Position3s16(int16_t iX, int16_t iY, int16_t iZ)
{
    PutBE16(uint16_t(iX));
    PutBE16(uint16_t(iY));
    PutBE16(uint16_t(iZ));
}

void Position2s16(int16_t iX, int16_t iY)
{
    PutBE16(uint16_t(iX));
    PutBE16(uint16_t(iY));
}

// The index calls write the same bytes whichever attribute they are named for; one byte here and
// two, high byte first, in the x16 forms.
void Position1x8(uint8_t uIndex) { PutImmediate(&uIndex, 1); }
void Position1x16(uint16_t uIndex) { PutBE16(uIndex); }

void Normal3f32(float fX, float fY, float fZ)
{
    PutF32(fX);
    PutF32(fY);
    PutF32(fZ);
}

void Normal1x8(uint8_t uIndex) { PutImmediate(&uIndex, 1); }
void Normal1x16(uint16_t uIndex) { PutBE16(uIndex); }
// Red is the top byte: 0x11223344 writes 11 22 33 44, the same as Color4u8(0x11, 0x22, 0x33,
// 0x44).
void Color1u32(uint32_t uRGBA) { PutBE32(uRGBA); }

void Color4u8(uint8_t uR, uint8_t uG, uint8_t uB, uint8_t uA)
{
    const uint8_t ab[4] = {uR, uG, uB, uA};
    PutImmediate(ab, 4);
}

void Color3u8(uint8_t uR, uint8_t uG, uint8_t uB)
{
    const uint8_t ab[3] = {uR, uG, uB};
    PutImmediate(ab, 3);
}

void Color1u16(uint16_t uPacked) { PutBE16(uPacked); }
void Color1x8(uint8_t uIndex) { PutImmediate(&uIndex, 1); }
void Color1x16(uint16_t uIndex) { PutBE16(uIndex); }

void TexCoord2f32(float fS, float fT)
{
    PutF32(fS);
    PutF32(fT);
}

void TexCoord2s16(int16_t iS, int16_t iT)
{
    PutBE16(uint16_t(iS));
    PutBE16(uint16_t(iT));
}

void TexCoord2u8(uint8_t uS, uint8_t uT)
{
    const uint8_t ab[2] = {uS, uT};
    PutImmediate(ab, 2);
}

void TexCoord1x8(uint8_t uIndex) { PutImmediate(&uIndex, 1); }
void TexCoord1x16(uint16_t uIndex) { PutBE16(uIndex); }
void MatrixIndex1x8(uint8_t uIndex) { PutImmediate(&uIndex, 1); }

void End()
{
    Immediate& x = t_xImmediate;
    if (!x.bOpen)
    {
        Warn("End without Begin");
        return;
    }
    // Closed before the checks, so a dropped draw does not leave the next Begin complaining.
    x.bOpen = false;
    // An expected size of 0 comes from a draw of no vertices or a description without any bytes. A
    // wrong size would make the backend read vertices across their borders, so the draw is left
    // out.
    if (x.uExpected == 0 || x.xBytes.size() != x.uExpected)
    {
        Warn("draw of %u vertices wrote %zu bytes where its format needs %u: dropped", unsigned(x.uCount),
             x.xBytes.size(), x.uExpected);
        return;
    }
    // The fields fill 1 + 1 + 2 + 4 = 8 bytes without padding, and the vertex bytes follow
    // directly. A change here needs the same change where the backend reads Op::Draw.
    struct DrawHead
    {
        uint8_t ePrimitive;
        uint8_t uFormat;
        uint16_t uCount;
        uint32_t uBytes;
    } xHead = {x.ePrimitive, x.uFormat, x.uCount, static_cast<uint32_t>(x.xBytes.size())};
    // The bytes are copied into the record, so the next Begin may clear and reuse the buffer.
    AppendWithBytes(Op::Draw, xHead, x.xBytes.data(), x.xBytes.size());
}

// The list is recorded by address and size, and its commands are not copied.
void CallDisplayList(const void* pList, uint32_t uSize) { Append(Op::CallDisplayList, pList, uSize); }

// ---- matrices and texture coordinates ------------------------------------------------------------------

void SetProjection(const float (*pMtx)[4], ProjectionType eType)
{
    // The values are copied into the record now, so the caller may change its matrix as soon as
    // the call returns. The other matrix loads work the same way.
    Matrix44 x;
    std::memcpy(x.af, pMtx, sizeof(x.af));
    Append(Op::SetProjection, x, eType);
}

void LoadPosMtxImm(const float (*pMtx)[4], uint32_t uId)
{
    Matrix34 x;
    std::memcpy(x.af, pMtx, sizeof(x.af));
    Append(Op::LoadPosMtx, x, uId);
}

void LoadNrmMtxImm(const float (*pMtx)[4], uint32_t uId)
{
    Matrix33 x;
    // The source rows have four floats and the target rows three, so one block copy would shift
    // the second and third row. The fourth column is left out.
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            x.af[i][j] = pMtx[i][j];
        }
    }
    Append(Op::LoadNrmMtx, x, uId);
}

void LoadNrmMtxImm3x3(const float (*pMtx)[3], uint32_t uId)
{
    Matrix33 x;
    // Here the source rows are three floats wide as well, so the matrix can be copied in one
    // piece.
    std::memcpy(x.af, pMtx, sizeof(x.af));
    Append(Op::LoadNrmMtx, x, uId);
}

void SetCurrentMtx(uint32_t uId) { Append(Op::SetCurrentMtx, uId); }

void LoadTexMtxImm(const float (*pMtx)[4], uint32_t uId, TexMtxType eType)
{
    Matrix34 x = {};
    // For a 2x4 matrix just two rows are read, so the caller's array need not have a third.
    std::memcpy(x.af, pMtx, (eType == MTX_2x4 ? 2 : 3) * sizeof(x.af[0]));
    if (eType == MTX_2x4)
    {
        // The third row becomes 0 0 1 0, which passes the third coordinate through unchanged.
        x.af[2][2] = 1.0f;
    }
    Append(Op::LoadTexMtx, x, uId, eType);
}

void SetNumTexGens(uint8_t uCount) { Append(Op::SetNumTexGens, uCount); }

void SetTexCoordGen2(uint8_t uCoord, TexGenType eType, TexGenSrc eSrc, uint32_t uMtx, bool bNormalise,
                     uint32_t uPostMtx)
{
    Append(Op::SetTexCoordGen, uCoord, eType, eSrc, uMtx, bNormalise, uPostMtx);
}

void SetTexCoordGen(uint8_t uCoord, TexGenType eType, TexGenSrc eSrc, uint32_t uMtx)
{
    // The short form: no normalising, and the identity as the second matrix.
    SetTexCoordGen2(uCoord, eType, eSrc, uMtx, false, PTIDENTITY);
}

void SetTexCoordScaleManually(uint8_t uCoord, bool bEnable, uint16_t uScaleS, uint16_t uScaleT)
{
    Append(Op::SetTexCoordScale, uCoord, bEnable, uScaleS, uScaleT);
}

void SetTexCoordBias(uint8_t uCoord, bool bBiasS, bool bBiasT) { Append(Op::SetTexCoordBias, uCoord, bBiasS, bBiasT); }

// ---- lighting --------------------------------------------------------------------------------------------

void InitLightColor(LightObj& rxLight, Color xColor) { rxLight.xColor = xColor; }

void InitLightPos(LightObj& rxLight, float fX, float fY, float fZ)
{
    rxLight.afPos[0] = fX;
    rxLight.afPos[1] = fY;
    rxLight.afPos[2] = fZ;
}

void InitLightDir(LightObj& rxLight, float fX, float fY, float fZ)
{
    rxLight.afDir[0] = fX;
    rxLight.afDir[1] = fY;
    rxLight.afDir[2] = fZ;
}

void InitLightAttn(LightObj& rxLight, float fA0, float fA1, float fA2, float fK0, float fK1, float fK2)
{
    rxLight.afAngle[0] = fA0;
    rxLight.afAngle[1] = fA1;
    rxLight.afAngle[2] = fA2;
    rxLight.afDistance[0] = fK0;
    rxLight.afDistance[1] = fK1;
    rxLight.afDistance[2] = fK2;
}

void InitLightSpot(LightObj& rxLight, float fCutoffDegrees, SpotFn eFn)
{
    // The three values are the factors of a0 + a1 x + a2 x², where x is the cosine of the angle
    // from the light's axis. 1, 0, 0 is the same at every angle, and it stays when the spot is off
    // or the cut-off is not above 0 and at most 90 degrees.
    float a0 = 1, a1 = 0, a2 = 0;
    if (fCutoffDegrees > 0.0f && fCutoffDegrees <= 90.0f && eFn != SP_OFF)
    {
        const float c = std::cos(fCutoffDegrees * 3.14159265f / 180.0f);
        switch (eFn)
        {
        case SP_FLAT:
            // A steep line through zero at the cut-off. At 60 degrees c is 0.5, giving -500 + 1000
            // x: 0 at the cut-off and 500 on the axis.
            a0 = -1000.0f * c, a1 = 1000.0f, a2 = 0;
            break;
        case SP_COS:
            // Rises in a straight line from 0 at the cut-off to 1 on the axis. With c = 0.5 it is
            // -1 + 2 x.
            a0 = -c / (1 - c), a1 = 1 / (1 - c), a2 = 0;
            break;
        case SP_COS2:
            // The same end points with a curve between them. With c = 0.5 it is -x + 2 x²: 0 at x
            // = 0.5 and 1 at x = 1.
            a0 = 0, a1 = -c / (1 - c), a2 = 1 / (1 - c);
            break;
        default:
        {
            // The sharper shapes: a smooth step from the cut-off to the axis.
            const float d = (1 - c) * (1 - c);
            // With c = 0.5, d is 0.25 and the factors are -3, 8 and -4: 0 at x = 0.5, 1 at x = 1,
            // and level where it meets the axis.
            a0 = c * (c - 2) / d, a1 = 2 / d, a2 = -1 / d;
            break;
        }
        }
    }
    rxLight.afAngle[0] = a0;
    rxLight.afAngle[1] = a1;
    rxLight.afAngle[2] = a2;
}

void InitLightDistAttn(LightObj& rxLight, float fRefDistance, float fRefBrightness, DistAttnFn eFn)
{
    // The factors of k0 + k1 r + k2 r², by which the light is divided at distance r. 1, 0, 0 means
    // no falling off. It stays for a reference brightness of 0, which would divide by zero below,
    // and for 1 or more.
    float k0 = 1, k1 = 0, k2 = 0;
    if (fRefDistance > 0.0f && fRefBrightness > 0.0f && fRefBrightness < 1.0f && eFn != DA_OFF)
    {
        const float d = fRefDistance, b = fRefBrightness;
        switch (eFn)
        {
        case DA_GENTLE:
            // All three shapes reach the reference brightness at the reference distance. For
            // distance 10 and brightness 0.5, k1 is 0.1, and 1 + 0.1 x 10 = 2 halves the light
            // there.
            k0 = 1, k1 = (1 - b) / (b * d), k2 = 0;
            break;
        case DA_MEDIUM:
            // Half of the fall comes from each term. For the same 10 and 0.5 the factors are 0.05
            // and 0.005, and 1 + 0.5 + 0.5 is again 2.
            k0 = 1, k1 = 0.5f * (1 - b) / (b * d), k2 = 0.5f * (1 - b) / (b * d * d);
            break;
        default:
            // The whole fall is in the square term: 0.01 for the same example, so little is lost
            // near the light and much far away.
            k0 = 1, k1 = 0, k2 = (1 - b) / (b * d * d);
            break;
        }
    }
    rxLight.afDistance[0] = k0;
    rxLight.afDistance[1] = k1;
    rxLight.afDistance[2] = k2;
}

void InitSpecularDir(LightObj& rxLight, float fX, float fY, float fZ)
{
    // A specular light sits far along the half-angle direction.
    const float fLength = std::sqrt(fX * fX + fY * fY + (fZ - 1) * (fZ - 1));
    // The length is 0 when the direction is exactly (0, 0, 1); the half-angle is then a zero
    // vector instead of a division by zero.
    const float fScale = fLength > 0 ? 1.0f / fLength : 0.0f;
    // Both position and direction are overwritten, so a later InitLightPos or InitLightDir undoes
    // this. Direction (0, 0, -1) puts the light at z = 1e18 with the half-angle (0, 0, -1).
    InitLightPos(rxLight, -fX * 1e18f, -fY * 1e18f, -fZ * 1e18f);
    InitLightDir(rxLight, fX * fScale, fY * fScale, (fZ - 1) * fScale);
}

// The whole light is copied into the record, so later changes to the object have no effect until
// it is loaded again.
void LoadLightObjImm(const LightObj& rxLight, uint32_t uLight) { Append(Op::LoadLight, rxLight, uLight); }

void SetNumChans(uint8_t uCount) { Append(Op::SetNumChans, uCount); }

void SetChanCtrl(ChannelId eChan, bool bEnable, ColorSrc eAmbSrc, ColorSrc eMatSrc, uint32_t uLightMask,
                 DiffuseFn eDiffuse, AttnFn eAttn)
{
    Append(Op::SetChanCtrl, eChan, bEnable, eAmbSrc, eMatSrc, uLightMask, eDiffuse, eAttn);
}

void SetChanAmbColor(ChannelId eChan, Color xColor) { Append(Op::SetChanAmbColor, eChan, xColor); }

void SetChanMatColor(ChannelId eChan, Color xColor) { Append(Op::SetChanMatColor, eChan, xColor); }

// ---- texture environment ---------------------------------------------------------------------------------

void SetNumTevStages(uint8_t uCount) { Append(Op::SetNumTevStages, uCount); }

void SetTevOrder(uint8_t uStage, uint8_t uCoord, uint32_t uMap, ChannelId eColor)
{
    Append(Op::SetTevOrder, uStage, uCoord, uMap, eColor);
}

void SetTevColorIn(uint8_t uStage, TevColorArg eA, TevColorArg eB, TevColorArg eC, TevColorArg eD)
{
    Append(Op::SetTevColorIn, uStage, eA, eB, eC, eD);
}

void SetTevAlphaIn(uint8_t uStage, TevAlphaArg eA, TevAlphaArg eB, TevAlphaArg eC, TevAlphaArg eD)
{
    Append(Op::SetTevAlphaIn, uStage, eA, eB, eC, eD);
}

void SetTevColorOp(uint8_t uStage, TevOp eOp, TevBias eBias, TevScale eScale, bool bClamp, TevReg eOut)
{
    Append(Op::SetTevColorOp, uStage, eOp, eBias, eScale, bClamp, eOut);
}

void SetTevAlphaOp(uint8_t uStage, TevOp eOp, TevBias eBias, TevScale eScale, bool bClamp, TevReg eOut)
{
    Append(Op::SetTevAlphaOp, uStage, eOp, eBias, eScale, bClamp, eOut);
}

void SetTevColor(TevReg eReg, Color xColor)
{
    // Goes through the signed, wider form, so both calls share one op and the backend has a single
    // payload to read. From here the channels lie between 0 and 255.
    SetTevColorS10(eReg, ColorS10{xColor.r, xColor.g, xColor.b, xColor.a});
}

void SetTevColorS10(TevReg eReg, ColorS10 xColor) { Append(Op::SetTevColor, eReg, xColor); }

void SetTevKColor(uint8_t uId, Color xColor) { Append(Op::SetTevKColor, uId, xColor); }

void SetTevKColorSel(uint8_t uStage, uint8_t eSel) { Append(Op::SetTevKColorSel, uStage, eSel); }

void SetTevKAlphaSel(uint8_t uStage, uint8_t eSel) { Append(Op::SetTevKAlphaSel, uStage, eSel); }

void SetTevSwapMode(uint8_t uStage, uint8_t uRasTable, uint8_t uTexTable)
{
    Append(Op::SetTevSwapMode, uStage, uRasTable, uTexTable);
}

void SetTevSwapModeTable(uint8_t uTable, TevColorChan eR, TevColorChan eG, TevColorChan eB, TevColorChan eA)
{
    Append(Op::SetTevSwapModeTable, uTable, eR, eG, eB, eA);
}

void SetTevDirect(uint8_t uStage)
{
    // Recorded as an indirect setting with everything off, which replaces whatever an earlier
    // SetTevIndirect left in this stage.
    SetTevIndirect(uStage, 0, ITF_8, ITB_NONE, ITM_OFF, ITW_OFF, ITW_OFF, false, false, ITBA_OFF);
}

void SetTevIndirect(uint8_t uStage, uint8_t uIndStage, IndTexFormat eFormat, IndTexBias eBias, IndTexMtx eMtx,
                    IndTexWrap eWrapS, IndTexWrap eWrapT, bool bAddPrev, bool bUtcLod, IndTexAlphaSel eAlpha)
{
    Append(Op::SetTevIndirect, uStage, uIndStage, eFormat, eBias, eMtx, eWrapS, eWrapT, bAddPrev, bUtcLod, eAlpha);
}

void SetNumIndStages(uint8_t uCount) { Append(Op::SetNumIndStages, uCount); }

void SetIndTexOrder(uint8_t uIndStage, uint8_t uCoord, uint32_t uMap)
{
    Append(Op::SetIndTexOrder, uIndStage, uCoord, uMap);
}

void SetIndTexCoordScale(uint8_t uIndStage, IndTexScale eScaleS, IndTexScale eScaleT)
{
    Append(Op::SetIndTexCoordScale, uIndStage, eScaleS, eScaleT);
}

void SetIndTexMtx(uint8_t uMtx, const float (*pMtx)[3], int8_t iScaleExp)
{
    Matrix23 x;
    std::memcpy(x.af, pMtx, sizeof(x.af));
    // The exponent travels beside the matrix and is not applied to the values here.
    Append(Op::SetIndTexMtx, uMtx, x, iScaleExp);
}

// ---- textures ------------------------------------------------------------------------------------------------

void InitTexObj(TexObj& rxObj, const void* pData, uint16_t uWidth, uint16_t uHeight, uint32_t eFormat,
                TexWrap eWrapS, TexWrap eWrapT, bool bMipmap)
{
    // Every field goes back to its default first, so values from InitTexObjLOD or InitTexObjCI are
    // lost when an object is set up again. Call those after this.
    rxObj = TexObj();
    rxObj.pData = pData;
    rxObj.uWidth = uWidth;
    rxObj.uHeight = uHeight;
    rxObj.eFormat = eFormat;
    rxObj.eWrapS = eWrapS;
    rxObj.eWrapT = eWrapT;
    rxObj.bMipmap = bMipmap;
    rxObj.eMinFilter = bMipmap ? LIN_MIP_LIN : LINEAR;
    rxObj.fMaxLod = 0.0f;
    if (bMipmap)
    {
        uint32_t uSide = std::max(uWidth, uHeight);
        float fLevels = 0.0f;
        // Counts how often the longer side can be halved before it reaches 1: 64 x 16 gives 6, and
        // so does 100 x 20 (50, 25, 12, 6, 3, 1). A side of 0 or 1 gives 0.
        while (uSide > 1)
        {
            uSide /= 2;
            fLevels += 1.0f;
        }
        rxObj.fMaxLod = fLevels;
    }
}

void InitTexObjCI(TexObj& rxObj, const void* pData, uint16_t uWidth, uint16_t uHeight, uint32_t eFormat,
                  TexWrap eWrapS, TexWrap eWrapT, bool bMipmap, uint32_t uTlut)
{
    InitTexObj(rxObj, pData, uWidth, uHeight, eFormat, eWrapS, eWrapT, bMipmap);
    // Set after InitTexObj, whose reset would otherwise clear both fields.
    rxObj.bColourIndex = true;
    rxObj.uTlut = uTlut;
}

void InitTexObjLOD(TexObj& rxObj, TexFilter eMin, TexFilter eMag, float fMinLod, float fMaxLod, float fLodBias,
                   bool bBiasClamp, bool bEdgeLod, uint8_t uMaxAniso)
{
    // Replaces the filters and the highest level that InitTexObj worked out. The values are stored
    // unchecked.
    rxObj.eMinFilter = eMin;
    rxObj.eMagFilter = eMag;
    rxObj.fMinLod = fMinLod;
    rxObj.fMaxLod = fMaxLod;
    rxObj.fLodBias = fLodBias;
    rxObj.bBiasClamp = bBiasClamp;
    rxObj.bEdgeLod = bEdgeLod;
    rxObj.uMaxAniso = uMaxAniso;
}

// The description is copied into the record, but the texels are named by their address alone.
void LoadTexObj(const TexObj& rxObj, uint32_t uMap) { Append(Op::LoadTexObj, rxObj, uMap); }

void InitTlutObj(TlutObj& rxObj, const void* pData, TlutFormat eFormat, uint16_t uEntries, ByteOrder eOrder)
{
    // Keeps the address only; the entries are read when LoadTlut is called, so the memory has to
    // stay valid until then.
    rxObj.pData = pData;
    rxObj.eFormat = eFormat;
    rxObj.uEntries = uEntries;
    rxObj.eOrder = eOrder;
}

void LoadTlut(const TlutObj& rxObj, uint32_t uTlut)
{
    // The entries travel in the record: later changes to the memory need a reload.
    const uint32_t uEntries = rxObj.pData != nullptr ? std::min<uint32_t>(rxObj.uEntries, 16384) : 0;
    // Null memory gives no entries, and a count above 16384 is cut to that. The record is written
    // even when it holds none.
    std::vector<uint16_t> auEntries(uEntries);
    const uint8_t* p = static_cast<const uint8_t*>(rxObj.pData);
    for (uint32_t i = 0; i < uEntries; ++i)
    {
        // The record holds entries in the host's order in both cases. ORDER_HOST copies them as
        // they are, through memcpy because the memory may not be aligned; otherwise the high byte
        // comes first, so 12 34 becomes 0x1234.
        if (rxObj.eOrder == ORDER_HOST)
        {
            std::memcpy(&auEntries[i], p + 2 * i, 2);
        }
        else
        {
            auEntries[i] = static_cast<uint16_t>((p[2 * i] << 8) | p[2 * i + 1]);
        }
    }
    struct TlutHead
    {
        uint32_t uTlut;
        uint8_t eFormat;
        // The padding is spelled out so that it is written as zeros. The head takes 4 + 1 + 3 + 4
        // = 12 bytes, and the entries start right after it.
        uint8_t auPad[3];
        uint32_t uEntries;
    } xHead = {uTlut, rxObj.eFormat, {0, 0, 0}, uEntries};
    AppendWithBytes(Op::LoadTlut, xHead, reinterpret_cast<const uint8_t*>(auEntries.data()), uEntries * 2);
}
} // namespace Console::GX
