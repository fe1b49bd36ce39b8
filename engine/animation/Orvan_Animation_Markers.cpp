// Orvan_Animation: markers, bones, linked child models, the bone workspace
// and the model's ray test.
#include "engine/animation/Orvan_Animation.h"

#include "engine/animation/Orvan_AnimationAttachment_Animation.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_LOS.h"

#include <new>

// A refresh's frames and the bone workspace cover the same bones.
static_assert(Orvan_AnimationAttachment::MAX_FRAMES == Orvan_Animation::MAX_WORKSPACE_BONES);

namespace
{
Orvan_Matrix_3x3 MatrixOf(const Orvan_Quat& q)
{
    Orvan_Matrix_3x3 M;
    q.ToMatrix(M);
    return M;
}

// Takes a position and orientation given in the parent's frame and moves them, in place, into the
// frame the parent itself is given in. For a parent at (10, 0, 0) turned 180 degrees about z, a
// position of (1, 0, 0) turns to (-1, 0, 0) and ends at (9, 0, 0).
void Compose(const Orvan_Vector_3& xParentPosition, const Orvan_Quat& xParentOrientation, Orvan_Vector_3& rxPosition,
             Orvan_Quat& rxOrientation)
{
    Orvan_Vector_3 xTurned;
    xParentOrientation.RotateVector(rxPosition, xTurned);
    rxPosition = xTurned + xParentPosition;
    // The parent stands on the left: the child's turn applies first, then the parent's. Swapping
    // them gives a different orientation.
    rxOrientation = xParentOrientation * rxOrientation;
}

// Either output may be null when the caller wants only the other.
void Write(const Orvan_Vector_3& p, const Orvan_Matrix_3x3& M, Orvan_Vector_3* pxPosition,
           Orvan_Matrix_3x3* pxOrientation)
{
    if (pxPosition != nullptr)
        *pxPosition = p;
    if (pxOrientation != nullptr)
        *pxOrientation = M;
}

// A hit on a sphere: no bone, no attachment, the normal from the centre.
void WriteSphereHit(float t, const Orvan_Vector_3& xCentre, const Orvan_LOS_InputData* pxInput,
                    Orvan_LOS_OutputData* pxOutput)
{
    pxOutput->m_iBoneIndex = -1;
    pxOutput->m_iAttachmentID = -1;
    pxOutput->m_fFraction = t;
    // The fraction runs along the whole ray, so start plus delta times t is the point that was
    // hit. Less the centre, it points outward from the sphere.
    Orvan_Vector_3 xNormal = pxInput->m_xStart + pxInput->m_xDelta * t - xCentre;
    xNormal.Normalise();
    pxOutput->m_xNormal = xNormal;
    pxOutput->m_uFlags = 0;
    pxOutput->m_uMaterial = 0xFFFF;
}

// The bones that both the skin and the pose have, at most the 45 of the
// workspace and the frame arrays.
u32 PosedBones(const Orvan_Hierarchy_Skin& rxSkin, const Orvan_Hierarchy_Tween& rxTween)
{
    // A skin of 30 bones with a pose of 20 gives 20; a skin of 60 with a pose of 50 gives 45.
    u32 uBones = rxSkin.m_uNumBones < rxTween.GetNumberOfBones() ? rxSkin.m_uNumBones : rxTween.GetNumberOfBones();
    return uBones < Orvan_Animation::MAX_WORKSPACE_BONES ? uBones : Orvan_Animation::MAX_WORKSPACE_BONES;
}

// True only for a hit nearer than the one already in the output, so m_fFraction must be set before
// the call. On a tie the earlier hit stays. The output itself is not written here.
bool HitsSphereFirst(const Orvan_Vector_3& xCentre, float fRadius, const Orvan_LOS_InputData* pxInput,
                     Orvan_LOS_OutputData* pxOutput, float& rfT)
{
    return Orvan_Maths::RayIntersectsSphere(pxInput->m_xStart, pxInput->m_xDelta, xCentre, fRadius, &rfT, false) &&
           rfT < pxOutput->m_fFraction;
}
} // namespace

