#include "console/mem/Console_MEM.h"

#include <algorithm>
#include <climits>
#include <new>

namespace Console::MEM
{
namespace
{
// Blocks start on a 32-byte boundary and span whole grains, so the 32-byte
// header leaves every block 32-byte aligned without a gap.
constexpr std::size_t GRAIN = 32;
constexpr std::size_t FREE_BIT = 1;
constexpr std::uintptr_t USED_MAGIC = 0x4D454D55u;

// At the start of every block, used or free.
struct Block
{
    Block* pxPrevPhys; // the block just below, null for the first
    std::size_t uSize; // the whole block, header included; FREE_BIT while free
    // While free: the neighbours in its size class. While used: a check word
    // tied to the block's address, then zero.
    std::uintptr_t uNext;
    std::uintptr_t uPrev;
};
static_assert(sizeof(Block) == GRAIN, "the header is one grain");

// The smallest block split off as free: room for the smallest allocation.
constexpr std::size_t MIN_SPLIT = 2 * GRAIN;

// Size classes, two levels: below 512 bytes one class per grain; above, each
// power of two is cut into 16 classes.
constexpr int SL_BITS = 4;
constexpr int SL_COUNT = 1 << SL_BITS;
constexpr std::size_t SMALL_LIMIT = GRAIN * SL_COUNT;
constexpr int SMALL_LOG2 = 9;
static_assert(std::size_t(1) << SMALL_LOG2 == SMALL_LIMIT, "small classes end at a power of two");
constexpr int FL_MAX = int(sizeof(std::size_t) * 8) - SMALL_LOG2 + 1;

std::uintptr_t AlignUp(std::uintptr_t u, std::size_t uAlign)
{
    return (u + (uAlign - 1)) & ~std::uintptr_t(uAlign - 1);
}

int Log2(std::size_t u) { return int(sizeof(std::size_t) * 8) - 1 - __builtin_clzl(u); }

// The class that holds blocks of this size.
void ClassOf(std::size_t uSize, int& iFL, int& iSL)
{
    if (uSize < SMALL_LIMIT)
    {
        iFL = 0;
        iSL = int(uSize / GRAIN);
        return;
    }
    const int iLog2 = Log2(uSize);
    iFL = iLog2 - SMALL_LOG2 + 1;
    iSL = int(uSize >> (iLog2 - SL_BITS)) - SL_COUNT;
}

// The first class whose every block holds this size.
void ClassAtLeast(std::size_t uSize, int& iFL, int& iSL)
{
    if (uSize >= SMALL_LIMIT)
    {
        const std::size_t uStep = (std::size_t(1) << (Log2(uSize) - SL_BITS)) - 1;
        uSize = uSize > SIZE_MAX - uStep ? SIZE_MAX : uSize + uStep;
    }
    ClassOf(uSize, iFL, iSL);
}
} // namespace

// Free blocks are kept in segregated lists by size class, found through two
// levels of bitmaps, so allocation and release cost the same however many
// blocks are live; neighbours merge through the headers' physical links.
struct ExpHeap
{
    std::mutex xMutex;
    std::uintptr_t uStart = 0; // the first block
    std::uintptr_t uEnd = 0;
    std::size_t uAllocated = 0;
    std::size_t uFree = 0;
    int iNumFL = 0;
    std::uint64_t uFLBitmap = 0;
    std::uint16_t auSLBitmap[FL_MAX] = {};
    std::uintptr_t* puHeads = nullptr; // iNumFL * SL_COUNT list heads

    std::uintptr_t& Head(int iFL, int iSL) { return puHeads[iFL * SL_COUNT + iSL]; }

    Block* NextPhys(Block* pxBlock) const
    {
        const std::uintptr_t uNext = reinterpret_cast<std::uintptr_t>(pxBlock) + (pxBlock->uSize & ~FREE_BIT);
        return uNext < uEnd ? reinterpret_cast<Block*>(uNext) : nullptr;
    }

    void Insert(Block* pxBlock, std::size_t uSize)
    {
        int iFL, iSL;
        ClassOf(uSize, iFL, iSL);
        pxBlock->uSize = uSize | FREE_BIT;
        pxBlock->uPrev = 0;
        pxBlock->uNext = Head(iFL, iSL);
        if (pxBlock->uNext)
        {
            reinterpret_cast<Block*>(pxBlock->uNext)->uPrev = reinterpret_cast<std::uintptr_t>(pxBlock);
        }
        Head(iFL, iSL) = reinterpret_cast<std::uintptr_t>(pxBlock);
        uFLBitmap |= std::uint64_t(1) << iFL;
        auSLBitmap[iFL] = std::uint16_t(auSLBitmap[iFL] | (1u << iSL));
        uFree += uSize;
    }

