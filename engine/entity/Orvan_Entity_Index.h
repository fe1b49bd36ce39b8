#pragma once
// A side table for the entity lists' lookups: from a key (a GUID, or an
// instance's address) to a value, with open addressing and linear probing,
// never more than half full. Removal moves the rest of the probe run back, so
// no deleted markers build up. A table that cannot grow says so: the list then
// falls back to walking its own chains until it is emptied.
#include "engine/core/Orvan_Types.h"

#include <new>

template <class V> class Orvan_Entity_Index
{
public:
    Orvan_Entity_Index() = default;
    ~Orvan_Entity_Index() { delete[] m_pxSlots; }
    Orvan_Entity_Index(const Orvan_Entity_Index&) = delete;
    Orvan_Entity_Index& operator=(const Orvan_Entity_Index&) = delete;

    static u64 KeyOf(const void* p) { return static_cast<u64>(reinterpret_cast<uintptr_t>(p) >> 3); }

    bool IsUsable() const { return !m_bBroken; }
    u32 GetCount() const { return m_uCount; }

    // The key's value, or null.
    V* Find(u64 uKey)
    {
        if (!m_uCount)
            return nullptr;
        for (u32 i = Home(uKey);; i = (i + 1) & m_uMask)
        {
            if (m_pxSlots[i].uKey == uKey)
                return &m_pxSlots[i].xValue;
            if (m_pxSlots[i].uKey == EMPTY)
                return nullptr;
        }
    }

    // The key's value, made (value-initialised) when missing; null when the
    // table cannot grow, which leaves it unusable.
    V* FindOrAdd(u64 uKey)
    {
        if (m_bBroken)
            return nullptr;
        if ((m_uCount + 1) * 2 > m_uCapacity && !Grow())
        {
            m_bBroken = true;
            return nullptr;
        }
        u32 i = Home(uKey);
        for (; m_pxSlots[i].uKey != EMPTY; i = (i + 1) & m_uMask)
            if (m_pxSlots[i].uKey == uKey)
                return &m_pxSlots[i].xValue;
        m_pxSlots[i].uKey = uKey;
        m_pxSlots[i].xValue = V{};
        ++m_uCount;
        return &m_pxSlots[i].xValue;
    }

    void Remove(u64 uKey)
    {
        if (!m_uCount)
            return;
        u32 i = Home(uKey);
        while (m_pxSlots[i].uKey != uKey)
        {
            if (m_pxSlots[i].uKey == EMPTY)
                return;
            i = (i + 1) & m_uMask;
        }
        // Pull back each later entry of the run that may sit in the hole.
        for (u32 j = (i + 1) & m_uMask; m_pxSlots[j].uKey != EMPTY; j = (j + 1) & m_uMask)
        {
            const u32 uHome = Home(m_pxSlots[j].uKey);
            if (((j - uHome) & m_uMask) >= ((j - i) & m_uMask))
            {
                m_pxSlots[i] = m_pxSlots[j];
                i = j;
            }
        }
        m_pxSlots[i].uKey = EMPTY;
        --m_uCount;
    }

    // Empties the table, which is usable again.
    void Clear()
    {
        delete[] m_pxSlots;
        m_pxSlots = nullptr;
        m_uCapacity = m_uMask = m_uCount = 0;
        m_bBroken = false;
    }

private:
    static constexpr u64 EMPTY = ~static_cast<u64>(0);
    static constexpr u32 MIN_CAPACITY = 16;

    struct Slot
    {
        u64 uKey;
        V xValue;
    };

    // Keys that follow one another (GUIDs handed out in turn, instances
    // allocated in turn) land in nearby slots, as walks in creation order
    // look them up; higher bits are folded in so that keys stepping by a
    // power of two still spread.
    u32 Home(u64 uKey) const
    {
        return static_cast<u32>(uKey ^ (uKey >> 8) ^ (uKey >> 16) ^ (uKey >> 32)) & m_uMask;
    }

    bool Grow()
    {
        const u32 uCapacity = m_uCapacity ? m_uCapacity * 2 : MIN_CAPACITY;
        if (uCapacity <= m_uCapacity)
            return false;
        Slot* pxSlots = new (std::nothrow) Slot[uCapacity];
        if (!pxSlots)
            return false;
        for (u32 i = 0; i < uCapacity; ++i)
            pxSlots[i].uKey = EMPTY;
        Slot* pxOld = m_pxSlots;
        const u32 uOldCapacity = m_uCapacity;
        m_pxSlots = pxSlots;
        m_uCapacity = uCapacity;
        m_uMask = uCapacity - 1;
        for (u32 i = 0; i < uOldCapacity; ++i)
        {
            if (pxOld[i].uKey == EMPTY)
                continue;
            u32 j = Home(pxOld[i].uKey);
            while (m_pxSlots[j].uKey != EMPTY)
                j = (j + 1) & m_uMask;
            m_pxSlots[j] = pxOld[i];
        }
        delete[] pxOld;
        return true;
    }

    Slot* m_pxSlots = nullptr;
    u32 m_uCapacity = 0;
    u32 m_uMask = 0;
    u32 m_uCount = 0;
    bool m_bBroken = false;
};

// Entries indexed by the GUID they were filed under: each GUID leads to its
// run of entries, newest first, linked through the entries' pxNextSameGuid.
template <class E> class Orvan_Entity_GuidRuns
{
public:
    bool IsUsable() const { return m_xIndex.IsUsable(); }

    E* First(u32 uGUID) const
    {
        E** ppxFirst = m_xIndex.Find(uGUID);
        return ppxFirst ? *ppxFirst : nullptr;
    }

    // Leaves the entry out when the table cannot grow (it is then unusable).
    void Add(E* pxEntry)
    {
        if (E** ppxFirst = m_xIndex.FindOrAdd(pxEntry->uGUID))
        {
            pxEntry->pxNextSameGuid = *ppxFirst;
            *ppxFirst = pxEntry;
        }
    }

    void Remove(const E* pxEntry)
    {
        E** ppxFirst = m_xIndex.Find(pxEntry->uGUID);
        if (!ppxFirst)
            return;
        E** ppxLink = ppxFirst;
        while (*ppxLink && *ppxLink != pxEntry)
            ppxLink = &(*ppxLink)->pxNextSameGuid;
        if (*ppxLink)
            *ppxLink = pxEntry->pxNextSameGuid;
        if (!*ppxFirst)
            m_xIndex.Remove(pxEntry->uGUID);
    }

    void Clear() { m_xIndex.Clear(); }

private:
    mutable Orvan_Entity_Index<E*> m_xIndex;
};

// Chains linked both ways through pxNext and pxPrev, so that an entry found
// through an index leaves without a walk.
template <class E> void Orvan_Entity_PushFront(E*& rpxHead, E* pxEntry)
{
    pxEntry->pxPrev = nullptr;
    pxEntry->pxNext = rpxHead;
    if (rpxHead)
        rpxHead->pxPrev = pxEntry;
    rpxHead = pxEntry;
}

template <class E> void Orvan_Entity_Unchain(E*& rpxHead, E* pxEntry)
{
    if (pxEntry->pxPrev)
        pxEntry->pxPrev->pxNext = pxEntry->pxNext;
    else
        rpxHead = pxEntry->pxNext;
    if (pxEntry->pxNext)
        pxEntry->pxNext->pxPrev = pxEntry->pxPrev;
}
