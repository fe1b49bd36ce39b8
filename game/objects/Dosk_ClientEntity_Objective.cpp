/*
 * Keeps the display state of objectives and a doubly linked list that holds them in descending
 * order. An objective is read from its record, filed in that list, and then driven by messages:
 * activation makes it visible to the screen, while completion or end moves it out of the open
 * state for good. Notices and sounds come from the messages that change something, and the
 * objectives screen gathers its lines by walking the shared list.
 */
#include "game/objects/Dosk_ClientEntity_Objective.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/sound/Orvan_Sound_Event_System.h"
#include "game/frontend/Dosk_Player_HUD.h"
#include "game/objects/Dosk_ServerEntity_Objective.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_Objective> Dosk_ClientEntity_Objective::s_xList(4);
Dosk_ClientEntity_Objective* Dosk_ClientEntity_Objective::s_pxSortedFirst = nullptr;

Dosk_ClientEntity_Objective::Dosk_ClientEntity_Objective(unsigned int uGUID) : Orvan_ClientEntity_Trigger(uGUID)
{
    SetClassification(CLASS_ID);
    s_xList.Insert(this);
}

Dosk_ClientEntity_Objective::~Dosk_ClientEntity_Objective()
{
    // An objective that was never filed has null neighbours. Without this test, destroying it
    // would set the list's head to null and lose the objectives already there.
    if (m_bSorted)
    {
        if (m_pxSortedPrevious)
            m_pxSortedPrevious->m_pxSortedNext = m_pxSortedNext;
        else
            s_pxSortedFirst = m_pxSortedNext;
        if (m_pxSortedNext)
            m_pxSortedNext->m_pxSortedPrevious = m_pxSortedPrevious;
    }
    s_xList.Remove(this);
}

Dosk_ClientEntity_Objective* Dosk_ClientEntity_Objective::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                Orvan_RecordCodec& rxRecord)
{
    Dosk_ClientEntity_Objective* pxObjective = Orvan_EntityRecord::Create<Dosk_ClientEntity_Objective>(uGUID, rxRecord);
    // Filing waits until the record has been read, because the place in the list depends on the
    // order it brings. The list is not sorted again, so the order must not change afterwards.
    if (pxObjective)
        pxObjective->InsertInOrder();
    return pxObjective;
}

void Dosk_ClientEntity_Objective::InsertInOrder()
{
    Dosk_ClientEntity_Objective* pxBefore = s_pxSortedFirst;
    Dosk_ClientEntity_Objective* pxAfter = nullptr;
    // The strict comparison stops at the first equal entry. Inserting 3 into 5, 3, 1 passes 5 and
    // stops at the old 3, giving 5, new 3, old 3, 1.
    while (pxBefore && pxBefore->m_iOrder > m_iOrder)
    {
        pxAfter = pxBefore;
        pxBefore = pxBefore->m_pxSortedNext;
    }
    m_pxSortedPrevious = pxAfter;
    m_pxSortedNext = pxBefore;
    if (pxAfter)
        pxAfter->m_pxSortedNext = this;
    else
        s_pxSortedFirst = this;
    if (pxBefore)
        pxBefore->m_pxSortedPrevious = this;
    m_bSorted = true;
}

void Dosk_ClientEntity_Objective::DescribeRecord(Orvan_RecordCodec& c)
{
    // The version is read first because the objective's own fields depend on it; the trigger's
    // part lies between the two, and this sequence must match the record's.
    const i32 iVersion = c.Version(Dosk_ServerEntity_Objective::CHUNK_VERSION);
    Orvan_ClientEntity_Trigger::DescribeRecord(c);
    Dosk_ServerEntity_Objective::DescribeObjective(c, iVersion, m_iOrder, m_uText, m_uFlags);
}

void Dosk_ClientEntity_Objective::PlaySound(u32 uHash)
{
    if (const Orvan_Sound_Event* pxEvent = Orvan_Sound_Event_Lookup::FindEvent_CalledByMacro(uHash, false))
        Orvan_Sound_Event_System::PlayEvent(pxEvent, nullptr, nullptr, 1.0f);
}

bool Dosk_ClientEntity_Objective::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    switch (pxMessage->uType)
    {
    case Orvan_ServerEntity_Activatable::MSG_ACTIVATE:
        // The test keeps a repeated activation from giving a second notice and sound. After a
        // deactivation the notice comes again, but the state is kept: a completed objective
        // returns as completed.
        if (!m_bActive)
        {
            Orvan_ClientEntity_Trigger::OnActivation();
            m_bActive = true;
            Dosk_Player_HUD::NotifyOfNewObjective();
            PlaySound(SOUND_NEW);
        }
        return true;
    case Orvan_ServerEntity_Activatable::MSG_DEACTIVATE:
        if (m_bActive)
        {
            Orvan_ClientEntity_Trigger::OnDeactivation();
            m_bActive = false;
        }
        return true;
    case Dosk_ServerEntity_Objective::MSG_COMPLETE:
        // Completion and end both need an active, open objective, so whichever comes first settles
        // the state and the later one is ignored.
        if (m_bActive && m_uState == STATE_OPEN)
        {
            m_uState = STATE_COMPLETED;
            Dosk_Player_HUD::NotifyOfObjectiveComplete();
            PlaySound(SOUND_COMPLETED);
        }
        return true;
    case Dosk_ServerEntity_Objective::MSG_END:
        if (m_bActive && m_uState == STATE_OPEN)
            m_uState = STATE_ENDED;
        return true;
    default:
        return false;
    }
}

void Dosk_ClientEntity_Objective::Update()
{
    Orvan_ClientEntity_Trigger::Update();
    // Only an open state is replaced, so an objective that has ended stays ended even with the
    // flag set.
    if ((m_uFlags & Dosk_ServerEntity_Objective::FLAG_COMPLETED) && m_uState == STATE_OPEN)
        m_uState = STATE_COMPLETED;
}

u32 Dosk_ClientEntity_Objective::CollectForScreen(const Dosk_ClientEntity_Objective* apxOut[SCREEN_LINES])
{
    u32 uCount = 0;
    // The list descends: the ordered ones come out ascending when walked backwards.
    const Dosk_ClientEntity_Objective* pxLast = s_pxSortedFirst;
    while (pxLast && pxLast->m_pxSortedNext)
        pxLast = pxLast->m_pxSortedNext;
    // With orders 7, 4, 2, -1, -1, all active, this pass skips the last two and writes 2, 4, 7;
    // the next pass appends the two unordered ones. Both share the count, so ten ordered lines
    // leave no room for the others.
    for (const Dosk_ClientEntity_Objective* p = pxLast; p && uCount < SCREEN_LINES; p = p->m_pxSortedPrevious)
        if (p->m_bActive && !p->IsDestroyed() && p->m_iOrder > 0)
            apxOut[uCount++] = p;
    for (const Dosk_ClientEntity_Objective* p = s_pxSortedFirst; p && uCount < SCREEN_LINES; p = p->m_pxSortedNext)
        if (p->m_bActive && !p->IsDestroyed() && p->m_iOrder == -1)
            apxOut[uCount++] = p;
    return uCount;
}
