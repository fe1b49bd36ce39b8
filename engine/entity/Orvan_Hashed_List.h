#pragma once
// A per-class list of live instances keyed by GUID: a power-of-two number of
// buckets, each a chain with the newest entry first, which is the order of
// every walk. A side table finds a GUID's entries without walking a bucket.
// A walk raises a counter; a removal during a walk only marks the entry dead,
// and the walk that brings the counter back to 0 frees the marked entries.
#include "engine/core/Orvan_Types.h"
#include "engine/entity/Orvan_Entity.h"
#include "engine/entity/Orvan_Entity_Index.h"

#include <new>

template <class T> class Orvan_Hashed_List_It;
template <class T> class Orvan_Hashed_List_ConstIt;

template <class T> class Orvan_Hashed_List
{
public:
    struct Entry
    {
        T* pxInstance;
        Entry* pxNext;
        u8 ucDead;
        Entry* pxPrev;
        // The entries filed under the same GUID, newest first, as they
        // stand in their bucket.
        Entry* pxNextSameGuid;
        u32 uGUID; // the instance's GUID when it was filed
    };

    explicit Orvan_Hashed_List(u32 uBuckets)
    {
        u32 uCount = 1;
        while (uCount < uBuckets && uCount < 0x80000000u)
            uCount <<= 1;
        m_ppxBuckets = new (std::nothrow) Entry*[uCount]();
        m_uBucketCount = m_ppxBuckets ? uCount : 0;
    }

    ~Orvan_Hashed_List()
    {
        Clear();
        delete[] m_ppxBuckets;
    }

    Orvan_Hashed_List(const Orvan_Hashed_List&) = delete;
    Orvan_Hashed_List& operator=(const Orvan_Hashed_List&) = delete;

    static u32 GuidOf(const T* p) { return static_cast<const Orvan_Entity*>(p)->GetGUID(); }
    static bool DestroyedOf(const T* p) { return static_cast<const Orvan_Entity*>(p)->IsDestroyed(); }

    // Pushes at the head of the instance's bucket. False when out of memory.
    bool Insert(T* pxInstance)
    {
        if (!m_uBucketCount)
            return false;
        const u32 uGUID = GuidOf(pxInstance);
        Entry* pxEntry = new (std::nothrow) Entry{pxInstance, nullptr, 0, nullptr, nullptr, uGUID};
        if (!pxEntry)
            return false;
        Orvan_Entity_PushFront(m_ppxBuckets[uGUID & (m_uBucketCount - 1)], pxEntry);
        m_xByGuid.Add(pxEntry);
        ++m_uLive;
        return true;
    }

    // Removes the instance's live entry (only marks it during a walk).
    // Looks in every bucket when the instance's GUID has changed since it
    // was inserted. False when the instance is not in the list.
    bool Remove(const T* pxInstance)
    {
        if (!m_uBucketCount)
            return false;
        const u32 uHome = GuidOf(pxInstance) & (m_uBucketCount - 1);
        Entry* pxEntry = nullptr;
        if (m_xByGuid.IsUsable())
        {
            for (Entry* p = m_xByGuid.First(GuidOf(pxInstance)); p && !pxEntry; p = p->pxNextSameGuid)
                if (p->pxInstance == pxInstance && !p->ucDead)
                    pxEntry = p;
        }
        // Not filed under the GUID it has now: the slow way.
        if (!pxEntry)
            pxEntry = FindInBucket(uHome, pxInstance);
        for (u32 i = 0; i < m_uBucketCount && !pxEntry; ++i)
            if (i != uHome)
                pxEntry = FindInBucket(i, pxInstance);
        if (!pxEntry)
            return false;
        --m_uLive;
        if (m_uWalkCounter)
        {
            pxEntry->ucDead = 1;
            ++m_uDead;
        }
        else
            Unlink(pxEntry);
        return true;
    }

    // The first entry with the GUID that is not marked dead; it may be destroyed.
    T* Find(u32 uGUID) const
    {
        return FindWhere(uGUID, [](const T*) { return true; });
    }

    // As Find, skipping destroyed instances too.
    T* FindLive(u32 uGUID) const
    {
        return FindWhere(uGUID, [](const T* p) { return !DestroyedOf(p); });
    }

    void BeginWalk() const { ++m_uWalkCounter; }
    void EndWalk() const
    {
        if (m_uWalkCounter > 0 && --m_uWalkCounter == 0 && m_uDead)
            PurgeDead();
    }

    // Calls f for every entry not marked dead, buckets in index order. The
    // successor is taken before f runs, so f may remove the current instance.
    template <class F> void ForEach(F&& f) const
    {
        BeginWalk();
        for (u32 i = 0; i < m_uBucketCount; ++i)
        {
            for (Entry* p = m_ppxBuckets[i]; p;)
            {
                Entry* pxNext = p->pxNext;
                if (!p->ucDead)
                    f(p->pxInstance);
                p = pxNext;
            }
        }
        EndWalk();
    }

    // Drops every entry (marks them during a walk).
    void Clear()
    {
        if (m_uWalkCounter)
        {
            for (u32 i = 0; i < m_uBucketCount; ++i)
            {
                for (Entry* p = m_ppxBuckets[i]; p; p = p->pxNext)
                {
                    if (!p->ucDead)
                        ++m_uDead;
                    p->ucDead = 1;
                }
            }
            m_uLive = 0;
            return;
        }
        for (u32 i = 0; i < m_uBucketCount; ++i)
        {
            for (Entry* p = m_ppxBuckets[i]; p;)
            {
                Entry* pxNext = p->pxNext;
                delete p;
                p = pxNext;
            }
            m_ppxBuckets[i] = nullptr;
        }
        m_xByGuid.Clear();
        m_uLive = m_uDead = 0;
    }

    bool IsEmpty() const { return m_uLive == 0; }

    u32 GetBucketCount() const { return m_uBucketCount; }
    u32 GetWalkCounter() const { return m_uWalkCounter; }
    Entry* GetBucket(u32 i) const { return i < m_uBucketCount ? m_ppxBuckets[i] : nullptr; }

private:
    // Lookups go through the side table; once it could not grow they walk
    // the GUID's bucket, in the same order.
    template <class P> T* FindWhere(u32 uGUID, P&& pred) const
    {
        if (!m_uBucketCount)
            return nullptr;
        if (m_xByGuid.IsUsable())
        {
            for (Entry* p = m_xByGuid.First(uGUID); p; p = p->pxNextSameGuid)
                if (!p->ucDead && GuidOf(p->pxInstance) == uGUID && pred(p->pxInstance))
                    return p->pxInstance;
            return nullptr;
        }
        for (Entry* p = m_ppxBuckets[uGUID & (m_uBucketCount - 1)]; p; p = p->pxNext)
            if (!p->ucDead && GuidOf(p->pxInstance) == uGUID && pred(p->pxInstance))
                return p->pxInstance;
        return nullptr;
    }

    // The bucket's first live entry of the instance.
    Entry* FindInBucket(u32 uBucket, const T* pxInstance) const
    {
        for (Entry* p = m_ppxBuckets[uBucket]; p; p = p->pxNext)
            if (p->pxInstance == pxInstance && !p->ucDead)
                return p;
        return nullptr;
    }

    // Takes the entry out of its bucket and its GUID's run, and frees it.
    void Unlink(Entry* pxEntry) const
    {
        Orvan_Entity_Unchain(m_ppxBuckets[pxEntry->uGUID & (m_uBucketCount - 1)], pxEntry);
        m_xByGuid.Remove(pxEntry);
        delete pxEntry;
    }

    void PurgeDead() const
    {
        for (u32 i = 0; i < m_uBucketCount && m_uDead; ++i)
        {
            for (Entry* p = m_ppxBuckets[i]; p;)
            {
                Entry* pxNext = p->pxNext;
                if (p->ucDead)
                {
                    Unlink(p);
                    --m_uDead;
                }
                p = pxNext;
            }
        }
        m_uDead = 0;
    }

    Entry** m_ppxBuckets = nullptr;
    u32 m_uBucketCount = 0;
    mutable u32 m_uWalkCounter = 0;
    u32 m_uLive = 0;
    mutable u32 m_uDead = 0;
    mutable Orvan_Entity_GuidRuns<Entry> m_xByGuid;

    friend class Orvan_Hashed_List_It<T>;
    friend class Orvan_Hashed_List_ConstIt<T>;
};

