// Attachment events: switch one attachment of a hierarchy actor on (6), off
// (7) or off and on again (11), or a list of them (19).
#include "engine/cutscene/Orvan_Cutscene_Event.h"

#include "engine/cutscene/Orvan_Cutscene_Actor.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"

namespace
{
// Far beyond any cutscene's needs; a record that names more is refused.
constexpr u32 MAX_CONTROL_ENTRIES = 4096;

void Apply(Orvan_Cutscene_Actor_Hierarchy& rxActor, u32 uID, u32 uAction)
{
    switch (uAction)
    {
    case Orvan_Cutscene_Event_AttachmentControl::ACTION_ACTIVATE: rxActor.ActivateAttachment(uID, true); break;
    case Orvan_Cutscene_Event_AttachmentControl::ACTION_DEACTIVATE: rxActor.ActivateAttachment(uID, false); break;
    case Orvan_Cutscene_Event_AttachmentControl::ACTION_RESTART:
        rxActor.ActivateAttachment(uID, false);
        rxActor.ActivateAttachment(uID, true);
        break;
    default: break;
    }
}

Orvan_Cutscene_Actor_Hierarchy* AsHierarchy(Orvan_Cutscene_Actor* pxActor)
{
    return pxActor && pxActor->IsHierarchyActor() ? static_cast<Orvan_Cutscene_Actor_Hierarchy*>(pxActor) : nullptr;
}

bool HasFailed(const Orvan_Chunk_Stream& rxBody)
{
    const auto* pxBounded = dynamic_cast<const Orvan_Chunk_Bounded_Stream*>(&rxBody);
    return rxBody.IsBroken() || (pxBounded && pxBounded->HasFailed());
}
} // namespace

void Orvan_Cutscene_Event_Attachment::Trigger(Orvan_Cutscene* pxCutscene)
{
    BaseTrigger(pxCutscene);
    Orvan_Cutscene_Actor_Hierarchy* pxActor = AsHierarchy(m_pxActor);
    if (!pxActor || m_uAttachmentID == 0)
        return;
    const u32 uAction = m_iType == TYPE_ATTACHMENT_ON        ? Orvan_Cutscene_Event_AttachmentControl::ACTION_ACTIVATE
                        : m_iType == TYPE_ATTACHMENT_RESTART ? Orvan_Cutscene_Event_AttachmentControl::ACTION_RESTART
                                                             : Orvan_Cutscene_Event_AttachmentControl::ACTION_DEACTIVATE;
    Apply(*pxActor, m_uAttachmentID, uAction);
}

bool Orvan_Cutscene_Event_Attachment::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event::LoadFromChunk(rxHeader, rxBody))
        return false;
    rxBody >> m_uAttachmentID;
    return true;
}

void Orvan_Cutscene_Event_Attachment::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event::WriteToChunkStream(rxStream);
    rxStream << m_uAttachmentID;
}

void Orvan_Cutscene_Event_AttachmentControl::Trigger(Orvan_Cutscene* pxCutscene)
{
    BaseTrigger(pxCutscene);
    if (Orvan_Cutscene_Actor_Hierarchy* pxActor = AsHierarchy(m_pxActor))
        for (const Entry& e : m_axEntries)
            Apply(*pxActor, e.uID, e.uAction);
}

bool Orvan_Cutscene_Event_AttachmentControl::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event::LoadFromChunk(rxHeader, rxBody))
        return false;
    u32 uCount = 0;
    rxBody >> uCount;
    if (uCount > MAX_CONTROL_ENTRIES)
        return false;
    m_axEntries.clear();
    // Entries are taken as they are read, so a count the record cannot hold
    // costs nothing.
    for (u32 i = 0; i < uCount && !HasFailed(rxBody); ++i)
    {
        Entry e;
        rxBody >> e.uID >> e.uAction;
        m_axEntries.push_back(e);
    }
    return !HasFailed(rxBody);
}

void Orvan_Cutscene_Event_AttachmentControl::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event::WriteToChunkStream(rxStream);
    u32 uKept = 0;
    for (const Entry& e : m_axEntries)
        uKept += e.uAction != ACTION_NONE ? 1 : 0;
    rxStream << uKept;
    for (const Entry& e : m_axEntries)
        if (e.uAction != ACTION_NONE)
            rxStream << e.uID << e.uAction;
}
