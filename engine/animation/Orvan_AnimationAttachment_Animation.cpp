/*
 * Hangs child models on a parent model, at a marker, at a bone offset, or held by a point on one
 * of the child's own bones. A shared template carries the child: it forwards drawing, colour and
 * ray tests, and keeps the child's m_pxParent in step with linking and unlinking. Update advances
 * the child's timers, while UpdateCachedPosition lets the base class place the attachment and can
 * then add the child's root movement. The sticky kind must run Update before its own placement
 * applies, because Update captures the point and orientation it needs. A null child is allowed
 * throughout.
 */
#include "engine/animation/Orvan_AnimationAttachment_Animation.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

using Attachment = Orvan_AnimationAttachment;

// What the child-model kinds share -----------------------------------------------

template <class Base>
Orvan_AnimationAttachment_ChildModel<Base>::Orvan_AnimationAttachment_ChildModel(Orvan_Animation* pxChild,
                                                                                 bool bDestroyChildWithParent,
                                                                                 bool bRayTested)
    : m_pxChild(pxChild)
{
    // Decides what OnParentDeletion does with the child; the destructor goes by m_bOwnsChild
    // instead.
    this->SetFlag(Attachment::FLAG_DESTROY_PAYLOAD, bDestroyChildWithParent);
    this->SetFlag(Attachment::FLAG_RAY_TESTED, bRayTested);
}

// The child is copied as well, so two attachments never share one, and the copy owns its child
// whatever the source did. If memory runs out the child is null and the attachment remains usable
// without it.
template <class Base>
Orvan_AnimationAttachment_ChildModel<Base>::Orvan_AnimationAttachment_ChildModel(
    const Orvan_AnimationAttachment_ChildModel* pxOther, Orvan_Animation* pxNewParent)
    : Base(pxOther), m_pxChild(pxOther->m_pxChild ? new (std::nothrow) Orvan_Animation(pxOther->m_pxChild) : nullptr),
      m_bOwnsChild(1)
{
    if (m_pxChild != nullptr)
        m_pxChild->m_pxParent = pxNewParent;
}

template <class Base> Orvan_AnimationAttachment_ChildModel<Base>::~Orvan_AnimationAttachment_ChildModel()
{
    if (m_bOwnsChild && m_pxChild != nullptr)
    {
        // Cleared first, so the child has no parent to reach while it is being destroyed.
        m_pxChild->m_pxParent = nullptr;
        delete m_pxChild;
    }
}

// Takes the parent from m_pxParent and not from the caller's argument, because a marker search may
// have ended at a model further down the tree. bLinked is tested first, so that a failed link
// reads no member.
template <class Base> bool Orvan_AnimationAttachment_ChildModel<Base>::Linked(bool bLinked)
{
    if (bLinked && m_pxChild != nullptr)
        m_pxChild->m_pxParent = this->m_pxParent;
    return bLinked;
}

template <class Base> void Orvan_AnimationAttachment_ChildModel<Base>::UnlinkAttachment()
{
    // An attachment out of its parent's list leaves the child alone too.
    if (m_pxChild != nullptr && this->IsInParentList())
        m_pxChild->m_pxParent = nullptr;
    // Has to come last: an owned attachment is deleted inside this call, and its members are gone
    // afterwards.
    Attachment::UnlinkAttachment();
}

template <class Base>
bool Orvan_AnimationAttachment_ChildModel<Base>::LOSTest(const Orvan_Vector_3& xPosition, Orvan_Matrix_3x3 xOrientation,
                                                         const Orvan_LOS_InputData* pxInput,
                                                         Orvan_LOS_OutputData* pxOutput) const
{
    return m_pxChild != nullptr && m_pxChild->LOSTest(xPosition, xOrientation, pxInput, pxOutput);
}

template <class Base> void Orvan_AnimationAttachment_ChildModel<Base>::SetAlpha(float fAlpha, bool bAttachments)
{
    if (m_pxChild != nullptr)
        m_pxChild->SetAlpha(fAlpha, bAttachments);
}

template <class Base>
void Orvan_AnimationAttachment_ChildModel<Base>::SetRGB(float fRed, float fGreen, float fBlue, bool bAttachments)
{
    if (m_pxChild != nullptr)
        m_pxChild->SetRGB(fRed, fGreen, fBlue, bAttachments);
}

template <class Base>
void Orvan_AnimationAttachment_ChildModel<Base>::Render(const Orvan_Vector_3& xPosition,
                                                        const Orvan_Matrix_3x3& xOrientation, unsigned int uRenderFlags)
{
    if (m_pxChild != nullptr)
        m_pxChild->Render(xPosition, xOrientation, uRenderFlags);
}

