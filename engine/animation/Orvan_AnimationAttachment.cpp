#include "engine/animation/Orvan_AnimationAttachment.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

static constexpr u32 CLEARED_BY_CONSTRUCTION = 0xFC000000u;
static constexpr u32 KEPT_BY_COPY = Orvan_AnimationAttachment::FLAG_OWNED |
                                    Orvan_AnimationAttachment::FLAG_DESTROY_PAYLOAD |
                                    Orvan_AnimationAttachment::FLAG_FIXED_ORIENTATION |
                                    Orvan_AnimationAttachment::FLAG_FIXED_POSITION |
                                    Orvan_AnimationAttachment::FLAG_WORLD_CACHE;

Orvan_AnimationAttachment::Orvan_AnimationAttachment()
{
    m_uFlags &= ~CLEARED_BY_CONSTRUCTION;
}

Orvan_AnimationAttachment::Orvan_AnimationAttachment(const Orvan_AnimationAttachment* pxOther)
    : m_iMarkerIndex(pxOther->m_iMarkerIndex), m_iID(pxOther->m_iID),
      m_xCachedOrientation(pxOther->m_xCachedOrientation), m_uFlags(pxOther->m_uFlags & KEPT_BY_COPY),
      m_uRenderFlagsSet(pxOther->m_uRenderFlagsSet), m_uRenderFlagsCleared(pxOther->m_uRenderFlagsCleared)
{
}

void Orvan_AnimationAttachment::LinkToList(Orvan_Animation* pxParent, int iMarkerIndex, bool bOwned)
{
    m_pxParent = pxParent;
    m_iMarkerIndex = iMarkerIndex;
    m_uFlags = bOwned ? (m_uFlags | FLAG_OWNED) : (m_uFlags & ~FLAG_OWNED);
    m_pxNext = pxParent->m_pxAttachments;
    pxParent->m_pxAttachments = this;
}

void Orvan_AnimationAttachment::UnlinkAttachment()
{
    if (m_pxParent == nullptr)
        return;
    Orvan_AnimationAttachment** ppxLink = &m_pxParent->m_pxAttachments;
    while (*ppxLink != nullptr && *ppxLink != this)
        ppxLink = &(*ppxLink)->m_pxNext;
    if (*ppxLink == nullptr)
        return;
    *ppxLink = m_pxNext;
    m_pxParent = nullptr;
    m_pxNext = nullptr;
    if (m_uFlags & FLAG_OWNED)
        delete this;
}

void Orvan_AnimationAttachment::UnlinkAttachment(bool bDelete)
{
    if (bDelete)
        m_uFlags |= FLAG_OWNED;
    UnlinkAttachment();
}

Orvan_AnimationAttachment* Orvan_AnimationAttachment::Clone(Orvan_Animation* pxNewParent)
{
    Orvan_AnimationAttachment* pxCopy = new (std::nothrow) Orvan_AnimationAttachment(this);
    if (pxCopy == nullptr)
        return m_pxNext ? m_pxNext->Clone(pxNewParent) : nullptr;
    pxCopy->m_pxParent = pxNewParent;
    if (m_pxNext != nullptr)
        pxCopy->m_pxNext = m_pxNext->Clone(pxNewParent);
    return pxCopy;
}

void Orvan_AnimationAttachment::Render(unsigned int)
{
    // Nothing is drawn until attachments know their place on the parent.
}
