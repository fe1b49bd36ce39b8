#pragma once
// What the entity lists are built from: walk orders kept in arrays, a side
// table from a key (an instance's address) to a value, and buckets of entries
// by GUID with a table that leads to each GUID's entries.
//
// A list keeps the instances it walks in arrays in the order they were filed
// and walks each array from its last entry, so a walk reads memory in
// sequence and can fetch the instances a few steps ahead of the one it
// visits. A removal leaves a hole (an entry with no instance) where the entry
// stood; holes are squeezed out once they are half of an array, and only
// while no walk holds a place in it.
#include "engine/core/Orvan_Types.h"

#include <new>

// How many entries ahead a walk fetches its instances.
constexpr u32 ORVAN_ENTITY_FETCH_AHEAD = 32;

// Asks for the memory at the address without waiting for it. The empty
// volatile statement keeps the compiler from judging a function that only
// fetches free of effects and dropping calls to it.
inline void Orvan_Entity_Prefetch(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
    __asm__ volatile("" : : "r"(p));
#else
    (void)p;
#endif
}

// The byte offset of an instance's entity part from the instance, found once
// when it is filed (a virtual base lies where the most derived class puts
// it), so that walks can fetch both ahead without reading the instance.
template <class B, class T> i32 Orvan_Entity_PartOffset(const T* p)
{
    return static_cast<i32>(reinterpret_cast<const char*>(static_cast<const B*>(p)) -
                            reinterpret_cast<const char*>(p));
}

// An instance's entity part at the offset found when it was filed: read
// without the instance's own memory, so both can be fetched at once.
template <class B> const B* Orvan_Entity_PartAt(const void* pxInstance, i32 iOffset)
{
    return reinterpret_cast<const B*>(static_cast<const char*>(pxInstance) + iOffset);
}

// Fetches an entry's instance and its entity part ahead of a visit.
template <class S> void Orvan_Entity_PrefetchEntry(const S& rxEntry)
{
    if (const char* p = reinterpret_cast<const char*>(rxEntry.pxInstance))
    {
        Orvan_Entity_Prefetch(p);
        Orvan_Entity_Prefetch(p + rxEntry.iEntityOffset);
    }
}

