#pragma once
// Attachments that carry a child model: at a marker, stuck to a marker by a
// point of one of the child's bones, or at a bone offset. The child follows
// its own root movement away from where it hangs; updates, drawing, tint,
// ray tests and bounds pass through to it. A constructed attachment does not
// own its child (a clone does); with the destroy-payload bit the child is
// deleted when the parent is.
#include "engine/animation/Orvan_AnimationAttachment_BoneRelative.h"

// What the child-model kinds share, over the attachment they hang as.
template <class Base>
class Orvan_AnimationAttachment_ChildModel : public Base
{
public:
    ~Orvan_AnimationAttachment_ChildModel() override;

    void UnlinkAttachment() override;
    using Orvan_AnimationAttachment::UnlinkAttachment;
    bool LOSTest(const Orvan_Vector_3& xPosition, Orvan_Matrix_3x3 xOrientation, const Orvan_LOS_InputData* pxInput,
                 Orvan_LOS_OutputData* pxOutput) const override;
    Orvan_Animation* GetAttachedAnimation() const override { return m_pxChild; }
    void SetAlpha(float fAlpha, bool bAttachments) override;
    void SetRGB(float fRed, float fGreen, float fBlue, bool bAttachments) override;
    using Orvan_AnimationAttachment::Render;
    void Render(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, unsigned int uRenderFlags) override;
    using Orvan_AnimationAttachment::RenderShadow;
    void RenderShadow(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                      unsigned int uRenderFlags) override;
    bool GetBoundingSphere(Orvan_Vector_3& rxCentre, float& rfRadius) const override;
    void OnParentDeletion() override;

    Orvan_Animation* m_pxChild;
    u8 m_bOwnsChild = 0;

protected:
    Orvan_AnimationAttachment_ChildModel(Orvan_Animation* pxChild, bool bDestroyChildWithParent, bool bRayTested);
    // The copy for Clone: an owned copy of the child, its parent the new one.
    Orvan_AnimationAttachment_ChildModel(const Orvan_AnimationAttachment_ChildModel* pxOther,
                                         Orvan_Animation* pxNewParent);
    // After a link: the child's parent is the model the attachment hangs on.
    bool Linked(bool bLinked);
    // The child's own root movement added to the refreshed place.
    void AddRootMovement() const;
};

class Orvan_AnimationAttachment_Animation : public Orvan_AnimationAttachment_ChildModel<Orvan_AnimationAttachment>
{
public:
    Orvan_AnimationAttachment_Animation(Orvan_Animation* pxChild, bool bDestroyChildWithParent);

    using Orvan_AnimationAttachment::LinkAttachment;
    bool LinkAttachment(Orvan_Animation* pxParent, unsigned int uMarkerHash, bool bOwned) override;
    Orvan_AnimationAttachment* Clone(Orvan_Animation* pxNewParent) override;
    void Update(float fFrameTime, bool bForce) override;
    bool UpdateCachedPosition(const Orvan_Hierarchy_Bone_RestFrame* pxFrames, const Orvan_Hierarchy_Skin* pxSkin,
                              bool bWorld) const override;
    virtual void SetSkin(unsigned int uSkinHash);

    // The next update of the child uses this time step once (>= 0).
    void SetNextTimeStep(float fTimeStep) { m_fNextTimeStep = fTimeStep; }

    u8 m_bApplyMovement = 1;
    f32 m_fNextTimeStep = -1.0f;

protected:
    Orvan_AnimationAttachment_Animation(const Orvan_AnimationAttachment_Animation* pxOther, Orvan_Animation* pxNewParent);
};

// A child model held so that a point of one of its bones stays on the
// parent's marker. The point is captured in the bone's frame, and the
// child's turn against the parent, at the first update that has them.
class Orvan_AnimationAttachment_Sticky : public Orvan_AnimationAttachment_Animation
{
public:
    static constexpr u32 STATE_ORIENTATION_CAPTURED = 0x8000;
    static constexpr u32 STATE_POINT_CAPTURED = 0x4000;

    Orvan_AnimationAttachment_Sticky(Orvan_Animation* pxChild, bool bDestroyChildWithParent, unsigned int uBone,
                                     const Orvan_Vector_3& xWorldPoint);

    void Update(float fFrameTime, bool bForce) override;
    bool UpdateCachedPosition(const Orvan_Hierarchy_Bone_RestFrame* pxFrames, const Orvan_Hierarchy_Skin* pxSkin,
                              bool bWorld) const override;

    u32 GetChildBone() const { return m_uBoneAndState >> 16; }

    u32 m_uBoneAndState;
    Orvan_Vector_3 m_xStickyPoint;
    Orvan_Quat m_xRelativeOrientation{0.0f, 0.0f, 0.0f, 1.0f};
};

class Orvan_AnimationAttachment_BoneRelativeAnimation
    : public Orvan_AnimationAttachment_ChildModel<Orvan_AnimationAttachment_BoneRelative>
{
public:
    Orvan_AnimationAttachment_BoneRelativeAnimation(Orvan_Animation* pxChild, bool bDestroyChildWithParent,
                                                    bool bRayTested);

    bool LinkAttachment_BoneRelative(Orvan_Animation* pxParent, const Orvan_Vector_3& xOffset,
                                     const Orvan_Quat& xRotation, int iBone, bool bOwned) override;
    Orvan_AnimationAttachment* Clone(Orvan_Animation* pxNewParent) override;
    void Update(float fFrameTime, bool bForce) override;
    bool UpdateCachedPosition(const Orvan_Hierarchy_Bone_RestFrame* pxFrames, const Orvan_Hierarchy_Skin* pxSkin,
                              bool bWorld) const override;

protected:
    // A copy is not ray-tested: the copying constructor clears the bit.
    Orvan_AnimationAttachment_BoneRelativeAnimation(const Orvan_AnimationAttachment_BoneRelativeAnimation* pxOther,
                                                    Orvan_Animation* pxNewParent);
};
