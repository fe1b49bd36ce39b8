/*
 * Keeps an attachment in its parent model's linked list and answers where it stands. Linking looks
 * a marker up by name hash, on the parent or on a model hung below it, and stores the marker's
 * index. Place queries pass through RefreshCache, which has the parent refresh when the cache's
 * stamp differs from the parent's bone data stamp; UpdateCachedPosition works out the place and
 * StoreCache writes it. The flags then tell which frame the cached values are in, so they are read
 * after the refresh. An owned attachment must come from new, since linking and unlinking can
 * delete it.
 */
#include "engine/animation/Orvan_AnimationAttachment.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Bits 26 to 31, the six flags taken together.
static constexpr u32 CLEARED_BY_CONSTRUCTION = 0xFC000000u;
// Leaves out FLAG_RAY_TESTED alone. A flag added later is lost in clones unless it is listed here
// too.
static constexpr u32 KEPT_BY_COPY = Orvan_AnimationAttachment::FLAG_OWNED |
                                    Orvan_AnimationAttachment::FLAG_DESTROY_PAYLOAD |
                                    Orvan_AnimationAttachment::FLAG_FIXED_ORIENTATION |
                                    Orvan_AnimationAttachment::FLAG_FIXED_POSITION |
                                    Orvan_AnimationAttachment::FLAG_WORLD_CACHE;

Orvan_AnimationAttachment::Orvan_AnimationAttachment()
{
    m_uFlags &= ~CLEARED_BY_CONSTRUCTION;
}

// Members missing from the list take their defaults from the class, so the copy's stamp is stale
// and its first query refreshes. The orientation is copied because StoreCache does not write it
// while FLAG_FIXED_ORIENTATION is set.
Orvan_AnimationAttachment::Orvan_AnimationAttachment(const Orvan_AnimationAttachment* pxOther)
    : m_iMarkerIndex(pxOther->m_iMarkerIndex), m_iID(pxOther->m_iID),
      m_xCachedOrientation(pxOther->m_xCachedOrientation), m_uFlags(pxOther->m_uFlags & KEPT_BY_COPY),
      m_uRenderFlagsSet(pxOther->m_uRenderFlagsSet), m_uRenderFlagsCleared(pxOther->m_uRenderFlagsCleared)
{
}

// pxParent must not be null, and the attachment must be out of any other list: m_pxNext is
// overwritten here, which would join an old list to the new one. The newest attachment comes first
// in the list.
void Orvan_AnimationAttachment::LinkToList(Orvan_Animation* pxParent, int iMarkerIndex, bool bOwned)
{
    m_pxParent = pxParent;
    m_iMarkerIndex = iMarkerIndex;
    SetFlag(FLAG_OWNED, bOwned);
    m_pxNext = pxParent->m_pxAttachments;
    pxParent->m_pxAttachments = this;
}

bool Orvan_AnimationAttachment::LinkAttachment(Orvan_Animation* pxParent, const char* pszMarker, bool bOwned)
{
    // A virtual call, so a kind that overrides only the hash form handles links by name as well.
    return LinkAttachment(pxParent, Orvan_GetHashID(pszMarker), bOwned);
}

bool Orvan_AnimationAttachment::LinkAttachment(Orvan_Animation* pxParent, unsigned int uMarkerHash, bool bOwned)
{
    if (pxParent != nullptr)
    {
        if (const Orvan_Hierarchy_Skin* pxSkin = pxParent->GetSkin(); pxSkin != nullptr && pxSkin->m_pxMarkers)
        {
            for (u32 i = 0; i < pxSkin->m_uNumMarkers; ++i)
            {
                if (pxSkin->m_pxMarkers[i].m_uNameHash == uMarkerHash)
                {
                    LinkToList(pxParent, static_cast<int>(i), bOwned);
                    // The stamp may date from an earlier parent and happen to equal this one's,
                    // which would pass off the old place as current.
                    m_uCacheStamp = STALE_CACHE;
                    return true;
                }
            }
        }
        // Else on the first model below that has the marker.
        for (Orvan_AnimationAttachment* pxOther = pxParent->m_pxAttachments; pxOther != nullptr;
             pxOther = pxOther->m_pxNext)
        {
            Orvan_Animation* pxChild = pxOther->GetAttachedAnimation();
            // Passes false for owned, because a failed search in one branch would otherwise delete
            // the attachment while the loop still has other branches to try. After success
            // m_pxParent is the model that has the marker, which need not be pxParent.
            if (pxChild != nullptr && pxChild != pxParent && LinkAttachment(pxChild, uMarkerHash, false))
            {
                SetFlag(FLAG_OWNED, bOwned);
                return true;
            }
        }
    }
    // Reached with a null parent too. In the recursive calls bOwned is false, so only the
    // outermost call deletes.
    if (bOwned)
        delete this;
    return false;
}