// Gives the bone's frame in the space the pose is held in: world for a world-space pose, otherwise
// the model's. It does not check that the pose is valid; its callers do that first. On false the
// outputs are untouched.
bool Orvan_Animation::GetBoneFrame(u32 uBone, Orvan_Vector_3& rxPosition, Orvan_Quat& rxOrientation) const
{
    const Orvan_Hierarchy_Tween& rxTween = GetTweenStore();
    if (m_pxSkin == nullptr || uBone >= m_pxSkin->m_uNumBones || uBone >= rxTween.GetNumberOfBones())
        return false;
    rxPosition = rxTween.m_pxBones[uBone].m_xPosition;
    rxOrientation = rxTween.m_pxBones[uBone].m_xOrientation;
    // In a world-space pose each bone is already complete, and applying its parents would move it
    // twice.
    if (rxTween.IsPositionDataInWorldspace() || m_pxSkin->m_puParents == nullptr)
        return true;
    // Climbs from the bone to the root, applying one parent at a time. For bone 5 with parent 2,
    // whose parent is 0, it applies bone 2, then bone 0, and stops.
    for (u32 b = uBone; b > 0;)
    {
        const u32 uParent = m_pxSkin->m_puParents[b];
        // Parents come before their children.
        if (uParent >= b)
            break;
        const Orvan_Hierarchy_TweenStore_BoneData& rxParent = rxTween.m_pxBones[uParent];
        Compose(rxParent.m_xPosition, rxParent.m_xOrientation, rxPosition, rxOrientation);
        b = uParent;
    }
    return true;
}

void Orvan_Animation::ToWorld(Orvan_Vector_3& rxPosition, Orvan_Quat& rxOrientation) const
{
    Compose(m_xWorldPosition, m_xWorldOrientation, rxPosition, rxOrientation);
}

// The reverse of ToWorld, so the steps are reversed too: first take off the model's position, then
// undo its turn. The conjugate undoes a turn only for a quaternion of unit length.
void Orvan_Animation::ToModel(Orvan_Vector_3& rxPosition, Orvan_Quat& rxOrientation) const
{
    const Orvan_Quat xInverse = m_xWorldOrientation.Conjugate();
    Orvan_Vector_3 xLocal;
    xInverse.RotateVector(rxPosition - m_xWorldPosition, xLocal);
    rxPosition = xLocal;
    rxOrientation = xInverse * rxOrientation;
}

// Unlike the marker query, this does not build a missing pose; it returns false and leaves the
// outputs alone.
bool Orvan_Animation::GetBoneLocation(int iBone, Orvan_Vector_3* pxPosition, Orvan_Matrix_3x3* pxOrientation,
                                      bool bWorld) const
{
    Orvan_Vector_3 p;
    Orvan_Quat q;
    if (iBone < 0 || !GetTweenStore().IsPositionDataValid() || !GetBoneFrame(static_cast<u32>(iBone), p, q))
        return false;
    // A conversion is needed only when the space asked for differs from the one the pose is held
    // in.
    const bool bWorldPose = GetTweenStore().IsPositionDataInWorldspace();
    if (bWorld && !bWorldPose)
        ToWorld(p, q);
    else if (!bWorld && bWorldPose)
        ToModel(p, q);
    Write(p, MatrixOf(q), pxPosition, pxOrientation);
    return true;
}

// The position and orientation come in the model's frame and leave in the bone's, so that
// composing the bone's frame with the result gives the input back. For an unturned bone at (0, 0,
// 2), the point (1, 0, 2) becomes (1, 0, 0).
bool Orvan_Animation::GetBoneRelativePositionAndOrientation(const Orvan_Vector_3& xPosition,
                                                            const Orvan_Quat& xOrientation, int iBone,
                                                            Orvan_Vector_3& rxRelativePosition,
                                                            Orvan_Quat& rxRelativeOrientation) const
{
    Orvan_Vector_3 P;
    Orvan_Quat Q;
    if (iBone < 0 || !GetTweenStore().IsPositionDataValid() || !GetBoneFrame(static_cast<u32>(iBone), P, Q))
        return false;
    // A pose held in world space is brought into the model frame first.
    if (GetTweenStore().IsPositionDataInWorldspace())
        ToModel(P, Q);
    const Orvan_Quat xInverse = Q.Conjugate();
    xInverse.RotateVector(xPosition - P, rxRelativePosition);
    rxRelativeOrientation = xInverse * xOrientation;
    return true;
}