    void Remove(Block* pxBlock)
    {
        const std::size_t uSize = pxBlock->uSize & ~FREE_BIT;
        int iFL, iSL;
        ClassOf(uSize, iFL, iSL);
        if (pxBlock->uPrev)
        {
            reinterpret_cast<Block*>(pxBlock->uPrev)->uNext = pxBlock->uNext;
        }
        else
        {
            Head(iFL, iSL) = pxBlock->uNext;
            if (!pxBlock->uNext)
            {
                auSLBitmap[iFL] = std::uint16_t(auSLBitmap[iFL] & ~(1u << iSL));
                if (!auSLBitmap[iFL])
                {
                    uFLBitmap &= ~(std::uint64_t(1) << iFL);
                }
            }
        }
        if (pxBlock->uNext)
        {
            reinterpret_cast<Block*>(pxBlock->uNext)->uPrev = pxBlock->uPrev;
        }
        pxBlock->uSize = uSize;
        uFree -= uSize;
    }

    // The head of the first non-empty list at or above the class.
    Block* FirstAtOrAbove(int iFL, int iSL) const
    {
        if (iFL >= iNumFL)
        {
            return nullptr;
        }
        unsigned uSLMap = auSLBitmap[iFL] & (~0u << iSL);
        if (!uSLMap)
        {
            const std::uint64_t uFLMap = iFL + 1 < 64 ? uFLBitmap & (~std::uint64_t(0) << (iFL + 1)) : 0;
            if (!uFLMap)
            {
                return nullptr;
            }
            iFL = __builtin_ctzll(uFLMap);
            uSLMap = auSLBitmap[iFL];
        }
        return reinterpret_cast<Block*>(puHeads[iFL * SL_COUNT + __builtin_ctz(uSLMap)]);
    }
};

namespace
{
// Where the header of a block of uNeed bytes aligned for uAlign would sit in
// this free block; 0 when it does not fit. A gap before it is a whole number
// of grains, enough for a free block of its own.
std::uintptr_t PlaceIn(const Block* pxBlock, std::size_t uNeed, std::size_t uAlign)
{
    const std::uintptr_t uBlock = reinterpret_cast<std::uintptr_t>(pxBlock);
    const std::uintptr_t uHeader = AlignUp(uBlock + sizeof(Block), uAlign) - sizeof(Block);
    const std::size_t uSize = pxBlock->uSize & ~FREE_BIT;
    const std::size_t uGap = uHeader - uBlock;
    return uGap < uSize && uNeed <= uSize - uGap ? uHeader : 0;
}
} // namespace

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
    const std::uintptr_t uEnd = (uBegin + uSize) & ~std::uintptr_t(GRAIN - 1);
    const std::uintptr_t uHeader = AlignUp(uBegin, alignof(ExpHeap));
    const std::uintptr_t uHeads = AlignUp(uHeader + sizeof(ExpHeap), alignof(std::uintptr_t));
    if (uHeads >= uEnd)
    {
        return nullptr;
    }
    // Enough first-level classes for a block as large as the whole span.
    int iNumFL, iSL;
    ClassOf(uEnd - uHeads, iNumFL, iSL);
    ++iNumFL;
    const std::size_t uHeadsSize = std::size_t(iNumFL) * SL_COUNT * sizeof(std::uintptr_t);
    const std::uintptr_t uFirst = AlignUp(uHeads + uHeadsSize, GRAIN);
    if (uFirst >= uEnd || uEnd - uFirst < MIN_SPLIT)
    {
        return nullptr;
    }
    ExpHeap* pxHeap = new (reinterpret_cast<void*>(uHeader)) ExpHeap;
    pxHeap->uStart = uFirst;
    pxHeap->uEnd = uEnd;
    pxHeap->iNumFL = iNumFL;
    pxHeap->puHeads = reinterpret_cast<std::uintptr_t*>(uHeads);
    for (int i = 0; i < iNumFL * SL_COUNT; ++i)
    {
        pxHeap->puHeads[i] = 0;
    }
    Block* pxFirst = reinterpret_cast<Block*>(uFirst);
    pxFirst->pxPrevPhys = nullptr;
    pxHeap->Insert(pxFirst, uEnd - uFirst);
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
    const std::size_t uNeed = sizeof(Block) + AlignUp(uSize == 0 ? 1 : uSize, GRAIN);
    // Room for the worst gap an alignment can leave before the header.
    const std::size_t uWorst = uNeed + (uAlign - GRAIN);