bool Orvan_AnimationAttachment::LinkAttachment_BoneRelative(Orvan_Animation*, const Orvan_Vector_3&, const Orvan_Quat&,
                                                            int, bool)
{
    return false;
}

// A set m_pxParent does not prove membership: FinishClone fills it in before the copy is reachable
// from the new parent's list.
bool Orvan_AnimationAttachment::IsInParentList() const
{
    if (m_pxParent == nullptr)
        return false;
    for (const Orvan_AnimationAttachment* pxOther = m_pxParent->m_pxAttachments; pxOther != nullptr;
         pxOther = pxOther->m_pxNext)
    {
        if (pxOther == this)
            return true;
    }
    return false;
}

// Walks the links rather than the nodes, so removing the head needs no special case. An attachment
// that is not found keeps its parent pointer and is not deleted. When it is owned, the object is
// gone on return.
void Orvan_AnimationAttachment::UnlinkAttachment()
{
    if (m_pxParent == nullptr)
        return;
    Orvan_AnimationAttachment** ppxLink = &m_pxParent->m_pxAttachments;
    while (*ppxLink != nullptr && *ppxLink != this)
        ppxLink = &(*ppxLink)->m_pxNext;
    if (*ppxLink == nullptr)
        return;
    *ppxLink = m_pxNext;
    m_pxParent = nullptr;
    m_pxNext = nullptr;
    if (m_uFlags & FLAG_OWNED)
        delete this;
}

// False does not withdraw ownership: an attachment that is already owned is still deleted. The
// inner call is virtual, so a derived kind's unlinking runs as well.
void Orvan_AnimationAttachment::UnlinkAttachment(bool bDelete)
{
    if (bDelete)
        m_uFlags |= FLAG_OWNED;
    UnlinkAttachment();
}

bool Orvan_AnimationAttachment::LOSTest(const Orvan_Vector_3&, Orvan_Matrix_3x3, const Orvan_LOS_InputData*,
                                        Orvan_LOS_OutputData*) const
{
    return false;
}

// Recurses through the virtual Clone, so each attachment is copied as its own kind and the order
// is kept. From A, B, C with no memory for B, the result is the copy of A followed by the copy of
// C. The caller must store the returned head in the new parent, as this does not touch its list.
// Marker indices are carried over without a new search, so the new parent's skin needs the same
// marker order.
Orvan_AnimationAttachment* Orvan_AnimationAttachment::FinishClone(Orvan_AnimationAttachment* pxCopy,
                                                                  Orvan_Animation* pxNewParent)
{
    if (pxCopy == nullptr)
        return m_pxNext ? m_pxNext->Clone(pxNewParent) : nullptr;
    pxCopy->m_pxParent = pxNewParent;
    if (m_pxNext != nullptr)
        pxCopy->m_pxNext = m_pxNext->Clone(pxNewParent);
    return pxCopy;
}

Orvan_AnimationAttachment* Orvan_AnimationAttachment::Clone(Orvan_Animation* pxNewParent)
{
    return FinishClone(new (std::nothrow) Orvan_AnimationAttachment(this), pxNewParent);
}

int Orvan_AnimationAttachment::GetBoneID() const
{
    const Orvan_Hierarchy_Skin* pxSkin = m_pxParent ? m_pxParent->GetSkin() : nullptr;
    if (pxSkin == nullptr || m_iMarkerIndex < 0 || static_cast<u32>(m_iMarkerIndex) >= pxSkin->m_uNumMarkers)
        return -1;
    const u32 uBone = pxSkin->m_pxMarkers[m_iMarkerIndex].m_uBone;
    return uBone == Orvan_Hierarchy_Marker_Point::NO_BONE ? -1 : static_cast<int>(uBone);
}