// A growable array of entries (S has a pointer member pxInstance, null in a
// hole), in filing order.
template <class S> class Orvan_Entity_WalkArray
{
public:
    Orvan_Entity_WalkArray() = default;
    ~Orvan_Entity_WalkArray() { delete[] m_pxEntries; }
    Orvan_Entity_WalkArray(const Orvan_Entity_WalkArray&) = delete;
    Orvan_Entity_WalkArray& operator=(const Orvan_Entity_WalkArray&) = delete;

    // Entries in use, holes included.
    u32 GetCount() const { return m_uCount; }
    u32 GetLive() const { return m_uCount - m_uHoles; }
    S& operator[](u32 i) { return m_pxEntries[i]; }
    const S& operator[](u32 i) const { return m_pxEntries[i]; }

    // Fetches ahead of a walk from the end that has reached i: the entries
    // far ahead (a stream read backwards is not always fetched for us),
    // their instances nearer.
    void PrefetchAhead(u32 i) const
    {
        if (i >= 2 * ORVAN_ENTITY_FETCH_AHEAD)
            Orvan_Entity_Prefetch(&m_pxEntries[i - 2 * ORVAN_ENTITY_FETCH_AHEAD]);
        if (i >= ORVAN_ENTITY_FETCH_AHEAD)
            Orvan_Entity_PrefetchEntry(m_pxEntries[i - ORVAN_ENTITY_FETCH_AHEAD]);
    }

    // Adds at the end; false when the array cannot grow.
    bool Push(const S& rxEntry)
    {
        if (m_uCount == m_uCapacity && !Grow())
            return false;
        m_pxEntries[m_uCount++] = rxEntry;
        return true;
    }

    // Leaves a hole at i; holes at the end are dropped at once.
    void MakeHole(u32 i)
    {
        m_pxEntries[i].pxInstance = nullptr;
        ++m_uHoles;
        while (m_uCount && !m_pxEntries[m_uCount - 1].pxInstance)
        {
            --m_uCount;
            --m_uHoles;
        }
    }

    // The position of the last entry below i that is not a hole, or NONE.
    u32 LiveBelow(u32 i) const
    {
        while (i-- > 0)
            if (m_pxEntries[i].pxInstance)
                return i;
        return NONE;
    }

    bool ShouldSqueeze() const { return m_uHoles >= MIN_HOLES_TO_SQUEEZE && m_uHoles * 2 >= m_uCount; }

    // Closes the holes, keeping the order; fnMoved(entry, from, to) is told
    // of every entry that moved.
    template <class F> void Squeeze(F&& fnMoved)
    {
        u32 uTo = 0;
        for (u32 uFrom = 0; uFrom < m_uCount; ++uFrom)
        {
            if (!m_pxEntries[uFrom].pxInstance)
                continue;
            if (uTo != uFrom)
            {
                m_pxEntries[uTo] = m_pxEntries[uFrom];
                fnMoved(m_pxEntries[uTo], uFrom, uTo);
            }
            ++uTo;
        }
        m_uCount = uTo;
        m_uHoles = 0;
    }

    void Free()
    {
        delete[] m_pxEntries;
        m_pxEntries = nullptr;
        m_uCount = m_uCapacity = m_uHoles = 0;
    }

    static constexpr u32 NONE = 0xFFFFFFFFu;

private:
    static constexpr u32 MIN_CAPACITY = 8;
    static constexpr u32 MIN_HOLES_TO_SQUEEZE = 8;

    bool Grow()
    {
        const u32 uCapacity = m_uCapacity ? m_uCapacity * 2 : MIN_CAPACITY;
        if (uCapacity <= m_uCapacity || uCapacity > 0x7FFFFFFFu)
            return false;
        S* pxEntries = new (std::nothrow) S[uCapacity];
        if (!pxEntries)
            return false;
        for (u32 i = 0; i < m_uCount; ++i)
            pxEntries[i] = m_pxEntries[i];
        delete[] m_pxEntries;
        m_pxEntries = pxEntries;
        m_uCapacity = uCapacity;
        return true;
    }

    S* m_pxEntries = nullptr;
    u32 m_uCount = 0;
    u32 m_uCapacity = 0;
    u32 m_uHoles = 0;
};

