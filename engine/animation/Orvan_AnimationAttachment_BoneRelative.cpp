/*
 * Places an attachment at a fixed offset from one of its parent's bones. Linking stores the bone
 * and offsets and marks the cached place stale; a later refresh combines them with that bone's
 * frame and caches the result.
 */
#include "engine/animation/Orvan_AnimationAttachment_BoneRelative.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_AnimationAttachment_BoneRelative::Orvan_AnimationAttachment_BoneRelative(
    const Orvan_AnimationAttachment_BoneRelative* pxOther)
    : Orvan_AnimationAttachment(pxOther), m_iBone(pxOther->m_iBone), m_xOffsetPosition(pxOther->m_xOffsetPosition),
      m_xOffsetOrientation(pxOther->m_xOffsetOrientation)
{
}

bool Orvan_AnimationAttachment_BoneRelative::LinkAttachment_BoneRelative(Orvan_Animation* pxParent,
                                                                         const Orvan_Vector_3& xOffset,
                                                                         const Orvan_Quat& xRotation, int iBone,
                                                                         bool bOwned)
{
    // Tested before any member is written, so a refused link leaves the earlier bone and offsets
    // as they were.
    if (pxParent == nullptr)
        return false;
    m_xOffsetPosition = xOffset;
    m_xOffsetOrientation = xRotation;
    m_iBone = iBone;
    LinkToList(pxParent, m_iMarkerIndex, bOwned);
    // A place cached from the old bone or offsets must not pass for current.
    m_uCacheStamp = STALE_CACHE;
    return true;
}

// Returns false with the cache untouched when there is no skin or the bone is out of range.
bool Orvan_AnimationAttachment_BoneRelative::UpdateCachedPosition(const Orvan_Hierarchy_Bone_RestFrame* pxFrames,
                                                                  const Orvan_Hierarchy_Skin* pxSkin, bool bWorld) const
{
    // A later skin may have fewer bones.
    if (pxSkin == nullptr || m_iBone < 0 || static_cast<u32>(m_iBone) >= pxSkin->m_uNumBones ||
        static_cast<u32>(m_iBone) >= MAX_FRAMES)
        return false;
    const Orvan_Hierarchy_Bone_RestFrame& f = pxFrames[m_iBone];
    Orvan_Vector_3 p;
    // The offset is in the bone's frame, so it is turned before the bone's position is added: an
    // offset turned to (0, 1, 0) on a bone at (10, 0, 0) lands at (10, 1, 0).
    f.m_xOrientation.RotateVector(m_xOffsetPosition, p);
    StoreCache(p + f.m_xPosition, f.m_xOrientation * m_xOffsetOrientation, bWorld);
    return true;
}