bool Orvan_Animation::GetMarkerLocation(int iMarker, Orvan_Vector_3* pxPosition, Orvan_Matrix_3x3* pxOrientation,
                                        bool bWorld) const
{
    if (m_pxSkin == nullptr || m_pxSkin->m_pxMarkers == nullptr || iMarker < 0 ||
        static_cast<u32>(iMarker) >= m_pxSkin->m_uNumMarkers)
        return false;
    if (!GetTweenStore().IsPositionDataValid())
    {
        // The one query that makes the pose; a side effect of a const query.
        Orvan_Animation* pxSelf = const_cast<Orvan_Animation*>(this);
        pxSelf->UpdateBoundingBox(m_xWorldPosition, MatrixOf(m_xWorldOrientation));
        pxSelf->UpdateBoneData(1, m_pxSkin->m_uNumBones - 1);
        // Marked valid so that later queries use this pose again instead of rebuilding it, and as
        // not in world space so that they still apply the parents and the model's own position.
        pxSelf->GetTweenStore().SetPositionDataValid(true);
        pxSelf->GetTweenStore().SetPositionDataInWorldspace(false);
    }
    const Orvan_Hierarchy_Marker_Point& rxMarker = m_pxSkin->m_pxMarkers[iMarker];
    Orvan_Vector_3 p = rxMarker.m_xPosition;
    Orvan_Quat q;
    q.FromMatrix(rxMarker.m_xOrientation);
    // A marker without a bone is placed in the model's frame, whatever space the pose is in. Only
    // a marker composed with a bone takes on the pose's space.
    bool bInWorld = false;
    Orvan_Vector_3 xBonePosition;
    Orvan_Quat xBoneOrientation;
    // A marker whose bone the pose lacks counts as one without a bone.
    if (rxMarker.m_uBone != Orvan_Hierarchy_Marker_Point::NO_BONE &&
        GetBoneFrame(rxMarker.m_uBone, xBonePosition, xBoneOrientation))
    {
        Compose(xBonePosition, xBoneOrientation, p, q);
        bInWorld = GetTweenStore().IsPositionDataInWorldspace();
    }
    if (bWorld && !bInWorld)
        ToWorld(p, q);
    else if (!bWorld && bInWorld)
        ToModel(p, q);
    Write(p, MatrixOf(q), pxPosition, pxOrientation);
    return true;
}

bool Orvan_Animation::GetMarkerLocation(const char* pszMarker, Orvan_Vector_3* pxPosition,
                                        Orvan_Matrix_3x3* pxOrientation, bool bWorld, int iAttachmentID) const
{
    return GetMarkerLocationFromHash(Orvan_GetHashID(pszMarker), pxPosition, pxOrientation, bWorld, iAttachmentID);
}

