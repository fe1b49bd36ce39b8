#pragma once
// A mutex that callers take recursively: the owner may lock it again and must
// unlock it as often as it locked it.
#include <atomic>

#include "console/os/Console_OS.h"
#include "engine/core/Orvan_Thread_System.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Mutex
{
public:
    Orvan_Mutex() = default;
    Orvan_Mutex(const Orvan_Mutex&) = delete;
    Orvan_Mutex& operator=(const Orvan_Mutex&) = delete;

    void Lock();
    void Unlock();

    void Platform_Lock();
    void Platform_Unlock();

    Orvan_ThreadID GetOwner() const { return m_iOwner.load(std::memory_order_relaxed); }
    u32 GetLockCount() const { return m_uCount; }

private:
    Console::OS::Mutex m_xMutex;
    // Read by threads that do not hold the mutex, to see whether they do.
    std::atomic<Orvan_ThreadID> m_iOwner{-1};
    u32 m_uCount = 0;
};

// Prepared at static set-up; taken around every explicit heap call.
extern Orvan_Mutex g_xAllocationMutex;

// Holds an Orvan_Mutex for a scope.
class Orvan_MutexLock
{
public:
    explicit Orvan_MutexLock(Orvan_Mutex& xMutex) : m_xMutex(xMutex) { m_xMutex.Lock(); }
    ~Orvan_MutexLock() { m_xMutex.Unlock(); }
    Orvan_MutexLock(const Orvan_MutexLock&) = delete;
    Orvan_MutexLock& operator=(const Orvan_MutexLock&) = delete;

private:
    Orvan_Mutex& m_xMutex;
};
