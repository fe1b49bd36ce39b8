// Streams of the movie kit played as sound: their opens run on an open
// thread fed through an 8-slot queue, so that the main thread never waits
// for the disc; every stream opens paused. Under manual time (headless runs)
// the game's clock outruns the open thread by however much the machine is
// loaded, so there the first update after an open waits for it: a stream
// then starts on the same frame, and is heard the same, on any machine.
#include "engine/platform/Orvan_Vela_Reel.h"

#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostThread.h"
#include "console/dvd/Console_DVD.h"
#include "console/movie/Console_Movie.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace Movie = Console::Movie;
namespace DVD = Console::DVD;

namespace
{
constexpr u32 QUEUE_SLOTS = 8;
// Frames decoded at most in one update of a stream that fell behind.
constexpr int MAX_FRAMES_PER_UPDATE = 8;

struct OpenTask
{
    std::mutex xLock;
    Movie::Movie* pxResult = nullptr;
    DVD::FileInfo xFile;
    u32 uOffset = 0;
    bool bCancelled = false;
    bool bDone = false;
    std::condition_variable xDone;
    // Held by a stream until it takes the result or lets it go: the slot is
    // not given out again before.
    bool bOwned = false;
};

// The queue is empty when head equals tail and full when the slot after the
// tail is the head: at most seven opens wait. Only the open thread moves the
// head, only the main thread the tail.
struct OpenQueue
{
    OpenTask axTasks[QUEUE_SLOTS];
    std::atomic<u32> uHead{0};
    std::atomic<u32> uTail{0};
    std::mutex xQueueLock;
    std::condition_variable xWake;
    std::thread xThread;
    std::atomic<bool> bStop{false};

    ~OpenQueue()
    {
        if (!xThread.joinable())
            return;
        {
            std::lock_guard<std::mutex> xLock(xQueueLock);
            bStop = true;
        }
        xWake.notify_all();
        xThread.join();
    }
};

OpenQueue& Queue()
{
    static OpenQueue s_xQueue;
    return s_xQueue;
}


// Drive states in which the open waits for the disc to come back.
bool IsDiscProblem(int32_t iStatus)
{
    return iStatus == DVD::kStateFatalError || iStatus == DVD::kStateNoDisc || iStatus == DVD::kStateWrongDisc ||
           iStatus == DVD::kStateRetry;
}

void OpenThreadFunc()
{
    OpenQueue& q = Queue();
    for (;;)
    {
        OpenTask* pxTask = nullptr;
        {
            std::unique_lock<std::mutex> xLock(q.xQueueLock);
            q.xWake.wait(xLock, [&] {
                return q.bStop || (q.uHead.load() != q.uTail.load() && !Orvan_Vela_Reel::s_bHoldOpens.load());
            });
            if (q.bStop)
                return;
            pxTask = &q.axTasks[q.uHead.load()];
        }
        DVD::FileInfo xFile;
        u32 uOffset;
        {
            std::lock_guard<std::mutex> xLock(pxTask->xLock);
            xFile = pxTask->xFile;
            uOffset = pxTask->uOffset;
        }
        if (const int iDelay = Orvan_Vela_Reel::s_iOpenDelayMilliseconds.load(); iDelay > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(iDelay));
        Movie::Movie* pxMovie = nullptr;
        for (;;)
        {
            pxMovie = Movie::OpenFile(&xFile, uOffset);
            if (pxMovie || !IsDiscProblem(DVD::GetDriveStatus()))
                break;
            while (IsDiscProblem(DVD::GetDriveStatus()) && !q.bStop)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (q.bStop)
                break;
        }
        {
            std::lock_guard<std::mutex> xLock(pxTask->xLock);
            if (pxTask->bCancelled)
            {
                Movie::Close(pxMovie);
                DVD::Close(&pxTask->xFile);
                pxMovie = nullptr;
                pxTask->bOwned = false;
            }
            else if (pxMovie)
                Movie::Pause(pxMovie, true);
            pxTask->pxResult = pxMovie;
            pxTask->bDone = true;
        }
        pxTask->xDone.notify_all();
        {
            std::lock_guard<std::mutex> xLock(q.xQueueLock);
            q.uHead.store((q.uHead.load() + 1) % QUEUE_SLOTS);
        }
        q.xWake.notify_all();
    }
}

class MovieStream : public Orvan_Vela_Reel_Stream
{
public:
    MovieStream(OpenTask* pxTask, const DVD::FileInfo& rxFile) : m_pxTask(pxTask), m_xFile(rxFile) {}
    ~MovieStream() override
    {
        if (m_pxTask)
        {
            std::lock_guard<std::mutex> xLock(m_pxTask->xLock);
            if (m_pxTask->bDone)
            {
                Movie::Close(m_pxTask->pxResult);
                m_pxTask->pxResult = nullptr;
                m_pxTask->bOwned = false;
                DVD::Close(&m_xFile);
            }
            else
                m_pxTask->bCancelled = true; // the open thread closes what it opens
            return;
        }
        Movie::Close(m_pxMovie);
        DVD::Close(&m_xFile);
    }