// With an ID of -1 this model's own markers are searched first, then those of the attached models
// in list order, and the first match wins. With another ID the own markers are passed over and
// only attachments with that ID are searched.
bool Orvan_Animation::GetMarkerLocationFromHash(unsigned int uMarkerHash, Orvan_Vector_3* pxPosition,
                                                Orvan_Matrix_3x3* pxOrientation, bool bWorld, int iAttachmentID) const
{
    if (m_pxSkin == nullptr)
        return false;
    if (iAttachmentID == -1 && m_pxSkin->m_pxMarkers != nullptr)
    {
        for (u32 i = 0; i < m_pxSkin->m_uNumMarkers; ++i)
        {
            if (m_pxSkin->m_pxMarkers[i].m_uNameHash == uMarkerHash)
                return GetMarkerLocation(static_cast<int>(i), pxPosition, pxOrientation, bWorld);
        }
    }
    for (const Orvan_AnimationAttachment* pxAttachment = m_pxAttachments; pxAttachment != nullptr;
         pxAttachment = pxAttachment->m_pxNext)
    {
        const Orvan_Animation* pxChild = pxAttachment->GetAttachedAnimation();
        // A model attached to itself would otherwise recurse without end.
        if ((iAttachmentID != -1 && pxAttachment->GetID() != iAttachmentID) || pxChild == nullptr || pxChild == this)
            continue;
        Orvan_Vector_3 p, a;
        Orvan_Matrix_3x3 M, A;
        // The child is asked in its own model frame, since its place in this model comes from the
        // attachment. The ID of -1 lets the search below cover the child's own markers and
        // everything attached to it.
        if (!pxChild->GetMarkerLocationFromHash(uMarkerHash, &p, &M, false, -1) ||
            !pxAttachment->GetParentRelativePosition(&a, &A))
            continue;
        // From the child's frame into this model's. With the attachment at (0, 0, 1) and no turn,
        // a marker at (0, 0, 2) in the child ends at (0, 0, 3).
        Orvan_Vector_3 xPosition = A * p + a;
        Orvan_Matrix_3x3 xOrientation = A * M;
        if (bWorld)
        {
            // The model's own world frame goes on last, over a result already in model space.
            const Orvan_Matrix_3x3 xModel = MatrixOf(m_xWorldOrientation);
            xPosition = xModel * xPosition + m_xWorldPosition;
            xOrientation = xModel * xOrientation;
        }
        Write(xPosition, xOrientation, pxPosition, pxOrientation);
        return true;
    }
    return false;
}

bool Orvan_Animation::LinkAnimation(Orvan_Animation* pxChild, const char* pszMarker, bool bDeleteChildWithParent,
                                    int iAttachmentID)
{
    if (pszMarker == nullptr)
        return false;
    return LinkAnimation(pxChild, Orvan_GetHashID(pszMarker), bDeleteChildWithParent, iAttachmentID);
}

bool Orvan_Animation::LinkAnimation(Orvan_Animation* pxChild, unsigned int uMarkerHash, bool bDeleteChildWithParent,
                                    int iAttachmentID)
{
    if (pxChild == nullptr)
        return false;
    auto* pxAttachment = new (std::nothrow) Orvan_AnimationAttachment_Animation(pxChild, bDeleteChildWithParent);
    if (pxAttachment == nullptr)
        return false;
    // The ID is set before linking, because a failed link deletes the attachment and it must not
    // be touched afterwards.
    pxAttachment->SetID(iAttachmentID);
    // Owned: a failed link deletes the attachment.
    return pxAttachment->LinkAttachment(this, uMarkerHash, true);
}

// Position and orientation are in this model's frame and are fixed to the bone as it stands now.
// It therefore needs a valid pose and fails without one.
bool Orvan_Animation::LinkAnimation_BoneRelativeObjectSpace(Orvan_Animation* pxChild, const Orvan_Vector_3& xPosition,
                                                            const Orvan_Quat& xOrientation, int iBone,
                                                            bool bDeleteChildWithParent, int iAttachmentID)
{
    Orvan_Vector_3 xRelativePosition;
    Orvan_Quat xRelativeOrientation;
    // Worked out before the allocation, so a bad bone or a missing pose leaves nothing to free.
    if (pxChild == nullptr ||
        !GetBoneRelativePositionAndOrientation(xPosition, xOrientation, iBone, xRelativePosition, xRelativeOrientation))
        return false;
    auto* pxAttachment =
        new (std::nothrow) Orvan_AnimationAttachment_BoneRelativeAnimation(pxChild, bDeleteChildWithParent, false);
    if (pxAttachment == nullptr)
        return false;
    pxAttachment->SetID(iAttachmentID);
    return pxAttachment->LinkAttachment_BoneRelative(this, xRelativePosition, xRelativeOrientation, iBone, true);
}

