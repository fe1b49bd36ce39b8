/*
 * Plays sound events through a fixed array of instances, addressed by handles that index it.
 * PlayEvent refuses a play when voices are short, the position is out of range or the key's
 * instance limit is reached; otherwise it takes a handle and starts the instance. Update then
 * advances the instances in use and frees finished ones that nobody holds, while held ones keep
 * their slot until the holder gives the handle up or a reset frees them. Active plays are counted
 * per key in a small hash table with its own entry pool. Initialise must run before anything can
 * play.
 */
#include "engine/sound/Orvan_Sound_Event_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Tracking_Handle_List.h"
#include "engine/sound/Orvan_Phonon_System.h"
#include "engine/sound/Orvan_Sound_Event.h"
#include "engine/sound/Orvan_Sound_Event_Instance.h"
#include "engine/sound/Orvan_Sound_Event_Storage.h"
#include "engine/sound/Orvan_Sound_Mixer_System.h"
#include "engine/sound/Orvan_Sound_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Sound_Event_Instance* Orvan_Sound_Event_System::s_pxActiveEventList = nullptr;
Orvan_Tracking_Handle_List* Orvan_Sound_Event_System::s_pxActiveEventHandleList = nullptr;
u32 Orvan_Sound_Event_System::s_uDefaultMaxInstances = 0;
bool Orvan_Sound_Event_System::s_bPaused = false;
bool Orvan_Sound_Event_System::s_bMixerChanged = false;

namespace
{
typedef Orvan_Sound_Event_System OSES;

// An entry is either in a bucket's chain with a count of at least 1 or on the free list; pxNext
// links it in both.
struct CountEntry
{
    u32 uKey = 0;
    u32 uCount = 0;
    CountEntry* pxNext = nullptr;
};

// The default limit at the reset point: a level's own setting goes with the level.
u32 s_uDefaultMaxInstancesAtResetPoint = 0;

CountEntry* s_pxCountPool = nullptr;
CountEntry* s_pxFreeCounts = nullptr;
CountEntry* s_apxBuckets[OSES::COUNT_BUCKETS] = {};

bool InUse(int iHandle)
{
    // The instance array and the handle list are created and deleted together, so testing the
    // array also guards the list. The range test comes before the list is asked about the handle.
    return OSES::s_pxActiveEventList && iHandle >= 0 && iHandle < OSES::MAX_INSTANCES &&
           OSES::s_pxActiveEventHandleList->IsInUse(iHandle);
}

CountEntry* FindCount(u32 uKey)
{
    for (CountEntry* pxEntry = s_apxBuckets[uKey % OSES::COUNT_BUCKETS]; pxEntry; pxEntry = pxEntry->pxNext)
    {
        if (pxEntry->uKey == uKey)
            return pxEntry;
    }
    return nullptr;
}

template <class F> void ForEachInUse(F&& fnVisit)
{
    Orvan_Tracking_Handle_List& rxList = *OSES::s_pxActiveEventHandleList;
    // Walks from the end so that the visitor may free handles on the way. If the count falls from
    // 5 to 2 during the visit at index 4, indices 3 and 2 are skipped and the walk goes on at 1.
    for (u32 i = rxList.GetCount(); i-- > 0;)
    {
        if (i >= rxList.GetCount())
            continue;
        fnVisit(rxList.GetHandle(i));
    }
}

void Free(int iHandle)
{
    // The instance is stopped while the handle is still its own; once released, the slot can be
    // taken by another play. The flag is cleared so the next user doesn't inherit it.
    OSES::s_pxActiveEventList[iHandle].Stop();
    OSES::s_pxActiveEventList[iHandle].m_bFreeWhenFinished = false;
    OSES::s_pxActiveEventHandleList->ReleaseHandle(iHandle);
}

// The free-slot test: fewer voices free than the event keeps in reserve.
bool ShortOfVoices(const Orvan_Sound_Event& rxEvent)
{
    const int iUsed = Orvan_Sound_System::s_pxPlayingSoundHandleListWithEQ ? Orvan_Sound_System::GetNumVoicesInUse() : 0;
    // With 32 voices and 30 in use, 2 are free: a reserve of 3 refuses the event, a reserve of 2
    // lets it play.
    return static_cast<i32>(rxEvent.m_uFreeSlotReserve) > Orvan_Sound_System::s_iMaxPlayingSounds - iUsed;
}

u32 KeyOf(const Orvan_Sound_Event& rxEvent)
{
    // Events of one group share a single count; an event without a group is counted under its own
    // name.
    return rxEvent.m_uInstanceGroup != 0 ? rxEvent.m_uInstanceGroup : rxEvent.m_uNameHash;
}

u32 LimitOf(const Orvan_Sound_Event& rxEvent)
{
    // Zero on the event means the default limit, and a default of zero means no limit at all.
    return rxEvent.m_uMaxInstances != 0 ? rxEvent.m_uMaxInstances : OSES::s_uDefaultMaxInstances;
}
} // namespace

