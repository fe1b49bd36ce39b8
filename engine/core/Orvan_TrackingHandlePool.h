#pragma once
// Pooled objects addressed by integer handles: blocks of a fixed number of
// objects, each with a tracking list of its slots; a handle is its block's
// base plus the slot. New blocks go to the front and take the lowest free
// base. The last lookup is cached.
#include "engine/core/Orvan_Tracking_Handle_List.h"
#include "engine/core/Orvan_Types.h"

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
    ~Orvan_TrackingHandlePool() { Clear(); }
    Orvan_TrackingHandlePool(const Orvan_TrackingHandlePool&) = delete;
    Orvan_TrackingHandlePool& operator=(const Orvan_TrackingHandlePool&) = delete;

    // A new handle whose object is value-initialised; -1 when no block can be had.
    int Allocate()
    {
        for (Block* pxBlock = m_pxFirst; pxBlock != nullptr; pxBlock = pxBlock->pxNext)
        {
            const int iSlot = pxBlock->xSlots.TakeHandle();
            if (iSlot >= 0)
                return Fill(pxBlock, iSlot);
        }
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
        pxBlock->iBase = LowestFreeBase();
        pxBlock->pxNext = m_pxFirst;
        m_pxFirst = pxBlock;
        return Fill(pxBlock, pxBlock->xSlots.TakeHandle());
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
        for (Block* pxBlock = m_pxFirst; pxBlock != nullptr; pxBlock = pxBlock->pxNext)
            if (iHandle >= pxBlock->iBase && iHandle < pxBlock->iBase + int(m_uPerBlock))
                return pxBlock;
        return nullptr;
    }

    int LowestFreeBase() const
    {
        for (int iBase = m_iBase;; iBase += int(m_uPerBlock))
            if (FindBlock(iBase) == nullptr)
                return iBase;
    }

    u32 m_uPerBlock;
    int m_iBase;
    Block* m_pxFirst = nullptr;
    int m_iCachedHandle = -1;
    T* m_pxCached = nullptr;
};
