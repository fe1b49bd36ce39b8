/*
 * Tests the mutex, the event and the single worker slot with real threads. The checks are built so
 * that their outcome does not hang on how the threads are scheduled: joins, a held event or a loop
 * on the running flag come before the values are read. The worker tests share one release event
 * and two atomics, since a thread entry gets nothing but one pointer.
 */
#include "engine/core/Orvan_Thread_System.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "engine/core/Orvan_Mutex.h"
#include "engine/core/Orvan_SyncEvent.h"

TEST(OrvanMutex, OwnerRelocksWithoutBlockingAndMustUnlockAsOften)
{
    Orvan_Mutex xMutex;
    xMutex.Unlock(); // a count of 0: nothing happens
    EXPECT_EQ(xMutex.GetLockCount(), 0u);

    xMutex.Lock();
    xMutex.Lock();
    EXPECT_EQ(xMutex.GetLockCount(), 2u);
    EXPECT_EQ(xMutex.GetOwner(), Orvan_Thread_System::Platform_GetCurrentThreadID());

    // The second thread blocks in Lock while this one still holds the mutex. One Unlock takes the
    // count from 2 to 1, which must not let it in; the yields only give it time to show that it
    // got in too early.
    std::atomic<bool> bOtherHasIt{false};
    std::thread xOther([&] {
        xMutex.Lock();
        bOtherHasIt = true;
        xMutex.Unlock();
    });
    xMutex.Unlock();
    for (int i = 0; i < 50; ++i)
    {
        std::this_thread::yield();
    }
    EXPECT_FALSE(bOtherHasIt.load()) << "still held once";
    // The count reaches 0 here, so the other thread can finish. Joining before this Unlock would
    // wait forever.
    xMutex.Unlock();
    xOther.join();
    EXPECT_TRUE(bOtherHasIt.load());
    EXPECT_EQ(xMutex.GetOwner(), Orvan_Thread_System::Platform_GetInvalidThreadID());
}

TEST(OrvanMutex, GuardsACounterAcrossThreads)
{
    Orvan_Mutex xMutex;
    int iCounter = 0;
    auto pfnWork = [&] {
        for (int i = 0; i < 2000; ++i)
        {
            // Both guards lock the same mutex, so each pass goes to a count of 2 and back to 0.
            // The counter is a plain int and relies on this alone: three threads of 2000 passes
            // make 6000.
            Orvan_MutexLock xOuter(xMutex);
            Orvan_MutexLock xInner(xMutex);
            ++iCounter;
        }
    };
    std::thread xA(pfnWork);
    std::thread xB(pfnWork);
    pfnWork();
    xA.join();
    xB.join();
    EXPECT_EQ(iCounter, 6000);
}

TEST(OrvanSyncEvent, WaitOnASignalledEventReturnsAndKeepsItSignalled)
{
    Orvan_SyncEvent xEvent;
    EXPECT_FALSE(xEvent.IsSignalled());
    xEvent.Platform_SetSignal();
    // A wait does not use the signal up. If it did, the second wait would never return, as nothing
    // sets the event again.
    xEvent.Platform_WaitForSignal();
    xEvent.Platform_WaitForSignal();
    EXPECT_TRUE(xEvent.IsSignalled());
    xEvent.Platform_ClearSignal();
    EXPECT_FALSE(xEvent.IsSignalled());
}

TEST(OrvanSyncEvent, SignalWakesEveryWaiter)
{
    Orvan_SyncEvent xEvent;
    std::atomic<int> iWoken{0};
    std::thread axWaiters[3];
    for (auto& xWaiter : axWaiters)
    {
        xWaiter = std::thread([&] {
            xEvent.Platform_WaitForSignal();
            ++iWoken;
        });
    }
    // Some waiters may not have reached their wait yet. They still get through, because the event
    // stays set until it is cleared.
    xEvent.Platform_SetSignal();
    for (auto& xWaiter : axWaiters)
    {
        xWaiter.join();
    }
    EXPECT_EQ(iWoken.load(), 3);
}

namespace
{
Orvan_SyncEvent g_xRelease;
std::atomic<const void*> g_pSeenArgument{nullptr};
std::atomic<Orvan_ThreadID> g_iWorkerID{0};

// Records what it was given before it waits, so both values are in place once the worker has
// ended. It stays alive until g_xRelease is set, which lets a test hold the slot occupied for as
// long as it needs.
void WorkerEntry(const void* pArgument)
{
    g_pSeenArgument = pArgument;
    g_iWorkerID = Orvan_Thread_System::Platform_GetCurrentThreadID();
    g_xRelease.Platform_WaitForSignal();
}

// Loops until the slot is free, so g_xRelease must be set before this is called or the worker
// never ends.
void WaitForWorkerToEnd()
{
    while (Orvan_Thread_System::Platform_IsWorkerRunning())
    {
        Orvan_Thread_System::Platform_YieldCurrentThread();
    }
}
} // namespace

TEST(OrvanWorkerThread, OneWorkerAtATimeAndTheSlotFreesWhenItEnds)
{
    static const int s_iArgument = 7;
    g_xRelease.Platform_ClearSignal(); // another test may have left it set
    ASSERT_TRUE(Orvan_Thread_System::Platform_CreateThread("loader", WorkerEntry, &s_iArgument));
    EXPECT_TRUE(Orvan_Thread_System::Platform_IsWorkerRunning());
    // The first worker is held at the event, so the slot is certainly taken when this creation is
    // refused.
    EXPECT_FALSE(Orvan_Thread_System::Platform_CreateThread("second", WorkerEntry, nullptr));

    g_xRelease.Platform_SetSignal();
    WaitForWorkerToEnd();
    EXPECT_EQ(g_pSeenArgument.load(), &s_iArgument);
    EXPECT_NE(g_iWorkerID.load(), Orvan_Thread_System::Platform_GetCurrentThreadID());
    EXPECT_NE(g_iWorkerID.load(), Orvan_Thread_System::Platform_GetInvalidThreadID());

    // The event is still set from above, so this worker runs straight through, and its null
    // argument replaces the one seen before.
    ASSERT_TRUE(Orvan_Thread_System::Platform_CreateThread("again", WorkerEntry, nullptr));
    WaitForWorkerToEnd();
    EXPECT_EQ(g_pSeenArgument.load(), nullptr);
}

TEST(OrvanWorkerThread, RefusedCreationLeavesTheSlotFree)
{
    Console::OS::SetRefuseThreadCreation(true);
    EXPECT_FALSE(Orvan_Thread_System::Platform_CreateThread("refused", WorkerEntry, nullptr));
    // The switch belongs to the console layer and not to this test, so it is turned off again
    // before anything else creates a thread.
    Console::OS::SetRefuseThreadCreation(false);
    EXPECT_FALSE(Orvan_Thread_System::Platform_IsWorkerRunning());

    // Set here so that the accepted worker can end whichever tests ran before.
    g_xRelease.Platform_SetSignal();
    EXPECT_TRUE(Orvan_Thread_System::Platform_CreateThread("accepted", WorkerEntry, nullptr));
    WaitForWorkerToEnd();
}
