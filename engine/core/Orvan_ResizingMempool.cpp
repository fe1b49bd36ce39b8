/*
 * Hands out elements of one fixed size from blocks that are added on demand and released when
 * their last element comes back. Each node owns a block and threads its free elements into a list.
 * The nodes are held in three ways: a linked chain that owns them, a table sorted by block address
 * that leads Free from a pointer to its node, and a heap of the nodes with room, newest on top,
 * from which Allocate takes. A full node leaves the heap and returns with its first freed element.
 * Nothing here locks, so callers on several threads must serialise their calls.
 */
#include "engine/core/Orvan_ResizingMempool.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Deleting a node also deletes everything after it in the chain, so a single node must have pxNext
// cleared first. The block has to be released with the alignment it was allocated with.
Orvan_ResizingMempool_Node::~Orvan_ResizingMempool_Node()
{
    ::operator delete(pucBlock, std::align_val_t(uAlignment));
    delete pxNext;
}

Orvan_ResizingMempool::Orvan_ResizingMempool(u32 uElementsPerNode, u32 uElementSize, u32 uAlignment)
    : m_pxFirstNode(nullptr), m_uElementsPerNode(uElementsPerNode > 0 ? uElementsPerNode : 1),
      m_uElementSize(uElementSize), m_uAlignment(alignof(void*))
{
    // Doubling keeps the alignment a power of two: a request of 24 ends at 32. The doubling stops
    // at 4096.
    while (m_uAlignment < uAlignment && m_uAlignment < 4096)
        m_uAlignment *= 2;
    const u32 uAlign = m_uAlignment;
    // A free element stores the link to the next free one in itself, so it must hold a pointer.
    if (m_uElementSize < sizeof(void*))
        m_uElementSize = sizeof(void*);
    // Rounding up to a multiple of the alignment keeps every element of a block aligned, not just
    // the first: 20 bytes at alignment 8 become 24.
    m_uElementSize = (m_uElementSize + uAlign - 1) / uAlign * uAlign;
}

Orvan_ResizingMempool::~Orvan_ResizingMempool()
{
    // This takes the whole chain, including blocks with elements still in use; no destructor is
    // run for those elements.
    delete m_pxFirstNode;
    delete[] m_ppxSorted;
    delete[] m_ppxOpen;
}

// The remainder test refuses pointers into the middle of an element. With 24-byte elements and a
// block at 1000, 1048 is accepted and 1050 is not.
bool Orvan_ResizingMempool::HoldsElement(const Orvan_ResizingMempool_Node* pxNode, const void* pElement) const
{
    const uintptr_t uStart = reinterpret_cast<uintptr_t>(pxNode->pucBlock);
    const uintptr_t uAddress = reinterpret_cast<uintptr_t>(pElement);
    const size_t uBlockBytes = static_cast<size_t>(m_uElementsPerNode) * m_uElementSize;
    return uAddress >= uStart && uAddress < uStart + uBlockBytes && (uAddress - uStart) % m_uElementSize == 0;
}

Orvan_ResizingMempool_Node* Orvan_ResizingMempool::FindNode(const void* pElement) const
{
    // The last node whose block starts at or below the element.
    u32 uLow = 0, uHigh = m_uSortedCount;
    // uLow ends as the number of blocks starting at or below the element. With blocks at 1000,
    // 5000 and 9000, the address 5048 gives 2, so entry 1 is the candidate.
    while (uLow < uHigh)
    {
        const u32 uMid = (uLow + uHigh) / 2;
        if (reinterpret_cast<uintptr_t>(m_ppxSorted[uMid]->pucBlock) <= reinterpret_cast<uintptr_t>(pElement))
            uLow = uMid + 1;
        else
            uHigh = uMid;
    }
    return uLow && HoldsElement(m_ppxSorted[uLow - 1], pElement) ? m_ppxSorted[uLow - 1] : nullptr;
}

// Both tables grow together and before a node is made, so entering the node in them later cannot
// fail.
bool Orvan_ResizingMempool::ReserveForOneMoreNode()
{
    if (m_uNodeCount < m_uTableCapacity)
        return true;
    // Doubling a larger capacity would overflow 32 bits.
    if (m_uTableCapacity > 0x7FFFFFFFu)
        return false;
    const u32 uCapacity = m_uTableCapacity ? m_uTableCapacity * 2 : 16;
    Orvan_ResizingMempool_Node** ppxSorted = new (std::nothrow) Orvan_ResizingMempool_Node*[uCapacity];
    Orvan_ResizingMempool_Node** ppxOpen = new (std::nothrow) Orvan_ResizingMempool_Node*[uCapacity];
    // If either allocation fails, both are dropped and the old tables stay in force.
    if (!ppxSorted || !ppxOpen)
    {
        delete[] ppxSorted;
        delete[] ppxOpen;
        return false;
    }
    for (u32 i = 0; i < m_uSortedCount; ++i)
        ppxSorted[i] = m_ppxSorted[i];
    for (u32 i = 0; i < m_uOpenCount; ++i)
        ppxOpen[i] = m_ppxOpen[i];
    delete[] m_ppxSorted;
    delete[] m_ppxOpen;
    m_ppxSorted = ppxSorted;
    m_ppxOpen = ppxOpen;
    m_uTableCapacity = uCapacity;
    return true;
}

