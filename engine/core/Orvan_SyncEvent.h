#pragma once
// A flag that one thread sets and others wait for.
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_Types.h"

class Orvan_SyncEvent
{
public:
    Orvan_SyncEvent() = default;
    Orvan_SyncEvent(const Orvan_SyncEvent&) = delete;
    Orvan_SyncEvent& operator=(const Orvan_SyncEvent&) = delete;

    // Waits until the event is signalled; does not clear it.
    void Platform_WaitForSignal();
    // Sets the flag, then wakes every waiter.
    void Platform_SetSignal();
    void Platform_ClearSignal();

    bool IsSignalled();

    Console::OS::Cond m_xCond;
    Console::OS::Mutex m_xMutex;
    u8 m_ucSignalled = 0;
    // Used by the worker thread's own event: a worker exists.
    u8 m_ucThreadRunning = 0;
};