// Open addressing with linear probing, never more than half full. Removal
// moves the rest of the probe run back, so no deleted markers build up. A
// table that cannot grow says so: its list then falls back to walking until
// it is emptied. Slot types give KeyOf, IsEmpty and MakeEmpty; Home gives a
// key's first slot for a table of 2^bits slots.
template <class Slot, class Home> class Orvan_Entity_OpenTable
{
public:
    explicit Orvan_Entity_OpenTable(Home xHome = Home()) : m_xHome(xHome) {}
    ~Orvan_Entity_OpenTable() { delete[] m_pxSlots; }
    Orvan_Entity_OpenTable(const Orvan_Entity_OpenTable&) = delete;
    Orvan_Entity_OpenTable& operator=(const Orvan_Entity_OpenTable&) = delete;

    bool IsUsable() const { return !m_bBroken; }
    u32 GetCount() const { return m_uCount; }

    template <class K> Slot* Find(K uKey) const
    {
        if (!m_uCount)
            return nullptr;
        for (u32 i = m_xHome.Of(uKey, m_uBits);; i = (i + 1) & m_uMask)
        {
            if (m_pxSlots[i].IsEmpty())
                return nullptr;
            if (m_pxSlots[i].KeyOf() == uKey)
                return &m_pxSlots[i];
        }
    }

    // The key's slot; bNew says whether it was made (the caller fills it and
    // must leave it not empty). Null when the table cannot grow, which leaves
    // it unusable.
    template <class K> Slot* FindOrAdd(K uKey, bool& rbNew)
    {
        rbNew = false;
        if (m_bBroken)
            return nullptr;
        if ((m_uCount + 1) * 2 > m_uCapacity && !Grow())
        {
            m_bBroken = true;
            return nullptr;
        }
        u32 i = m_xHome.Of(uKey, m_uBits);
        for (; !m_pxSlots[i].IsEmpty(); i = (i + 1) & m_uMask)
            if (m_pxSlots[i].KeyOf() == uKey)
                return &m_pxSlots[i];
        rbNew = true;
        ++m_uCount;
        return &m_pxSlots[i];
    }

    // Empties a slot that Find gave.
    void Remove(Slot* pxSlot)
    {
        u32 i = static_cast<u32>(pxSlot - m_pxSlots);
        // Pull back each later slot of the run that may sit in the hole.
        for (u32 j = (i + 1) & m_uMask; !m_pxSlots[j].IsEmpty(); j = (j + 1) & m_uMask)
        {
            const u32 uHome = m_xHome.Of(m_pxSlots[j].KeyOf(), m_uBits);
            if (((j - uHome) & m_uMask) >= ((j - i) & m_uMask))
            {
                m_pxSlots[i] = m_pxSlots[j];
                i = j;
            }
        }
        m_pxSlots[i].MakeEmpty();
        --m_uCount;
    }

    // Empties the table, which is usable again.
    void Clear()
    {
        delete[] m_pxSlots;
        m_pxSlots = nullptr;
        m_uCapacity = m_uMask = m_uBits = m_uCount = 0;
        m_bBroken = false;
    }

    template <class K> void PrefetchHome(K uKey) const
    {
        if (m_uCount)
            Orvan_Entity_Prefetch(&m_pxSlots[m_xHome.Of(uKey, m_uBits)]);
    }

private:
    static constexpr u32 MIN_BITS = 4;

    bool Grow()
    {
        const u32 uBits = m_uCapacity ? m_uBits + 1 : MIN_BITS;
        if (uBits > 30)
            return false;
        const u32 uCapacity = 1u << uBits;
        Slot* pxSlots = new (std::nothrow) Slot[uCapacity];
        if (!pxSlots)
            return false;
        for (u32 i = 0; i < uCapacity; ++i)
            pxSlots[i].MakeEmpty();
        Slot* pxOld = m_pxSlots;
        const u32 uOldCapacity = m_uCapacity;
        m_pxSlots = pxSlots;
        m_uCapacity = uCapacity;
        m_uMask = uCapacity - 1;
        m_uBits = uBits;
        for (u32 i = 0; i < uOldCapacity; ++i)
        {
            if (pxOld[i].IsEmpty())
                continue;
            u32 j = m_xHome.Of(pxOld[i].KeyOf(), m_uBits);
            while (!m_pxSlots[j].IsEmpty())
                j = (j + 1) & m_uMask;
            m_pxSlots[j] = pxOld[i];
        }
        delete[] pxOld;
        return true;
    }

    Home m_xHome;
    Slot* m_pxSlots = nullptr;
    u32 m_uCapacity = 0;
    u32 m_uMask = 0;
    u32 m_uBits = 0;
    u32 m_uCount = 0;
    bool m_bBroken = false;
};

// From an instance's address to a value.
struct Orvan_Entity_AddressHome
{
    // Instances allocated in turn land in nearby slots; higher bits are
    // folded in so that addresses stepping by a power of two still spread.
    u32 Of(u64 uKey, u32 uBits) const
    {
        return static_cast<u32>(uKey ^ (uKey >> 8) ^ (uKey >> 16) ^ (uKey >> 32)) & ((1u << uBits) - 1);
    }
};

template <class V> struct Orvan_Entity_AddressSlot
{
    static constexpr u64 EMPTY = ~static_cast<u64>(0);
    u64 uKey;
    V xValue;
    u64 KeyOf() const { return uKey; }
    bool IsEmpty() const { return uKey == EMPTY; }
    void MakeEmpty() { uKey = EMPTY; }
};

