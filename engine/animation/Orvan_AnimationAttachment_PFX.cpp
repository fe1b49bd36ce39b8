/*
 * Moves a particle effect along with the attachment that carries it. The effect is held by id and
 * looked up on each use, so one that has gone shows up as a null lookup rather than a dangling
 * pointer. Update places the effect and carries out a pending start, NeedsDeleting reports when it
 * has gone, and the destructor finishes it if the destroy flag is set.
 */
#include "engine/animation/Orvan_AnimationAttachment_PFX.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// A wrapped effect gets no pending start, so Update only moves it; starting it is left to the
// caller.
template <class Base, bool ENTITY_EFFECTS_ONLY>
Orvan_AnimationAttachment_Effect<Base, ENTITY_EFFECTS_ONLY>::Orvan_AnimationAttachment_Effect(unsigned int uEffect,
                                                                                             bool bStopEffectOnDelete)
    : m_xEffect{uEffect, Orvan_AttachedEffect::DELETE_WHEN_GONE}
{
    this->SetFlag(Orvan_AnimationAttachment::FLAG_DESTROY_PAYLOAD, bStopEffectOnDelete);
}

// The effect is made at the origin because the attachment has no parent yet; the pending start
// holds it back until Update has given it a real place.
template <class Base, bool ENTITY_EFFECTS_ONLY>
Orvan_AnimationAttachment_Effect<Base, ENTITY_EFFECTS_ONLY>::Orvan_AnimationAttachment_Effect(
    unsigned int uTemplateHash, unsigned short uEffectFlags)
    : m_xEffect{Orvan_PFX_Entity_Effect::Create(
                    Orvan_Maths::ZeroVector3, Orvan_Maths::IdentityMatrix3x3, uTemplateHash, nullptr,
                    static_cast<unsigned short>(uEffectFlags | Orvan_AttachedEffect::CREATE_FLAGS)),
                Orvan_AttachedEffect::DELETE_WHEN_GONE | Orvan_AttachedEffect::START_AT_NEXT_UPDATE}
{
    this->SetFlag(Orvan_AnimationAttachment::FLAG_DESTROY_PAYLOAD, true);
}

template <class Base, bool ENTITY_EFFECTS_ONLY>
Orvan_AnimationAttachment_Effect<Base, ENTITY_EFFECTS_ONLY>::Orvan_AnimationAttachment_Effect(
    const Orvan_AnimationAttachment_Effect* pxOther)
    : Base(pxOther), m_xEffect{pxOther->m_xEffect.m_uEffect, Orvan_AttachedEffect::DELETE_WHEN_GONE}
{
}

// The lookup is chosen at compile time. With the entity-only one, an id that GetEntityEffect does
// not find is treated as gone, so Update leaves that effect alone.
template <bool ENTITY_EFFECTS_ONLY> static Orvan_PFX_Effect* Find(const Orvan_AttachedEffect& rxEffect)
{
    const Orvan_PFX_Handler& rxHandler = Orvan_PFX_System::s_xHandler;
    if constexpr (ENTITY_EFFECTS_ONLY)
        return rxHandler.GetEntityEffect(rxEffect.m_uEffect);
    else
        return rxHandler.GetEffect(rxEffect.m_uEffect);
}

// Stopped at once: its particles do not live on.
template <class Base, bool ENTITY_EFFECTS_ONLY>
Orvan_AnimationAttachment_Effect<Base, ENTITY_EFFECTS_ONLY>::~Orvan_AnimationAttachment_Effect()
{
    if (!(this->m_uFlags & Orvan_AnimationAttachment::FLAG_DESTROY_PAYLOAD))
        return;
    if (Orvan_PFX_Effect* pxEffect = Orvan_PFX_System::s_xHandler.GetEffect(m_xEffect.m_uEffect))
        pxEffect->m_iState = Orvan_PFX_Effect::STATE_FINISHED;
}

// An id the lookup does not know counts as gone, whether the effect has ended or never existed.
template <class Base, bool ENTITY_EFFECTS_ONLY>
bool Orvan_AnimationAttachment_Effect<Base, ENTITY_EFFECTS_ONLY>::NeedsDeleting() const
{
    return (m_xEffect.m_uEffectFlags & Orvan_AttachedEffect::DELETE_WHEN_GONE) &&
           Find<ENTITY_EFFECTS_ONLY>(m_xEffect) == nullptr;
}

template <class Base, bool ENTITY_EFFECTS_ONLY>
void Orvan_AnimationAttachment_Effect<Base, ENTITY_EFFECTS_ONLY>::Update(float, bool)
{
    Orvan_PFX_Effect* pxEffect = Find<ENTITY_EFFECTS_ONLY>(m_xEffect);
    Orvan_Vector_3 xPosition;
    Orvan_Matrix_3x3 xOrientation;
    if (pxEffect == nullptr || !this->GetWorldRelativePosition(&xPosition, &xOrientation))
        return;
    // Placed before Start, so that a new effect does not begin at the origin where it was made. If
    // there was no place, the return above keeps the start pending for a later update.
    pxEffect->SetPosition(xPosition, xOrientation, false);
    if (m_xEffect.m_uEffectFlags & Orvan_AttachedEffect::START_AT_NEXT_UPDATE)
    {
        pxEffect->Start();
        m_xEffect.m_uEffectFlags &= ~Orvan_AttachedEffect::START_AT_NEXT_UPDATE;
    }
}

// The template bodies are in this source file, so other sources can link only against the pairs
// instantiated here; a new pair needs its own line.
template class Orvan_AnimationAttachment_Effect<Orvan_AnimationAttachment, true>;
template class Orvan_AnimationAttachment_Effect<Orvan_AnimationAttachment_BoneRelative, false>;

Orvan_AnimationAttachment* Orvan_AnimationAttachment_PFX::Clone(Orvan_Animation* pxNewParent)
{
    return FinishClone(new (std::nothrow) Orvan_AnimationAttachment_PFX(this), pxNewParent);
}

Orvan_AnimationAttachment* Orvan_AnimationAttachment_BoneRelativePFX::Clone(Orvan_Animation* pxNewParent)
{
    return FinishClone(new (std::nothrow) Orvan_AnimationAttachment_BoneRelativePFX(this), pxNewParent);
}
