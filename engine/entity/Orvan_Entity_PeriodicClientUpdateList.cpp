/*
 * Picks which server halves build their client update in a given call. DoSomeClientUpdates sets a
 * budget, and DoClientUpdates walks the buckets with it, asks Visit whether a live entry is due,
 * and leaves its place in m_uBucketIndex and m_uResume for the next call. FinishClientUpdates has
 * to follow the partial calls: it spends a budget of the full count on the rest and rewinds, and
 * until then a completed pass visits nothing more. An update may add or remove entries in
 * mid-pass, so Unlink and Tidy keep m_uResume in step with the buckets.
 */
#include "engine/entity/Orvan_Entity_PeriodicClientUpdateList.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Network.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Entity_PeriodicClientUpdateList::Reset()
{
    m_xBuckets.Clear();
    m_uBucketIndex = 0;
    m_uResume = NONE;
    m_uBudget = 0;
    m_uCount = 0;
}

// With an external network an entry gets five updates before it turns timed. Without one, the
// first visit takes 1 to 0 and the entry leaves after that single update.
u32 Orvan_Entity_PeriodicClientUpdateList::StartingCountdown() { return Orvan_Network::s_bExternalNetworkActive ? 5 : 1; }

Orvan_Entity_PeriodicClientUpdateList::Entry* Orvan_Entity_PeriodicClientUpdateList::Find(u32 uGUID) const
{
    const u32 uPos =
        m_xBuckets.FindInRun(uGUID, [uGUID](const Entry& e) { return e.pxInstance->GetGUID() == uGUID; });
    return uPos != NONE ? &m_xBuckets.GetBucket(m_xBuckets.BucketOf(uGUID))[uPos] : nullptr;
}

void Orvan_Entity_PeriodicClientUpdateList::AddToList(Orvan_Entity_Server* pxEntity)
{
    const Entry xEntry{pxEntity, Orvan_Entity_PartOffset<Orvan_Entity>(pxEntity), pxEntity->GetGUID(), NONE, 0,
                       MODE_ALWAYS, 0};
    // The count feeds the budget, so it rises only when the bucket took the entry.
    if (m_xBuckets.Add(xEntry))
        ++m_uCount;
}

void Orvan_Entity_PeriodicClientUpdateList::Unlink(u32 uBucket, u32 uPos)
{
    Orvan_Entity_WalkArray<Entry>& rxBucket = m_xBuckets.GetBucket(uBucket);
    // The stored place may be this very entry; it then moves to the next live one below. Tidy
    // comes last, because squeezing shifts positions and uPos would no longer hold.
    if (uBucket == m_uBucketIndex && uPos == m_uResume)
        m_uResume = rxBucket.LiveBelow(uPos);
    m_xBuckets.Unlink(uBucket, uPos);
    --m_uCount;
    Tidy(uBucket);
}

void Orvan_Entity_PeriodicClientUpdateList::Tidy(u32 uBucket)
{
    if (m_uPassDepth || !m_xBuckets.GetBucket(uBucket).ShouldSqueeze())
        return;
    const bool bResumeHere = uBucket == m_uBucketIndex;
    // The callback is told of each move, so that the resume place follows its entry to the new
    // position.
    m_xBuckets.Squeeze(uBucket, [this, bResumeHere](u32 uFrom, u32 uTo) {
        if (bResumeHere && m_uResume == uFrom)
            m_uResume = uTo;
    });
}

Orvan_Entity_PeriodicClientUpdateList::Entry* Orvan_Entity_PeriodicClientUpdateList::FindOrAdd(
    Orvan_Entity_Server* pxEntity)
{
    if (Entry* pxEntry = Find(pxEntity->GetGUID()))
        return pxEntry;
    AddToList(pxEntity);
    // Looked up again because AddToList returns no position. Null when the entry could not be
    // added, which both callers test for.
    return Find(pxEntity->GetGUID());
}

