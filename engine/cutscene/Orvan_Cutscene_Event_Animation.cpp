// Animation events: the change of an actor's main animation (0), a layered
// secondary animation for a while (3) and the switch of its model's texture
// animation (14).
#include "engine/cutscene/Orvan_Cutscene_Event.h"

#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_Actor.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"

namespace
{
constexpr u32 FLAG_TO_POSITION = 0x80000000u;
constexpr u32 FLAG_NO_MOVEMENT = 0x40000000u;
constexpr u32 ANIMATION_FLAGS = 0x3FFFFFFFu;
// Play-to-position takes no loop flag.
constexpr u32 ANIMATION_FLAGS_TO_POSITION = 0x3FFFFFFEu;

Orvan_Cutscene_Actor_Hierarchy* AsHierarchy(Orvan_Cutscene_Actor* pxActor)
{
    return pxActor && pxActor->IsHierarchyActor() ? static_cast<Orvan_Cutscene_Actor_Hierarchy*>(pxActor) : nullptr;
}

// Places a name in the first free slot of the table, or in the first slot
// of the table grown to twice its size; the slot's index.
i32 PlaceName(Orvan_Cutscene_StringTable& rxTable, const Orvan_String& rxName)
{
    i32 iSlot = -1;
    if (rxTable.iInUse < rxTable.Capacity())
        for (i32 i = 0; i < rxTable.Capacity() && iSlot < 0; ++i)
            if (!rxTable.axEntries[static_cast<size_t>(i)].GetText())
                iSlot = i;
    if (iSlot < 0)
    {
        if (rxTable.Capacity() * 2 > Orvan_Cutscene_StringTable::MAX_TOP_INDEX + 1)
            return -1;
        iSlot = rxTable.Capacity();
        rxTable.axEntries.resize(static_cast<size_t>(rxTable.Capacity()) * 2);
    }
    rxTable.axEntries[static_cast<size_t>(iSlot)] = rxName;
    ++rxTable.iInUse;
    return iSlot;
}
} // namespace

// --- The change of animation -----------------------------------------------------------

void Orvan_Cutscene_Event_AnimationChange::Trigger(Orvan_Cutscene* pxCutscene)
{
    BaseTrigger(pxCutscene);
    if (Orvan_Cutscene_Actor_Hierarchy* pxActor = AsHierarchy(m_pxActor))
    {
        if (m_iAnimationIndex == -1)
            return;
        if (m_uAnimationFlags & FLAG_TO_POSITION)
            pxActor->PlayAnimationToPos(m_iAnimationIndex, m_fFireTime, m_fFromPosition, m_fToPosition,
                                        static_cast<int>(m_uAnimationFlags & ANIMATION_FLAGS_TO_POSITION), m_fBlendTime);
        else
            pxActor->ChangeAnimation(m_iAnimationIndex, m_fFireTime, static_cast<int>(m_uAnimationFlags & ANIMATION_FLAGS),
                                     m_fBlendTime);
        pxActor->m_bNoMovement = (m_uAnimationFlags & FLAG_NO_MOVEMENT) != 0;
    }
    else if (auto* pxCamera = dynamic_cast<Orvan_Cutscene_Actor_Camera*>(m_pxActor))
    {
        // The camera takes the flags word whole, and clears its animation for -1.
        pxCamera->ChangeAnimation(m_iAnimationIndex, m_fFireTime, static_cast<int>(m_uAnimationFlags));
    }
}

void Orvan_Cutscene_Event_AnimationChange::LoadFiles()
{
    Orvan_Cutscene_Actor_Hierarchy* pxActor = AsHierarchy(m_pxActor);
    if (!pxActor || m_iAnimationIndex == -1 || !m_pxCutscene)
        return;
    Orvan_Cutscene_StringTable& rxFiles = m_pxCutscene->m_axTables[Orvan_Cutscene::ANIMATION_FILES];
    const i32 iFile = m_iAnimationIndex >= 0 && m_iAnimationIndex < rxFiles.Capacity() ? m_iAnimationIndex : 0;
    pxActor->LoadAnimFile(m_pxCutscene->GetTable(Orvan_Cutscene::ANIMATION_NAMES).Get(m_iAnimationIndex),
                          rxFiles.axEntries[static_cast<size_t>(iFile)]);
}

void Orvan_Cutscene_Event_AnimationChange::PreDestructionCleanup(Orvan_Cutscene* pxCutscene)
{
    if (m_iAnimationIndex != -1 && pxCutscene)
        for (int iTable : {Orvan_Cutscene::ANIMATION_NAMES, Orvan_Cutscene::ANIMATION_FILES})
            pxCutscene->m_axTables[iTable].Release(m_iAnimationIndex);
    m_iAnimationIndex = -1;
}

