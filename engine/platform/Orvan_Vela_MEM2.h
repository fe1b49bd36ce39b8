#pragma once
// The expanded heap over the second memory bank: graphics, sound, movie and
// controller buffers. Made on the first allocation; every block is 32-byte
// aligned.
#include <cstddef>

#include "console/mem/Console_MEM.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Vela_MEM2
{
public:
    // Null when the heap is full. The flag is not used.
    static void* Allocate(unsigned long uSize, bool bFlag);
    static void Free(void* pBlock);
    // Bytes in the live blocks.
    static std::size_t GetBytesInUse();

    static bool s_bInitialised;
    static u32 s_uNumAllocations;
    static Console::MEM::HeapHandle s_hHeap;
    static Console::MEM::Allocator s_xAllocator;
};
