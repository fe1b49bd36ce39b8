#include "engine/entity/Orvan_Entity_PeriodicClientUpdateList.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Network.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Entity_PeriodicClientUpdateList::~Orvan_Entity_PeriodicClientUpdateList()
{
    for (Entry*& rpxHead : m_apxBuckets)
    {
        while (Entry* p = rpxHead)
        {
            rpxHead = p->pxNext;
            delete p;
        }
    }
}

void Orvan_Entity_PeriodicClientUpdateList::Reset()
{
    for (Entry*& rpxHead : m_apxBuckets)
        rpxHead = nullptr;
    m_uBucketIndex = 0;
    m_pxResume = nullptr;
    m_uBudget = 0;
    m_uCount = 0;
    m_xByGuid.Clear();
}

u32 Orvan_Entity_PeriodicClientUpdateList::StartingCountdown() { return Orvan_Network::s_bExternalNetworkActive ? 5 : 1; }

Orvan_Entity_PeriodicClientUpdateList::Entry* Orvan_Entity_PeriodicClientUpdateList::Find(u32 uGUID) const
{
    if (m_xByGuid.IsUsable())
    {
        for (Entry* p = m_xByGuid.First(uGUID); p; p = p->pxNextSameGuid)
            if (p->pxEntity->GetGUID() == uGUID)
                return p;
        return nullptr;
    }
    for (Entry* p = m_apxBuckets[uGUID & (BUCKETS - 1)]; p; p = p->pxNext)
        if (p->pxEntity->GetGUID() == uGUID)
            return p;
    return nullptr;
}

void Orvan_Entity_PeriodicClientUpdateList::AddToList(Orvan_Entity_Server* pxEntity)
{
    const u32 uGUID = pxEntity->GetGUID();
    Entry* pxEntry = new (std::nothrow) Entry{pxEntity, 0, MODE_ALWAYS, nullptr, nullptr, nullptr, uGUID};
    if (!pxEntry)
        return;
    Orvan_Entity_PushFront(m_apxBuckets[uGUID & (BUCKETS - 1)], pxEntry);
    m_xByGuid.Add(pxEntry);
    ++m_uCount;
}

void Orvan_Entity_PeriodicClientUpdateList::Unlink(Entry* pxEntry)
{
    if (m_pxResume == pxEntry)
        m_pxResume = pxEntry->pxNext;
    Orvan_Entity_Unchain(m_apxBuckets[pxEntry->uGUID & (BUCKETS - 1)], pxEntry);
    m_xByGuid.Remove(pxEntry);
    delete pxEntry;
    --m_uCount;
}

Orvan_Entity_PeriodicClientUpdateList::Entry* Orvan_Entity_PeriodicClientUpdateList::FindOrAdd(
    Orvan_Entity_Server* pxEntity)
{
    if (Entry* pxEntry = Find(pxEntity->GetGUID()))
        return pxEntry;
    AddToList(pxEntity);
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
    Entry* pxFound = nullptr;
    if (m_xByGuid.IsUsable())
    {
        for (Entry* p = m_xByGuid.First(uGUID); p && !pxFound; p = p->pxNextSameGuid)
            if (p->pxEntity == pxEntity)
                pxFound = p;
        for (Entry* p = m_xByGuid.First(uGUID); p && !pxFound; p = p->pxNextSameGuid)
            if (p->pxEntity->GetGUID() == uGUID)
                pxFound = p;
    }
    else
    {
        for (Entry* p = m_apxBuckets[uGUID & (BUCKETS - 1)]; p && !pxFound; p = p->pxNext)
            if (p->pxEntity == pxEntity)
                pxFound = p;
        for (Entry* p = m_apxBuckets[uGUID & (BUCKETS - 1)]; p && !pxFound; p = p->pxNext)
            if (p->pxEntity->GetGUID() == uGUID)
                pxFound = p;
    }
    if (!pxFound)
        return false;
    Unlink(pxFound);
    return true;
}

int Orvan_Entity_PeriodicClientUpdateList::GetUpdateMode(unsigned int uGUID) const
{
    const Entry* pxEntry = Find(uGUID);
    return pxEntry ? static_cast<int>(pxEntry->uMode) : -1;
}

void Orvan_Entity_PeriodicClientUpdateList::DoSomeClientUpdates()
{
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
    m_pxResume = nullptr;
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
        if (pxEntry->uCounter == 0 && Orvan_Network::s_bExternalNetworkActive)
        {
            pxEntry->uMode = MODE_TIMED;
            pxEntry->uCounter = uNow + 100 + (Orvan_Random::s_xSeededGenerator.Step() >> 1) % 4901;
        }
        return true;
    case MODE_TIMED:
        if (uNow < pxEntry->uCounter)
            return false;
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
    while (m_uBucketIndex < BUCKETS)
    {
        Entry* pxEntry = m_pxResume ? m_pxResume : m_apxBuckets[m_uBucketIndex];
        m_pxResume = nullptr;
        while (pxEntry && uLeft > 0)
        {
            m_pxResume = pxEntry->pxNext;
            --uLeft;
            Orvan_Entity_Server* pxEntity = pxEntry->pxEntity;
            if (!pxEntity->IsDestroyed() && Visit(pxEntry, uNow))
            {
                // The update may take the entry away; the entity stays.
                const bool bRemove = pxEntry->uMode == MODE_COUNTDOWN && pxEntry->uCounter == 0;
                pxEntity->MakeClientUpdateMessage();
                if (bRemove)
                    RemoveFromList(pxEntity);
            }
            pxEntry = m_pxResume;
        }
        if (uLeft == 0 && pxEntry)
        {
            m_pxResume = pxEntry;
            return;
        }
        m_pxResume = nullptr;
        ++m_uBucketIndex;
    }
}
