/*
 * Retire appends a pointer and its free function to one locked list. FreeAll, called directly or
 * through FrameEnded, empties that list and runs the free functions in the order of retirement.
 */
#include "engine/core/Orvan_DeferredFree.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Mutex.h"

#include <atomic>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
struct Retired
{
    void* p;
    void (*pfnFree)(void*);
};

constinit Orvan_Mutex s_xLock;
// Kept to the program's end: what still waits then is reachable, not lost.
std::vector<Retired>& List()
{
    static std::vector<Retired>* s_pxList = new std::vector<Retired>;
    return *s_pxList;
}
// Lets a frame boundary with nothing retired pass without the lock.
std::atomic<u32> s_uWaiting{0};
} // namespace

void Orvan_DeferredFree::Retire(void* p, void (*pfnFree)(void*))
{
    if (p == nullptr || pfnFree == nullptr)
        return;
    Orvan_MutexLock xLock(s_xLock);
    List().push_back({p, pfnFree});
    s_uWaiting.store(static_cast<u32>(List().size()), std::memory_order_release);
}

void Orvan_DeferredFree::FrameEnded()
{
    if (s_uWaiting.load(std::memory_order_acquire) != 0)
        FreeAll();
}

void Orvan_DeferredFree::FreeAll()
{
    // The swap takes the whole list at once, so the free functions run after the lock is released.
    // One that calls Retire does not block on a lock its own thread holds; its block waits for the
    // next call.
    std::vector<Retired> axRetired;
    {
        Orvan_MutexLock xLock(s_xLock);
        axRetired.swap(List());
        s_uWaiting.store(0, std::memory_order_release);
    }
    for (const Retired& x : axRetired)
        x.pfnFree(x.p);
}

u32 Orvan_DeferredFree::Waiting() { return s_uWaiting.load(std::memory_order_acquire); }
