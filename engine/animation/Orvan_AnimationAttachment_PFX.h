#pragma once
// Attachments that carry a particle effect, at a marker or at a bone
// offset: each update moves the effect to the attachment's place, and
// starts it once when asked; the attachment asks to be deleted once the
// effect has gone, and with the destroy-payload bit stops the effect when
// it is deleted. Effects are referred to by id and looked up each time.
#include "engine/animation/Orvan_AnimationAttachment_BoneRelative.h"

// The effect an attachment carries.
struct Orvan_AttachedEffect
{
    static constexpr u32 DELETE_WHEN_GONE = 0x80000000u;
    static constexpr u32 START_AT_NEXT_UPDATE = 0x40000000u;
    // Added to the flags of an effect that an attachment makes.
    static constexpr unsigned short CREATE_FLAGS = 0x020F;

    u32 m_uEffect = 0;
    u32 m_uEffectFlags = 0;
};

// What the effect kinds share, over the attachment they hang as; the marker
// kind accepts only world effects.
template <class Base, bool ENTITY_EFFECTS_ONLY>
class Orvan_AnimationAttachment_Effect : public Base
{
public:
    ~Orvan_AnimationAttachment_Effect() override;

    bool NeedsDeleting() const override;
    void Update(float fFrameTime, bool bForce) override;

    u32 GetEffectID() const { return m_xEffect.m_uEffect; }

    Orvan_AttachedEffect m_xEffect;

protected:
    // Wraps an existing effect.
    Orvan_AnimationAttachment_Effect(unsigned int uEffect, bool bStopEffectOnDelete);
    // Makes the effect from its template at once and owns it; it starts at
    // the first update that has a place.
    Orvan_AnimationAttachment_Effect(unsigned int uTemplateHash, unsigned short uEffectFlags);
    // A copy moves the same effect and never starts it.
    explicit Orvan_AnimationAttachment_Effect(const Orvan_AnimationAttachment_Effect* pxOther);
};

class Orvan_AnimationAttachment_PFX : public Orvan_AnimationAttachment_Effect<Orvan_AnimationAttachment, true>
{
public:
    Orvan_AnimationAttachment_PFX(unsigned int uEffect, bool bStopEffectOnDelete)
        : Orvan_AnimationAttachment_Effect(uEffect, bStopEffectOnDelete)
    {
    }
    Orvan_AnimationAttachment_PFX(unsigned int uTemplateHash, unsigned short uEffectFlags)
        : Orvan_AnimationAttachment_Effect(uTemplateHash, uEffectFlags)
    {
    }

    Orvan_AnimationAttachment* Clone(Orvan_Animation* pxNewParent) override;

protected:
    explicit Orvan_AnimationAttachment_PFX(const Orvan_AnimationAttachment_PFX* pxOther)
        : Orvan_AnimationAttachment_Effect(pxOther)
    {
    }
};

class Orvan_AnimationAttachment_BoneRelativePFX
    : public Orvan_AnimationAttachment_Effect<Orvan_AnimationAttachment_BoneRelative, false>
{
public:
    Orvan_AnimationAttachment_BoneRelativePFX(unsigned int uEffect, bool bStopEffectOnDelete)
        : Orvan_AnimationAttachment_Effect(uEffect, bStopEffectOnDelete)
    {
    }
    Orvan_AnimationAttachment_BoneRelativePFX(unsigned int uTemplateHash, unsigned short uEffectFlags)
        : Orvan_AnimationAttachment_Effect(uTemplateHash, uEffectFlags)
    {
    }

    Orvan_AnimationAttachment* Clone(Orvan_Animation* pxNewParent) override;

protected:
    explicit Orvan_AnimationAttachment_BoneRelativePFX(const Orvan_AnimationAttachment_BoneRelativePFX* pxOther)
        : Orvan_AnimationAttachment_Effect(pxOther)
    {
    }
};