    float GetLength() override
    {
        Adopt();
        if (!m_pxMovie)
            return -1.0f;
        if (m_pxMovie->uFrames != UINT32_MAX && m_pxMovie->uFrameRate != 0)
            return static_cast<float>(static_cast<double>(m_pxMovie->uFrames) * m_pxMovie->uFrameRateDiv /
                                      m_pxMovie->uFrameRate);
        return m_pxMovie->fDuration > 0.0 ? static_cast<float>(m_pxMovie->fDuration) : 0.0f;
    }
    float GetPosition() override
    {
        if (!m_pxMovie)
            return 0.0f;
        return static_cast<float>(static_cast<double>(m_pxMovie->uFrameNum - 1) * m_pxMovie->uFrameRateDiv /
                                  m_pxMovie->uFrameRate);
    }
    void SetPaused(bool bPaused) override
    {
        if (m_pxMovie)
            Movie::Pause(m_pxMovie, bPaused);
    }
    void Rewind() override
    {
        if (m_pxMovie)
            Movie::Goto(m_pxMovie, 0);
    }
    bool Decode(bool bLooping) override
    {
        if (!m_pxMovie)
            return false;
        for (int i = 0; i < MAX_FRAMES_PER_UPDATE && !Movie::Wait(m_pxMovie); ++i)
        {
            Movie::DoFrame(m_pxMovie);
            if (m_pxMovie->uFrameNum >= m_pxMovie->uFrames)
            {
                if (!bLooping)
                    return true;
                Movie::Loop(m_pxMovie);
                continue;
            }
            Movie::NextFrame(m_pxMovie);
        }
        return false;
    }
    void SetVolume(float fVolume) override
    {
        // Never fully silenced this way.
        const long n = std::lround(32768.0f * fVolume);
        m_uVolume = static_cast<u32>(n < 100 ? 100 : (n > 65536 ? 65536 : n));
        if (m_pxMovie)
            Movie::SetVolume(m_pxMovie, m_uVolume);
    }

private:
    // Takes the finished open's stream; under manual time it waits for the
    // open unless that cannot finish while the game stands still (opens held,
    // the disc away, the open thread stopping).
    void Adopt()
    {
        if (!m_pxTask)
            return;
        std::unique_lock<std::mutex> xLock(m_pxTask->xLock);
        if (Console::OS::IsManualTime())
            while (!m_pxTask->bDone && !Orvan_Vela_Reel::s_bHoldOpens.load() && !IsDiscProblem(DVD::GetDriveStatus()) &&
                   !Queue().bStop.load())
                m_pxTask->xDone.wait_for(xLock, std::chrono::milliseconds(5));
        if (!m_pxTask->bDone)
            return;
        m_pxMovie = m_pxTask->pxResult;
        m_pxTask->pxResult = nullptr;
        m_pxTask->bOwned = false;
        m_pxTask = nullptr;
        if (m_pxMovie)
            Movie::SetVolume(m_pxMovie, m_uVolume);
    }

    OpenTask* m_pxTask;
    DVD::FileInfo m_xFile;
    Movie::Movie* m_pxMovie = nullptr;
    u32 m_uVolume = 100;
};

Orvan_Vela_Reel_Stream* OpenMovieStream(int iEntry, u32 uOffset)
{
    DVD::FileInfo xFile;
    if (!DVD::FastOpen(iEntry, &xFile))
    {
        // A folder or a pipe under the stream's name is named, never waited on.
        Movie::ReportUnopened(DVD::GetEntryName(iEntry).c_str(), DVD::GetOpenProblem());
        return nullptr;
    }
    OpenQueue& q = Queue();
    OpenTask* pxTask = nullptr;
    {
        std::lock_guard<std::mutex> xLock(q.xQueueLock);
        const u32 uTail = q.uTail.load();
        bool bSlotHeld;
        {
            std::lock_guard<std::mutex> xTaskLock(q.axTasks[uTail].xLock);
            bSlotHeld = q.axTasks[uTail].bOwned;
        }
        if ((uTail + 1) % QUEUE_SLOTS == q.uHead.load() || bSlotHeld)
        {
            DVD::Close(&xFile);
            return nullptr;
        }
        pxTask = &q.axTasks[uTail];
        {
            std::lock_guard<std::mutex> xTaskLock(pxTask->xLock);
            pxTask->pxResult = nullptr;
            pxTask->xFile = xFile;
            pxTask->uOffset = uOffset;
            pxTask->bCancelled = false;
            pxTask->bDone = false;
            pxTask->bOwned = true;
        }
        q.uTail.store((uTail + 1) % QUEUE_SLOTS);
    }
    q.xWake.notify_all();
    return new MovieStream(pxTask, xFile);
}
} // namespace

std::atomic<bool> Orvan_Vela_Reel::s_bHoldOpens{false};
std::atomic<int> Orvan_Vela_Reel::s_iOpenDelayMilliseconds{0};

void Orvan_Vela_Reel::Initialise()
{
    if (!s_pfnOpenStream)
        s_pfnOpenStream = OpenMovieStream;
    OpenQueue& q = Queue();
    std::lock_guard<std::mutex> xLock(q.xQueueLock);
    if (!q.xThread.joinable())
        q.xThread = Console::OS::StartHostThread("the movie streams'", OpenThreadFunc);
}

void Orvan_Vela_Reel::HoldOpens(bool bHold)
{
    s_bHoldOpens.store(bHold);
    Queue().xWake.notify_all();
}
