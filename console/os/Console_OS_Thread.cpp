#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostThread.h"

#include <cstdio>

namespace Console::OS
{
namespace
{
// Threads that the OS library did not create (the main thread, host threads)
// get a record of their own on first use.
thread_local Thread t_xHostThreadRecord;
thread_local Thread* t_pxCurrent = nullptr;
std::atomic<bool> s_bRefuseCreation{false};

void ThreadStart(Thread* pxThread)
{
    t_pxCurrent = pxThread;
    pxThread->pfnEntry(pxThread->pParam);
}
} // namespace

void HostThreadFailed(const char* szName, const char* szReason)
{
    char acText[256];
    std::snprintf(acText, sizeof(acText), "dosk: cannot start %s thread: %s\n", szName, szReason);
    // The caller may hold the lock of the very part whose destructor would
    // stop it (the drive, the save files).
    FatalNow(acText);
}

bool CreateThread(Thread* pxThread, ThreadFunc pfnEntry, void* pParam, void* pStackTop,
                  std::size_t uStackSize, int iPriority, unsigned short uAttributes)
{
    // The host thread brings its own stack; the console's stack block is only
    // checked for being there.
    if (!pxThread || !pfnEntry || !pStackTop || uStackSize == 0 || s_bRefuseCreation.load())
    {
        return false;
    }
    if (pxThread->xHost.joinable())
    {
        return false;
    }
    pxThread->pfnEntry = pfnEntry;
    pxThread->pParam = pParam;
    pxThread->iPriority = iPriority;
    pxThread->bDetached = (uAttributes & THREAD_ATTR_DETACH) != 0;
    pxThread->iSuspendCount = 1;
    return true;
}

int ResumeThread(Thread* pxThread)
{
    if (!pxThread || pxThread->iSuspendCount <= 0)
    {
        return 0;
    }
    int iPrevious = pxThread->iSuspendCount--;
    if (pxThread->iSuspendCount == 0)
    {
        pxThread->xHost = StartHostThread("a game", ThreadStart, pxThread);
        if (pxThread->bDetached)
        {
            pxThread->xHost.detach();
        }
    }
    return iPrevious;
}

bool JoinThread(Thread* pxThread)
{
    if (!pxThread || pxThread->bDetached || !pxThread->xHost.joinable() ||
        pxThread->xHost.get_id() == std::this_thread::get_id())
    {
        return false;
    }
    pxThread->xHost.join();
    return true;
}

Thread* GetCurrentThread()
{
    return t_pxCurrent ? t_pxCurrent : &t_xHostThreadRecord;
}

void YieldThread()
{
    std::this_thread::yield();
}

void SetRefuseThreadCreation(bool bRefuse)
{
    s_bRefuseCreation.store(bRefuse);
}

void InitMutex(Mutex*) {}

void LockMutex(Mutex* pxMutex)
{
    pxMutex->xHost.lock();
}

void UnlockMutex(Mutex* pxMutex)
{
    pxMutex->xHost.unlock();
}

void InitCond(Cond*) {}

void WaitCond(Cond* pxCond, Mutex* pxMutex)
{
    pxCond->xHost.wait(pxMutex->xHost);
}

void SignalCond(Cond* pxCond)
{
    pxCond->xHost.notify_all();
}
} // namespace Console::OS
