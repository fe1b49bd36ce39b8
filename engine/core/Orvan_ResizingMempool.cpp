#include "engine/core/Orvan_ResizingMempool.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ResizingMempool_Node::~Orvan_ResizingMempool_Node()
{
    ::operator delete(pucBlock, std::align_val_t(alignof(void*)));
    delete pxNext;
}

Orvan_ResizingMempool::Orvan_ResizingMempool(u32 uElementsPerNode, u32 uElementSize)
    : m_pxFirstNode(nullptr), m_uElementsPerNode(uElementsPerNode > 0 ? uElementsPerNode : 1),
      m_uElementSize(uElementSize)
{
    const u32 uAlign = alignof(void*);
    if (m_uElementSize < sizeof(void*))
        m_uElementSize = sizeof(void*);
    m_uElementSize = (m_uElementSize + uAlign - 1) / uAlign * uAlign;
}

Orvan_ResizingMempool::~Orvan_ResizingMempool() { delete m_pxFirstNode; }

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
            ::operator new(static_cast<size_t>(uBytes), std::align_val_t(alignof(void*)), std::nothrow));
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
        pxNode->pxNext = m_pxFirstNode;
        m_pxFirstNode = pxNode;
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
    const size_t uBlockBytes = static_cast<size_t>(m_uElementsPerNode) * m_uElementSize;
    Orvan_ResizingMempool_Node* pxPrevious = nullptr;
    for (Orvan_ResizingMempool_Node* pxNode = m_pxFirstNode; pxNode; pxPrevious = pxNode, pxNode = pxNode->pxNext)
    {
        const uintptr_t uStart = reinterpret_cast<uintptr_t>(pxNode->pucBlock);
        const uintptr_t uAddress = reinterpret_cast<uintptr_t>(pElement);
        if (uAddress < uStart || uAddress >= uStart + uBlockBytes || (uAddress - uStart) % m_uElementSize != 0)
            continue;

        *static_cast<void**>(pElement) = pxNode->pFreeList;
        pxNode->pFreeList = pElement;
        if (--pxNode->uInUse == 0)
        {
            (pxPrevious ? pxPrevious->pxNext : m_pxFirstNode) = pxNode->pxNext;
            pxNode->pxNext = nullptr;
            delete pxNode;
        }
        return;
    }
}

void Orvan_ResizingMempool::FreeAll()
{
    delete m_pxFirstNode;
    m_pxFirstNode = nullptr;
}

u32 Orvan_ResizingMempool::GetNodeCount() const
{
    u32 uCount = 0;
    for (const Orvan_ResizingMempool_Node* pxNode = m_pxFirstNode; pxNode; pxNode = pxNode->pxNext)
        ++uCount;
    return uCount;
}
