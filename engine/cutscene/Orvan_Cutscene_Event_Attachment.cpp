// Attachment events: switch one attachment of a hierarchy actor on (6), off
// (7) or off and on again (11), or a list of them (19); and the beam event.
#include "engine/cutscene/Orvan_Cutscene_Event.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_Actor.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/render/Orvan_TiledTextureManagement.h"

#include <cmath>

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

// --- The beam ---------------------------------------------------------------------------

Orvan_Cutscene_Event_Beam::Orvan_Cutscene_Event_Beam(Orvan_Cutscene* pxCutscene)
    : Orvan_Cutscene_Event(pxCutscene, TYPE_BEAM)
{
    m_xTemplate.m_fStartRadius = 0.1f;
    m_xTemplate.m_fEndRadius = 0.1f;
    m_xTemplate.m_fLifeRate = 1.0f;
    m_xTemplate.m_uTileHash = 0;
    const Orvan_RGBA xWhite(1.0f, 1.0f, 1.0f, 1.0f);
    m_xTemplate.m_xNearStart = m_xTemplate.m_xFarStart = m_xTemplate.m_xNearEnd = m_xTemplate.m_xFarEnd = xWhite;
}

// The beam reads this event's template while it lives.
Orvan_Cutscene_Event_Beam::~Orvan_Cutscene_Event_Beam()
{
    if (m_uBeamID != 0)
        Orvan_Beam_System::DeallocateBeam(m_uBeamID);
}

void Orvan_Cutscene_Event_Beam::Trigger(Orvan_Cutscene* pxCutscene)
{
    BaseTrigger(pxCutscene);
    if (m_fDuration == 0.0f)
        return;
    m_xTemplate.m_fLifeRate = 1.0f / m_fDuration;
    m_xTemplate.m_iTileHandle = Orvan_TiledTextureManagement::GetHandleOfTile(m_xTemplate.m_uTileHash);
    // A retriggered event lets its earlier beam go first.
    if (m_uBeamID != 0)
        Orvan_Beam_System::DeallocateBeam(m_uBeamID);
    m_uBeamID = 0;
    if (const Orvan_Beam* pxBeam = Orvan_Beam_System::CreateBeam(m_xStart, m_xEnd, m_xTemplate))
        m_uBeamID = pxBeam->m_uID;
    m_fLastUpdateTime = m_fTime;
    UpdateAfterTrigger(pxCutscene);
}

void Orvan_Cutscene_Event_Beam::UpdateAfterTrigger(Orvan_Cutscene* pxCutscene)
{
    if (m_uBeamID == 0 || !(m_fLastUpdateTime < m_fTime + m_fDuration))
        return;
    const float fNow = pxCutscene->GetCurrentTime();
    Orvan_Beam_System::SetTimesliceForBeam(m_uBeamID, fNow - m_fLastUpdateTime);
    m_fLastUpdateTime = fNow;
}

void Orvan_Cutscene_Event_Beam::Finish()
{
    if (m_uBeamID == 0)
        return;
    Orvan_Beam_System::DeallocateBeam(m_uBeamID);
    m_uBeamID = 0;
}

bool Orvan_Cutscene_Event_Beam::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event::LoadFromChunk(rxHeader, rxBody))
        return false;
    Orvan_Beam_Template& t = m_xTemplate;
    rxBody >> m_xStart.x >> m_xStart.y >> m_xStart.z >> m_xEnd.x >> m_xEnd.y >> m_xEnd.z >> t.m_uTileHash;
    rxBody >> t.m_fStartRadius >> t.m_fEndRadius >> t.m_fNearSpeed >> t.m_fFarSpeed >> m_fDuration;
    for (Orvan_RGBA* pxColour : {&t.m_xNearStart, &t.m_xFarStart, &t.m_xNearEnd, &t.m_xFarEnd})
        rxBody >> pxColour->r >> pxColour->g >> pxColour->b >> pxColour->a;
    // A negative or endless life would keep the beam until the cutscene ends.
    if (!std::isfinite(m_fDuration) || m_fDuration < 0.0f)
    {
        Orvan_CommandConsole::Printf("CTEV: beam duration %f is refused", static_cast<double>(m_fDuration));
        return false;
    }
    return true;
}

void Orvan_Cutscene_Event_Beam::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event::WriteToChunkStream(rxStream);
    const Orvan_Beam_Template& t = m_xTemplate;
    rxStream << m_xStart.x << m_xStart.y << m_xStart.z << m_xEnd.x << m_xEnd.y << m_xEnd.z << t.m_uTileHash;
    rxStream << t.m_fStartRadius << t.m_fEndRadius << t.m_fNearSpeed << t.m_fFarSpeed << m_fDuration;
    for (const Orvan_RGBA* pxColour : {&t.m_xNearStart, &t.m_xFarStart, &t.m_xNearEnd, &t.m_xFarEnd})
        rxStream << pxColour->r << pxColour->g << pxColour->b << pxColour->a;
}