void Orvan_Entity_PeriodicClientUpdateList::SetAlwaysUpdate(Orvan_Entity_Server* pxEntity, bool bAlways)
{
    Entry* pxEntry = FindOrAdd(pxEntity);
    if (!pxEntry)
        return;
    pxEntry->uMode = bAlways ? MODE_ALWAYS : MODE_COUNTDOWN;
    pxEntry->uCounter = bAlways ? 0 : StartingCountdown();
}

void Orvan_Entity_PeriodicClientUpdateList::UpdateNeeded(Orvan_Entity_Server* pxEntity)
{
    Entry* pxEntry = Find(pxEntity->GetGUID());
    // Tested before FindOrAdd, because a new entry starts in always mode and would be mistaken for
    // one to leave alone. A timed entry goes on and starts a new countdown.
    if (pxEntry && pxEntry->uMode == MODE_ALWAYS)
        return;
    if (!pxEntry)
        pxEntry = FindOrAdd(pxEntity);
    if (!pxEntry)
        return;
    pxEntry->uMode = MODE_COUNTDOWN;
    pxEntry->uCounter = StartingCountdown();
}

bool Orvan_Entity_PeriodicClientUpdateList::RemoveFromList(const Orvan_Entity_Server* pxEntity)
{
    // By GUID, as the entry was filed; the entity's own entry when several
    // halves share the GUID.
    const u32 uGUID = pxEntity->GetGUID();
    u32 uPos = m_xBuckets.FindInRun(uGUID, [pxEntity](const Entry& e) { return e.pxInstance == pxEntity; });
    if (uPos == NONE)
        uPos = m_xBuckets.FindInRun(uGUID, [uGUID](const Entry& e) { return e.pxInstance->GetGUID() == uGUID; });
    // On false, the destructor of the server half turns to the constant update list instead.
    if (uPos == NONE)
        return false;
    Unlink(m_xBuckets.BucketOf(uGUID), uPos);
    return true;
}

int Orvan_Entity_PeriodicClientUpdateList::GetUpdateMode(unsigned int uGUID) const
{
    const Entry* pxEntry = Find(uGUID);
    return pxEntry ? static_cast<int>(pxEntry->uMode) : -1;
}

void Orvan_Entity_PeriodicClientUpdateList::DoSomeClientUpdates()
{
    // A non-zero budget is kept until FinishClientUpdates clears it. With 600 entries at 60 frames
    // a second, 0.1 s is 6 frames and each call visits 100. With 2 entries, 0.33 rounds to 0: the
    // call stops at the first filled bucket and leaves the visits to the finishing call.
    if (m_uBudget == 0)
    {
        // One pass spread over the frames of 0.1 s. A frame rate that gives
        // no frames (0 or NaN) takes the whole list at once.
        const f32 fFrames = 0.1f * Orvan_Timers::s_fFrameRate;
        if (!(fFrames > 0.0f))
            m_uBudget = m_uCount;
        else
        {
            const f32 fBudget = std::round(static_cast<f32>(m_uCount) / fFrames);
            // The limit is the largest float below 2^32; converting anything from 2^32 up to u32
            // would be undefined, so such budgets saturate.
            m_uBudget = fBudget < 4294967040.0f ? static_cast<u32>(fBudget) : 0xFFFFFFFFu;
        }
    }
    DoClientUpdates();
}

void Orvan_Entity_PeriodicClientUpdateList::FinishClientUpdates()
{
    m_uBudget = m_uCount;
    DoClientUpdates();
    m_uBucketIndex = 0;
    m_uResume = NONE;
    m_uBudget = 0;
}

