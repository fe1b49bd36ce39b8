#pragma once
#include <cstddef>

#include "engine/core/Orvan_Types.h"

// The console half of the main heap: the allocator's grow and out-of-memory hooks.

// The main heap's grow hook: the first positive increment hands over the
// whole heap (its start aligned up to 4096); later non-zero increments get
// (void*)-1; an increment of 0 gives the heap's end (null before it is taken).
void* Orvan_Vela_GetHeapMem(int iIncrement);
// Called when the allocator cannot serve a request; the request yields null.
void Orvan_Vela_OutOfMem();
// The main heap's set-up (the bank size and the heap left after the OS's
// reserve), as verbose output. The heap is set up before the program reads
// its arguments, so the program reports it again once --verbose is known.
void Orvan_Vela_ReportHeapSetUp();

#if defined(DOSK_SANITIZE)
// The sanitizer runtime's allocator statistics (its header is not always
// installed beside the compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
extern "C" std::size_t __sanitizer_get_allocated_size(const volatile void* pBlock);
#endif

// What the heaps hold now: the main heap's bytes in use, the second heap's
// live blocks and bytes, and the bytes the host's allocator has given out
// (where the engine's new and delete, and in a sanitizer build every heap
// call, are served).
struct Orvan_MemoryUsage
{
    std::size_t uMainHeapBytes = 0;
    u32 uSecondHeapBlocks = 0;
    std::size_t uSecondHeapBytes = 0;
    std::size_t uHostBytes = 0;
};
Orvan_MemoryUsage Orvan_GetMemoryUsage();