const Orvan_Sound_Event* Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(unsigned int uHash, bool)
{
    Orvan_SoundDataLock xLock;
    return Orvan_Sound_Event_Storage::s_xHandler.FindEvent(uHash);
}

void Orvan_Sound_Event_System::Initialise()
{
    if (s_pxActiveEventList)
        return;
    Orvan_Sound_Mixer_System::Initialise();
    s_pxActiveEventList = new Orvan_Sound_Event_Instance[MAX_INSTANCES];
    s_pxActiveEventHandleList = new Orvan_Tracking_Handle_List(MAX_INSTANCES);
    s_pxCountPool = new CountEntry[COUNT_ENTRIES];
    s_pxFreeCounts = nullptr;
    // Linked from the last entry to the first, so the free list starts at entry 0.
    for (u32 i = COUNT_ENTRIES; i-- > 0;)
    {
        s_pxCountPool[i].pxNext = s_pxFreeCounts;
        s_pxFreeCounts = &s_pxCountPool[i];
    }
    for (CountEntry*& rpxBucket : s_apxBuckets)
        rpxBucket = nullptr;
    s_bPaused = false;
    s_bMixerChanged = false;
}

void Orvan_Sound_Event_System::SetResetPoint() { s_uDefaultMaxInstancesAtResetPoint = s_uDefaultMaxInstances; }

void Orvan_Sound_Event_System::Reset()
{
    Orvan_Sound_Mixer_System::Reset();
    s_uDefaultMaxInstances = s_uDefaultMaxInstancesAtResetPoint;
    if (s_pxActiveEventList)
    {
        // Instances nobody holds go, and so do held ones whose event the
        // storage is about to delete.
        ForEachInUse([](int iHandle) {
            const Orvan_Sound_Event_Instance& rxInstance = s_pxActiveEventList[iHandle];
            if (rxInstance.m_bFreeWhenFinished || (rxInstance.m_pxEvent && !rxInstance.m_pxEvent->m_bPermanent))
                Free(iHandle);
        });
    }
    // Comes after the loop, which still reads m_bPermanent through the instances' event pointers.
    Orvan_Sound_Event_Storage::Reset();
}

void Orvan_Sound_Event_System::Shutdown()
{
    if (s_pxActiveEventList)
    {
        // Held instances are left to the array's destructors, which don't touch the counts. Free
        // stops an instance, so this loop must run before the count pool is deleted.
        ForEachInUse([](int iHandle) {
            if (s_pxActiveEventList[iHandle].m_bFreeWhenFinished)
                Free(iHandle);
        });
        delete[] s_pxActiveEventList;
        s_pxActiveEventList = nullptr;
        delete s_pxActiveEventHandleList;
        s_pxActiveEventHandleList = nullptr;
        delete[] s_pxCountPool;
        s_pxCountPool = nullptr;
        s_pxFreeCounts = nullptr;
        // PlayEvent can look up a count before it tests for the instance array, so no bucket may
        // keep pointing into the deleted pool.
        for (CountEntry*& rpxBucket : s_apxBuckets)
            rpxBucket = nullptr;
    }
    Orvan_Sound_Mixer_System::Shutdown();
    // Events go only after the instances, which hold pointers to them.
    Orvan_Sound_Event_Storage::Shutdown();
    s_bPaused = false;
    // The default limit came with the data just released; the next start reads its own.
    s_uDefaultMaxInstances = 0;
    s_uDefaultMaxInstancesAtResetPoint = 0;
}