template <class Base>
void Orvan_AnimationAttachment_ChildModel<Base>::RenderShadow(const Orvan_Vector_3& xPosition,
                                                              const Orvan_Matrix_3x3& xOrientation,
                                                              unsigned int uRenderFlags)
{
    if (m_pxChild != nullptr)
        m_pxChild->RenderShadow(xPosition, xOrientation, uRenderFlags);
}

// Hands out the sphere as the child has it stored; nothing is recomputed here.
template <class Base>
bool Orvan_AnimationAttachment_ChildModel<Base>::GetBoundingSphere(Orvan_Vector_3& rxCentre, float& rfRadius) const
{
    if (m_pxChild == nullptr)
        return false;
    rxCentre = m_pxChild->m_xBoundingSphereCentre;
    rfRadius = m_pxChild->m_fBoundingSphereRadius;
    return true;
}

// Without FLAG_DESTROY_PAYLOAD the child outlives the parent.
template <class Base> void Orvan_AnimationAttachment_ChildModel<Base>::OnParentDeletion()
{
    if (!(this->m_uFlags & Attachment::FLAG_DESTROY_PAYLOAD) || m_pxChild == nullptr)
        return;
    m_pxChild->m_pxParent = nullptr;
    delete m_pxChild;
    // Keeps the destructor from deleting the same child a second time when m_bOwnsChild is set.
    m_pxChild = nullptr;
}

// The child's own root movement carries it away from where it hangs, in the
// frame of the place it hangs at.
template <class Base> void Orvan_AnimationAttachment_ChildModel<Base>::AddRootMovement() const
{
    Orvan_Vector_3 d;
    Orvan_Quat r;
    // d and r are used only after GetMovementOffset has returned true.
    if (m_pxChild == nullptr || !m_pxChild->GetMovementOffset(&d, &r))
        return;
    Orvan_Vector_3 xMoved;
    // Uses the orientation from before r is applied, since d is given in the frame of the hanging
    // place. If that orientation turns z to x, a movement of (0, 0, 2) from (1, 0, 0) ends at (3,
    // 0, 0).
    this->m_xCachedOrientation.RotateVector(d, xMoved);
    // A refresh does not rewrite a fixed value, so adding to it would pile up the movement with
    // every refresh. For the same reason this method may run only once after each StoreCache.
    if (!(this->m_uFlags & Attachment::FLAG_FIXED_POSITION))
        this->m_xCachedPosition += xMoved;
    if (!(this->m_uFlags & Attachment::FLAG_FIXED_ORIENTATION))
        this->m_xCachedOrientation = this->m_xCachedOrientation * r;
}

// The member bodies are in this source file, so each base class in use needs an instantiation
// here; another one would fail to link.
template class Orvan_AnimationAttachment_ChildModel<Orvan_AnimationAttachment>;
template class Orvan_AnimationAttachment_ChildModel<Orvan_AnimationAttachment_BoneRelative>;

// Child model at a marker ------------------------------------------------------

Orvan_AnimationAttachment_Animation::Orvan_AnimationAttachment_Animation(Orvan_Animation* pxChild,
                                                                         bool bDestroyChildWithParent)
    : Orvan_AnimationAttachment_ChildModel(pxChild, bDestroyChildWithParent, true)
{
}

// A copy of a child model at a marker is ray-tested again.
Orvan_AnimationAttachment_Animation::Orvan_AnimationAttachment_Animation(
    const Orvan_AnimationAttachment_Animation* pxOther, Orvan_Animation* pxNewParent)
    : Orvan_AnimationAttachment_ChildModel(pxOther, pxNewParent)
{
    // Needed because KEPT_BY_COPY drops this bit from the copied flags.
    SetFlag(FLAG_RAY_TESTED, true);
}

// Overrides the hash form alone; the base class's name form calls it, so the child gets its parent
// either way.
bool Orvan_AnimationAttachment_Animation::LinkAttachment(Orvan_Animation* pxParent, unsigned int uMarkerHash,
                                                         bool bOwned)
{
    // On failure an owned attachment is gone: nothing of it is touched then.
    if (!Orvan_AnimationAttachment::LinkAttachment(pxParent, uMarkerHash, bOwned))
        return false;
    return Linked(true);
}

Orvan_AnimationAttachment* Orvan_AnimationAttachment_Animation::Clone(Orvan_Animation* pxNewParent)
{
    return FinishClone(new (std::nothrow) Orvan_AnimationAttachment_Animation(this, pxNewParent), pxNewParent);
}

