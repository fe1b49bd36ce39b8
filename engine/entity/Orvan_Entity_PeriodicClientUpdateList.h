#pragma once
// Decides when each server half makes its client update: 32 buckets by GUID,
// one entry per server half with a mode (0 always, 1 countdown, 2 timed),
// and a pass over the buckets that can be spread over several calls. Each
// bucket is an array in filing order that a pass takes from its newest
// entry; a side table finds a GUID's entries without a search.
#include "engine/core/Orvan_Types.h"
#include "engine/entity/Orvan_Entity_Index.h"

class Orvan_Entity_Server;

class Orvan_Entity_PeriodicClientUpdateList
{
public:
    static constexpr u32 BUCKETS = 32;

    enum Mode : u32
    {
        MODE_ALWAYS = 0,
        MODE_COUNTDOWN = 1,
        MODE_TIMED = 2,
    };

    struct Entry
    {
        Orvan_Entity_Server* pxInstance; // null in a hole
        i32 iEntityOffset;
        u32 uGUID;  // the entity's GUID when it was filed
        u32 uOlder; // the next older entry filed under the same GUID
        u32 uCounter;
        u32 uMode;
        u8 ucDead; // never set: entries leave at once
    };

    Orvan_Entity_PeriodicClientUpdateList() { Reset(); }

    Orvan_Entity_PeriodicClientUpdateList(const Orvan_Entity_PeriodicClientUpdateList&) = delete;
    Orvan_Entity_PeriodicClientUpdateList& operator=(const Orvan_Entity_PeriodicClientUpdateList&) = delete;

    // Empties the buckets; runs after every server half has left.
    void Reset();

    // A new always-mode entry, the newest of the entity's bucket.
    void AddToList(Orvan_Entity_Server* pxEntity);
    void SetAlwaysUpdate(Orvan_Entity_Server* pxEntity, bool bAlways);
    // One more update; an existing always-mode entry is left as it is.
    void UpdateNeeded(Orvan_Entity_Server* pxEntity);
    bool RemoveFromList(const Orvan_Entity_Server* pxEntity);
    int GetUpdateMode(unsigned int uGUID) const;

    // A budget of count / (0.1 x frame rate) entries per call.
    void DoSomeClientUpdates();
    // Completes the pass and starts the next at bucket 0.
    void FinishClientUpdates();
    void DoClientUpdates();

    u32 GetCount() const { return m_uCount; }
    u32 GetBudget() const { return m_uBudget; }
    u32 GetBucketIndex() const { return m_uBucketIndex; }

private:
    static constexpr u32 NONE = Orvan_Entity_GuidBuckets<Entry>::NONE;

    // The first entry of the GUID's bucket whose entity has the GUID.
    Entry* Find(u32 uGUID) const;
    // Takes the entry out of its bucket and its GUID's run.
    void Unlink(u32 uBucket, u32 uPos);
    Entry* FindOrAdd(Orvan_Entity_Server* pxEntity);
    // Squeezes the buckets' holes out while no pass holds a place in them.
    void Tidy(u32 uBucket);
    static u32 StartingCountdown();
    // Steps the entry's mode; true when an update is due. A countdown left
    // at 0 in countdown mode means the entry leaves after this update.
    static bool Visit(Entry* pxEntry, u32 uNow);

    mutable Orvan_Entity_GuidBuckets<Entry> m_xBuckets{BUCKETS};
    u32 m_uBucketIndex;
    // The position in the current bucket at which the next call continues
    // (an entry, not a hole); NONE: its newest entry.
    u32 m_uResume;
    u32 m_uBudget;
    u32 m_uCount;
    u32 m_uPassDepth = 0;
};
