#pragma once
// Host stand-in for the console's heap library: expanded heaps laid over a
// block of memory, allocator records bound to a heap and an alignment, and the
// general-purpose allocator (malloc, memalign, free) that takes the main heap
// through a grow hook.
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace Console::MEM
{
struct ExpHeap;
typedef ExpHeap* HeapHandle;

// Lays a heap over [pStart, pStart + uSize); null when the block is too small
// to hold one. The heap always locks (options are accepted and ignored).
HeapHandle CreateExpHeapEx(void* pStart, std::size_t uSize, unsigned short uOptions);
void DestroyExpHeap(HeapHandle hHeap);
// A block of at least uSize bytes aligned to iAlignment (a power of two, at
// least 4; smaller values are raised); null when no free block fits.
void* AllocFromExpHeapEx(HeapHandle hHeap, std::size_t uSize, int iAlignment);
// Returns a block; null is ignored, and so is a pointer this heap never gave.
void FreeToExpHeap(HeapHandle hHeap, void* pBlock);
std::size_t GetTotalFreeSize(HeapHandle hHeap);
std::size_t GetAllocatedSize(HeapHandle hHeap);

struct Allocator
{
    HeapHandle hHeap = nullptr;
    int iAlignment = 0;
};
void InitAllocatorForExpHeap(Allocator* pxAllocator, HeapHandle hHeap, int iAlignment);
void* AllocFromAllocator(Allocator* pxAllocator, std::size_t uSize);
void FreeToAllocator(Allocator* pxAllocator, void* pBlock);

// ---- the general-purpose allocator over the main heap ---------------------

// Asked for more memory with an increment: returns the start of new memory,
// or (void*)-1 when there is none; an increment of 0 returns the current end.
typedef void* (*MoreCoreHook)(int iIncrement);
typedef void (*OutOfMemoryHook)();

// A heap that takes its memory through a grow hook on first use. The hook
// hands everything over at once; when a request cannot be served the
// out-of-memory hook is told and the request yields null.
class GrowingHeap
{
public:
    GrowingHeap() = default;
    GrowingHeap(const GrowingHeap&) = delete;
    GrowingHeap& operator=(const GrowingHeap&) = delete;

    void SetMoreCoreHook(MoreCoreHook pfnHook);
    void SetOutOfMemoryHook(OutOfMemoryHook pfnHook);
    // uAlignment: a power of two up to 1 MB.
    void* Alloc(std::size_t uAlignment, std::size_t uSize);
    void Free(void* pBlock);
    // Bytes in the blocks given out and not yet returned (0 before the heap
    // is taken).
    std::size_t GetAllocatedSize();

private:
    HeapHandle Take(std::size_t uFirstRequest);

    std::mutex m_xMutex;
    MoreCoreHook m_pfnMoreCore = nullptr;
    OutOfMemoryHook m_pfnOutOfMemory = nullptr;
    HeapHandle m_hHeap = nullptr;
};

// The program's main heap (the C library's malloc, memalign and free).
GrowingHeap& GetMainHeap();
void* Malloc(std::size_t uSize);
void* Memalign(std::size_t uAlignment, std::size_t uSize);
void Free(void* pBlock);
} // namespace Console::MEM