// A time step of zero or more in m_fNextTimeStep replaces the frame time for one update, and a
// negative one means none is waiting. With 0.1 stored and a frame of 0.02, the child advances by
// 0.1 now and by the plain frame time after that. Zero holds the child still for one update.
void Orvan_AnimationAttachment_Animation::Update(float fFrameTime, bool bForce)
{
    if (m_fNextTimeStep >= 0.0f)
    {
        fFrameTime = m_fNextTimeStep;
        m_fNextTimeStep = -1.0f;
    }
    if (m_pxChild != nullptr)
        m_pxChild->UpdateTimers(fFrameTime, bForce);
}

bool Orvan_AnimationAttachment_Animation::UpdateCachedPosition(const Orvan_Hierarchy_Bone_RestFrame* pxFrames,
                                                               const Orvan_Hierarchy_Skin* pxSkin, bool bWorld) const
{
    // On failure the cache still holds its earlier place, which may already include root movement,
    // so none is added.
    if (!Orvan_AnimationAttachment::UpdateCachedPosition(pxFrames, pxSkin, bWorld))
        return false;
    if (m_bApplyMovement)
        AddRootMovement();
    return true;
}

void Orvan_AnimationAttachment_Animation::SetSkin(unsigned int uSkinHash)
{
    if (m_pxChild != nullptr)
        m_pxChild->SetSkin(uSkinHash, false);
}

// Sticky child model ------------------------------------------------------------

Orvan_AnimationAttachment_Sticky::Orvan_AnimationAttachment_Sticky(Orvan_Animation* pxChild,
                                                                   bool bDestroyChildWithParent, unsigned int uBone,
                                                                   const Orvan_Vector_3& xWorldPoint)
    : Orvan_AnimationAttachment_Animation(pxChild, bDestroyChildWithParent), m_uBoneAndState(uBone << 16),
      m_xStickyPoint(xWorldPoint)
{
}

void Orvan_AnimationAttachment_Sticky::Update(float fFrameTime, bool bForce)
{
    // Runs before the child's timers advance, so the point is taken against the pose the child has
    // now. If the bone cannot be located, the next Update tries again.
    if (!(m_uBoneAndState & STATE_POINT_CAPTURED) && m_pxChild != nullptr)
    {
        Orvan_Vector_3 bp;
        Orvan_Matrix_3x3 bM;
        if (m_pxChild->GetBoneLocation(static_cast<int>(GetChildBone()), &bp, &bM, true))
        {
            // The world point in the frame of the child's bone.
            m_xStickyPoint = bM.ApplyTranspose(m_xStickyPoint - bp);
            // Guards against a second conversion, as m_xStickyPoint is overwritten in place. With
            // an unturned bone at (2, 0, 0), the world point (5, 0, 0) becomes (3, 0, 0), and
            // repeating the step would give (1, 0, 0).
            m_uBoneAndState |= STATE_POINT_CAPTURED;
        }
    }
    Orvan_AnimationAttachment_Animation::Update(fFrameTime, bForce);
    // Captured once, after the first update that has both a child and a parent; later turns of
    // either model do not change it.
    if (!(m_uBoneAndState & STATE_ORIENTATION_CAPTURED) && m_pxChild != nullptr && m_pxParent != nullptr)
    {
        m_xRelativeOrientation = m_pxChild->m_xWorldOrientation * m_pxParent->m_xWorldOrientation.Conjugate();
        m_uBoneAndState |= STATE_ORIENTATION_CAPTURED;
    }
}

