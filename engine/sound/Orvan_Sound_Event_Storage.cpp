/*
 * Keeps events and samples in two hash trees and decides when each is deleted. An event's
 * reference count rises with each entry that holds it and falls as entries go, while a sample
 * belongs to its single entry. SetResetPoint marks what is loaded; Reset then walks both trees and
 * deletes what is unmarked, and Shutdown deletes the rest too. The walk callbacks are static, so
 * Reset hands them the handler through s_pxWalkedHandler.
 */
#include "engine/sound/Orvan_Sound_Event_Storage.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/sound/Orvan_Sound_Event.h"

// Defined above s_xHandler, so it is destroyed after the handler, whose destructor may still
// delete events and samples.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Sound_Event_Handler Orvan_Sound_Event_Storage::s_xHandler;
bool Orvan_Sound_Event_Storage::s_bShuttingDown = false;
Orvan_Sound_Event_Handler* Orvan_Sound_Event_Storage::s_pxWalkedHandler = nullptr;

namespace
{
// Lowers an event's count for one entry that goes; the last one deletes it.
void Release(Orvan_Sound_Event* pxEvent)
{
    // An event under its own name and one mapped name has a count of 2: the first release leaves
    // 1, the second deletes it.
    if (pxEvent && --pxEvent->m_iReferenceCount <= 0)
        delete pxEvent;
}
} // namespace

Orvan_Sound_Event_Handler::~Orvan_Sound_Event_Handler()
{
    Orvan_Sound_Event_Storage::s_bShuttingDown = true;
    m_xEventTree.Traverse(DeleteEvent);
    m_xSampleTree.Traverse(DeleteSample);
    Orvan_Sound_Event_Storage::s_bShuttingDown = false;
}

void Orvan_Sound_Event_Handler::AddEventToTree(Orvan_Sound_Event& rxEvent)
{
    // The first event under a hash wins; a duplicate is neither stored nor counted.
    if (m_xEventTree.IsLocked() || m_xEventTree.GetDataByHash(rxEvent.m_uNameHash, false))
        return;
    if (Orvan_Sound_Event_Mapping* pxMapping = m_xEventTree.Insert(rxEvent.m_uNameHash))
    {
        *pxMapping = {&rxEvent, false};
        ++rxEvent.m_iReferenceCount;
    }
}

void Orvan_Sound_Event_Handler::AddEventMappingToTree(unsigned int uNewHash, unsigned int uExistingHash)
{
    // The lookup ends at the event itself, so a mapped name can serve as the existing name of a
    // further mapping.
    Orvan_Sound_Event* pxEvent = FindEvent(uExistingHash);
    if (!pxEvent || m_xEventTree.IsLocked() || m_xEventTree.GetDataByHash(uNewHash, false))
        return;
    if (Orvan_Sound_Event_Mapping* pxMapping = m_xEventTree.Insert(uNewHash))
    {
        *pxMapping = {pxEvent, false};
        ++pxEvent->m_iReferenceCount;
    }
}

Orvan_Sound_Event* Orvan_Sound_Event_Handler::FindEvent(unsigned int uHash) const
{
    const Orvan_Sound_Event_Mapping* pxMapping = m_xEventTree.GetDataByHash(uHash, true);
    return pxMapping ? pxMapping->m_pxEvent : nullptr;
}

void Orvan_Sound_Event_Handler::AddSampleToTree(Orvan_Sound_Sample& rxSample)
{
    if (m_xSampleTree.IsLocked() || m_xSampleTree.GetDataByHash(rxSample.m_uNameHash, false))
        return;
    if (Orvan_Sound_Sample** ppxSlot = m_xSampleTree.Insert(rxSample.m_uNameHash))
        *ppxSlot = &rxSample;
}

