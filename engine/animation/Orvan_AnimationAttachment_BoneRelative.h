#pragma once
// Attachments at an offset from one of the parent's bones. Only the two
// subclasses are made: a child model and a particle effect.
#include "engine/animation/Orvan_AnimationAttachment.h"

class Orvan_AnimationAttachment_BoneRelative : public Orvan_AnimationAttachment
{
public:
    // Stores the offsets (in the bone's frame) and the bone, and hangs at the
    // head of the parent's list. The bone is checked at each refresh.
    bool LinkAttachment_BoneRelative(Orvan_Animation* pxParent, const Orvan_Vector_3& xOffset,
                                     const Orvan_Quat& xRotation, int iBone, bool bOwned) override;
    int GetBoneID() const override { return m_iBone; }
    bool UpdateCachedPosition(const Orvan_Hierarchy_Bone_RestFrame* pxFrames, const Orvan_Hierarchy_Skin* pxSkin,
                              bool bWorld) const override;

    virtual const Orvan_Vector_3& GetBoneRelativePosition() const { return m_xOffsetPosition; }
    virtual const Orvan_Quat& GetBoneRelativeOrientation() const { return m_xOffsetOrientation; }
    virtual void SetBoneRelativePosition(const Orvan_Vector_3& xOffset) { m_xOffsetPosition = xOffset; }
    virtual void SetBoneRelativeOrientation(const Orvan_Quat& xRotation) { m_xOffsetOrientation = xRotation; }

    int m_iBone = 0;
    Orvan_Vector_3 m_xOffsetPosition{0.0f, 0.0f, 0.0f};
    Orvan_Quat m_xOffsetOrientation{0.0f, 0.0f, 0.0f, 1.0f};

protected:
    Orvan_AnimationAttachment_BoneRelative() = default;
    // The copy for Clone: bone and offsets as well.
    explicit Orvan_AnimationAttachment_BoneRelative(const Orvan_AnimationAttachment_BoneRelative* pxOther);
};
