/*
 * Lays the main heap over the console's arena and serves the engine's allocation calls from it.
 * Platform_Initialise must run first: it creates the system heap, works out the size to hand over
 * and installs the hooks. The allocator's first call for more memory then receives all of that in
 * one piece through Orvan_Vela_GetHeapMem.
 */
#include "engine/platform/Orvan_Vela_MemoryManagement.h"

#include <cstdlib>
#include <malloc.h>

#include "console/mem/Console_MEM.h"
#include "console/os/Console_OS.h"
#include "console/os/Console_OS_Verbose.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Mutex.h"
#include "engine/platform/Orvan_Vela_MEM2.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 g_uHeapSize = 0;
std::uintptr_t g_uEndOfMainMem = 0;
// constinit makes the mutex ready before any constructor of a static object runs, so such
// constructors may allocate.
constinit Orvan_Mutex g_xAllocationMutex;

namespace
{
// Set until the allocator has taken the heap.
bool g_bHeapNotTaken = true;
// The arena the main heap was set up over, for its report.
u32 g_uArenaSize = 0;

constexpr u32 ORVAN_OS_RESERVE = 5000;
constexpr u32 ORVAN_24MB_THRESHOLD = 24000000;
constexpr u32 ORVAN_48MB = 50331648;
constexpr u32 ORVAN_24MB = 25165824;

// uAlign must be a power of two, or the mask is wrong. AlignUp(100, 32) is 131 with the low five
// bits cleared, 128.
std::uintptr_t AlignUp(std::uintptr_t u, std::uintptr_t uAlign)
{
    return (u + uAlign - 1) & ~(uAlign - 1);
}
} // namespace

void Orvan_MemoryManagement_System::Platform_Initialise()
{
    void* pLo = Console::OS::GetArenaLo();
    void* pHi = Console::OS::GetArenaHi();
    pLo = Console::OS::InitAlloc(pLo, pHi, 1);
    Console::OS::SetArenaLo(pLo);

    std::uintptr_t uLo = AlignUp(reinterpret_cast<std::uintptr_t>(pLo), 32);
    std::uintptr_t uHi = reinterpret_cast<std::uintptr_t>(pHi) & ~std::uintptr_t(31);
    // Rounding inwards can make the two ends cross in a tiny arena; the heap is then empty instead
    // of having a negative span.
    if (uHi < uLo)
    {
        uHi = uLo;
    }
    Console::OS::HeapHandle hHeap =
        Console::OS::CreateHeap(reinterpret_cast<void*>(uLo), reinterpret_cast<void*>(uHi));
    Console::OS::SetCurrentHeap(hHeap);

    // The arena of a console is far below 4 GB; a host arena set larger is
    // reported as the largest size that fits.
    std::uintptr_t uSpan = uHi - uLo;
    u32 uSize = uSpan > 0xFFFFFFFFu ? 0xFFFFFFFFu : u32(uSpan);
    g_uArenaSize = uSize;
    // An arena of 1000000 bytes leaves 995000 after the reserve, rounded down to 994976. One no
    // larger than the reserve gives 0 instead of wrapping.
    g_uHeapSize = uSize > ORVAN_OS_RESERVE ? (uSize - ORVAN_OS_RESERVE) & ~u32(31) : 0;
    // The grow hook hands over this heap, not one an earlier set-up laid.
    g_bHeapNotTaken = true;
    g_uEndOfMainMem = 0;
    Orvan_Vela_ReportHeapSetUp();

    // The whole arena now belongs to the heap, so none is left for later arena users.
    Console::OS::SetArenaLo(Console::OS::GetArenaHi());

    Console::MEM::GetMainHeap().SetMoreCoreHook(Orvan_Vela_GetHeapMem);
    Console::MEM::GetMainHeap().SetOutOfMemoryHook(Orvan_Vela_OutOfMem);
}

void Orvan_MemoryManagement_System::Platform_Shutdown() {}

