#include "console/mem/Console_MEM.h"

#include <climits>
#include <new>

namespace Console::MEM
{
namespace
{
constexpr std::size_t GRAIN = 16;
constexpr std::uintptr_t USED_MAGIC = 0x4D454D55u;

struct FreeBlock
{
    std::size_t uSize; // whole block, a multiple of GRAIN
    FreeBlock* pxNext; // next free block, by address
};

// Sits just before every block handed out.
struct UsedHeader
{
    std::uintptr_t uBlockStart;
    std::size_t uBlockSize;
    std::uintptr_t uMagic;
    std::uintptr_t uPad;
};

constexpr std::size_t MIN_FREE_BLOCK = 32;
static_assert(sizeof(UsedHeader) == 32, "header keeps 16-byte grain");

std::uintptr_t AlignUp(std::uintptr_t u, std::size_t uAlign)
{
    return (u + (uAlign - 1)) & ~std::uintptr_t(uAlign - 1);
}
} // namespace

struct ExpHeap
{
    std::mutex xMutex;
    std::uintptr_t uStart = 0; // first byte usable for blocks
    std::uintptr_t uEnd = 0;
    FreeBlock* pxFree = nullptr;
    std::size_t uAllocated = 0;
};

HeapHandle CreateExpHeapEx(void* pStart, std::size_t uSize, unsigned short)
{
    if (!pStart)
    {
        return nullptr;
    }
    std::uintptr_t uBegin = reinterpret_cast<std::uintptr_t>(pStart);
    if (uSize > UINTPTR_MAX - uBegin)
    {
        return nullptr;
    }
    std::uintptr_t uEnd = (uBegin + uSize) & ~std::uintptr_t(GRAIN - 1);
    std::uintptr_t uHeader = AlignUp(uBegin, alignof(ExpHeap) > GRAIN ? alignof(ExpHeap) : GRAIN);
    std::uintptr_t uFirst = AlignUp(uHeader + sizeof(ExpHeap), GRAIN);
    if (uFirst >= uEnd || uEnd - uFirst < MIN_FREE_BLOCK + GRAIN)
    {
        return nullptr;
    }
    ExpHeap* pxHeap = new (reinterpret_cast<void*>(uHeader)) ExpHeap;
    pxHeap->uStart = uFirst;
    pxHeap->uEnd = uEnd;
    pxHeap->pxFree = reinterpret_cast<FreeBlock*>(uFirst);
    pxHeap->pxFree->uSize = uEnd - uFirst;
    pxHeap->pxFree->pxNext = nullptr;
    return pxHeap;
}

void DestroyExpHeap(HeapHandle hHeap)
{
    if (hHeap)
    {
        hHeap->~ExpHeap();
    }
}

void* AllocFromExpHeapEx(HeapHandle hHeap, std::size_t uSize, int iAlignment)
{
    if (!hHeap)
    {
        return nullptr;
    }
    std::size_t uAlign = iAlignment < 0 ? std::size_t(-static_cast<long>(iAlignment))
                                        : std::size_t(iAlignment);
    if (uAlign < GRAIN)
    {
        uAlign = GRAIN;
    }
    if ((uAlign & (uAlign - 1)) != 0 || uSize > (hHeap->uEnd - hHeap->uStart))
    {
        return nullptr;
    }
    std::size_t uRounded = AlignUp(uSize == 0 ? 1 : uSize, GRAIN);

    std::lock_guard<std::mutex> xLock(hHeap->xMutex);
    FreeBlock** ppxLink = &hHeap->pxFree;
    for (FreeBlock* pxBlock = hHeap->pxFree; pxBlock; ppxLink = &pxBlock->pxNext, pxBlock = pxBlock->pxNext)
    {
        std::uintptr_t uBlock = reinterpret_cast<std::uintptr_t>(pxBlock);
        std::uintptr_t uBlockEnd = uBlock + pxBlock->uSize;
        std::uintptr_t uUser = AlignUp(uBlock + sizeof(UsedHeader), uAlign);
        // A gap before the header too small to stand as a free block of its
        // own would be lost: push the block on to the next aligned place.
        while (uUser - sizeof(UsedHeader) != uBlock && uUser - sizeof(UsedHeader) - uBlock < MIN_FREE_BLOCK)
        {
            uUser += uAlign;
        }
        if (uUser >= uBlockEnd || uRounded > uBlockEnd - uUser)
        {
            continue;
        }
        std::uintptr_t uUsedStart = uUser - sizeof(UsedHeader);
        std::uintptr_t uUsedEnd = uUser + uRounded;
        if (uBlockEnd - uUsedEnd < MIN_FREE_BLOCK)
        {
            uUsedEnd = uBlockEnd;
        }
        FreeBlock* pxNext = pxBlock->pxNext;
        if (uUsedEnd < uBlockEnd)
        {
            FreeBlock* pxTail = reinterpret_cast<FreeBlock*>(uUsedEnd);
            pxTail->uSize = uBlockEnd - uUsedEnd;
            pxTail->pxNext = pxNext;
            pxNext = pxTail;
        }
        if (uUsedStart > uBlock)
        {
            pxBlock->uSize = uUsedStart - uBlock;
            pxBlock->pxNext = pxNext;
        }
        else
        {
            *ppxLink = pxNext;
        }
        UsedHeader* pxHeader = reinterpret_cast<UsedHeader*>(uUsedStart);
        pxHeader->uBlockStart = uUsedStart;
        pxHeader->uBlockSize = uUsedEnd - uUsedStart;
        pxHeader->uMagic = USED_MAGIC ^ uUsedStart;
        pxHeader->uPad = 0;
        hHeap->uAllocated += pxHeader->uBlockSize;
        return reinterpret_cast<void*>(uUser);
    }
    return nullptr;
}

void FreeToExpHeap(HeapHandle hHeap, void* pBlock)
{
    if (!hHeap || !pBlock)
    {
        return;
    }
    std::uintptr_t uUser = reinterpret_cast<std::uintptr_t>(pBlock);
    std::lock_guard<std::mutex> xLock(hHeap->xMutex);
    if (uUser < hHeap->uStart + sizeof(UsedHeader) || uUser >= hHeap->uEnd || (uUser % GRAIN) != 0)
    {
        return;
    }
    UsedHeader* pxHeader = reinterpret_cast<UsedHeader*>(uUser - sizeof(UsedHeader));
    std::uintptr_t uStart = pxHeader->uBlockStart;
    std::size_t uSize = pxHeader->uBlockSize;
    if (pxHeader->uMagic != (USED_MAGIC ^ uStart) || uStart != uUser - sizeof(UsedHeader) ||
        uSize > hHeap->uEnd - uStart)
    {
        return;
    }
    pxHeader->uMagic = 0;
    hHeap->uAllocated -= uSize;

    // Insert by address and merge with the neighbours.
    FreeBlock* pxPrev = nullptr;
    FreeBlock* pxNext = hHeap->pxFree;
    while (pxNext && reinterpret_cast<std::uintptr_t>(pxNext) < uStart)
    {
        pxPrev = pxNext;
        pxNext = pxNext->pxNext;
    }
    FreeBlock* pxBlock = reinterpret_cast<FreeBlock*>(uStart);
    pxBlock->uSize = uSize;
    pxBlock->pxNext = pxNext;
    if (pxNext && uStart + uSize == reinterpret_cast<std::uintptr_t>(pxNext))
    {
        pxBlock->uSize += pxNext->uSize;
        pxBlock->pxNext = pxNext->pxNext;
    }
    if (pxPrev && reinterpret_cast<std::uintptr_t>(pxPrev) + pxPrev->uSize == uStart)
    {
        pxPrev->uSize += pxBlock->uSize;
        pxPrev->pxNext = pxBlock->pxNext;
    }
    else if (pxPrev)
    {
        pxPrev->pxNext = pxBlock;
    }
    else
    {
        hHeap->pxFree = pxBlock;
    }
}

std::size_t GetTotalFreeSize(HeapHandle hHeap)
{
    if (!hHeap)
    {
        return 0;
    }
    std::lock_guard<std::mutex> xLock(hHeap->xMutex);
    std::size_t uTotal = 0;
    for (FreeBlock* pxBlock = hHeap->pxFree; pxBlock; pxBlock = pxBlock->pxNext)
    {
        uTotal += pxBlock->uSize;
    }
    return uTotal;
}

std::size_t GetAllocatedSize(HeapHandle hHeap)
{
    if (!hHeap)
    {
        return 0;
    }
    std::lock_guard<std::mutex> xLock(hHeap->xMutex);
    return hHeap->uAllocated;
}

void InitAllocatorForExpHeap(Allocator* pxAllocator, HeapHandle hHeap, int iAlignment)
{
    pxAllocator->hHeap = hHeap;
    pxAllocator->iAlignment = iAlignment;
}

void* AllocFromAllocator(Allocator* pxAllocator, std::size_t uSize)
{
    return AllocFromExpHeapEx(pxAllocator->hHeap, uSize, pxAllocator->iAlignment);
}

void FreeToAllocator(Allocator* pxAllocator, void* pBlock)
{
    FreeToExpHeap(pxAllocator->hHeap, pBlock);
}

// ---- the growing heap -------------------------------------------------------

void GrowingHeap::SetMoreCoreHook(MoreCoreHook pfnHook)
{
    std::lock_guard<std::mutex> xLock(m_xMutex);
    m_pfnMoreCore = pfnHook;
}

void GrowingHeap::SetOutOfMemoryHook(OutOfMemoryHook pfnHook)
{
    std::lock_guard<std::mutex> xLock(m_xMutex);
    m_pfnOutOfMemory = pfnHook;
}

HeapHandle GrowingHeap::Take(std::size_t uFirstRequest)
{
    if (m_hHeap || !m_pfnMoreCore)
    {
        return m_hHeap;
    }
    int iIncrement = uFirstRequest > std::size_t(INT_MAX) ? INT_MAX : int(uFirstRequest);
    if (iIncrement <= 0)
    {
        iIncrement = 1;
    }
    void* pStart = m_pfnMoreCore(iIncrement);
    if (pStart == reinterpret_cast<void*>(-1) || !pStart)
    {
        return nullptr;
    }
    std::uintptr_t uStart = reinterpret_cast<std::uintptr_t>(pStart);
    std::uintptr_t uEnd = reinterpret_cast<std::uintptr_t>(m_pfnMoreCore(0));
    if (uEnd <= uStart)
    {
        return nullptr;
    }
    m_hHeap = CreateExpHeapEx(pStart, uEnd - uStart, 0);
    return m_hHeap;
}

void* GrowingHeap::Alloc(std::size_t uAlignment, std::size_t uSize)
{
    if (uAlignment == 0 || (uAlignment & (uAlignment - 1)) != 0 || uAlignment > (1u << 20))
    {
        return nullptr;
    }
    OutOfMemoryHook pfnOutOfMemory;
    HeapHandle hHeap;
    {
        std::lock_guard<std::mutex> xLock(m_xMutex);
        hHeap = Take(uSize);
        pfnOutOfMemory = m_pfnOutOfMemory;
    }
    void* pBlock = hHeap ? AllocFromExpHeapEx(hHeap, uSize, int(uAlignment)) : nullptr;
    if (!pBlock && pfnOutOfMemory)
    {
        pfnOutOfMemory();
    }
    return pBlock;
}

void GrowingHeap::Free(void* pBlock)
{
    if (!pBlock)
    {
        return;
    }
    HeapHandle hHeap;
    {
        std::lock_guard<std::mutex> xLock(m_xMutex);
        hHeap = m_hHeap;
    }
    FreeToExpHeap(hHeap, pBlock);
}

GrowingHeap& GetMainHeap()
{
    static GrowingHeap s_xMainHeap;
    return s_xMainHeap;
}

void* Malloc(std::size_t uSize)
{
    return GetMainHeap().Alloc(GRAIN, uSize);
}

void* Memalign(std::size_t uAlignment, std::size_t uSize)
{
    return GetMainHeap().Alloc(uAlignment, uSize);
}

void Free(void* pBlock)
{
    GetMainHeap().Free(pBlock);
}
} // namespace Console::MEM
