/*
 * Keeps short-lived sound entries in a list while their memory comes from a separate pool.
 * RegisterSound takes a slot, builds the entry in it and links it; RemoveEntry undoes both, and
 * Update and Clear go through it. Before Initialise has made the pool, and again after Shutdown,
 * registering does nothing.
 */
#include "ai/core/Rulk_Sound_Registry.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResizingMempool.h"
#include "engine/core/Orvan_Timers.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

i32 Rulk_Sound_Registry::s_iMempoolPageSize = 18;
f32 Rulk_Sound_Registry::s_fSoundDuration = 2.0f;

Rulk_Sound_Registry::~Rulk_Sound_Registry()
{
    m_xEntries.Clear();
    delete m_pxEntryPool;
}

void Rulk_Sound_Registry::Initialise()
{
    if (!m_pxEntryPool)
        m_pxEntryPool =
            new (std::nothrow) Orvan_ResizingMempool(static_cast<u32>(s_iMempoolPageSize), sizeof(SoundEntry));
}

void Rulk_Sound_Registry::RegisterSound(u32 uSourceGUID, u32 uClassification, const Orvan_Vector_3& xPosition,
                                        float fRadius, u32 uType)
{
    if (!m_pxEntryPool)
        return;
    void* pMemory = m_pxEntryPool->Allocate();
    if (!pMemory)
        return;
    SoundEntry* pxEntry =
        new (pMemory) SoundEntry{uSourceGUID, uClassification, xPosition, fRadius, uType, s_fSoundDuration};
    // Without a list node the entry could not be reached again, so its slot goes back to the pool.
    if (!m_xEntries.PushHead(pxEntry))
        m_pxEntryPool->Free(pxEntry);
}

void Rulk_Sound_Registry::RemoveEntry(Orvan_List<SoundEntry>::Node* pxNode)
{
    // Read before Unlink, so that freeing the entry does not depend on the node still being there.
    SoundEntry* pxEntry = pxNode->pxData;
    m_xEntries.Unlink(pxNode);
    if (m_pxEntryPool)
        m_pxEntryPool->Free(pxEntry);
}

void Rulk_Sound_Registry::Update()
{
    const float fDt = Orvan_Timers::s_fGameTime;
    for (Orvan_List<SoundEntry>::Node* pxNode = m_xEntries.GetHead(); pxNode;)
    {
        Orvan_List<SoundEntry>::Node* pxNext = pxNode->pxNext;
        pxNode->pxData->fTimeLeft -= fDt;
        // At exactly 0 an entry stays: 2.0 s aged in steps of 0.5 s reaches 0 on the fourth update
        // and goes on the fifth.
        if (pxNode->pxData->fTimeLeft < 0.0f)
            RemoveEntry(pxNode);
        pxNode = pxNext;
    }
}

void Rulk_Sound_Registry::Clear()
{
    while (Orvan_List<SoundEntry>::Node* pxNode = m_xEntries.GetHead())
        RemoveEntry(pxNode);
}

void Rulk_Sound_Registry::Shutdown()
{
    m_xEntries.Clear();
    delete m_pxEntryPool;
    m_pxEntryPool = nullptr;
}
