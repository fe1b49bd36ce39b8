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

Orvan_AnimationAttachment_Animation::Orvan_AnimationAttachment_Animation(Orvan_Animation* pxChild, bool)
    : m_pxChild(pxChild)
{
}

Orvan_AnimationAttachment_Animation::~Orvan_AnimationAttachment_Animation()
{
    if (m_pxChild != nullptr && m_pxParent != nullptr && m_pxChild->m_pxParent == m_pxParent)
        m_pxChild->m_pxParent = nullptr;
}

bool Orvan_AnimationAttachment_Animation::LinkAttachment(Orvan_Animation* pxParent, unsigned int uMarkerHash,
                                                         bool bOwned)
{
    if (pxParent == nullptr || m_pxChild == nullptr || m_pxChild == pxParent || m_pxParent != nullptr)
        return false;
    // Markers are not resolved yet: the attachment hangs at the model's root.
    LinkToList(pxParent, -1, bOwned);
    m_pxChild->m_pxParent = pxParent;
    return true;
}

void Orvan_AnimationAttachment_Animation::UnlinkAttachment()
{
    if (m_pxChild != nullptr && m_pxParent != nullptr && m_pxChild->m_pxParent == m_pxParent)
        m_pxChild->m_pxParent = nullptr;
    Orvan_AnimationAttachment::UnlinkAttachment();
}

void Orvan_AnimationAttachment_Animation::OnParentDeletion()
{
    if (m_pxChild != nullptr && m_pxChild->m_pxParent == m_pxParent)
        m_pxChild->m_pxParent = nullptr;
}

Orvan_AnimationAttachment_Sticky::Orvan_AnimationAttachment_Sticky(Orvan_Animation* pxChild, bool bUnused,
                                                                   unsigned int uStickyID,
                                                                   const Orvan_Vector_3& xOffset)
    : Orvan_AnimationAttachment_Animation(pxChild, bUnused), m_uStickyID(uStickyID), m_xOffset(xOffset)
{
}

bool Orvan_Animation::LinkAnimation_BoneRelativeObjectSpace(Orvan_Animation* pxChild, const Orvan_Vector_3&,
                                                           const Orvan_Quat&, int, bool, int)
{
    Orvan_AnimationAttachment_Animation* pxAttachment =
        new (std::nothrow) Orvan_AnimationAttachment_Animation(pxChild, false);
    if (pxAttachment == nullptr)
        return false;
    if (pxAttachment->LinkAttachment(this, 0, true))
        return true;
    delete pxAttachment;
    return false;
}

