#pragma once
// The engine's worker thread: at most one at a time (the game's level loader).
#include <cstdint>

// A thread's id is its OS thread record's address.
typedef std::intptr_t Orvan_ThreadID;

class Orvan_Thread_System
{
public:
    // Starts the worker running pfnEntry(pArgument); false when a worker
    // already runs or the OS refuses. The name is not used.
    static bool Platform_CreateThread(const char* szName, void (*pfnEntry)(const void*),
                                      const void* pArgument);
    static void Platform_YieldCurrentThread();
    static Orvan_ThreadID Platform_GetCurrentThreadID();
    static Orvan_ThreadID Platform_GetInvalidThreadID() { return -1; }
    // True while a worker exists (from creation until its entry returns).
    static bool Platform_IsWorkerRunning();
    // True on the worker itself.
    static bool Platform_IsWorkerThread();
    // Waits until the worker's entry has returned; at once when none runs.
    static void Platform_JoinThread();
};
