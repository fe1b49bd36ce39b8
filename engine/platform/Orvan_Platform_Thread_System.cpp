/*
 * Runs at most one worker thread at a time on a static stack, and supplies the waiting and
 * signalling behind Orvan_Mutex and Orvan_SyncEvent. The m_ucThreadRunning flag of
 * g_xThreadSyncEvent claims the worker: Platform_CreateThread sets it, the worker clears it once
 * its entry function has returned, and Platform_JoinThread waits for that. The start arguments
 * travel in a block on the creator's stack, so the creator waits on a second, local event until
 * the worker has copied them. Both flags of an event are read and written under that event's
 * mutex.
 */
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Mutex.h"
#include "engine/core/Orvan_SyncEvent.h"
#include "engine/core/Orvan_Thread_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
constexpr std::size_t ORVAN_WORKER_STACK_SIZE = 49152;
constexpr int ORVAN_WORKER_PRIORITY = 16;

Console::OS::Thread g_xThread;
alignas(32) unsigned char g_aucThreadStack[ORVAN_WORKER_STACK_SIZE];
// Signalled while a worker runs; its second flag says that a worker exists.
Orvan_SyncEvent g_xThreadSyncEvent;

// Lives on the creator's stack until the new thread has copied it.
struct Orvan_ThreadStartBlock
{
    Orvan_SyncEvent* pxStarted;
    void (*pfnEntry)(const void*);
    const void* pArgument;
};

void* Orvan_ThreadStart(void* pParam)
{
    Orvan_ThreadStartBlock* pxBlock = static_cast<Orvan_ThreadStartBlock*>(pParam);
    // All three fields are copied before the signal, because the creator may return and drop the
    // block as soon as it wakes.
    void (*pfnEntry)(const void*) = pxBlock->pfnEntry;
    const void* pArgument = pxBlock->pArgument;
    Orvan_SyncEvent* pxStarted = pxBlock->pxStarted;
    Console::OS::LockMutex(&pxStarted->m_xMutex);
    pxStarted->m_ucThreadRunning = 1;
    pxStarted->m_ucSignalled = 1;
    // Signals while the mutex is still held, unlike Platform_SetSignal. Once the creator can take
    // the mutex it may return and end the life of this event, so a signal after the unlock could
    // touch a dead object.
    Console::OS::SignalCond(&pxStarted->m_xCond);
    Console::OS::UnlockMutex(&pxStarted->m_xMutex);
    // The start block is gone from here on.

    pfnEntry(pArgument);

    // Cleared before the running flag. In the other order a new worker could be created in
    // between, and this clear would wipe out its signal.
    g_xThreadSyncEvent.Platform_ClearSignal();
    Console::OS::LockMutex(&g_xThreadSyncEvent.m_xMutex);
    g_xThreadSyncEvent.m_ucThreadRunning = 0;
    // Wakes a thread that waits in Platform_JoinThread.
    Console::OS::SignalCond(&g_xThreadSyncEvent.m_xCond);
    Console::OS::UnlockMutex(&g_xThreadSyncEvent.m_xMutex);
    return nullptr;
}
} // namespace