void Orvan_Vela_ReportHeapSetUp()
{
    // An arena of 20000000 bytes counts as the 24 MB case and reports 25165824 - 20000000 =
    // 5165824 bytes for the executable.
    if (g_uArenaSize > ORVAN_24MB_THRESHOLD)
        Console::OS::ReportVerbose("Detected 48Mb. Executable takes %u bytes.\n", ORVAN_48MB - g_uArenaSize);
    else
        Console::OS::ReportVerbose("Detected 24Mb. Executable takes %u bytes.\n", ORVAN_24MB - g_uArenaSize);
    Console::OS::ReportVerbose("Reserving %u bytes for OS.\n", ORVAN_OS_RESERVE);
    Console::OS::ReportVerbose("Initial heap size: %i\n", int(g_uHeapSize));
}

void* Orvan_Vela_GetHeapMem(int iIncrement)
{
    if (g_bHeapNotTaken && iIncrement > 0)
    {
        // Cleared before the attempt, so a failed first call is not tried again: later positive
        // increments get -1.
        g_bHeapNotTaken = false;
        void* pBlock = Console::OS::AllocFromHeap(Console::OS::GetCurrentHeap(), g_uHeapSize);
        if (!pBlock)
        {
            return nullptr;
        }
        // The end is measured from the block itself, not from the aligned start returned below.
        // The alignment costs up to 4095 bytes at the front.
        g_uEndOfMainMem = reinterpret_cast<std::uintptr_t>(pBlock) + g_uHeapSize;
        return reinterpret_cast<void*>(AlignUp(reinterpret_cast<std::uintptr_t>(pBlock), 4096));
    }
    if (iIncrement != 0)
    {
        return reinterpret_cast<void*>(-1);
    }
    return reinterpret_cast<void*>(g_uEndOfMainMem);
}

void Orvan_Vela_OutOfMem() {}

// The sanitizers must see every block, so their build serves the engine's heap
// calls from the host allocator; the arena allocator has tests of its own.
void* Orvan_Malloc(std::size_t uSize)
{
    return Orvan_Memalign(16, uSize);
}

void* Orvan_Memalign(std::size_t uAlignment, std::size_t uSize)
{
    // Zero and values that are not powers of two are refused: 24 & 23 is 16, so 24 yields null.
    // Smaller powers such as 4 are raised to 16.
    if (uAlignment == 0 || (uAlignment & (uAlignment - 1)) != 0)
    {
        return nullptr;
    }
    if (uAlignment < 16)
    {
        uAlignment = 16;
    }
    Orvan_MutexLock xLock(g_xAllocationMutex);
#if defined(DOSK_SANITIZE)
    void* pBlock = nullptr;
    if (posix_memalign(&pBlock, uAlignment, uSize == 0 ? 1 : uSize) != 0)
    {
        return nullptr;
    }
    return pBlock;
#else
    return Console::MEM::Memalign(uAlignment, uSize);
#endif
}

void Orvan_Free(void* pBlock)
{
    Orvan_MutexLock xLock(g_xAllocationMutex);
#if defined(DOSK_SANITIZE)
    std::free(pBlock);
#else
    Console::MEM::Free(pBlock);
#endif
}

Orvan_MemoryUsage Orvan_GetMemoryUsage()
{
    Orvan_MemoryUsage x;
    x.uMainHeapBytes = Console::MEM::GetMainHeap().GetAllocatedSize();
    {
        // The inner scope releases the mutex before GetBytesInUse, which locks it itself.
        Orvan_MutexLock xLock(g_xAllocationMutex);
        x.uSecondHeapBlocks = Orvan_Vela_MEM2::s_uNumAllocations;
    }
    x.uSecondHeapBytes = Orvan_Vela_MEM2::GetBytesInUse();
#if defined(DOSK_SANITIZE)
    x.uHostBytes = __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 xInfo = mallinfo2();
    // Large blocks that malloc maps directly are missing from uordblks and counted in hblkhd, so
    // both are added.
    x.uHostBytes = xInfo.uordblks + xInfo.hblkhd;
#endif
    return x;
}
