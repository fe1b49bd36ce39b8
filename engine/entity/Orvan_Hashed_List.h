#pragma once
// A per-class list of live instances keyed by GUID: a power-of-two number of
// buckets (the GUID AND (buckets - 1)), the newest entry of a bucket first,
// which is the order of every walk. A walk raises a counter; a removal during
// a walk only marks the entry dead, and the walk that brings the counter back
// to 0 frees the marked entries.
//
// Each bucket is an array in filing order, walked from its end; a table by
// GUID leads straight to the newest instance filed under a GUID.
#include "engine/core/Orvan_Types.h"
#include "engine/entity/Orvan_Entity.h"
#include "engine/entity/Orvan_Entity_Index.h"

template <class T> class Orvan_Hashed_List_It;
template <class T> class Orvan_Hashed_List_ConstIt;

template <class T> class Orvan_Hashed_List
{
public:
    struct Entry
    {
        T* pxInstance; // null in a hole
        u32 uGUID;     // the instance's GUID when it was filed
        u32 uOlder;    // the next older entry filed under the same GUID
        i32 iEntityOffset;
        u8 ucDead;
    };
    static constexpr u32 NONE = Orvan_Entity_GuidBuckets<Entry>::NONE;

    explicit Orvan_Hashed_List(u32 uBuckets) : m_xBuckets(uBuckets) {}
    ~Orvan_Hashed_List() { Clear(); }

    Orvan_Hashed_List(const Orvan_Hashed_List&) = delete;
    Orvan_Hashed_List& operator=(const Orvan_Hashed_List&) = delete;

    static const Orvan_Entity* EntityOf(const T* p) { return static_cast<const Orvan_Entity*>(p); }
    static u32 GuidOf(const T* p) { return EntityOf(p)->GetGUID(); }
    static bool DestroyedOf(const T* p) { return EntityOf(p)->IsDestroyed(); }

    // Files the instance as the newest of its bucket. False when out of memory.
    bool Insert(T* pxInstance)
    {
        const Entry xEntry{pxInstance, GuidOf(pxInstance), NONE, Orvan_Entity_PartOffset<Orvan_Entity>(pxInstance), 0};
        if (!m_xBuckets.Add(xEntry))
            return false;
        ++m_uLive;
        return true;
    }

    // Removes the instance's live entry (only marks it during a walk).
    // Looks in every bucket when the instance's GUID has changed since it
    // was inserted. False when the instance is not in the list.
    bool Remove(const T* pxInstance)
    {
        if (!m_xBuckets.GetBucketCount())
            return false;
        auto IsIt = [pxInstance](const Entry& e) { return e.pxInstance == pxInstance && !e.ucDead; };
        const u32 uHome = m_xBuckets.BucketOf(GuidOf(pxInstance));
        u32 uBucket = uHome;
        u32 uPos = m_xBuckets.FindInRun(GuidOf(pxInstance), IsIt);
        // Not filed under the GUID it has now: the slow way, its own bucket first.
        for (u32 i = 0; i <= m_xBuckets.GetBucketCount() && uPos == NONE; ++i)
        {
            uBucket = i == 0 ? uHome : i - 1;
            if (i > 0 && uBucket == uHome)
                continue;
            const Orvan_Entity_WalkArray<Entry>& rxBucket = m_xBuckets.GetBucket(uBucket);
            for (u32 j = rxBucket.LiveBelow(rxBucket.GetCount()); j != NONE && uPos == NONE; j = rxBucket.LiveBelow(j))
                if (IsIt(rxBucket[j]))
                    uPos = j;
        }
        if (uPos == NONE)
            return false;
        --m_uLive;
        if (m_uWalkCounter)
        {
            m_xBuckets.SetDead(uBucket, uPos, true);
            ++m_uDead;
        }
        else
            Unlink(uBucket, uPos);
        return true;
    }

    // The first entry with the GUID that is not marked dead; it may be destroyed.
    T* Find(u32 uGUID) const
    {
        return FindWhere(uGUID, [](const Orvan_Entity*) { return true; });
    }

    // As Find, skipping destroyed instances too.
    T* FindLive(u32 uGUID) const
    {
        return FindWhere(uGUID, [](const Orvan_Entity* p) { return !p->IsDestroyed(); });
    }

    // Fetches what a lookup of the GUID will read: its table slot, read
    // here (PrefetchSlot a while before keeps that from waiting), then the
    // instance the slot gives.
    void Prefetch(u32 uGUID) const { m_xBuckets.Prefetch(uGUID); }
    void PrefetchSlot(u32 uGUID) const { m_xBuckets.PrefetchSlot(uGUID); }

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
        for (u32 b = 0; b < m_xBuckets.GetBucketCount(); ++b)
        {
            const Orvan_Entity_WalkArray<Entry>& rxBucket = m_xBuckets.GetBucket(b);
            // Entries filed while f runs go after the end: not visited here.
            for (u32 i = rxBucket.GetCount(); i-- > 0;)
            {
                rxBucket.PrefetchAhead(i);
                const Entry& rxEntry = rxBucket[i];
                if (rxEntry.pxInstance && !rxEntry.ucDead)
                    f(rxEntry.pxInstance);
            }
        }
        EndWalk();
    }

    // Drops every entry (marks them during a walk).
    void Clear()
    {
        if (m_uWalkCounter)
        {
            for (u32 b = 0; b < m_xBuckets.GetBucketCount(); ++b)
            {
                const Orvan_Entity_WalkArray<Entry>& rxBucket = m_xBuckets.GetBucket(b);
                for (u32 i = 0; i < rxBucket.GetCount(); ++i)
                {
                    if (rxBucket[i].pxInstance && !rxBucket[i].ucDead)
                    {
                        m_xBuckets.SetDead(b, i, true);
                        ++m_uDead;
                    }
                }
            }
            m_uLive = 0;
            return;
        }
        m_xBuckets.Clear();
        m_uLive = m_uDead = 0;
    }

    bool IsEmpty() const { return m_uLive == 0; }

    u32 GetBucketCount() const { return m_xBuckets.GetBucketCount(); }
    u32 GetWalkCounter() const { return m_uWalkCounter; }

    // Calls f for every entry of the bucket, dead or not, newest first.
    template <class F> void ForEachInBucket(u32 uBucket, F&& f) const
    {
        if (uBucket >= m_xBuckets.GetBucketCount())
            return;
        const Orvan_Entity_WalkArray<Entry>& rxBucket = m_xBuckets.GetBucket(uBucket);
        for (u32 i = rxBucket.LiveBelow(rxBucket.GetCount()); i != NONE; i = rxBucket.LiveBelow(i))
            f(rxBucket[i]);
    }