// Pre-order, depth first through the attached models.
template <typename Match>
static Orvan_AnimationAttachment* FindAttachment(const Orvan_Animation* pxModel, Match xMatch)
{
    for (Orvan_AnimationAttachment* pxAttachment = pxModel->m_pxAttachments; pxAttachment != nullptr;
         pxAttachment = pxAttachment->m_pxNext)
    {
        if (xMatch(*pxAttachment))
            return pxAttachment;
        const Orvan_Animation* pxChild = pxAttachment->GetAttachedAnimation();
        // Skips a model attached to itself, which would recurse without end.
        if (pxChild != nullptr && pxChild != pxModel)
        {
            if (Orvan_AnimationAttachment* pxFound = FindAttachment(pxChild, xMatch))
                return pxFound;
        }
    }
    return nullptr;
}

// Attached models are searched as well, and all that hangs below the first attachment comes before
// the second one.
Orvan_AnimationAttachment* Orvan_Animation::GetAttachmentFromMarkerIndex(int iMarker) const
{
    return FindAttachment(this, [iMarker](const Orvan_AnimationAttachment& a) { return a.GetMarkerIndex() == iMarker; });
}

// Nothing here requires IDs to be unique; where two are equal, the first found in the search order
// is returned.
Orvan_AnimationAttachment* Orvan_Animation::GetAttachmentByID(int iID) const
{
    return FindAttachment(this, [iID](const Orvan_AnimationAttachment& a) { return a.GetID() == iID; });
}

// Works out the frames of all bones in one pass and hands the same array to each attachment,
// instead of climbing the parents again for every one. Without a valid pose it returns early and
// the cached positions stay as they were.
void Orvan_Animation::UpdateAttachmentLocations() const
{
    const Orvan_Hierarchy_Tween& rxTween = GetTweenStore();
    if (m_pxSkin == nullptr || m_pxAttachments == nullptr || !rxTween.IsPositionDataValid())
        return;
    const bool bWorldPose = rxTween.IsPositionDataInWorldspace();
    // Every bone's frame once; bones the pose lacks stay at identity.
    Orvan_Hierarchy_Bone_RestFrame axFrames[Orvan_AnimationAttachment::MAX_FRAMES];
    const u32 uBones = PosedBones(*m_pxSkin, rxTween);
    for (u32 i = 0; i < Orvan_AnimationAttachment::MAX_FRAMES; ++i)
    {
        Orvan_Hierarchy_Bone_RestFrame& rxFrame = axFrames[i];
        // Filled in rather than left unset, so every entry of the array can be read.
        if (i >= uBones)
        {
            rxFrame.m_xPosition = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
            rxFrame.m_xOrientation = Orvan_Quat(0.0f, 0.0f, 0.0f, 1.0f);
            continue;
        }
        rxFrame.m_xPosition = rxTween.m_pxBones[i].m_xPosition;
        rxFrame.m_xOrientation = rxTween.m_pxBones[i].m_xOrientation;
        const u32 uParent = m_pxSkin->m_puParents ? m_pxSkin->m_puParents[i] : 0;
        // A parent with a lower index was finished earlier in this loop, so one step is enough.
        // World-space bones are complete as they are.
        if (!bWorldPose && i > 0 && uParent < i)
            Compose(axFrames[uParent].m_xPosition, axFrames[uParent].m_xOrientation, rxFrame.m_xPosition,
                    rxFrame.m_xOrientation);
    }
    // The last argument tells each attachment whether the frames are in world or model space.
    for (const Orvan_AnimationAttachment* pxAttachment = m_pxAttachments; pxAttachment != nullptr;
         pxAttachment = pxAttachment->m_pxNext)
        pxAttachment->UpdateCachedPosition(axFrames, m_pxSkin, bWorldPose);
}

