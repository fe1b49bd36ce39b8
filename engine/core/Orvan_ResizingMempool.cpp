#include "engine/core/Orvan_ResizingMempool.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ResizingMempool_Node::~Orvan_ResizingMempool_Node()
{
    ::operator delete(pucBlock, std::align_val_t(uAlignment));
    delete pxNext;
}

Orvan_ResizingMempool::Orvan_ResizingMempool(u32 uElementsPerNode, u32 uElementSize, u32 uAlignment)
    : m_pxFirstNode(nullptr), m_uElementsPerNode(uElementsPerNode > 0 ? uElementsPerNode : 1),
      m_uElementSize(uElementSize), m_uAlignment(alignof(void*))
{
    while (m_uAlignment < uAlignment && m_uAlignment < 4096)
        m_uAlignment *= 2;
    const u32 uAlign = m_uAlignment;
    if (m_uElementSize < sizeof(void*))
        m_uElementSize = sizeof(void*);
    m_uElementSize = (m_uElementSize + uAlign - 1) / uAlign * uAlign;
}

Orvan_ResizingMempool::~Orvan_ResizingMempool()
{
    delete m_pxFirstNode;
    delete[] m_ppxSorted;
}

bool Orvan_ResizingMempool::HoldsElement(const Orvan_ResizingMempool_Node* pxNode, const void* pElement) const
{
    const uintptr_t uStart = reinterpret_cast<uintptr_t>(pxNode->pucBlock);
    const uintptr_t uAddress = reinterpret_cast<uintptr_t>(pElement);
    const size_t uBlockBytes = static_cast<size_t>(m_uElementsPerNode) * m_uElementSize;
    return uAddress >= uStart && uAddress < uStart + uBlockBytes && (uAddress - uStart) % m_uElementSize == 0;
}

Orvan_ResizingMempool_Node* Orvan_ResizingMempool::FindNode(const void* pElement) const
{
    if (m_bSortedBroken)
    {
        for (Orvan_ResizingMempool_Node* pxNode = m_pxFirstNode; pxNode; pxNode = pxNode->pxNext)
            if (HoldsElement(pxNode, pElement))
                return pxNode;
        return nullptr;
    }
    // The last node whose block starts at or below the element.
    u32 uLow = 0, uHigh = m_uSortedCount;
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

bool Orvan_ResizingMempool::AddToSorted(Orvan_ResizingMempool_Node* pxNode)
{
    if (m_bSortedBroken)
        return false;
    if (m_uSortedCount == m_uSortedCapacity)
    {
        const u32 uCapacity = m_uSortedCapacity ? m_uSortedCapacity * 2 : 16;
        Orvan_ResizingMempool_Node** ppxSorted =
            uCapacity > m_uSortedCapacity ? new (std::nothrow) Orvan_ResizingMempool_Node*[uCapacity] : nullptr;
        if (!ppxSorted)
        {
            m_bSortedBroken = true;
            return false;
        }
        for (u32 i = 0; i < m_uSortedCount; ++i)
            ppxSorted[i] = m_ppxSorted[i];
        delete[] m_ppxSorted;
        m_ppxSorted = ppxSorted;
        m_uSortedCapacity = uCapacity;
    }
    u32 i = m_uSortedCount++;
    for (; i > 0 && reinterpret_cast<uintptr_t>(m_ppxSorted[i - 1]->pucBlock) > reinterpret_cast<uintptr_t>(pxNode->pucBlock); --i)
        m_ppxSorted[i] = m_ppxSorted[i - 1];
    m_ppxSorted[i] = pxNode;
    return true;
}

void Orvan_ResizingMempool::RemoveFromSorted(const Orvan_ResizingMempool_Node* pxNode)
{
    if (m_bSortedBroken)
        return;
    u32 i = 0;
    while (i < m_uSortedCount && m_ppxSorted[i] != pxNode)
        ++i;
    if (i == m_uSortedCount)
        return;
    for (--m_uSortedCount; i < m_uSortedCount; ++i)
        m_ppxSorted[i] = m_ppxSorted[i + 1];
}

void* Orvan_ResizingMempool::Allocate()
{
    Orvan_ResizingMempool_Node* pxNode = m_pxFirstNode;
    while (pxNode && !pxNode->pFreeList)
        pxNode = pxNode->pxNext;

    if (!pxNode)
    {
        const u64 uBytes = static_cast<u64>(m_uElementsPerNode) * m_uElementSize;
        if (uBytes > 0xFFFFFFFFu)
            return nullptr;
        pxNode = new (std::nothrow) Orvan_ResizingMempool_Node;
        if (!pxNode)
            return nullptr;
        pxNode->pucBlock = static_cast<u8*>(
            ::operator new(static_cast<size_t>(uBytes), std::align_val_t(m_uAlignment), std::nothrow));
        pxNode->uAlignment = m_uAlignment;
        pxNode->pxNext = nullptr;
        if (!pxNode->pucBlock)
        {
            delete pxNode;
            return nullptr;
        }
        // Thread every element onto the free list through its first word.
        pxNode->pFreeList = nullptr;
        for (u32 i = m_uElementsPerNode; i-- > 0;)
        {
            void* pElement = pxNode->pucBlock + static_cast<size_t>(i) * m_uElementSize;
            *static_cast<void**>(pElement) = pxNode->pFreeList;
            pxNode->pFreeList = pElement;
        }
        pxNode->uInUse = 0;
        pxNode->pxPrev = nullptr;
        pxNode->pxNext = m_pxFirstNode;
        if (m_pxFirstNode)
            m_pxFirstNode->pxPrev = pxNode;
        m_pxFirstNode = pxNode;
        AddToSorted(pxNode);
    }

    void* pElement = pxNode->pFreeList;
    pxNode->pFreeList = *static_cast<void**>(pElement);
    ++pxNode->uInUse;
    return pElement;
}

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
        pxNode->pxNext = nullptr;
        RemoveFromSorted(pxNode);
        delete pxNode;
    }
}

void Orvan_ResizingMempool::FreeAll()
{
    delete m_pxFirstNode;
    m_pxFirstNode = nullptr;
    m_uSortedCount = 0;
    m_bSortedBroken = false;
}

u32 Orvan_ResizingMempool::GetNodeCount() const
{
    u32 uCount = 0;
    for (const Orvan_ResizingMempool_Node* pxNode = m_pxFirstNode; pxNode; pxNode = pxNode->pxNext)
        ++uCount;
    return uCount;
}