void Orvan_Sound_Event_Handler::RemoveSampleFromTree(const Orvan_Sound_Sample& rxSample)
{
    // While everything is being deleted the sample tree is being walked, so its entries must stay
    // until the walk is over.
    if (Orvan_Sound_Event_Storage::s_bShuttingDown)
        return;
    // Only the sample's own entry goes.
    Orvan_Sound_Sample** ppxSlot = m_xSampleTree.GetDataByHash(rxSample.m_uNameHash, false);
    if (ppxSlot && *ppxSlot == &rxSample)
        m_xSampleTree.Remove(rxSample.m_uNameHash);
}

Orvan_Sound_Sample* Orvan_Sound_Event_Handler::FindSample(unsigned int uHash) const
{
    Orvan_Sound_Sample* const* ppxSample = m_xSampleTree.GetDataByHash(uHash, true);
    return ppxSample ? *ppxSample : nullptr;
}

void Orvan_Sound_Event_Handler::SetResetPoint()
{
    m_xEventTree.Traverse(FlagEventAsPermanent);
    m_xSampleTree.Traverse(FlagSampleAsPermanent);
}

void Orvan_Sound_Event_Handler::FlagEventAsPermanent(unsigned int uHash, Orvan_Sound_Event_Mapping* pxMapping)
{
    // The two marks serve different readers: DeleteNonPermanentEvent tests the mapping's,
    // Orvan_Sound_Event_System::Reset the event's.
    pxMapping->m_bPermanent = true;
    // The event's own name marks the event itself.
    if (pxMapping->m_pxEvent && pxMapping->m_pxEvent->m_uNameHash == uHash)
        pxMapping->m_pxEvent->m_bPermanent = true;
}

void Orvan_Sound_Event_Handler::FlagSampleAsPermanent(unsigned int, Orvan_Sound_Sample** ppxSample)
{
    if (*ppxSample)
        (*ppxSample)->m_bPermanent = true;
}

void Orvan_Sound_Event_Handler::DeleteNonPermanentEvent(unsigned int uHash, Orvan_Sound_Event_Mapping* pxMapping)
{
    if (pxMapping->m_bPermanent)
        return;
    // A level's extra name for a permanent event only lowers the count, say from 2 to 1, and the
    // event lives on. Remove comes last because pxMapping points into the entry it takes out.
    Release(pxMapping->m_pxEvent);
    pxMapping->m_pxEvent = nullptr;
    Orvan_Sound_Event_Storage::s_pxWalkedHandler->m_xEventTree.Remove(uHash);
}

void Orvan_Sound_Event_Handler::DeleteNonPermanentSample(unsigned int, Orvan_Sound_Sample** ppxSample)
{
    // s_bShuttingDown is down during Reset, so a RemoveSampleFromTree call for this sample does
    // take its entry out.
    if (*ppxSample && !(*ppxSample)->m_bPermanent)
        delete *ppxSample;
}

void Orvan_Sound_Event_Handler::DeleteEvent(unsigned int, Orvan_Sound_Event_Mapping* pxMapping)
{
    Release(pxMapping->m_pxEvent);
    pxMapping->m_pxEvent = nullptr;
}

void Orvan_Sound_Event_Handler::DeleteSample(unsigned int, Orvan_Sound_Sample** ppxSample)
{
    delete *ppxSample;
    *ppxSample = nullptr;
}

void Orvan_Sound_Event_Storage::Reset()
{
    s_pxWalkedHandler = &s_xHandler;
    s_xHandler.m_xEventTree.Traverse(Orvan_Sound_Event_Handler::DeleteNonPermanentEvent);
    s_xHandler.m_xSampleTree.Traverse(Orvan_Sound_Event_Handler::DeleteNonPermanentSample);
    s_pxWalkedHandler = nullptr;
}

void Orvan_Sound_Event_Storage::Shutdown()
{
    s_bShuttingDown = true;
    s_xHandler.m_xEventTree.Traverse(Orvan_Sound_Event_Handler::DeleteEvent);
    // The walk only nulled the event pointers; this empties the tree of the entries themselves.
    s_xHandler.m_xEventTree.Reset();
    s_xHandler.m_xSampleTree.Traverse(Orvan_Sound_Event_Handler::DeleteSample);
    s_xHandler.m_xSampleTree.Reset();
    s_bShuttingDown = false;
}
