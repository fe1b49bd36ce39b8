#pragma once
// Host stand-in for the console's heap library: expanded heaps laid over a
// block of memory, allocator records bound to a heap and an alignment, and the
// general-purpose allocator (malloc, memalign, free) that takes the main heap
// through a grow hook.
#include <cstddef>
#include <cstdint>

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
void SetMoreCoreHook(MoreCoreHook pfnHook);
void SetOutOfMemoryHook(OutOfMemoryHook pfnHook);

void* Malloc(std::size_t uSize);
void* Memalign(std::size_t uAlignment, std::size_t uSize);
void Free(void* pBlock);
} // namespace Console::MEM