void Orvan_Sound_Event_System::Update()
{
    // While paused, the mixer isn't updated either, and finished instances keep their slots until
    // updates resume.
    if (s_bPaused || !s_pxActiveEventList)
        return;
    s_bMixerChanged = Orvan_Sound_Mixer_System::Update();
    ForEachInUse([](int iHandle) {
        Orvan_Sound_Event_Instance& rxInstance = s_pxActiveEventList[iHandle];
        rxInstance.Update(s_bMixerChanged);
        if (!rxInstance.m_bPlaying && rxInstance.m_bFreeWhenFinished)
            Free(iHandle);
    });
    s_bMixerChanged = false;
}

void Orvan_Sound_Event_System::PlayEvent(const Orvan_Sound_Event* pxEvent, int* piHandle,
                                         const Orvan_Vector_3* pxPosition, float fVolumeScale)
{
    if (!pxEvent)
    {
        if (piHandle)
            *piHandle = -1;
        return;
    }
    // Without a handle nobody could ever stop a looping event, so it isn't started.
    if (pxEvent->m_bLooping && !piHandle)
        return;
    Orvan_SoundDataLock xLock;
    bool bRefused = ShortOfVoices(*pxEvent);
    // Looping events skip the range test, since UpdatePosition may bring them into range later.
    // NO_AUDIBLE_RANGE or more means the event has no range to test.
    if (!bRefused && !pxEvent->m_bLooping && pxPosition && pxEvent->m_fAudibleRange < Orvan_Sound_Event::NO_AUDIBLE_RANGE)
        bRefused = !Orvan_Sound_System::IsSphereInRange(*pxPosition, pxEvent->m_fAudibleRange);
    if (!bRefused)
    {
        const u32 uLimit = LimitOf(*pxEvent);
        // With a limit of 3, the fourth play is refused because 3 are already counted.
        bRefused = uLimit != 0 && GetActiveInstanceCount(KeyOf(*pxEvent)) >= uLimit;
    }
    if (bRefused || !s_pxActiveEventList)
    {
        // A refused caller gets -1, which the other calls treat as no handle.
        if (piHandle)
            *piHandle = -1;
        return;
    }
    const int iHandle = s_pxActiveEventHandleList->TakeHandle();
    if (piHandle)
        *piHandle = iHandle;
    if (iHandle < 0)
        return;
    Orvan_Sound_Event_Instance& rxInstance = s_pxActiveEventList[iHandle];
    rxInstance.Play(pxEvent, pxPosition, fVolumeScale);
    // With no handle given out, Update frees the slot once the play ends; otherwise the slot stays
    // taken even after the sound is over.
    rxInstance.m_bFreeWhenFinished = piHandle == nullptr;
}

void Orvan_Sound_Event_System::Stop(int& riHandle)
{
    if (riHandle == -1)
        return;
    if (InUse(riHandle))
        Free(riHandle);
    riHandle = -1;
}

void Orvan_Sound_Event_System::FinishedWithHandle(int& riHandle)
{
    if (riHandle == -1)
        return;
    if (InUse(riHandle))
    {
        Orvan_Sound_Event_Instance& rxInstance = s_pxActiveEventList[riHandle];
        // A loop would never finish by itself, so it is stopped here; other sounds play out.
        // Either way the slot is given back later by Update, not by this call.
        if (rxInstance.IsLooping())
            rxInstance.Stop();
        rxInstance.m_bFreeWhenFinished = true;
    }
    riHandle = -1;
}

bool Orvan_Sound_Event_System::IsPlaying(int iHandle) { return InUse(iHandle) && s_pxActiveEventList[iHandle].m_bPlaying; }

bool Orvan_Sound_Event_System::IsLooping(int iHandle) { return InUse(iHandle) && s_pxActiveEventList[iHandle].IsLooping(); }

void Orvan_Sound_Event_System::UpdatePosition(int iHandle, const Orvan_Vector_3& xPosition)
{
    if (InUse(iHandle))
        s_pxActiveEventList[iHandle].SetPosition(xPosition);
}