template <class V> class Orvan_Entity_Index
{
public:
    static u64 KeyOf(const void* p) { return static_cast<u64>(reinterpret_cast<uintptr_t>(p) >> 3); }

    bool IsUsable() const { return m_xTable.IsUsable(); }
    u32 GetCount() const { return m_xTable.GetCount(); }

    V* Find(u64 uKey) const
    {
        Slot* pxSlot = m_xTable.Find(uKey);
        return pxSlot ? &pxSlot->xValue : nullptr;
    }

    // The key's value, made (value-initialised) when missing; null when the
    // table cannot grow, which leaves it unusable.
    V* FindOrAdd(u64 uKey)
    {
        bool bNew;
        Slot* pxSlot = m_xTable.FindOrAdd(uKey, bNew);
        if (!pxSlot)
            return nullptr;
        if (bNew)
        {
            pxSlot->uKey = uKey;
            pxSlot->xValue = V{};
        }
        return &pxSlot->xValue;
    }

    void Remove(u64 uKey)
    {
        if (Slot* pxSlot = m_xTable.Find(uKey))
            m_xTable.Remove(pxSlot);
    }

    void Clear() { m_xTable.Clear(); }

private:
    using Slot = Orvan_Entity_AddressSlot<V>;
    Orvan_Entity_OpenTable<Slot, Orvan_Entity_AddressHome> m_xTable;
};