// Fills the bone workspace with world frames for the given model position. The workspace is
// shared, so its contents hold only until the next call, perhaps for another model. Entries past
// the posed bones keep whatever was there before.
void Orvan_Animation::UpdateBoneWorkspace(const Orvan_Hierarchy_Tween& rxTween, const Orvan_Vector_3& xPosition,
                                          const Orvan_Matrix_3x3& xOrientation) const
{
    if (m_pxSkin == nullptr)
        return;
    const bool bWorldPose = rxTween.IsPositionDataInWorldspace();
    const u32 uBones = PosedBones(*m_pxSkin, rxTween);
    for (u32 i = 0; i < uBones; ++i)
    {
        const Orvan_Hierarchy_TweenStore_BoneData& rxBone = rxTween.m_pxBones[i];
        const Orvan_Matrix_3x3 M = MatrixOf(rxBone.m_xOrientation);
        const u32 uParent = m_pxSkin->m_puParents ? m_pxSkin->m_puParents[i] : 0;
        if (bWorldPose)
        {
            // A world-space pose is copied as it is; the position and orientation passed in are
            // not used.
            g_xBonePositionWorkspace[i] = rxBone.m_xPosition;
            g_xBoneOrientationWorkspace[i] = M;
        }
        else if (i == 0 || uParent >= i)
        {
            // Only a root gets the model's placement, and its children inherit it through the
            // workspace. With the model at (5, 0, 0), a root at (1, 0, 0) lands at 6 on x, and a
            // child at (1, 0, 0) lands at 7, with no turns.
            g_xBonePositionWorkspace[i] = xOrientation * rxBone.m_xPosition + xPosition;
            g_xBoneOrientationWorkspace[i] = xOrientation * M;
        }
        else
        {
            const Orvan_Matrix_3x3& O = g_xBoneOrientationWorkspace[uParent];
            g_xBonePositionWorkspace[i] = O * rxBone.m_xPosition + g_xBonePositionWorkspace[uParent];
            g_xBoneOrientationWorkspace[i] = O * M;
        }
    }
}