bool Orvan_Thread_System::Platform_CreateThread(const char*, void (*pfnEntry)(const void*),
                                                const void* pArgument)
{
    Console::OS::LockMutex(&g_xThreadSyncEvent.m_xMutex);
    // Tested and set under one lock, so that two callers cannot both claim the single thread
    // object and stack.
    if (g_xThreadSyncEvent.m_ucThreadRunning)
    {
        Console::OS::UnlockMutex(&g_xThreadSyncEvent.m_xMutex);
        return false;
    }
    g_xThreadSyncEvent.m_ucThreadRunning = 1;
    Console::OS::UnlockMutex(&g_xThreadSyncEvent.m_xMutex);
    // Set before the thread exists, so the clear at the worker's end comes after it.
    g_xThreadSyncEvent.Platform_SetSignal();

    Orvan_SyncEvent xStarted;
    Orvan_ThreadStartBlock xBlock{&xStarted, pfnEntry, pArgument};
    // The stack is given by its upper end, 49152 bytes past the start of the array, because it
    // grows downward.
    if (!Console::OS::CreateThread(&g_xThread, Orvan_ThreadStart, &xBlock,
                                   g_aucThreadStack + ORVAN_WORKER_STACK_SIZE, ORVAN_WORKER_STACK_SIZE,
                                   ORVAN_WORKER_PRIORITY, Console::OS::THREAD_ATTR_DETACH))
    {
        // Free the slot again, or no worker could ever be made after this.
        g_xThreadSyncEvent.Platform_ClearSignal();
        Console::OS::LockMutex(&g_xThreadSyncEvent.m_xMutex);
        g_xThreadSyncEvent.m_ucThreadRunning = 0;
        Console::OS::UnlockMutex(&g_xThreadSyncEvent.m_xMutex);
        return false;
    }
    // A count of 1 or less before this call means that one resume was enough to let the thread
    // run, which is what the result reports.
    int iPreviousSuspendCount = Console::OS::ResumeThread(&g_xThread);
    // Keeps xStarted and xBlock alive until the worker has taken its copies. What pArgument points
    // to is not copied and must outlive this call.
    xStarted.Platform_WaitForSignal();
    return iPreviousSuspendCount <= 1;
}

void Orvan_Thread_System::Platform_YieldCurrentThread()
{
    Console::OS::YieldThread();
}

Orvan_ThreadID Orvan_Thread_System::Platform_GetCurrentThreadID()
{
    return reinterpret_cast<Orvan_ThreadID>(Console::OS::GetCurrentThread());
}

bool Orvan_Thread_System::Platform_IsWorkerRunning()
{
    Console::OS::LockMutex(&g_xThreadSyncEvent.m_xMutex);
    bool bRunning = g_xThreadSyncEvent.m_ucThreadRunning != 0;
    Console::OS::UnlockMutex(&g_xThreadSyncEvent.m_xMutex);
    return bRunning;
}

bool Orvan_Thread_System::Platform_IsWorkerThread() { return Console::OS::GetCurrentThread() == &g_xThread; }

// Returns at once when there is no worker. The worker itself must not call it: its flag falls only
// after its entry function returns, so it would wait for ever.
void Orvan_Thread_System::Platform_JoinThread()
{
    Console::OS::LockMutex(&g_xThreadSyncEvent.m_xMutex);
    // Tested again after each wake, since Platform_SetSignal signals the same condition while the
    // running flag is still set.
    while (g_xThreadSyncEvent.m_ucThreadRunning)
    {
        Console::OS::WaitCond(&g_xThreadSyncEvent.m_xCond, &g_xThreadSyncEvent.m_xMutex);
    }
    Console::OS::UnlockMutex(&g_xThreadSyncEvent.m_xMutex);
}

void Orvan_Mutex::Platform_Lock()
{
    Console::OS::LockMutex(&m_xMutex);
}

void Orvan_Mutex::Platform_Unlock()
{
    Console::OS::UnlockMutex(&m_xMutex);
}

void Orvan_SyncEvent::Platform_WaitForSignal()
{
    Console::OS::LockMutex(&m_xMutex);
    // Waiting does not consume the signal: later waiters pass straight through until
    // Platform_ClearSignal.
    while (!m_ucSignalled)
    {
        Console::OS::WaitCond(&m_xCond, &m_xMutex);
    }
    Console::OS::UnlockMutex(&m_xMutex);
}

void Orvan_SyncEvent::Platform_SetSignal()
{
    Console::OS::LockMutex(&m_xMutex);
    m_ucSignalled = 1;
    Console::OS::UnlockMutex(&m_xMutex);
    Console::OS::SignalCond(&m_xCond);
}

void Orvan_SyncEvent::Platform_ClearSignal()
{
    Console::OS::LockMutex(&m_xMutex);
    m_ucSignalled = 0;
    Console::OS::UnlockMutex(&m_xMutex);
}

bool Orvan_SyncEvent::IsSignalled()
{
    Console::OS::LockMutex(&m_xMutex);
    bool bSignalled = m_ucSignalled != 0;
    Console::OS::UnlockMutex(&m_xMutex);
    return bSignalled;
}