    std::lock_guard<std::mutex> xLock(hHeap->xMutex);
    int iFL, iSL;
    ClassAtLeast(uWorst, iFL, iSL);
    Block* pxBlock = hHeap->FirstAtOrAbove(iFL, iSL);
    std::uintptr_t uHeader = pxBlock ? PlaceIn(pxBlock, uNeed, uAlign) : 0;
    if (!uHeader)
    {
        // Nearly full: the classes from the exact size up hold blocks that
        // may still fit.
        const int iLast = iFL * SL_COUNT + iSL;
        ClassOf(uNeed, iFL, iSL);
        const int iEnd = std::min(iLast + 1, hHeap->iNumFL * SL_COUNT);
        for (int iClass = iFL * SL_COUNT + iSL; iClass < iEnd && !uHeader; ++iClass)
        {
            for (std::uintptr_t u = hHeap->puHeads[iClass]; u && !uHeader; u = reinterpret_cast<Block*>(u)->uNext)
            {
                pxBlock = reinterpret_cast<Block*>(u);
                uHeader = PlaceIn(pxBlock, uNeed, uAlign);
            }
        }
        if (!uHeader)
        {
            return nullptr;
        }
    }

    hHeap->Remove(pxBlock);
    const std::uintptr_t uBlock = reinterpret_cast<std::uintptr_t>(pxBlock);
    const std::uintptr_t uBlockEnd = uBlock + pxBlock->uSize;
    Block* pxUsed = reinterpret_cast<Block*>(uHeader);
    if (uHeader > uBlock)
    {
        pxUsed->pxPrevPhys = pxBlock;
        hHeap->Insert(pxBlock, uHeader - uBlock);
    }
    else
    {
        pxUsed->pxPrevPhys = pxBlock->pxPrevPhys;
    }
    std::uintptr_t uUsedEnd = uHeader + uNeed;
    if (uBlockEnd - uUsedEnd < MIN_SPLIT)
    {
        uUsedEnd = uBlockEnd;
    }
    else
    {
        Block* pxTail = reinterpret_cast<Block*>(uUsedEnd);
        pxTail->pxPrevPhys = pxUsed;
        hHeap->Insert(pxTail, uBlockEnd - uUsedEnd);
    }
    if (uBlockEnd < hHeap->uEnd)
    {
        reinterpret_cast<Block*>(uBlockEnd)->pxPrevPhys =
            uUsedEnd == uBlockEnd ? pxUsed : reinterpret_cast<Block*>(uUsedEnd);
    }
    pxUsed->uSize = uUsedEnd - uHeader;
    pxUsed->uNext = USED_MAGIC ^ uHeader;
    pxUsed->uPrev = 0;
    hHeap->uAllocated += pxUsed->uSize;
    return reinterpret_cast<void*>(uHeader + sizeof(Block));
}

void FreeToExpHeap(HeapHandle hHeap, void* pBlock)
{
    if (!hHeap || !pBlock)
    {
        return;
    }
    std::uintptr_t uUser = reinterpret_cast<std::uintptr_t>(pBlock);
    std::lock_guard<std::mutex> xLock(hHeap->xMutex);
    if (uUser < hHeap->uStart + sizeof(Block) || uUser >= hHeap->uEnd || (uUser % GRAIN) != 0)
    {
        return;
    }
    const std::uintptr_t uStart = uUser - sizeof(Block);
    Block* pxBlock = reinterpret_cast<Block*>(uStart);
    std::size_t uSize = pxBlock->uSize;
    if (pxBlock->uNext != (USED_MAGIC ^ uStart) || (uSize & FREE_BIT) || uSize > hHeap->uEnd - uStart)
    {
        return;
    }
    pxBlock->uNext = 0;
    hHeap->uAllocated -= uSize;

    // Merge with free neighbours on either side.
    if (Block* pxNext = hHeap->NextPhys(pxBlock); pxNext && (pxNext->uSize & FREE_BIT))
    {
        hHeap->Remove(pxNext);
        uSize += pxNext->uSize;
    }
    if (Block* pxPrev = pxBlock->pxPrevPhys; pxPrev && (pxPrev->uSize & FREE_BIT))
    {
        hHeap->Remove(pxPrev);
        uSize += pxPrev->uSize;
        pxBlock = pxPrev;
    }
    const std::uintptr_t uEnd = reinterpret_cast<std::uintptr_t>(pxBlock) + uSize;
    if (uEnd < hHeap->uEnd)
    {
        reinterpret_cast<Block*>(uEnd)->pxPrevPhys = pxBlock;
    }
    hHeap->Insert(pxBlock, uSize);
}

std::size_t GetTotalFreeSize(HeapHandle hHeap)
{
    if (!hHeap)
    {
        return 0;
    }
    std::lock_guard<std::mutex> xLock(hHeap->xMutex);
    return hHeap->uFree;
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

std::size_t GrowingHeap::GetAllocatedSize()
{
    HeapHandle hHeap;
    {
        std::lock_guard<std::mutex> xLock(m_xMutex);
        hHeap = m_hHeap;
    }
    return Console::MEM::GetAllocatedSize(hHeap);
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