// The fraction in the output is both input and result: the caller sets the furthest one that
// counts, and nearer hits lower it. That lets one output be carried through the bones and then the
// attachments and end with the nearest hit.
bool Orvan_Animation::LOSTest(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                              const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const
{
    if (m_pxSkin == nullptr || m_pxSkin->m_pxSectionBoxes == nullptr || pxInput == nullptr || pxOutput == nullptr)
        return false;
    const Orvan_Hierarchy_Tween& rxTween = GetTweenStore();
    float t = 0.0f;
    if (!rxTween.IsPositionDataValid())
    {
        // One sphere about the model, lowered toward its middle.
        const Orvan_Hierarchy_SectionBoundingBox& rxRoot = m_pxSkin->m_pxSectionBoxes[0];
        Orvan_Vector_3 xCentre = xPosition;
        // Falls back on the skin's radius when the root box is not in use and so has no height to
        // give.
        xCentre.y -= (rxRoot.m_uFlags & Orvan_Hierarchy_SectionBoundingBox::FLAG_IN_USE)
                         ? rxRoot.m_xBox.fMaxY - rxRoot.m_xBox.fMinY
                         : m_pxSkin->m_fRadius;
        if (!HitsSphereFirst(xCentre, m_pxSkin->m_fRadius, pxInput, pxOutput, t))
            return false;
        WriteSphereHit(t, xCentre, pxInput, pxOutput);
        return true;
    }
    bool bHit = false;
    // A ray that misses the model's sphere can still meet an attachment.
    if (Orvan_Maths::RayIntersectsSphere(pxInput->m_xStart, pxInput->m_xDelta, m_xBoundingSphereCentre,
                                         m_fBoundingSphereRadius, &t, false))
    {
        if (pxInput->m_uOptions & Orvan_LOS_InputData::OPTION_SPHERES_ONLY)
        {
            if (t < pxOutput->m_fFraction)
            {
                WriteSphereHit(t, m_xBoundingSphereCentre, pxInput, pxOutput);
                bHit = true;
            }
        }
        else
        {
            // Must come just before the loop, which reads each bone's frame from the shared
            // workspace.
            UpdateBoneWorkspace(rxTween, xPosition, xOrientation);
            const u32 uBones = PosedBones(*m_pxSkin, rxTween);
            for (u32 i = 0; i < uBones; ++i)
            {
                const Orvan_Hierarchy_SectionBoundingBox& rxSection = m_pxSkin->m_pxSectionBoxes[i];
                // Tested before the mesh, so the flag takes out the bone's mesh as well as its
                // box.
                if (rxSection.m_uFlags & Orvan_Hierarchy_SectionBoundingBox::FLAG_NO_RAY_TEST)
                    continue;
                const Orvan_Vector_3& P = g_xBonePositionWorkspace[i];
                const Orvan_Matrix_3x3& O = g_xBoneOrientationWorkspace[i];
                const Orvan_CollisionMesh* pxMesh = m_pxSkin->m_pxSections ? m_pxSkin->m_pxSections[i].m_pxMesh : nullptr;
                // A bone with a mesh is judged by that mesh alone; a miss does not fall back on
                // the box.
                if (pxMesh != nullptr)
                {
                    if (pxMesh->LOSTest(P, O, pxInput, pxOutput))
                    {
                        pxOutput->m_iBoneIndex = static_cast<i32>(i);
                        pxOutput->m_iAttachmentID = -1;
                        bHit = true;
                    }
                    continue;
                }
                if (!(rxSection.m_uFlags & Orvan_Hierarchy_SectionBoundingBox::FLAG_IN_USE))
                    continue;
                // The ray in the bone's frame, against the bone's own box.
                const Orvan_Vector_3 xStart = O.ApplyTranspose(pxInput->m_xStart - P);
                const Orvan_Vector_3 xDelta = O.ApplyTranspose(pxInput->m_xDelta);
                Orvan_Bounding_Box xBox = rxSection.m_xBox;
                if (pxInput->m_uOptions & Orvan_LOS_InputData::OPTION_SCALED_BONE_BOXES)
                {
                    // Scales about the bone's origin and not the box's middle: with a scale of 2,
                    // a box from -1 to 3 on x becomes -2 to 6, and its middle moves from 1 to 2.
                    const Orvan_Vector_3& s = pxInput->m_xBoneBoxScale;
                    xBox = {xBox.fMinX * s.x, xBox.fMaxX * s.x, xBox.fMinY * s.y,
                            xBox.fMaxY * s.y, xBox.fMinZ * s.z, xBox.fMaxZ * s.z};
                }
                bool bInside = false;
                Orvan_Vector_3 xNormal;
                if (Orvan_Maths::RayIntersectsBoundingBox(xStart, xDelta, xBox, &t, nullptr, &bInside, &xNormal) &&
                    t < pxOutput->m_fFraction)
                {
                    pxOutput->m_iBoneIndex = static_cast<i32>(i);
                    pxOutput->m_iAttachmentID = -1;
                    pxOutput->m_fFraction = t;
                    // The normal was found in the bone's frame and is turned back to world space.
                    pxOutput->m_xNormal = O * xNormal;
                    pxOutput->m_uFlags = 0;
                    pxOutput->m_uMaterial = 0xFFFF;
                    pxOutput->m_ucStartInside = bInside ? 1 : 0;
                    bHit = true;
                }
            }
        }
    }
    for (const Orvan_AnimationAttachment* pxAttachment = m_pxAttachments; pxAttachment != nullptr;
         pxAttachment = pxAttachment->m_pxNext)
    {
        Orvan_Vector_3 p;
        Orvan_Matrix_3x3 M;
        // Attachments take part only if flagged for it, and only if their place in this model is
        // known.
        if (!(pxAttachment->m_uFlags & Orvan_AnimationAttachment::FLAG_RAY_TESTED) ||
            !pxAttachment->GetParentRelativePosition(&p, &M))
            continue;
        // The attachment's place is relative to the model, so the position and orientation passed
        // in are applied on top to reach world space.
        if (pxAttachment->LOSTest(xOrientation * p + xPosition, xOrientation * M, pxInput, pxOutput))
        {
            // Replaces any bone index from the attached model with the bone of this model that
            // carries the attachment, so the caller can look it up in this skin.
            pxOutput->m_iBoneIndex = pxAttachment->GetBoneID();
            // An ID set further down is kept. If attachment 3 carries a model that itself has
            // attachment 7, a hit on 7 reports 7, and a hit on the model's own bones reports 3.
            if (pxOutput->m_iAttachmentID == -1)
                pxOutput->m_iAttachmentID = pxAttachment->GetID();
            bHit = true;
        }
    }
    return bHit;
}