private:
    // The table gives the newest instance filed under the GUID at once;
    // when that one does not do, the GUID's older entries are asked in turn.
    // The predicate is given the instance's entity part. The instance is
    // fetched while its entity part is read: the caller's call reads it next.
    template <class P> T* FindWhere(u32 uGUID, P&& pred) const
    {
        i32 iEntityOffset = 0;
        if (T* p = m_xBuckets.NewestLive(uGUID, iEntityOffset))
        {
            Orvan_Entity_Prefetch(p);
            const Orvan_Entity* pxEntity = Orvan_Entity_PartAt<Orvan_Entity>(p, iEntityOffset);
            if (pxEntity->GetGUID() == uGUID && pred(pxEntity))
                return p;
        }
        const u32 uPos = m_xBuckets.FindInRun(uGUID, [uGUID, &pred](const Entry& e) {
            return !e.ucDead && GuidOf(e.pxInstance) == uGUID && pred(EntityOf(e.pxInstance));
        });
        return uPos != NONE ? m_xBuckets.GetBucket(m_xBuckets.BucketOf(uGUID))[uPos].pxInstance : nullptr;
    }

    void Unlink(u32 uBucket, u32 uPos) const
    {
        m_xBuckets.Unlink(uBucket, uPos);
        if (m_xBuckets.GetBucket(uBucket).ShouldSqueeze())
            m_xBuckets.Squeeze(uBucket, [](u32, u32) {});
    }

    void PurgeDead() const
    {
        for (u32 b = 0; b < m_xBuckets.GetBucketCount() && m_uDead; ++b)
        {
            Orvan_Entity_WalkArray<Entry>& rxBucket = m_xBuckets.GetBucket(b);
            bool bAny = false;
            for (u32 i = rxBucket.GetCount(); i-- > 0;)
            {
                if (rxBucket[i].pxInstance && rxBucket[i].ucDead)
                {
                    m_xBuckets.Unlink(b, i);
                    --m_uDead;
                    bAny = true;
                }
            }
            if (bAny && rxBucket.ShouldSqueeze())
                m_xBuckets.Squeeze(b, [](u32, u32) {});
        }
        m_uDead = 0;
    }

    mutable Orvan_Entity_GuidBuckets<Entry> m_xBuckets;
    mutable u32 m_uWalkCounter = 0;
    u32 m_uLive = 0;
    mutable u32 m_uDead = 0;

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
        m_uPos = Bucket() ? Bucket()->GetCount() : 0;
        Settle(true);
    }
    ~Orvan_Hashed_List_ConstIt() { m_pxList->EndWalk(); }

    Orvan_Hashed_List_ConstIt(const Orvan_Hashed_List_ConstIt&) = delete;
    Orvan_Hashed_List_ConstIt& operator=(const Orvan_Hashed_List_ConstIt&) = delete;

    T* GetCurrent() const { return Done() ? nullptr : (*Bucket())[m_uPos].pxInstance; }
    bool Done() const { return m_uBucket >= m_pxList->GetBucketCount(); }
    void Next(bool bIncludeDestroyed = false)
    {
        if (!Done())
            Settle(bIncludeDestroyed);
    }

private:
    using Entry = typename Orvan_Hashed_List<T>::Entry;

    const Orvan_Entity_WalkArray<Entry>* Bucket() const
    {
        return m_uBucket < m_pxList->GetBucketCount() ? &m_pxList->m_xBuckets.GetBucket(m_uBucket) : nullptr;
    }

    // Moves to the next acceptable entry below the current place, through
    // the later buckets.
    void Settle(bool bIncludeDestroyed)
    {
        while (const Orvan_Entity_WalkArray<Entry>* pxBucket = Bucket())
        {
            while (m_uPos-- > 0)
            {
                const Entry& e = (*pxBucket)[m_uPos];
                if (e.pxInstance && !e.ucDead && (bIncludeDestroyed || !Orvan_Hashed_List<T>::DestroyedOf(e.pxInstance)))
                    return;
            }
            ++m_uBucket;
            m_uPos = Bucket() ? Bucket()->GetCount() : 0;
        }
    }

    const Orvan_Hashed_List<T>* m_pxList;
    u32 m_uBucket = 0;
    u32 m_uPos = 0;
};

template <class T> class Orvan_Hashed_List_It : public Orvan_Hashed_List_ConstIt<T>
{
public:
    explicit Orvan_Hashed_List_It(Orvan_Hashed_List<T>* pxList) : Orvan_Hashed_List_ConstIt<T>(pxList) {}
};
