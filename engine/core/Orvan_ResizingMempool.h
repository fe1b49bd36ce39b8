#pragma once
// A pool of fixed-size elements that grows by nodes: each node is one block of
// a fixed number of elements with its own free list; a node is added when all
// are in use and freed when its last element comes back.
#include "engine/core/Orvan_Types.h"

struct Orvan_ResizingMempool_Node
{
    u8* pucBlock;
    void* pFreeList;
    u32 uInUse;
    Orvan_ResizingMempool_Node* pxNext;

    // Frees the block and every node after this one.
    ~Orvan_ResizingMempool_Node();
};

class Orvan_ResizingMempool
{
public:
    // Elements are at least pointer-sized and pointer-aligned.
    Orvan_ResizingMempool(u32 uElementsPerNode, u32 uElementSize);
    ~Orvan_ResizingMempool();

    Orvan_ResizingMempool(const Orvan_ResizingMempool&) = delete;
    Orvan_ResizingMempool& operator=(const Orvan_ResizingMempool&) = delete;

    // Null when no node can be allocated.
    void* Allocate();
    // An element this pool did not hand out is ignored.
    void Free(void* pElement);

    // Frees every node: every element handed out is gone.
    void FreeAll();

    u32 GetElementSize() const { return m_uElementSize; }
    u32 GetNodeCount() const;

private:
    Orvan_ResizingMempool_Node* m_pxFirstNode;
    u32 m_uElementsPerNode;
    u32 m_uElementSize;
};
