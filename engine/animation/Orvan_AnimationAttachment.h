#pragma once
// Something that hangs on an animated model: a child model, a light corona,
// a particle effect. It sits at one of the parent's skin markers or at an
// offset from one of its bones, follows the parent's pose and is updated,
// drawn, bounded and ray-tested by the parent. A model keeps its attachments
// in a singly linked list, and a child model can carry attachments of its
// own, so attachments form a tree of models.
//
// The attachment's place is cached (position and quaternion, in the parent's
// model frame or in the world frame) and refreshed for all attachments at
// once the first time it is asked for after a pose evaluation.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Animation;
class Orvan_Hierarchy_Bone_RestFrame;
class Orvan_Hierarchy_Skin;
class Orvan_LOS_InputData;
class Orvan_LOS_OutputData;
class Orvan_Shadow;

class Orvan_AnimationAttachment
{
public:
    // Flags; bits 0 to 25 are not used.
    static constexpr u32 FLAG_OWNED = 0x80000000u;            // unlinking deletes it
    static constexpr u32 FLAG_DESTROY_PAYLOAD = 0x40000000u;  // the kind destroys what it carries
    static constexpr u32 FLAG_RAY_TESTED = 0x20000000u;       // the parent's ray test tests it
    static constexpr u32 FLAG_FIXED_ORIENTATION = 0x10000000u; // a world orientation refreshes keep
    static constexpr u32 FLAG_FIXED_POSITION = 0x08000000u;   // a world position refreshes keep
    static constexpr u32 FLAG_WORLD_CACHE = 0x04000000u;      // the last refresh wrote world values
    static constexpr u32 STALE_CACHE = 0xFFFFFFFEu;
    // Forced render flag: the carried model is posed but not drawn.
    static constexpr u32 RENDER_HIDDEN = 0x02000000u;
    // The parent's bone frames a refresh works from.
    static constexpr u32 MAX_FRAMES = 45;

    Orvan_AnimationAttachment();
    // The copy for Clone: parent and next null, cache stale, ray-tested cleared.
    explicit Orvan_AnimationAttachment(const Orvan_AnimationAttachment* pxOther);
    // Does not unlink: an attachment is unlinked before it is deleted.
    virtual ~Orvan_AnimationAttachment() = default;
    Orvan_AnimationAttachment(const Orvan_AnimationAttachment&) = delete;
    Orvan_AnimationAttachment& operator=(const Orvan_AnimationAttachment&) = delete;

    // Hangs on the first model of the parent's tree (the parent first, then
    // depth first through its attached models) whose skin has the marker.
    // On failure an owned attachment deletes itself: the caller must not
    // touch it after false.
    virtual bool LinkAttachment(Orvan_Animation* pxParent, const char* pszMarker, bool bOwned);
    virtual bool LinkAttachment(Orvan_Animation* pxParent, unsigned int uMarkerHash, bool bOwned);
    // Out of the parent's list; deleted when owned.
    virtual void UnlinkAttachment();
    virtual bool LinkAttachment_BoneRelative(Orvan_Animation* pxParent, const Orvan_Vector_3& xOffset,
                                             const Orvan_Quat& xRotation, int iBone, bool bOwned);
    virtual bool NeedsDeleting() const { return false; }
    virtual bool LOSTest(const Orvan_Vector_3& xPosition, Orvan_Matrix_3x3 xOrientation,
                         const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const;
    // A copy of this attachment and of every one after it, for a new parent.
    virtual Orvan_AnimationAttachment* Clone(Orvan_Animation* pxNewParent);
    virtual Orvan_Animation* GetAttachedAnimation() const { return nullptr; }
    virtual void Update(float fFrameTime, bool bForce) {}
    virtual void SetAlpha(float fAlpha, bool bAttachments) {}
    virtual void SetRGB(float fRed, float fGreen, float fBlue, bool bAttachments) {}
    // The parent's bone the attachment sits on; -1 for none.
    virtual int GetBoneID() const;
    // Refreshes the cache from the parent's bone frames; false when the
    // attachment has no valid place (the cache is then untouched).
    virtual bool UpdateCachedPosition(const Orvan_Hierarchy_Bone_RestFrame* pxFrames, const Orvan_Hierarchy_Skin* pxSkin,
                                      bool bWorld) const;
    virtual void Render(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, unsigned int uRenderFlags) {}
    virtual void RenderShadow(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                              unsigned int uRenderFlags)
    {
    }
    virtual void RenderShadow(Orvan_Shadow&, const Orvan_Vector_3&, const Orvan_Matrix_3x3&, unsigned int) const {}
    virtual bool GetBoundingSphere(Orvan_Vector_3& rxCentre, float& rfRadius) const { return false; }
    virtual void OnParentDeletion() {}

    void SetID(int iID) { m_iID = iID; }
    int GetID() const { return m_iID; }
    int GetMarkerIndex() const { return m_iMarkerIndex; }
    // With true the attachment becomes owned first, so that it is deleted.
    void UnlinkAttachment(bool bDelete);
    // The place: parent-relative or world per the cache's frame; false
    // without a parent or a place. Null outputs are skipped.
    bool GetPosition(Orvan_Vector_3* pxPosition, Orvan_Matrix_3x3* pxOrientation) const;
    bool GetParentRelativePosition(Orvan_Vector_3* pxPosition, Orvan_Matrix_3x3* pxOrientation) const;
    bool GetWorldRelativePosition(Orvan_Vector_3* pxPosition, Orvan_Matrix_3x3* pxOrientation) const;
    // A world orientation that refreshes keep.
    void SetWorldRelativeOrientation(const Orvan_Quat& xOrientation);
    // The forced hidden render flag: posed but not drawn.
    void SetHidden(bool bHidden);
    bool IsHidden() const { return (m_uRenderFlagsSet & RENDER_HIDDEN) != 0; }
    // Grows the parent's bounding sphere by the attachment's (cheaply).
    void UpdateBoundingSphere(Orvan_Vector_3& rxCentre, float& rfRadius) const;
    // Draws in the world frame with the forced and cleared render flags.
    void Render(unsigned int uRenderFlags);
    // Hangs the attachment at the head of the model's list.
    void LinkToList(Orvan_Animation* pxParent, int iMarkerIndex, bool bOwned);

    Orvan_Animation* m_pxParent = nullptr;
    Orvan_AnimationAttachment* m_pxNext = nullptr;
    int m_iMarkerIndex = -1;
    int m_iID = 0;
    mutable Orvan_Vector_3 m_xCachedPosition{0.0f, 0.0f, 0.0f};
    mutable Orvan_Quat m_xCachedOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    mutable u32 m_uCacheStamp = STALE_CACHE;
    mutable u32 m_uFlags = 0;
    u32 m_uRenderFlagsSet = 0;
    u32 m_uRenderFlagsCleared = 0;

protected:
    // Whether the attachment stands in its parent's list.
    bool IsInParentList() const;
    // Refreshes the cache when the parent's pose moved on; false when it
    // cannot be had.
    bool RefreshCache() const;
    // Writes a refreshed place, keeping what the fixed bits hold.
    void StoreCache(const Orvan_Vector_3& xPosition, const Orvan_Quat& xOrientation, bool bWorld) const;
    // Hangs the copy on the new parent with the rest of the list cloned
    // behind it; without a copy (no memory) the rest alone.
    Orvan_AnimationAttachment* FinishClone(Orvan_AnimationAttachment* pxCopy, Orvan_Animation* pxNewParent);
    void SetFlag(u32 uFlag, bool bSet) const { m_uFlags = bSet ? (m_uFlags | uFlag) : (m_uFlags & ~uFlag); }
};
