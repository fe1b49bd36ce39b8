/*
 * Serves 32-byte aligned blocks from one heap laid over the whole second memory bank. The first
 * Allocate makes the heap; the allocation mutex, shared with the main heap, guards it and the
 * block count.
 */
#include "engine/platform/Orvan_Vela_MEM2.h"

#include <cstdlib>

#include "console/os/Console_OS.h"
#include "console/os/Console_OS_Verbose.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Mutex.h"
#include "engine/platform/Orvan_Vela_MemoryManagement.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Vela_MEM2::s_bInitialised = false;
u32 Orvan_Vela_MEM2::s_uNumAllocations = 0;
Console::MEM::HeapHandle Orvan_Vela_MEM2::s_hHeap = nullptr;
Console::MEM::Allocator Orvan_Vela_MEM2::s_xAllocator;

namespace
{
constexpr int ORVAN_MEM2_ALIGNMENT = 32;
#if defined(DOSK_SANITIZE)
// The host serves the blocks there: their bytes are counted here.
std::size_t g_uSanitizedBytes = 0;
#endif
} // namespace

void* Orvan_Vela_MEM2::Allocate(unsigned long uSize, bool)
{
    Orvan_MutexLock xLock(g_xAllocationMutex);
    // The heap is made here under the lock, so two first callers cannot both make one.
    if (!s_bInitialised)
    {
        void* pLo = Console::OS::GetMEM2ArenaLo();
        void* pHi = Console::OS::GetMEM2ArenaHi();
        std::size_t uArenaSize = static_cast<char*>(pHi) - static_cast<char*>(pLo);
        Console::OS::ReportVerbose("Creating MEM2 heap: %u bytes\n", unsigned(uArenaSize));
        s_hHeap = Console::MEM::CreateExpHeapEx(pLo, uArenaSize, 0);
        if (!s_hHeap)
        {
            Console::OS::Fatal("MEM2 heap allocation error.\n");
        }
        // Moving the arena's low end up to its high end marks the bank as used up, so nobody else
        // carves memory from it.
        Console::OS::SetMEM2ArenaLo(pHi);
        Console::MEM::InitAllocatorForExpHeap(&s_xAllocator, s_hHeap, ORVAN_MEM2_ALIGNMENT);
        s_bInitialised = true;
        s_uNumAllocations = 0;
    }
#if defined(DOSK_SANITIZE)
    // The sanitizers must see every block: their build takes them from the host.
    void* pBlock = nullptr;
    // posix_memalign may answer a size of 0 with null, which would look like a full heap, so at
    // least 1 byte is asked for.
    if (posix_memalign(&pBlock, ORVAN_MEM2_ALIGNMENT, uSize == 0 ? 1 : uSize) != 0)
    {
        pBlock = nullptr;
    }
#else
    void* pBlock = Console::MEM::AllocFromAllocator(&s_xAllocator, uSize);
#endif
    // A failed request is not counted, which keeps s_uNumAllocations equal to the live blocks.
    if (pBlock)
    {
        ++s_uNumAllocations;
#if defined(DOSK_SANITIZE)
        g_uSanitizedBytes += __sanitizer_get_allocated_size(pBlock);
#endif
    }
    return pBlock;
}

void Orvan_Vela_MEM2::Free(void* pBlock)
{
    if (!pBlock)
    {
        return;
    }
    Orvan_MutexLock xLock(g_xAllocationMutex);
    // The count stops at 0 rather than wrapping round to 4294967295.
    if (s_uNumAllocations > 0)
    {
        --s_uNumAllocations;
    }
#if defined(DOSK_SANITIZE)
    // The size must be asked for before the block is freed. The subtraction takes at most what is
    // counted, so the total cannot wrap below 0.
    const std::size_t uBytes = __sanitizer_get_allocated_size(pBlock);
    g_uSanitizedBytes -= uBytes <= g_uSanitizedBytes ? uBytes : g_uSanitizedBytes;
    std::free(pBlock);
#else
    Console::MEM::FreeToAllocator(&s_xAllocator, pBlock);
#endif
}

std::size_t Orvan_Vela_MEM2::GetBytesInUse()
{
    Orvan_MutexLock xLock(g_xAllocationMutex);
#if defined(DOSK_SANITIZE)
    return g_uSanitizedBytes;
#else
    return Console::MEM::GetAllocatedSize(s_hHeap);
#endif
}
