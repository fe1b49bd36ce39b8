#pragma once
// A pool of fixed-size elements that grows by nodes: each node is one block of
// a fixed number of elements with its own free list; a node is added at the
// head of the chain when all are in use and freed when its last element comes
// back. An element is taken from the first node in chain order that has one
// free: the nodes with free elements are also kept in a heap by their place
// in the chain, so that taking one never walks the full nodes. The nodes are
// kept sorted by address as well, so a freed element finds its node by
// bisection.
#include "engine/core/Orvan_Types.h"

struct Orvan_ResizingMempool_Node
{
    u8* pucBlock;
    void* pFreeList;
    u32 uInUse;
    u32 uAlignment;
    Orvan_ResizingMempool_Node* pxNext;
    Orvan_ResizingMempool_Node* pxPrev;
    // Later nodes stand nearer the head of the chain.
    u64 uSerial;
    // Its place in the heap of nodes with free elements, or NOT_OPEN.
    u32 uOpenIndex;
    static constexpr u32 NOT_OPEN = 0xFFFFFFFFu;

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
    // Room in both tables for one more node; false when the heap has none.
    bool ReserveForOneMoreNode();
    void AddToSorted(Orvan_ResizingMempool_Node* pxNode);
    void RemoveFromSorted(const Orvan_ResizingMempool_Node* pxNode);
    // The heap of nodes with a free element, the node nearest the chain's
    // head on top.
    void AddToOpen(Orvan_ResizingMempool_Node* pxNode);
    void RemoveFromOpen(Orvan_ResizingMempool_Node* pxNode);
    void PlaceOpen(Orvan_ResizingMempool_Node* pxNode, u32 uIndex);
    void SiftOpenUp(u32 uIndex);
    void SiftOpenDown(u32 uIndex);

    Orvan_ResizingMempool_Node* m_pxFirstNode;
    u32 m_uElementsPerNode;
    u32 m_uElementSize;
    u32 m_uAlignment;
    u32 m_uNodeCount = 0;
    u32 m_uTableCapacity = 0;
    u64 m_uNextSerial = 0;
    Orvan_ResizingMempool_Node** m_ppxSorted = nullptr;
    u32 m_uSortedCount = 0;
    Orvan_ResizingMempool_Node** m_ppxOpen = nullptr;
    u32 m_uOpenCount = 0;
};