void Orvan_Sound_Event_System::SetVolumeScale(int iHandle, float fScale)
{
    if (InUse(iHandle))
        s_pxActiveEventList[iHandle].SetVolumeScale(fScale);
}

void Orvan_Sound_Event_System::AddToActiveInstanceCount(unsigned int uKey)
{
    if (CountEntry* pxEntry = FindCount(uKey))
    {
        ++pxEntry->uCount;
        return;
    }
    // The first play under a key takes an entry from the free list; with none left, the play goes
    // uncounted.
    CountEntry* pxEntry = s_pxFreeCounts;
    if (!pxEntry)
        return;
    s_pxFreeCounts = pxEntry->pxNext;
    pxEntry->uKey = uKey;
    pxEntry->uCount = 1;
    pxEntry->pxNext = s_apxBuckets[uKey % COUNT_BUCKETS];
    s_apxBuckets[uKey % COUNT_BUCKETS] = pxEntry;
}

void Orvan_Sound_Event_System::RemoveFromActiveInstanceCount(unsigned int uKey)
{
    // ppxLink points at the link that leads to the entry, so the bucket's head and a later entry
    // are unlinked alike: in a chain A, B, C, removing B writes C into A's pxNext.
    CountEntry** ppxLink = &s_apxBuckets[uKey % COUNT_BUCKETS];
    while (*ppxLink && (*ppxLink)->uKey != uKey)
        ppxLink = &(*ppxLink)->pxNext;
    CountEntry* pxEntry = *ppxLink;
    if (!pxEntry)
        return;
    // At zero the entry goes back to the pool, so only keys with active plays use one up.
    if (--pxEntry->uCount != 0)
        return;
    *ppxLink = pxEntry->pxNext;
    pxEntry->pxNext = s_pxFreeCounts;
    s_pxFreeCounts = pxEntry;
}

u32 Orvan_Sound_Event_System::GetActiveInstanceCount(unsigned int uKey)
{
    const CountEntry* pxEntry = FindCount(uKey);
    return pxEntry ? pxEntry->uCount : 0;
}

int Orvan_Sound_Event_System::CreatePhononInstance(const Orvan_Phonon* pxPhonon)
{
    // Only reserves a slot; nothing sounds until TriggerPhononInstanceEventPlay is called with the
    // handle. The slot is held by the caller and outlasts each play.
    if (!pxPhonon || !pxPhonon->m_pxSoundEvent || !s_pxActiveEventList)
        return -1;
    const int iHandle = s_pxActiveEventHandleList->TakeHandle();
    if (iHandle >= 0)
        s_pxActiveEventList[iHandle].m_bFreeWhenFinished = false;
    return iHandle;
}

void Orvan_Sound_Event_System::TriggerPhononInstanceEventPlay(int iHandle, const Orvan_Phonon* pxPhonon)
{
    if (!s_pxActiveEventList || !InUse(iHandle) || !pxPhonon || !pxPhonon->m_pxSoundEvent)
        return;
    const Orvan_Sound_Event& rxEvent = *pxPhonon->m_pxSoundEvent;
    // Both refusals come before Stop, so a refused trigger leaves the instance's current play
    // running.
    if (ShortOfVoices(rxEvent))
        return;
    const u32 uLimit = LimitOf(rxEvent);
    if (uLimit != 0 && GetActiveInstanceCount(KeyOf(rxEvent)) >= uLimit)
        return;
    Orvan_Sound_Event_Instance& rxInstance = s_pxActiveEventList[iHandle];
    rxInstance.Stop();
    rxInstance.Play(pxPhonon);
}

Orvan_Sound_Event_Instance* Orvan_Sound_Event_System::GetInstance(int iHandle)
{
    // The pointer leads into the shared array: once the handle is freed, the same slot may serve
    // another play.
    return InUse(iHandle) ? &s_pxActiveEventList[iHandle] : nullptr;
}

int Orvan_Sound_Event_System::GetNumInstancesInUse()
{
    // Counts slots taken, not sounds heard: a held instance that is idle or finished is included.
    return s_pxActiveEventHandleList ? static_cast<int>(s_pxActiveEventHandleList->GetCount()) : 0;
}
