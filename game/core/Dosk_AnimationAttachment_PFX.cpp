/*
 * Ties a particle effect to a marker on an animated model, holding the effect by id and looking it
 * up again at each use because it may end before the attachment does. AttachParticleObject makes
 * an effect, wraps it in an owning attachment and links that to the model; from then on Render
 * moves the effect to wherever the marker is. Ownership is the FLAG_DESTROY_PAYLOAD bit, which the
 * destructor reads to decide whether the effect ends too.
 */
#include "game/core/Dosk_AnimationAttachment_PFX.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "game/render/Dosk_PFX_Effect.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Added to the flags of an effect that an attachment makes.
constexpr unsigned short CREATE_FLAGS = 0x020F;
constexpr unsigned short PARTICLE_OBJECT_FLAGS = 15;
} // namespace

u32 Dosk_AnimationAttachment_PFX::AttachParticleObject(Orvan_Animation* pxModel, const Orvan_Vector_3* pxPoints,
                                                       u32 uCount, u32 uTemplate, u32 uMarker, int iAttachmentID,
                                                       u32 uLineID)
{
    if (pxModel == nullptr)
        return ORVAN_PFX_ID_NONE;
    const u32 uEffect = Dosk_PFX_ParticleObject::Create(pxPoints, uCount, uTemplate, PARTICLE_OBJECT_FLAGS);
    if (uEffect == ORVAN_PFX_ID_NONE)
        return ORVAN_PFX_ID_NONE;
    if (Dosk_PFX_Effect* pxEffect = Dosk_PFX_Effect::Find(uEffect))
        pxEffect->m_uOutlineID = uLineID;
    auto* pxAttachment = new (std::nothrow) Dosk_AnimationAttachment_PFX(uEffect, true);
    if (pxAttachment == nullptr)
    {
        // No attachment exists yet to own the effect, so it has to be finished by hand here or it
        // would play on at no marker.
        if (Orvan_PFX_Effect* pxEffect = Orvan_PFX_System::s_xHandler.GetEffect(uEffect))
            pxEffect->m_iState = Orvan_PFX_Effect::STATE_FINISHED;
        return ORVAN_PFX_ID_NONE;
    }
    // An owned attachment that finds no marker deletes itself and its effect.
    if (!pxAttachment->LinkAttachment(pxModel, uMarker, true))
        return ORVAN_PFX_ID_NONE;
    // The id is set only after the link has succeeded, because a failed link has already deleted
    // the attachment and the pointer must not be used.
    pxAttachment->SetID(iAttachmentID);
    return uEffect;
}

Dosk_AnimationAttachment_PFX::Dosk_AnimationAttachment_PFX(unsigned int uEffectID, bool bOwnsEffect)
    : m_uEffectID(uEffectID), m_uPFXFlags(PFX_DELETE_WHEN_GONE)
{
    SetFlag(FLAG_DESTROY_PAYLOAD, bOwnsEffect);
}

// The effect is made at the origin because the marker's place isn't known yet.
// PFX_START_AT_NEXT_DRAW holds back its start until Render has moved it.
Dosk_AnimationAttachment_PFX::Dosk_AnimationAttachment_PFX(unsigned int uEffectHash, unsigned short uEffectFlags)
    : m_uEffectID(Orvan_PFX_Entity_Effect::Create(Orvan_Maths::ZeroVector3, Orvan_Maths::IdentityMatrix3x3, uEffectHash,
                                                  nullptr, static_cast<unsigned short>(uEffectFlags | CREATE_FLAGS))),
      m_uPFXFlags(PFX_DELETE_WHEN_GONE | PFX_START_AT_NEXT_DRAW)
{
    SetFlag(FLAG_DESTROY_PAYLOAD, true);
}

Dosk_AnimationAttachment_PFX::Dosk_AnimationAttachment_PFX(const Dosk_AnimationAttachment_PFX* pxOther)
    : Orvan_AnimationAttachment(pxOther), m_uEffectID(pxOther->m_uEffectID), m_uPFXFlags(PFX_DELETE_WHEN_GONE)
{
}

Dosk_AnimationAttachment_PFX::~Dosk_AnimationAttachment_PFX()
{
    // Without ownership the effect is left running. An owned one is looked up first, since it may
    // have ended by itself, and is then marked finished rather than deleted here.
    if (!(m_uFlags & FLAG_DESTROY_PAYLOAD))
        return;
    if (Orvan_PFX_Effect* pxEffect = Orvan_PFX_System::s_xHandler.GetEffect(m_uEffectID))
        pxEffect->m_iState = Orvan_PFX_Effect::STATE_FINISHED;
}

bool Dosk_AnimationAttachment_PFX::NeedsDeleting() const
{
    return (m_uPFXFlags & PFX_DELETE_WHEN_GONE) && Orvan_PFX_System::s_xHandler.GetEffect(m_uEffectID) == nullptr;
}

Orvan_AnimationAttachment* Dosk_AnimationAttachment_PFX::Clone(Orvan_Animation* pxNewParent)
{
    return FinishClone(new (std::nothrow) Dosk_AnimationAttachment_PFX(this), pxNewParent);
}

void Dosk_AnimationAttachment_PFX::Render(const Orvan_Vector_3&, const Orvan_Matrix_3x3&, unsigned int)
{
    Orvan_PFX_Effect* pxEffect = Orvan_PFX_System::s_xHandler.GetEffect(m_uEffectID);
    Orvan_Vector_3 xPosition;
    Orvan_Matrix_3x3 xOrientation;
    // When the marker's place can't be found the start flag stays set, so the effect waits for a
    // later draw instead of starting in the wrong place.
    if (pxEffect == nullptr || !GetWorldRelativePosition(&xPosition, &xOrientation))
        return;
    pxEffect->SetPosition(xPosition, xOrientation, false);
    // The start comes after SetPosition so that the effect begins at the marker, and clearing the
    // flag keeps later draws from starting it again.
    if (m_uPFXFlags & PFX_START_AT_NEXT_DRAW)
    {
        pxEffect->Start();
        m_uPFXFlags &= ~PFX_START_AT_NEXT_DRAW;
    }
}
