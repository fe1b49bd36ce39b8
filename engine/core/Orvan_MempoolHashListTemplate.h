#pragma once
// A list of items, each with a 32-bit key, whose entries come from a pool of
// blocks of 16 (a block left empty goes back to the heap). New entries go at
// the head. Items are found by a 64-bit identity through an index beside the
// list, so a lookup does not walk the list and two items whose 32-bit keys
// agree are still told apart.
#include "engine/core/Orvan_ResizingMempool.h"
#include "engine/core/Orvan_Types.h"

#include <cstddef>
#include <new>
#include <type_traits>

template <typename T>
class Orvan_MempoolHashListTemplate
{
public:
    static constexpr u32 ENTRIES_PER_BLOCK = 16;

    struct Entry
    {
        u32 uKey;
        Entry* pxNext;
        Entry* pxPrevious;
        Entry* pxNextInSlot;
        u64 uIdentity;
        T xItem;
    };

    Orvan_MempoolHashListTemplate() : m_xPool(ENTRIES_PER_BLOCK, sizeof(Entry)) {}
    ~Orvan_MempoolHashListTemplate()
    {
        RemoveIf([](T&) { return true; });
        delete[] m_ppxSlots;
    }
    Orvan_MempoolHashListTemplate(const Orvan_MempoolHashListTemplate&) = delete;
    Orvan_MempoolHashListTemplate& operator=(const Orvan_MempoolHashListTemplate&) = delete;

    // Null when no item has the identity.
    T* Find(u64 uIdentity) const
    {
        if (m_ppxSlots == nullptr)
            return nullptr;
        for (Entry* e = m_ppxSlots[Slot(uIdentity)]; e != nullptr; e = e->pxNextInSlot)
            if (e->uIdentity == uIdentity)
                return &e->xItem;
        return nullptr;
    }

    // A new item at the head of the list, value-initialised; null when the
    // pool cannot give an entry.
    T* Add(u32 uKey, u64 uIdentity)
    {
        if (m_uCount >= m_uSlotCount)
            Grow();
        if (m_ppxSlots == nullptr)
            return nullptr;
        void* p = m_xPool.Allocate();
        if (p == nullptr)
            return nullptr;
        Entry* e = new (p) Entry{uKey, m_pxFirst, nullptr, nullptr, uIdentity, T()};
        if (m_pxFirst != nullptr)
            m_pxFirst->pxPrevious = e;
        m_pxFirst = e;
        Entry*& rpxSlot = m_ppxSlots[Slot(uIdentity)];
        e->pxNextInSlot = rpxSlot;
        rpxSlot = e;
        ++m_uCount;
        return &e->xItem;
    }

    // The item's entry leaves the list and goes back to the pool.
    void Remove(T* pxItem)
    {
        Entry* e = EntryOf(pxItem);
        if (e->pxPrevious != nullptr)
            e->pxPrevious->pxNext = e->pxNext;
        else
            m_pxFirst = e->pxNext;
        if (e->pxNext != nullptr)
            e->pxNext->pxPrevious = e->pxPrevious;
        for (Entry** ppx = &m_ppxSlots[Slot(e->uIdentity)]; *ppx != nullptr; ppx = &(*ppx)->pxNextInSlot)
            if (*ppx == e)
            {
                *ppx = e->pxNextInSlot;
                break;
            }
        --m_uCount;
        e->~Entry();
        m_xPool.Free(e);
    }

    // Walks the list from its head, removing each item for which the
    // function returns true.
    template <typename Fn>
    void RemoveIf(Fn&& fn)
    {
        for (Entry* e = m_pxFirst; e != nullptr;)
        {
            Entry* pxNext = e->pxNext;
            if (fn(e->xItem))
                Remove(&e->xItem);
            e = pxNext;
        }
    }

    Entry* GetFirst() const { return m_pxFirst; }
    u32 GetCount() const { return m_uCount; }
    static u32 GetKey(const T* pxItem) { return EntryOf(const_cast<T*>(pxItem))->uKey; }

private:
    static_assert(std::is_standard_layout_v<Entry>, "items are found from their entries by offset");
    static Entry* EntryOf(T* pxItem)
    {
        return reinterpret_cast<Entry*>(reinterpret_cast<char*>(pxItem) - offsetof(Entry, xItem));
    }
    u32 Slot(u64 uIdentity) const
    {
        return static_cast<u32>((uIdentity * 0x9E3779B97F4A7C15ull) >> 32) & (m_uSlotCount - 1);
    }
    // Twice the slots (64 at first), or as they were when the heap has no room.
    void Grow()
    {
        const u32 uCount = m_uSlotCount == 0 ? 64 : m_uSlotCount * 2;
        Entry** ppxSlots = new (std::nothrow) Entry*[uCount]();
        if (ppxSlots == nullptr)
            return;
        delete[] m_ppxSlots;
        m_ppxSlots = ppxSlots;
        m_uSlotCount = uCount;
        for (Entry* e = m_pxFirst; e != nullptr; e = e->pxNext)
        {
            Entry*& rpxSlot = m_ppxSlots[Slot(e->uIdentity)];
            e->pxNextInSlot = rpxSlot;
            rpxSlot = e;
        }
    }

    Orvan_ResizingMempool m_xPool;
    Entry* m_pxFirst = nullptr;
    Entry** m_ppxSlots = nullptr;
    u32 m_uSlotCount = 0;
    u32 m_uCount = 0;
};
