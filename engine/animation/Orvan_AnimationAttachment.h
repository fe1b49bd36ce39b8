#pragma once
// Something that hangs on an animated model: the base of the attachment
// kinds. Only the list, ownership, copying and the calls a model makes on
// its attachments exist so far; linking at markers and bones, the place
// cache and the kinds that carry models and effects are not built yet.
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Animation;

class Orvan_AnimationAttachment
{
public:
    static constexpr u32 FLAG_OWNED = 0x80000000u;
    static constexpr u32 FLAG_DESTROY_PAYLOAD = 0x40000000u;
    static constexpr u32 FLAG_RAY_TESTED = 0x20000000u;
    static constexpr u32 FLAG_FIXED_ORIENTATION = 0x10000000u;
    static constexpr u32 FLAG_FIXED_POSITION = 0x08000000u;
    static constexpr u32 FLAG_WORLD_CACHE = 0x04000000u;
    static constexpr u32 STALE_CACHE = 0xFFFFFFFEu;

    Orvan_AnimationAttachment();
    // The copy for Clone: parent and next null, cache stale, ray-tested cleared.
    explicit Orvan_AnimationAttachment(const Orvan_AnimationAttachment* pxOther);
    // Does not unlink: an attachment is unlinked before it is deleted.
    virtual ~Orvan_AnimationAttachment() = default;
    Orvan_AnimationAttachment(const Orvan_AnimationAttachment&) = delete;
    Orvan_AnimationAttachment& operator=(const Orvan_AnimationAttachment&) = delete;

    // Out of the parent's list; deleted when owned.
    virtual void UnlinkAttachment();
    virtual bool NeedsDeleting() const { return false; }
    // A copy of this attachment and of every one after it, for a new parent.
    virtual Orvan_AnimationAttachment* Clone(Orvan_Animation* pxNewParent);
    virtual Orvan_Animation* GetAttachedAnimation() const { return nullptr; }
    virtual void Update(float fFrameTime, bool bForce) {}
    virtual void SetAlpha(float fAlpha, bool bAttachments) {}
    virtual void SetRGB(float fRed, float fGreen, float fBlue, bool bAttachments) {}
    virtual void OnParentDeletion() {}

    void SetID(int iID) { m_iID = iID; }
    int GetID() const { return m_iID; }
    // With true the attachment becomes owned first, so that it is deleted.
    void UnlinkAttachment(bool bDelete);
    // Draws in the world frame with the forced and masked render flags.
    void Render(unsigned int uRenderFlags);
    // Hangs the attachment at the head of the model's list.
    void LinkToList(Orvan_Animation* pxParent, int iMarkerIndex, bool bOwned);

    Orvan_Animation* m_pxParent = nullptr;
    Orvan_AnimationAttachment* m_pxNext = nullptr;
    int m_iMarkerIndex = -1;
    int m_iID = 0;
    Orvan_Vector_3 m_xCachedPosition{0.0f, 0.0f, 0.0f};
    Orvan_Quat m_xCachedOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    u32 m_uCacheStamp = STALE_CACHE;
    u32 m_uFlags = 0;
    u32 m_uRenderFlagsSet = 0;
    u32 m_uRenderFlagsCleared = 0;
};

// An attachment that carries another animated model, which then follows its
// parent. Linking at a marker or bone hangs it in the parent's list; where
// on the parent it sits waits for markers and bones.
class Orvan_AnimationAttachment_Animation : public Orvan_AnimationAttachment
{
public:
    // Hides the attachment.
    static constexpr u32 FLAG_HIDDEN = 0x2000000u;

    Orvan_AnimationAttachment_Animation(Orvan_Animation* pxChild, bool bUnused);
    ~Orvan_AnimationAttachment_Animation() override;

    // Hangs the attachment on the parent at the marker or bone of the hash,
    // owned by the parent's list with bOwned; false without a parent or a
    // child, or when the child is the parent.
    virtual bool LinkAttachment(Orvan_Animation* pxParent, unsigned int uMarkerHash, bool bOwned);
    void UnlinkAttachment() override;
    Orvan_Animation* GetAttachedAnimation() const override { return m_pxChild; }
    void OnParentDeletion() override;

protected:
    Orvan_Animation* m_pxChild;
};

// A carried model stuck at a point of the parent, with an offset.
class Orvan_AnimationAttachment_Sticky : public Orvan_AnimationAttachment_Animation
{
public:
    Orvan_AnimationAttachment_Sticky(Orvan_Animation* pxChild, bool bUnused, unsigned int uStickyID,
                                     const Orvan_Vector_3& xOffset);

    unsigned int GetStickyID() const { return m_uStickyID; }
    const Orvan_Vector_3& GetOffset() const { return m_xOffset; }

private:
    unsigned int m_uStickyID;
    Orvan_Vector_3 m_xOffset;
};

