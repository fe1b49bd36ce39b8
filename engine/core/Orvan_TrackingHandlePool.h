#pragma once
// Pooled objects addressed by integer handles: blocks of a fixed number of
// objects, each with a tracking list of its slots; a handle is its block's
// base plus the slot. New blocks go to the front and take the lowest free
// base; a new handle comes from the newest block with a free slot. The last
// lookup is cached.
//
// Blocks are only ever freed all together, so block k (in the order they
// were made) has base k times the block size: a handle finds its block by
// division, and a two-level bit set of the blocks with a free slot finds the
// newest of them at once, so that making n objects costs O(n).
#include "engine/core/Orvan_Tracking_Handle_List.h"
#include "engine/core/Orvan_Types.h"

#include <bit>
#include <memory>
#include <new>

template <typename T>
class Orvan_TrackingHandlePool
{
public:
    struct Block
    {
        explicit Block(u32 uSize) : xSlots(uSize) {}
        T* pxObjects = nullptr;
        Orvan_Tracking_Handle_List xSlots;
        int iBase = 0;
        Block* pxNext = nullptr;
    };

    explicit Orvan_TrackingHandlePool(u32 uPerBlock, int iBaseHandle = 0)
        : m_uPerBlock(uPerBlock != 0 ? uPerBlock : 1), m_iBase(iBaseHandle)
    {
    }
    ~Orvan_TrackingHandlePool()
    {
        Clear();
        delete[] m_ppxBlocks;
        delete[] m_puFree;
        delete[] m_puFreeWords;
    }
    Orvan_TrackingHandlePool(const Orvan_TrackingHandlePool&) = delete;
    Orvan_TrackingHandlePool& operator=(const Orvan_TrackingHandlePool&) = delete;

    // A new handle whose object is value-initialised; -1 when no block can be had.
    int Allocate()
    {
        const int iNewest = NewestWithFreeSlot();
        if (iNewest >= 0)
        {
            Block* pxBlock = m_ppxBlocks[iNewest];
            const int iSlot = pxBlock->xSlots.TakeHandle();
            if (pxBlock->xSlots.GetCount() == pxBlock->xSlots.GetCapacity())
                MarkFull(static_cast<u32>(iNewest));
            return Fill(pxBlock, iSlot);
        }
        if (!Reserve(m_uBlocks + 1))
            return -1;
        Block* pxBlock = new (std::nothrow) Block(m_uPerBlock);
        if (pxBlock == nullptr)
            return -1;
        pxBlock->pxObjects = new (std::nothrow) T[m_uPerBlock]();
        if (pxBlock->pxObjects == nullptr || pxBlock->xSlots.GetCapacity() != m_uPerBlock)
        {
            delete[] pxBlock->pxObjects;
            delete pxBlock;
            return -1;
        }
        const u32 uIndex = m_uBlocks++;
        pxBlock->iBase = m_iBase + static_cast<int>(uIndex * m_uPerBlock);
        pxBlock->pxNext = m_pxFirst;
        m_pxFirst = pxBlock;
        m_ppxBlocks[uIndex] = pxBlock;
        const int iSlot = pxBlock->xSlots.TakeHandle();
        if (pxBlock->xSlots.GetCount() < pxBlock->xSlots.GetCapacity())
            MarkFree(uIndex);
        return Fill(pxBlock, iSlot);
    }

    // The object of a handle in use; null otherwise.
    T* GetPointer(int iHandle)
    {
        if (iHandle == -1)
            return nullptr;
        if (iHandle == m_iCachedHandle)
            return m_pxCached;
        Block* pxBlock = FindBlock(iHandle);
        if (pxBlock == nullptr || !pxBlock->xSlots.IsInUse(iHandle - pxBlock->iBase))
            return nullptr;
        m_iCachedHandle = iHandle;
        m_pxCached = &pxBlock->pxObjects[iHandle - pxBlock->iBase];
        return m_pxCached;
    }

    // A handle not in use is ignored.
    void Release(int iHandle)
    {
        Block* pxBlock = FindBlock(iHandle);
        if (pxBlock == nullptr)
            return;
        pxBlock->xSlots.ReleaseHandle(iHandle - pxBlock->iBase);
        if (pxBlock->xSlots.GetCount() < pxBlock->xSlots.GetCapacity())
            MarkFree(static_cast<u32>((pxBlock->iBase - m_iBase) / static_cast<int>(m_uPerBlock)));
        if (iHandle == m_iCachedHandle)
        {
            m_iCachedHandle = -1;
            m_pxCached = nullptr;
        }
    }

