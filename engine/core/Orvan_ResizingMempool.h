#pragma once
// A pool of fixed-size elements that grows by nodes: each node is one block of
// a fixed number of elements with its own free list; a node is added when all
// are in use and freed when its last element comes back. The nodes are also
// kept sorted by address, so a freed element finds its node by bisection.
#include "engine/core/Orvan_Types.h"

struct Orvan_ResizingMempool_Node
{
    u8* pucBlock;
    void* pFreeList;
    u32 uInUse;
    u32 uAlignment;
    Orvan_ResizingMempool_Node* pxNext;
    Orvan_ResizingMempool_Node* pxPrev;

    // Frees the block and every node after this one.
    ~Orvan_ResizingMempool_Node();
};

class Orvan_ResizingMempool
{
public:
    // Elements are at least pointer-sized and aligned to the alignment given
    // (a power of two), at least a pointer's.
    Orvan_ResizingMempool(u32 uElementsPerNode, u32 uElementSize, u32 uAlignment = alignof(void*));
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
    // The first node holds no element in use (nodes are freed as they empty,
    // so only a pool that kept one would say so).
    bool IsFirstNodeEmpty() const { return m_pxFirstNode != nullptr && m_pxFirstNode->uInUse == 0; }

private:
    // The node whose block holds the element, or null.
    Orvan_ResizingMempool_Node* FindNode(const void* pElement) const;
    bool HoldsElement(const Orvan_ResizingMempool_Node* pxNode, const void* pElement) const;
    // False when the sorted table cannot grow; lookups then walk the nodes.
    bool AddToSorted(Orvan_ResizingMempool_Node* pxNode);
    void RemoveFromSorted(const Orvan_ResizingMempool_Node* pxNode);

    Orvan_ResizingMempool_Node* m_pxFirstNode;
    u32 m_uElementsPerNode;
    u32 m_uElementSize;
    u32 m_uAlignment;
    Orvan_ResizingMempool_Node** m_ppxSorted = nullptr;
    u32 m_uSortedCount = 0;
    u32 m_uSortedCapacity = 0;
    bool m_bSortedBroken = false;
};