bool Orvan_Cutscene_Event_AnimationChange::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event::LoadFromChunk(rxHeader, rxBody))
        return false;
    const u32 v = rxHeader.m_uVersion;
    if (v >= 5)
    {
        rxBody >> m_uAnimationFlags >> m_fBlendTime >> m_iAnimationIndex;
        if (v >= 7)
            rxBody >> m_fFromPosition >> m_fToPosition;
        return true;
    }
    // Older records carry the names; they take slots of the cutscene's
    // tables.
    Orvan_String xName, xFile;
    rxBody >> m_uAnimationFlags;
    rxBody.ReadString(&xName);
    if (v >= 2)
        rxBody >> m_fBlendTime;
    if (v >= 3)
        rxBody.ReadString(&xFile);
    else
        xFile = Orvan_String("");
    // A record cut short places nothing (the reader then refuses it).
    if (const auto* pxBounded = dynamic_cast<const Orvan_Chunk_Bounded_Stream*>(&rxBody);
        rxBody.IsBroken() || (pxBounded && pxBounded->HasFailed()))
        return true;
    if (!xName.GetText() || xName.GetText()[0] == '\0' || !m_pxCutscene)
        return true;
    m_iAnimationIndex = PlaceName(m_pxCutscene->m_axTables[Orvan_Cutscene::ANIMATION_NAMES], xName);
    if (m_iAnimationIndex != -1 && xFile.GetText())
        PlaceName(m_pxCutscene->m_axTables[Orvan_Cutscene::ANIMATION_FILES], xFile);
    return true;
}

void Orvan_Cutscene_Event_AnimationChange::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event::WriteToChunkStream(rxStream);
    rxStream << static_cast<i32>(m_uAnimationFlags) << m_fBlendTime << m_iAnimationIndex << m_fFromPosition
             << m_fToPosition;
}

// --- The secondary animation -----------------------------------------------------------

void Orvan_Cutscene_Event_SecondaryAnimation::Initialise()
{
    Orvan_Cutscene_Event::Initialise();
    m_iHandle = -1;
}

void Orvan_Cutscene_Event_SecondaryAnimation::Trigger(Orvan_Cutscene* pxCutscene)
{
    BaseTrigger(pxCutscene);
    Orvan_Cutscene_Actor_Hierarchy* pxActor = AsHierarchy(m_pxActor);
    if (!pxActor || m_iAnimationIndex == -1)
        return;
    const bool bOpenEnded = m_fDuration == 0.0f;
    if (m_uAnimationFlags & FLAG_TO_POSITION)
        m_iHandle = pxActor->PlaySecondaryAnimationToPos(
            m_iAnimationIndex, m_fFireTime, m_fFromPosition, m_fToPosition,
            static_cast<int>(m_uAnimationFlags & ANIMATION_FLAGS_TO_POSITION), m_fWeight, m_fBlendTime, bOpenEnded);
    else
        m_iHandle = pxActor->PlaySecondaryAnimation(m_iAnimationIndex, m_fFireTime,
                                                    static_cast<int>(m_uAnimationFlags & ANIMATION_FLAGS), m_fWeight,
                                                    m_fBlendTime, bOpenEnded);
    // An open-ended layer is left to itself.
    if (bOpenEnded)
        m_iHandle = -1;
}

void Orvan_Cutscene_Event_SecondaryAnimation::UpdateAfterTrigger(Orvan_Cutscene* pxCutscene)
{
    if (m_iHandle == -1 || pxCutscene->GetCurrentTime() < m_fFireTime + m_fDuration)
        return;
    if (Orvan_Cutscene_Actor_Hierarchy* pxActor = AsHierarchy(m_pxActor))
        pxActor->RemoveSecondaryAnimation(m_iHandle);
    m_iHandle = -1;
}

void Orvan_Cutscene_Event_SecondaryAnimation::Finish()
{
    if (m_iHandle == -1)
        return;
    if (Orvan_Cutscene_Actor_Hierarchy* pxActor = AsHierarchy(m_pxActor))
        pxActor->RemoveSecondaryAnimation(m_iHandle);
    m_iHandle = -1;
}

bool Orvan_Cutscene_Event_SecondaryAnimation::LoadFromChunk(const Orvan_Chunk_Header& rxHeader,
                                                            Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event_AnimationChange::LoadFromChunk(rxHeader, rxBody))
        return false;
    rxBody >> m_fWeight >> m_fDuration;
    return true;
}

void Orvan_Cutscene_Event_SecondaryAnimation::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event_AnimationChange::WriteToChunkStream(rxStream);
    rxStream << m_fWeight << m_fDuration;
}

// --- The texture animation ---------------------------------------------------------------

void Orvan_Cutscene_Event_TextureAnimation::Trigger(Orvan_Cutscene* pxCutscene)
{
    BaseTrigger(pxCutscene);
    if (Orvan_Cutscene_Actor_Hierarchy* pxActor = AsHierarchy(m_pxActor))
        pxActor->ChangeTextureAnimation(m_iSequence, m_fSpeed, m_uChangeMask);
}

bool Orvan_Cutscene_Event_TextureAnimation::LoadFromChunk(const Orvan_Chunk_Header& rxHeader, Orvan_Chunk_Stream& rxBody)
{
    if (!Orvan_Cutscene_Event::LoadFromChunk(rxHeader, rxBody))
        return false;
    rxBody >> m_iSequence >> m_fSpeed >> m_uChangeMask;
    return true;
}

void Orvan_Cutscene_Event_TextureAnimation::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    Orvan_Cutscene_Event::WriteToChunkStream(rxStream);
    rxStream << m_iSequence << m_fSpeed << m_uChangeMask;
}