// A walk for other code. The constructor stops at the first entry not marked
// dead (destroyed or not); Next skips dead entries and, unless asked to
// include them, destroyed instances.
template <class T> class Orvan_Hashed_List_ConstIt
{
public:
    explicit Orvan_Hashed_List_ConstIt(const Orvan_Hashed_List<T>* pxList) : m_pxList(pxList)
    {
        m_pxList->BeginWalk();
        m_pxCurrent = m_pxList->GetBucket(0);
        Settle(true);
    }
    ~Orvan_Hashed_List_ConstIt() { m_pxList->EndWalk(); }

    Orvan_Hashed_List_ConstIt(const Orvan_Hashed_List_ConstIt&) = delete;
    Orvan_Hashed_List_ConstIt& operator=(const Orvan_Hashed_List_ConstIt&) = delete;

    T* GetCurrent() const { return m_pxCurrent ? m_pxCurrent->pxInstance : nullptr; }
    bool Done() const { return m_pxCurrent == nullptr; }
    void Next(bool bIncludeDestroyed = false)
    {
        if (!m_pxCurrent)
            return;
        m_pxCurrent = m_pxCurrent->pxNext;
        Settle(bIncludeDestroyed);
    }

private:
    using Entry = typename Orvan_Hashed_List<T>::Entry;

    // Moves to the first acceptable entry at or after the current one.
    void Settle(bool bIncludeDestroyed)
    {
        for (;;)
        {
            while (m_pxCurrent && (m_pxCurrent->ucDead ||
                                   (!bIncludeDestroyed && Orvan_Hashed_List<T>::DestroyedOf(m_pxCurrent->pxInstance))))
                m_pxCurrent = m_pxCurrent->pxNext;
            if (m_pxCurrent || ++m_uBucket >= m_pxList->GetBucketCount())
                return;
            m_pxCurrent = m_pxList->GetBucket(m_uBucket);
        }
    }

    const Orvan_Hashed_List<T>* m_pxList;
    u32 m_uBucket = 0;
    Entry* m_pxCurrent = nullptr;
};

template <class T> class Orvan_Hashed_List_It : public Orvan_Hashed_List_ConstIt<T>
{
public:
    explicit Orvan_Hashed_List_It(Orvan_Hashed_List<T>* pxList) : Orvan_Hashed_List_ConstIt<T>(pxList) {}
};
