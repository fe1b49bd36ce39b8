#pragma once
// A particle effect carried at a model's marker: each time the model draws
// its attachments the effect moves to the attachment's place, and starts
// there at its first drawing when asked. It asks to be deleted once the
// effect has gone, and an owning attachment stops the effect as it goes.
#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/particles/Orvan_PFX_ID.h"

class Orvan_Vector_3;

class Dosk_AnimationAttachment_PFX : public Orvan_AnimationAttachment
{
public:
    static constexpr u32 PFX_DELETE_WHEN_GONE = 0x80000000u;
    static constexpr u32 PFX_START_AT_NEXT_DRAW = 0x40000000u;

    // Wraps an existing effect; owning it when asked.
    Dosk_AnimationAttachment_PFX(unsigned int uEffectID, bool bOwnsEffect);
    // Makes the effect from its template at the origin and owns it.
    Dosk_AnimationAttachment_PFX(unsigned int uEffectHash, unsigned short uEffectFlags);
    ~Dosk_AnimationAttachment_PFX() override;

    // A particle object of the template on the points (relative to the
    // marker), hung on the model at the marker under the attachment id and
    // outlined with the line id (0: none). The effect's id, or
    // ORVAN_PFX_ID_NONE when it could not be made or hung (a failed link
    // deletes it).
    static u32 AttachParticleObject(Orvan_Animation* pxModel, const Orvan_Vector_3* pxPoints, u32 uCount, u32 uTemplate,
                                    u32 uMarker, int iAttachmentID, u32 uLineID = 0);

    bool NeedsDeleting() const override;
    // Clones the rest of the list too; a clone shares the effect and never
    // starts it.
    Orvan_AnimationAttachment* Clone(Orvan_Animation* pxNewParent) override;
    void Render(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, unsigned int uFlags) override;

    u32 GetEffectID() const { return m_uEffectID; }
    u32 GetPFXFlags() const { return m_uPFXFlags; }

private:
    explicit Dosk_AnimationAttachment_PFX(const Dosk_AnimationAttachment_PFX* pxOther);

    u32 m_uEffectID = 0;
    u32 m_uPFXFlags = 0;
};
