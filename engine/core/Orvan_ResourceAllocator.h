#pragma once
// Aligned blocks from the main heap, and a small stack of resource-type tags
// that asset loaders push and pop around each load.
#include "engine/core/Orvan_Types.h"

typedef u32 ORVAN_RESOURCE_TYPE;
typedef u32 ORVAN_ALIGN_ID; // the byte alignment

class Orvan_ResourceAllocator
{
public:
    // Sets rpBlock to a block of uCount * uSize bytes, or to null when the
    // product is 0, does not fit, or the heap is full. Always returns true.
    static bool AllocateMemoryBlock(void*& rpBlock, unsigned int uCount, unsigned int uSize,
                                    ORVAN_ALIGN_ID uAlignment);
    // False when rpBlock is null; else frees it, clears it and returns true.
    static bool DeallocateMemoryBlock(void*& rpBlock);

    // A push on a full stack (16 entries) is dropped.
    static void PushResource(ORVAN_RESOURCE_TYPE eType);
    // The top tag, or 0 when the stack is empty.
    static ORVAN_RESOURCE_TYPE PopResource();

    // One stack per thread: the loading thread brackets its loads while the
    // main thread may bracket its own.
    static constexpr int RESOURCE_STACK_SIZE = 16;
    static thread_local ORVAN_RESOURCE_TYPE s_aeResourceStack[RESOURCE_STACK_SIZE];
    static thread_local i32 s_iResourceStackIndex;
};

// Pushes a resource type for the life of the scope.
class Orvan_ResourceScope
{
public:
    explicit Orvan_ResourceScope(ORVAN_RESOURCE_TYPE eType) { Orvan_ResourceAllocator::PushResource(eType); }
    ~Orvan_ResourceScope() { Orvan_ResourceAllocator::PopResource(); }
    Orvan_ResourceScope(const Orvan_ResourceScope&) = delete;
    Orvan_ResourceScope& operator=(const Orvan_ResourceScope&) = delete;
};