void Orvan_AnimationAttachment::StoreCache(const Orvan_Vector_3& xPosition, const Orvan_Quat& xOrientation,
                                           bool bWorld) const
{
    if (!(m_uFlags & FLAG_FIXED_POSITION))
        m_xCachedPosition = xPosition;
    if (!(m_uFlags & FLAG_FIXED_ORIENTATION))
        m_xCachedOrientation = xOrientation;
    // The stamp moves on even when both values are fixed, so a fixed attachment counts as fresh
    // too.
    m_uCacheStamp = m_pxParent ? m_pxParent->m_uBoneDataStamp : STALE_CACHE;
    SetFlag(FLAG_WORLD_CACHE, bWorld);
}

// Turns the marker's position by the bone's orientation, then adds the bone's position. With a
// marker at (1, 0, 0) and a bone at (0, 5, 0) that turns x to y, the turned point is (0, 1, 0) and
// the result (0, 6, 0). The result is in whatever frame pxFrames is in, which bWorld must state
// correctly.
bool Orvan_AnimationAttachment::UpdateCachedPosition(const Orvan_Hierarchy_Bone_RestFrame* pxFrames,
                                                     const Orvan_Hierarchy_Skin* pxSkin, bool bWorld) const
{
    if (pxSkin == nullptr || m_iMarkerIndex < 0 || static_cast<u32>(m_iMarkerIndex) >= pxSkin->m_uNumMarkers)
        return false;
    const Orvan_Hierarchy_Marker_Point& rxMarker = pxSkin->m_pxMarkers[m_iMarkerIndex];
    Orvan_Vector_3 p = rxMarker.m_xPosition;
    Orvan_Quat q(0.0f, 0.0f, 0.0f, 1.0f);
    if (!(m_uFlags & FLAG_FIXED_ORIENTATION))
        q.FromMatrix(rxMarker.m_xOrientation);
    // Both limits are checked before pxFrames is indexed; a bone number beyond either is treated
    // like no bone.
    if (rxMarker.m_uBone < Orvan_Animation::MAX_WORKSPACE_BONES && rxMarker.m_uBone < pxSkin->m_uNumBones)
    {
        const Orvan_Hierarchy_Bone_RestFrame& rxFrame = pxFrames[rxMarker.m_uBone];
        Orvan_Vector_3 xTurned;
        rxFrame.m_xOrientation.RotateVector(p, xTurned);
        p = xTurned + rxFrame.m_xPosition;
        q = rxFrame.m_xOrientation * q;
    }
    else
    {
        // A marker without a bone is in the model frame.
        bWorld = false;
    }
    StoreCache(p, q, bWorld);
    return true;
}

bool Orvan_AnimationAttachment::RefreshCache() const
{
    if (m_pxParent == nullptr)
        return false;
    if (m_uCacheStamp != m_pxParent->m_uBoneDataStamp)
        m_pxParent->UpdateAttachmentLocations();
    // Compared again because an attachment without a valid place leaves its cache and stamp
    // untouched, and the query must then fail.
    return m_uCacheStamp == m_pxParent->m_uBoneDataStamp;
}

bool Orvan_AnimationAttachment::GetParentRelativePosition(Orvan_Vector_3* pxPosition,
                                                          Orvan_Matrix_3x3* pxOrientation) const
{
    if (!RefreshCache())
        return false;
    // The conjugate is the inverse only for a unit quaternion, so the parent's world orientation
    // must be normalised.
    const Orvan_Quat xInverse = m_pxParent->m_xWorldOrientation.Conjugate();
    const bool bWorldPosition = (m_uFlags & (FLAG_WORLD_CACHE | FLAG_FIXED_POSITION)) != 0;
    // Tested apart from the position because the cache can be mixed: with FLAG_FIXED_ORIENTATION
    // alone, the orientation is in the world frame and the position in the model frame. For a
    // parent at (10, 0, 0) without rotation, a world position of (12, 0, 0) comes out as (2, 0,
    // 0).
    const bool bWorldOrientation = (m_uFlags & (FLAG_WORLD_CACHE | FLAG_FIXED_POSITION | FLAG_FIXED_ORIENTATION)) != 0;
    if (pxPosition != nullptr)
    {
        if (bWorldPosition)
            xInverse.RotateVector(m_xCachedPosition - m_pxParent->m_xWorldPosition, *pxPosition);
        else
            *pxPosition = m_xCachedPosition;
    }
    if (pxOrientation != nullptr)
        (bWorldOrientation ? xInverse * m_xCachedOrientation : m_xCachedOrientation).ToMatrix(*pxOrientation);
    return true;
}