bool Orvan_AnimationAttachment_Sticky::UpdateCachedPosition(const Orvan_Hierarchy_Bone_RestFrame* pxFrames,
                                                            const Orvan_Hierarchy_Skin* pxSkin, bool bWorld) const
{
    // World placement is also used when the child's own position data is in world space, even if
    // the caller asked for the model frame. The fallback below receives w as well, so both paths
    // agree.
    const bool w = bWorld || (m_pxChild != nullptr && m_pxChild->GetTweenStore().IsPositionDataInWorldspace());
    const u32 uBothCaptured = STATE_POINT_CAPTURED | STATE_ORIENTATION_CAPTURED;
    Orvan_Vector_3 bp;
    Orvan_Matrix_3x3 bM;
    // Until both captures are done the attachment is placed like an ordinary child at its marker.
    // The bone is located last, after the null checks, because the call goes through m_pxChild.
    if ((m_uBoneAndState & uBothCaptured) != uBothCaptured || m_pxChild == nullptr || m_pxParent == nullptr ||
        !m_pxChild->GetBoneLocation(static_cast<int>(GetChildBone()), &bp, &bM, w))
        return Orvan_AnimationAttachment_Animation::UpdateCachedPosition(pxFrames, pxSkin, w);
    const Orvan_Vector_3 s = bM * m_xStickyPoint;
    Orvan_Vector_3 xPosition;
    // Without a marker place the orientation stays as last cached.
    Orvan_Quat xOrientation = m_xCachedOrientation;
    Orvan_Vector_3 mp;
    if (w)
    {
        // The sticky point's present world position. The result is its mirror image through the
        // marker, or through the parent's position when there is no marker: with the marker at x =
        // 4 and the point at x = 5, it is x = 3.
        const Orvan_Vector_3 t = bp + s;
        Orvan_Matrix_3x3 mM;
        if (m_iMarkerIndex >= 0 && m_pxParent->GetMarkerLocation(m_iMarkerIndex, &mp, &mM, true))
        {
            xPosition = mp * 2.0f - t;
            xOrientation.FromMatrix(mM);
        }
        else
        {
            xPosition = m_pxParent->m_xWorldPosition * 2.0f - t;
        }
    }
    else
    {
        Orvan_Vector_3 t;
        // Turns the sticky point into the parent's directions, so that subtracting it from the
        // marker puts the point on the marker. With the marker at (4, 0, 0) and t at (1, 0, 0),
        // the child stands at (3, 0, 0). Without a marker the parent's origin takes its place,
        // which gives -t.
        m_xRelativeOrientation.RotateVector(bp + s, t);
        if (m_iMarkerIndex >= 0 && m_pxParent->GetMarkerLocation(m_iMarkerIndex, &mp, nullptr, false))
            xPosition = mp - t;
        else
            xPosition = -t;
        Orvan_Matrix_3x3 xRelative;
        m_xRelativeOrientation.ToMatrix(xRelative);
        xOrientation.FromMatrix(xRelative);
    }
    // This path returns without AddRootMovement, whatever m_bApplyMovement says. The frame passed
    // is w, matching the branch that computed the position.
    StoreCache(xPosition, xOrientation, w);
    return true;
}

// Child model at a bone offset --------------------------------------------------

Orvan_AnimationAttachment_BoneRelativeAnimation::Orvan_AnimationAttachment_BoneRelativeAnimation(
    Orvan_Animation* pxChild, bool bDestroyChildWithParent, bool bRayTested)
    : Orvan_AnimationAttachment_ChildModel(pxChild, bDestroyChildWithParent, bRayTested)
{
}

// Unlike the copy of a child at a marker, nothing here turns ray testing on again.
Orvan_AnimationAttachment_BoneRelativeAnimation::Orvan_AnimationAttachment_BoneRelativeAnimation(
    const Orvan_AnimationAttachment_BoneRelativeAnimation* pxOther, Orvan_Animation* pxNewParent)
    : Orvan_AnimationAttachment_ChildModel(pxOther, pxNewParent)
{
}

// Hanging and offset are left to the bone-relative base; Linked then gives the child its parent,
// and only on success.
bool Orvan_AnimationAttachment_BoneRelativeAnimation::LinkAttachment_BoneRelative(Orvan_Animation* pxParent,
                                                                                  const Orvan_Vector_3& xOffset,
                                                                                  const Orvan_Quat& xRotation,
                                                                                  int iBone, bool bOwned)
{
    return Linked(Orvan_AnimationAttachment_BoneRelative::LinkAttachment_BoneRelative(pxParent, xOffset, xRotation,
                                                                                      iBone, bOwned));
}

Orvan_AnimationAttachment* Orvan_AnimationAttachment_BoneRelativeAnimation::Clone(Orvan_Animation* pxNewParent)
{
    return FinishClone(new (std::nothrow) Orvan_AnimationAttachment_BoneRelativeAnimation(this, pxNewParent),
                       pxNewParent);
}

// There is no stored time step in this kind, so the child gets the frame time as passed in.
void Orvan_AnimationAttachment_BoneRelativeAnimation::Update(float fFrameTime, bool bForce)
{
    if (m_pxChild != nullptr)
        m_pxChild->UpdateTimers(fFrameTime, bForce);
}

bool Orvan_AnimationAttachment_BoneRelativeAnimation::UpdateCachedPosition(
    const Orvan_Hierarchy_Bone_RestFrame* pxFrames, const Orvan_Hierarchy_Skin* pxSkin, bool bWorld) const
{
    if (!Orvan_AnimationAttachment_BoneRelative::UpdateCachedPosition(pxFrames, pxSkin, bWorld))
        return false;
    // Added after each successful refresh, with no m_bApplyMovement switch as in the marker kind.
    // The base call has to come first, because the movement is added onto the place it has just
    // written.
    AddRootMovement();
    return true;
}