    // Calls fn(handle, object) for every handle in use, in each block from
    // the last slot in use to the first, so that fn may release the current one.
    template <typename F>
    void ForEach(F fn)
    {
        for (Block* pxBlock = m_pxFirst; pxBlock != nullptr; pxBlock = pxBlock->pxNext)
        {
            for (u32 i = pxBlock->xSlots.GetCount(); i-- > 0;)
            {
                if (i >= pxBlock->xSlots.GetCount())
                    continue;
                const int iSlot = pxBlock->xSlots.GetHandle(i);
                fn(pxBlock->iBase + iSlot, pxBlock->pxObjects[iSlot]);
            }
        }
    }

    void Clear()
    {
        while (m_pxFirst != nullptr)
        {
            Block* pxNext = m_pxFirst->pxNext;
            delete[] m_pxFirst->pxObjects;
            delete m_pxFirst;
            m_pxFirst = pxNext;
        }
        for (u32 i = 0; i < (m_uBlocks + 63) / 64; ++i)
            m_puFree[i] = 0;
        for (u32 i = 0; i < (m_uBlocks + 4095) / 4096; ++i)
            m_puFreeWords[i] = 0;
        m_uBlocks = 0;
        m_iCachedHandle = -1;
        m_pxCached = nullptr;
    }

private:
    // A slot taken again holds a new object: the one left there goes first.
    int Fill(Block* pxBlock, int iSlot)
    {
        T* pxObject = &pxBlock->pxObjects[iSlot];
        std::destroy_at(pxObject);
        ::new (static_cast<void*>(pxObject)) T();
        return pxBlock->iBase + iSlot;
    }

    Block* FindBlock(int iHandle) const
    {
        if (iHandle < m_iBase)
            return nullptr;
        const u64 uIndex = static_cast<u64>(static_cast<i64>(iHandle) - m_iBase) / m_uPerBlock;
        return uIndex < m_uBlocks ? m_ppxBlocks[uIndex] : nullptr;
    }

    // Room for the block table and the bit sets; false when memory runs out.
    bool Reserve(u32 uBlocks)
    {
        if (uBlocks <= m_uCapacity)
            return true;
        const u32 uCapacity = m_uCapacity != 0 ? m_uCapacity * 2 : 64;
        if (uCapacity < m_uCapacity)
            return false;
        const u32 uWords = uCapacity / 64, uTopWords = (uWords + 63) / 64;
        Block** ppxBlocks = new (std::nothrow) Block*[uCapacity]();
        u64* puFree = new (std::nothrow) u64[uWords]();
        u64* puFreeWords = new (std::nothrow) u64[uTopWords]();
        if (ppxBlocks == nullptr || puFree == nullptr || puFreeWords == nullptr)
        {
            delete[] ppxBlocks;
            delete[] puFree;
            delete[] puFreeWords;
            return false;
        }
        for (u32 i = 0; i < m_uBlocks; ++i)
            ppxBlocks[i] = m_ppxBlocks[i];
        for (u32 i = 0; i < m_uCapacity / 64; ++i)
            puFree[i] = m_puFree[i];
        for (u32 i = 0; i < (m_uCapacity / 64 + 63) / 64; ++i)
            puFreeWords[i] = m_puFreeWords[i];
        delete[] m_ppxBlocks;
        delete[] m_puFree;
        delete[] m_puFreeWords;
        m_ppxBlocks = ppxBlocks;
        m_puFree = puFree;
        m_puFreeWords = puFreeWords;
        m_uCapacity = uCapacity;
        return true;
    }

    void MarkFree(u32 uIndex)
    {
        m_puFree[uIndex / 64] |= u64(1) << (uIndex % 64);
        m_puFreeWords[uIndex / 4096] |= u64(1) << (uIndex / 64 % 64);
    }

    void MarkFull(u32 uIndex)
    {
        m_puFree[uIndex / 64] &= ~(u64(1) << (uIndex % 64));
        if (m_puFree[uIndex / 64] == 0)
            m_puFreeWords[uIndex / 4096] &= ~(u64(1) << (uIndex / 64 % 64));
    }

    // The newest block with a free slot, or -1.
    int NewestWithFreeSlot() const
    {
        for (u32 i = (m_uBlocks + 4095) / 4096; i-- > 0;)
        {
            if (m_puFreeWords[i] == 0)
                continue;
            const u32 uWord = i * 64 + 63 - static_cast<u32>(std::countl_zero(m_puFreeWords[i]));
            return static_cast<int>(uWord * 64 + 63 - static_cast<u32>(std::countl_zero(m_puFree[uWord])));
        }
        return -1;
    }

    u32 m_uPerBlock;
    int m_iBase;
    Block* m_pxFirst = nullptr;
    // Blocks in the order they were made, and which of them have a free slot.
    Block** m_ppxBlocks = nullptr;
    u64* m_puFree = nullptr;
    u64* m_puFreeWords = nullptr;
    u32 m_uBlocks = 0;
    u32 m_uCapacity = 0;
    int m_iCachedHandle = -1;
    T* m_pxCached = nullptr;
};