// Shifts the higher blocks up by one from the end; the room must have been reserved already.
void Orvan_ResizingMempool::AddToSorted(Orvan_ResizingMempool_Node* pxNode)
{
    u32 i = m_uSortedCount++;
    for (; i > 0 && reinterpret_cast<uintptr_t>(m_ppxSorted[i - 1]->pucBlock) > reinterpret_cast<uintptr_t>(pxNode->pucBlock); --i)
        m_ppxSorted[i] = m_ppxSorted[i - 1];
    m_ppxSorted[i] = pxNode;
}

void Orvan_ResizingMempool::RemoveFromSorted(const Orvan_ResizingMempool_Node* pxNode)
{
    // Its place by bisection: blocks never share an address.
    u32 i = 0, uHigh = m_uSortedCount;
    while (i < uHigh)
    {
        const u32 uMid = (i + uHigh) / 2;
        if (reinterpret_cast<uintptr_t>(m_ppxSorted[uMid]->pucBlock) < reinterpret_cast<uintptr_t>(pxNode->pucBlock))
            i = uMid + 1;
        else
            uHigh = uMid;
    }
    if (i == m_uSortedCount || m_ppxSorted[i] != pxNode)
        return;
    for (--m_uSortedCount; i < m_uSortedCount; ++i)
        m_ppxSorted[i] = m_ppxSorted[i + 1];
}

// Moves within the heap go through here, which keeps uOpenIndex equal to the node's place.
// RemoveFromOpen relies on that to find a node without searching.
void Orvan_ResizingMempool::PlaceOpen(Orvan_ResizingMempool_Node* pxNode, u32 uIndex)
{
    m_ppxOpen[uIndex] = pxNode;
    pxNode->uOpenIndex = uIndex;
}

// The greatest serial belongs at index 0, and the parent of 5 is 2. The node is held aside while
// smaller parents move down, then placed once.
void Orvan_ResizingMempool::SiftOpenUp(u32 uIndex)
{
    Orvan_ResizingMempool_Node* pxNode = m_ppxOpen[uIndex];
    while (uIndex > 0)
    {
        const u32 uParent = (uIndex - 1) / 2;
        if (m_ppxOpen[uParent]->uSerial >= pxNode->uSerial)
            break;
        PlaceOpen(m_ppxOpen[uParent], uIndex);
        uIndex = uParent;
    }
    PlaceOpen(pxNode, uIndex);
}

void Orvan_ResizingMempool::SiftOpenDown(u32 uIndex)
{
    Orvan_ResizingMempool_Node* pxNode = m_ppxOpen[uIndex];
    for (;;)
    {
        u32 uChild = 2 * uIndex + 1;
        if (uChild >= m_uOpenCount)
            break;
        // The larger child must move up, or it would end below its smaller sibling.
        if (uChild + 1 < m_uOpenCount && m_ppxOpen[uChild + 1]->uSerial > m_ppxOpen[uChild]->uSerial)
            ++uChild;
        if (m_ppxOpen[uChild]->uSerial <= pxNode->uSerial)
            break;
        PlaceOpen(m_ppxOpen[uChild], uIndex);
        uIndex = uChild;
    }
    PlaceOpen(pxNode, uIndex);
}

void Orvan_ResizingMempool::AddToOpen(Orvan_ResizingMempool_Node* pxNode)
{
    // The tables hold a place for every node.
    PlaceOpen(pxNode, m_uOpenCount++);
    SiftOpenUp(pxNode->uOpenIndex);
}

void Orvan_ResizingMempool::RemoveFromOpen(Orvan_ResizingMempool_Node* pxNode)
{
    const u32 uIndex = pxNode->uOpenIndex;
    if (uIndex == Orvan_ResizingMempool_Node::NOT_OPEN)
        return;
    // Marked before the last entry is looked at, so the mark also holds when the node is itself
    // the last.
    pxNode->uOpenIndex = Orvan_ResizingMempool_Node::NOT_OPEN;
    Orvan_ResizingMempool_Node* pxLast = m_ppxOpen[--m_uOpenCount];
    if (pxLast == pxNode)
        return;
    PlaceOpen(pxLast, uIndex);
    // The last entry may come from another branch and belong above or below the gap. At most one
    // of the two sifts moves it, and the second starts from wherever the first left it.
    SiftOpenUp(uIndex);
    SiftOpenDown(pxLast->uOpenIndex);
}