bool Orvan_AnimationAttachment::GetWorldRelativePosition(Orvan_Vector_3* pxPosition,
                                                         Orvan_Matrix_3x3* pxOrientation) const
{
    if (!RefreshCache())
        return false;
    const Orvan_Quat& Q = m_pxParent->m_xWorldOrientation;
    const bool bWorldPosition = (m_uFlags & (FLAG_WORLD_CACHE | FLAG_FIXED_POSITION)) != 0;
    const bool bWorldOrientation = (m_uFlags & (FLAG_WORLD_CACHE | FLAG_FIXED_POSITION | FLAG_FIXED_ORIENTATION)) != 0;
    if (pxPosition != nullptr)
    {
        if (bWorldPosition)
        {
            *pxPosition = m_xCachedPosition;
        }
        else
        {
            Q.RotateVector(m_xCachedPosition, *pxPosition);
            *pxPosition += m_pxParent->m_xWorldPosition;
        }
    }
    if (pxOrientation != nullptr)
        (bWorldOrientation ? m_xCachedOrientation : Q * m_xCachedOrientation).ToMatrix(*pxOrientation);
    return true;
}

bool Orvan_AnimationAttachment::GetPosition(Orvan_Vector_3* pxPosition, Orvan_Matrix_3x3* pxOrientation) const
{
    // Has to precede the flag test below, as a refresh can change FLAG_WORLD_CACHE and with it the
    // frame of the answer.
    if (!RefreshCache())
        return false;
    if (m_uFlags & (FLAG_WORLD_CACHE | FLAG_FIXED_POSITION))
        return GetWorldRelativePosition(pxPosition, pxOrientation);
    return GetParentRelativePosition(pxPosition, pxOrientation);
}

void Orvan_AnimationAttachment::SetWorldRelativeOrientation(const Orvan_Quat& xOrientation)
{
    m_xCachedOrientation = xOrientation;
    m_uCacheStamp = STALE_CACHE;
    m_uFlags |= FLAG_FIXED_ORIENTATION;
}

void Orvan_AnimationAttachment::SetHidden(bool bHidden)
{
    m_uRenderFlagsSet = bHidden ? (m_uRenderFlagsSet | RENDER_HIDDEN) : (m_uRenderFlagsSet & ~RENDER_HIDDEN);
}

// The reach e is the farthest point of the attachment's sphere from the present centre. With
// radius 4, an attachment sphere of radius 2 whose centre is 1 away reaches 3, so nothing changes.
void Orvan_AnimationAttachment::UpdateBoundingSphere(Orvan_Vector_3& rxCentre, float& rfRadius) const
{
    Orvan_Vector_3 c;
    float r = 0.0f;
    if (!GetBoundingSphere(c, r))
        return;
    const Orvan_Vector_3 d = c - rxCentre;
    const float e = d.Length() + r;
    if (e > rfRadius)
    {
        rxCentre += d * 0.5f;
        rfRadius = 0.5f * (rfRadius + e);
    }
}

void Orvan_AnimationAttachment::Render(unsigned int uRenderFlags)
{
    Orvan_Vector_3 xPosition;
    Orvan_Matrix_3x3 xOrientation;
    // Forced flags are added last and win over cleared ones. Passing 0x6 with 0x2 cleared and
    // RENDER_HIDDEN forced gives 0x02000004. Without a valid place nothing is drawn.
    if (GetWorldRelativePosition(&xPosition, &xOrientation))
        Render(xPosition, xOrientation, m_uRenderFlagsSet | (uRenderFlags & ~m_uRenderFlagsCleared));
}