bool Orvan_Entity_PeriodicClientUpdateList::Visit(Entry* pxEntry, u32 uNow)
{
    switch (pxEntry->uMode)
    {
    case MODE_ALWAYS:
        return true;
    case MODE_COUNTDOWN:
        if (pxEntry->uCounter > 0)
            --pxEntry->uCounter;
        // Offline the entry stays in countdown mode at 0, which DoClientUpdates takes as the sign
        // to remove it after the update.
        if (pxEntry->uCounter == 0 && Orvan_Network::s_bExternalNetworkActive)
        {
            pxEntry->uMode = MODE_TIMED;
            // The first timed update falls 100 to 5000 ms from now, at random, so that entries
            // whose countdowns end together do not stay in step.
            pxEntry->uCounter = uNow + 100 + (Orvan_Random::s_xSeededGenerator.Step() >> 1) % 4901;
        }
        return true;
    case MODE_TIMED:
        if (uNow < pxEntry->uCounter)
            return false;
        // Counted from the due time and not from uNow, so a late visit does not shift the 5000 ms
        // rhythm.
        pxEntry->uCounter += 5000;
        return true;
    default:
        return false;
    }
}

void Orvan_Entity_PeriodicClientUpdateList::DoClientUpdates()
{
    const u32 uNow = Orvan_Timers::s_uMilliSecondsSinceStart;
    u32 uLeft = m_uBudget;
    // Places in the buckets hold until the pass stops: no squeezing.
    ++m_uPassDepth;
    while (m_uBucketIndex < BUCKETS)
    {
        Orvan_Entity_WalkArray<Entry>& rxBucket = m_xBuckets.GetBucket(m_uBucketIndex);
        u32 uPos = m_uResume != NONE ? m_uResume : rxBucket.LiveBelow(rxBucket.GetCount());
        m_uResume = NONE;
        while (uPos != NONE && uLeft > 0)
        {
            // The next place is chosen before the update and kept in the member, not in a local:
            // if the update removes that entry, Unlink can still move the place on.
            m_uResume = rxBucket.LiveBelow(uPos);
            --uLeft;
            // Client updates go to the client half of the same GUID. Fetched
            // ahead in three steps, so that no step waits for memory: the
            // entries, then the client half's table slot, then the
            // instances.
            if (uPos >= 3 * ORVAN_ENTITY_FETCH_AHEAD)
                Orvan_Entity_Prefetch(&rxBucket[uPos - 3 * ORVAN_ENTITY_FETCH_AHEAD]);
            if (uPos >= 2 * ORVAN_ENTITY_FETCH_AHEAD)
            {
                const Entry& rxFar = rxBucket[uPos - 2 * ORVAN_ENTITY_FETCH_AHEAD];
                if (rxFar.pxInstance)
                    Orvan_Entity_Client::s_xList.GetHashed().PrefetchSlot(rxFar.uGUID);
            }
            if (uPos >= ORVAN_ENTITY_FETCH_AHEAD)
            {
                const Entry& rxAhead = rxBucket[uPos - ORVAN_ENTITY_FETCH_AHEAD];
                Orvan_Entity_PrefetchEntry(rxAhead);
                if (rxAhead.pxInstance)
                    Orvan_Entity_Client::s_xList.GetHashed().Prefetch(rxAhead.uGUID);
            }
            Entry* pxEntry = &rxBucket[uPos];
            Orvan_Entity_Server* pxEntity = pxEntry->pxInstance;
            // A destroyed entity is passed over but has already used up one unit of the budget.
            if (!pxEntity->IsDestroyed() && Visit(pxEntry, uNow))
            {
                // The update may take the entry away, or file others and
                // move the bucket; the entity stays.
                const bool bRemove = pxEntry->uMode == MODE_COUNTDOWN && pxEntry->uCounter == 0;
                pxEntity->MakeClientUpdateMessage();
                if (bRemove)
                    RemoveFromList(pxEntity);
            }
            uPos = m_uResume;
        }
        // Budget spent with an entry still waiting: stop in this bucket. Otherwise the bucket is
        // done and the next one starts at its newest entry.
        if (uLeft == 0 && uPos != NONE)
        {
            m_uResume = uPos;
            break;
        }
        m_uResume = NONE;
        ++m_uBucketIndex;
    }
    // Removals during the pass left their holes in place, so the outermost pass squeezes the
    // buckets once it has ended.
    if (--m_uPassDepth == 0)
        for (u32 i = 0; i < BUCKETS; ++i)
            Tidy(i);
}
