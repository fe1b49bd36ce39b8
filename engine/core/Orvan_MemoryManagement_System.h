#pragma once
// Heap set-up guard. Every engine, AI and game source file holds one
// file-local instance so that the heap exists before any of its statics:
//   static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;
#include <cstddef>
#include <cstdint>

#include "engine/core/Orvan_Types.h"

class Orvan_MemoryManagement_System
{
public:
    // Sets the main heap up on the first run; later runs do nothing.
    Orvan_MemoryManagement_System();

    static void Platform_Initialise();
    static void Platform_Shutdown();

    static bool IsHeapSetUp();
};

// The main heap's size as given to the allocator, and the end of its block
// once the allocator has taken it (0 before).
extern u32 g_uHeapSize;
extern std::uintptr_t g_uEndOfMainMem;

// The engine's explicit heap calls (the main heap's malloc, memalign, free).
// Thread-safe: they take g_xAllocationMutex.
void* Orvan_Malloc(std::size_t uSize);
void* Orvan_Memalign(std::size_t uAlignment, std::size_t uSize);
void Orvan_Free(void* pBlock);