// Entries filed by GUID in a power-of-two number of buckets (the GUID AND
// (buckets - 1)), each bucket an array in filing order: a walk takes the
// buckets in index order and each from its newest entry. A table by GUID
// leads to the newest entry filed under each GUID (with its instance, so a
// lookup usually reads nothing else), and each entry to the next older one
// filed under the same GUID, in the same bucket.
//
// E has: pxInstance (null in a hole), u32 uGUID (the GUID it was filed
// under), u32 uOlder (a position, or NONE), u8 ucDead.
template <class E> class Orvan_Entity_GuidBuckets
{
public:
    using Instance = decltype(E::pxInstance);
    static constexpr u32 NONE = Orvan_Entity_WalkArray<E>::NONE;

    explicit Orvan_Entity_GuidBuckets(u32 uBuckets) : m_xByGuid(GuidHome{BitsOf(uBuckets)})
    {
        const u32 uCount = 1u << BitsOf(uBuckets);
        m_pxBuckets = new (std::nothrow) Orvan_Entity_WalkArray<E>[uCount];
        m_uBucketCount = m_pxBuckets ? uCount : 0;
    }
    ~Orvan_Entity_GuidBuckets() { delete[] m_pxBuckets; }
    Orvan_Entity_GuidBuckets(const Orvan_Entity_GuidBuckets&) = delete;
    Orvan_Entity_GuidBuckets& operator=(const Orvan_Entity_GuidBuckets&) = delete;

    // The power of two the bucket count is raised to.
    static u32 BitsOf(u32 uBuckets)
    {
        u32 uBits = 0;
        while ((1u << uBits) < uBuckets && uBits < 31)
            ++uBits;
        return uBits;
    }

    u32 GetBucketCount() const { return m_uBucketCount; }
    u32 BucketOf(u32 uGUID) const { return uGUID & (m_uBucketCount - 1); }
    Orvan_Entity_WalkArray<E>& GetBucket(u32 i) { return m_pxBuckets[i]; }
    const Orvan_Entity_WalkArray<E>& GetBucket(u32 i) const { return m_pxBuckets[i]; }

    // Files the entry as the newest of its GUID; false when out of memory.
    bool Add(E xEntry)
    {
        if (!m_uBucketCount)
            return false;
        Orvan_Entity_WalkArray<E>& rxBucket = m_pxBuckets[BucketOf(xEntry.uGUID)];
        const u32 uPos = rxBucket.GetCount();
        bool bNew = false;
        GuidSlot* pxSlot = m_xByGuid.FindOrAdd(xEntry.uGUID, bNew);
        xEntry.uOlder = pxSlot && !bNew ? pxSlot->Position() : NONE;
        if (!rxBucket.Push(xEntry))
        {
            if (pxSlot && bNew)
                m_xByGuid.Remove(pxSlot);
            return false;
        }
        if (pxSlot)
            pxSlot->Set(xEntry.uGUID, uPos, xEntry);
        ++m_uEntries;
        return true;
    }

    // The position of the first entry, newest first, filed under the GUID
    // for which the predicate holds, or NONE. With the table unusable the
    // bucket is searched in the same order.
    template <class P> u32 FindInRun(u32 uGUID, P&& pred) const
    {
        if (!m_uBucketCount)
            return NONE;
        const Orvan_Entity_WalkArray<E>& rxBucket = m_pxBuckets[BucketOf(uGUID)];
        if (m_xByGuid.IsUsable())
        {
            const GuidSlot* pxSlot = m_xByGuid.Find(uGUID);
            for (u32 uPos = pxSlot ? pxSlot->Position() : NONE; uPos != NONE; uPos = rxBucket[uPos].uOlder)
                if (pred(rxBucket[uPos]))
                    return uPos;
            return NONE;
        }
        for (u32 uPos = rxBucket.LiveBelow(rxBucket.GetCount()); uPos != NONE; uPos = rxBucket.LiveBelow(uPos))
            if (rxBucket[uPos].uGUID == uGUID && pred(rxBucket[uPos]))
                return uPos;
        return NONE;
    }

    // The newest instance filed under the GUID when its entry is not marked
    // dead, and its entity part's offset, read from the table alone; null
    // otherwise (the caller then asks FindInRun).
    Instance NewestLive(u32 uGUID, i32& riEntityOffset) const
    {
        const GuidSlot* pxSlot = m_xByGuid.IsUsable() ? m_xByGuid.Find(uGUID) : nullptr;
        if (!pxSlot || (pxSlot->uHead & DEAD_BIT))
            return nullptr;
        riEntityOffset = pxSlot->iEntityOffset;
        return pxSlot->pxInstance;
    }

    // Fetches the table's slot where a lookup of the GUID starts, without
    // reading it: the first of two steps taken ahead of a lookup.
    void PrefetchSlot(u32 uGUID) const
    {
        if (m_xByGuid.IsUsable())
            m_xByGuid.PrefetchHome(uGUID);
    }

    // Fetches the table's slot for the GUID and, when it is there already,
    // the newest instance filed under it.
    void Prefetch(u32 uGUID) const
    {
        if (!m_xByGuid.IsUsable())
            return;
        if (const GuidSlot* pxSlot = m_xByGuid.Find(uGUID))
            Orvan_Entity_PrefetchEntry(*pxSlot);
    }

    void SetDead(u32 uBucket, u32 uPos, bool bDead)
    {
        E& rxEntry = m_pxBuckets[uBucket][uPos];
        rxEntry.ucDead = bDead ? 1 : 0;
        if (GuidSlot* pxSlot = m_xByGuid.IsUsable() ? m_xByGuid.Find(rxEntry.uGUID) : nullptr)
            if (pxSlot->Position() == uPos)
                pxSlot->Set(rxEntry.uGUID, uPos, rxEntry);
    }

    // Takes the entry out of its GUID's run and leaves a hole. The bucket is
    // not squeezed: the owner does that where no walk holds a place in it.
    void Unlink(u32 uBucket, u32 uPos)
    {
        Orvan_Entity_WalkArray<E>& rxBucket = m_pxBuckets[uBucket];
        const E& rxEntry = rxBucket[uPos];
        if (GuidSlot* pxSlot = m_xByGuid.IsUsable() ? m_xByGuid.Find(rxEntry.uGUID) : nullptr)
        {
            if (pxSlot->Position() == uPos)
            {
                if (rxEntry.uOlder == NONE)
                    m_xByGuid.Remove(pxSlot);
                else
                    pxSlot->Set(rxEntry.uGUID, rxEntry.uOlder, rxBucket[rxEntry.uOlder]);
            }
            else
            {
                u32 uNewer = pxSlot->Position();
                while (uNewer != NONE && rxBucket[uNewer].uOlder != uPos)
                    uNewer = rxBucket[uNewer].uOlder;
                if (uNewer != NONE)
                    rxBucket[uNewer].uOlder = rxEntry.uOlder;
            }
        }
        rxBucket.MakeHole(uPos);
        --m_uEntries;
        if (!m_uEntries)
            m_xByGuid.Clear(); // a table that could not grow is usable again
    }

    // Squeezes the bucket's holes out and mends the runs through it;
    // fnMoved(from, to) is told of every entry that moved.
    template <class F> void Squeeze(u32 uBucket, F&& fnMoved)
    {
        Orvan_Entity_WalkArray<E>& rxBucket = m_pxBuckets[uBucket];
        rxBucket.Squeeze([&fnMoved](E&, u32 uFrom, u32 uTo) { fnMoved(uFrom, uTo); });
        if (!m_xByGuid.IsUsable())
            return;
        // Every run in the bucket is built again, oldest entry first.
        for (u32 i = 0; i < rxBucket.GetCount(); ++i)
            if (GuidSlot* pxSlot = m_xByGuid.Find(rxBucket[i].uGUID))
                pxSlot->uHead = NONE;
        for (u32 i = 0; i < rxBucket.GetCount(); ++i)
        {
            E& rxEntry = rxBucket[i];
            if (GuidSlot* pxSlot = m_xByGuid.Find(rxEntry.uGUID))
            {
                rxEntry.uOlder = pxSlot->uHead == NONE ? NONE : pxSlot->Position();
                pxSlot->Set(rxEntry.uGUID, i, rxEntry);
            }
        }
    }

    u32 GetEntryCount() const { return m_uEntries; }

    // Drops every entry.
    void Clear()
    {
        for (u32 i = 0; i < m_uBucketCount; ++i)
            m_pxBuckets[i].Free();
        m_xByGuid.Clear();
        m_uEntries = 0;
    }

private:
    static constexpr u32 DEAD_BIT = 0x80000000u;

    struct GuidSlot
    {
        u32 uGUID;
        u32 uHead; // the newest entry's position, and its dead mark
        Instance pxInstance; // the newest entry's instance; null: empty slot
        i32 iEntityOffset;

        u32 KeyOf() const { return uGUID; }
        bool IsEmpty() const { return pxInstance == nullptr; }
        void MakeEmpty() { pxInstance = nullptr; }
        u32 Position() const { return uHead & ~DEAD_BIT; }
        void Set(u32 uKey, u32 uPos, const E& rxEntry)
        {
            uGUID = uKey;
            uHead = uPos | (rxEntry.ucDead ? DEAD_BIT : 0);
            pxInstance = rxEntry.pxInstance;
            iEntityOffset = rxEntry.iEntityOffset;
        }
    };

    // The buckets' bits go to the top of a slot's position, so that the
    // GUIDs of one bucket, which a walk in bucket order meets one after
    // another, have neighbouring slots; higher GUID bits are added in so
    // that GUIDs a table's size apart still spread.
    struct GuidHome
    {
        u32 uBucketBits;
        u32 Of(u32 uGUID, u32 uBits) const
        {
            const u32 uMask = (1u << uBits) - 1;
            if (uBits <= uBucketBits)
                return (uGUID ^ (uGUID >> uBits)) & uMask;
            const u32 uRegionBits = uBits - uBucketBits;
            const u32 uInRegion =
                ((uGUID >> uBucketBits) + (uGUID >> uBits) * 0x9E3779B1u) & ((1u << uRegionBits) - 1);
            return ((uGUID & ((1u << uBucketBits) - 1)) << uRegionBits) | uInRegion;
        }
    };

private:
    Orvan_Entity_WalkArray<E>* m_pxBuckets = nullptr;
    u32 m_uBucketCount = 0;
    u32 m_uEntries = 0;
    mutable Orvan_Entity_OpenTable<GuidSlot, GuidHome> m_xByGuid;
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
