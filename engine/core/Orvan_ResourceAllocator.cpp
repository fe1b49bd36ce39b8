/*
 * Hands out and takes back aligned heap blocks through the caller's pointer, and keeps a
 * per-thread stack of tags whose index names the top entry, -1 when empty.
 */
#include "engine/core/Orvan_ResourceAllocator.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

thread_local ORVAN_RESOURCE_TYPE Orvan_ResourceAllocator::s_aeResourceStack[RESOURCE_STACK_SIZE] = {};
thread_local i32 Orvan_ResourceAllocator::s_iResourceStackIndex = -1;

bool Orvan_ResourceAllocator::AllocateMemoryBlock(void*& rpBlock, unsigned int uCount, unsigned int uSize,
                                                  ORVAN_ALIGN_ID uAlignment)
{
    // Widened before the multiplication: 65536 * 65536 gives 0x100000000 here and is refused
    // below, where a 32-bit product would be 0.
    u64 uBytes = u64(uCount) * u64(uSize);
    // A product past 32 bits would wrap to a small block on the console.
    if (uBytes == 0 || uBytes > 0xFFFFFFFFu)
    {
        rpBlock = nullptr;
        return true;
    }
    rpBlock = Orvan_Memalign(uAlignment, std::size_t(uBytes));
    return true;
}

bool Orvan_ResourceAllocator::DeallocateMemoryBlock(void*& rpBlock)
{
    if (!rpBlock)
    {
        return false;
    }
    Orvan_Free(rpBlock);
    // Cleared through the reference, so a second call with the same variable returns false and
    // frees nothing.
    rpBlock = nullptr;
    return true;
}

void Orvan_ResourceAllocator::PushResource(ORVAN_RESOURCE_TYPE eType)
{
    if (s_iResourceStackIndex >= RESOURCE_STACK_SIZE - 1)
    {
        return;
    }
    s_aeResourceStack[++s_iResourceStackIndex] = eType;
}

ORVAN_RESOURCE_TYPE Orvan_ResourceAllocator::PopResource()
{
    if (s_iResourceStackIndex < 0)
    {
        return 0;
    }
    return s_aeResourceStack[s_iResourceStackIndex--];
}