void* Orvan_ResizingMempool::Allocate()
{
    Orvan_ResizingMempool_Node* pxNode = m_uOpenCount ? m_ppxOpen[0] : nullptr;
    if (!pxNode)
    {
        // The product is taken in 64 bits so that the size check sees an overflow instead of a
        // wrapped small number.
        const u64 uBytes = static_cast<u64>(m_uElementsPerNode) * m_uElementSize;
        if (uBytes > 0xFFFFFFFFu || !ReserveForOneMoreNode())
            return nullptr;
        pxNode = new (std::nothrow) Orvan_ResizingMempool_Node;
        if (!pxNode)
            return nullptr;
        pxNode->pucBlock = static_cast<u8*>(
            ::operator new(static_cast<size_t>(uBytes), std::align_val_t(m_uAlignment), std::nothrow));
        // Set before the null check, because deleting the node reads pucBlock, uAlignment and
        // pxNext.
        pxNode->uAlignment = m_uAlignment;
        pxNode->pxNext = nullptr;
        if (!pxNode->pucBlock)
        {
            delete pxNode;
            return nullptr;
        }
        // Thread every element onto the free list through its first word.
        pxNode->pFreeList = nullptr;
        // Running from the last element to the first makes the list start at the beginning of the
        // block, so a fresh block is handed out in address order.
        for (u32 i = m_uElementsPerNode; i-- > 0;)
        {
            void* pElement = pxNode->pucBlock + static_cast<size_t>(i) * m_uElementSize;
            *static_cast<void**>(pElement) = pxNode->pFreeList;
            pxNode->pFreeList = pElement;
        }
        pxNode->uInUse = 0;
        pxNode->uSerial = m_uNextSerial++;
        pxNode->pxPrev = nullptr;
        pxNode->pxNext = m_pxFirstNode;
        if (m_pxFirstNode)
            m_pxFirstNode->pxPrev = pxNode;
        m_pxFirstNode = pxNode;
        ++m_uNodeCount;
        AddToSorted(pxNode);
        AddToOpen(pxNode);
    }

    // A node in the heap has at least one free element, so the list head is not null here. The
    // link must be read before the caller overwrites the element.
    void* pElement = pxNode->pFreeList;
    pxNode->pFreeList = *static_cast<void**>(pElement);
    ++pxNode->uInUse;
    if (!pxNode->pFreeList)
        RemoveFromOpen(pxNode);
    return pElement;
}

// Null, and pointers that are no element of this pool, are ignored. A freed element goes to the
// head of its node's list and is the next one that node hands out.
void Orvan_ResizingMempool::Free(void* pElement)
{
    if (!pElement)
        return;
    Orvan_ResizingMempool_Node* pxNode = FindNode(pElement);
    if (!pxNode)
        return;
    *static_cast<void**>(pElement) = pxNode->pFreeList;
    pxNode->pFreeList = pElement;
    if (--pxNode->uInUse == 0)
    {
        (pxNode->pxPrev ? pxNode->pxPrev->pxNext : m_pxFirstNode) = pxNode->pxNext;
        if (pxNode->pxNext)
            pxNode->pxNext->pxPrev = pxNode->pxPrev;
        // Without this the destructor would delete the rest of the chain too.
        pxNode->pxNext = nullptr;
        // Both removals read the node, so they come before the delete. With one element per node
        // the node was full and not in the heap, and RemoveFromOpen simply returns.
        RemoveFromSorted(pxNode);
        RemoveFromOpen(pxNode);
        --m_uNodeCount;
        delete pxNode;
    }
    else if (pxNode->uOpenIndex == Orvan_ResizingMempool_Node::NOT_OPEN)
    {
        // The node was full until now; with one free element it can serve Allocate again.
        AddToOpen(pxNode);
    }
}

// Every element handed out becomes invalid. The tables keep their capacity for later nodes.
void Orvan_ResizingMempool::FreeAll()
{
    delete m_pxFirstNode;
    m_pxFirstNode = nullptr;
    m_uNodeCount = 0;
    m_uSortedCount = 0;
    m_uOpenCount = 0;
}

u32 Orvan_ResizingMempool::GetNodeCount() const { return m_uNodeCount; }
