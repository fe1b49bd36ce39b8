/*
 * Manages a skin's skeleton and the data tied to it: rest pose, bounds, collision object, markers
 * and mirroring. CalculateRestPose turns the parent-relative rest frames into model-space ones,
 * and must run before SetupBB and GetMarkerPositionInRestPose, which read them. The rest
 * orientations are stored transposed, so both readers transpose them back. LOD skins borrow the
 * root skin's arrays, with m_pxLODRoot as the mark that stops Shutdown from freeing them. The
 * collision flags record whether the skin owns its collision object and whether its box was set
 * explicitly.
 */
#include "engine/animation/Orvan_Hierarchy_Skin.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_Collision_Object.h"

#include <cmath>
#include <new>
#include <utility>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Skins and what they own are accounted to the animation stores.
static constexpr ORVAN_RESOURCE_TYPE ANIMATION_RESOURCE = 2;

Orvan_Hierarchy_Section::~Orvan_Hierarchy_Section()
{
    delete m_pxMesh;
}

Orvan_Hierarchy_Skin::Orvan_Hierarchy_Skin()
{
    Initialise();
}

Orvan_Hierarchy_Skin::~Orvan_Hierarchy_Skin()
{
    Shutdown();
}

// Overwrites the pointers without freeing anything, so it belongs only on a new object or at the
// end of Shutdown.
void Orvan_Hierarchy_Skin::Initialise()
{
    m_uNumBones = 0;
    m_uNumSmoothRecords = 0;
    m_pxSections = nullptr;
    m_pxSectionBoxes = nullptr;
    m_puParents = nullptr;
    m_pxRestFrames = nullptr;
    m_pxRestPositions = nullptr;
    m_pxRestOrientations = nullptr;
    m_puMirrorTable = nullptr;
    m_uNumMarkers = 0;
    m_pxMarkers = nullptr;
    m_pxLODRoot = nullptr;
    m_pxNextLOD = nullptr;
    m_fLODDistance = 0.0f;
    m_uNumSounds = 0;
    m_pxSounds = nullptr;
    m_fRadius = 0.0f;
    m_xBoundingBox = Orvan_Bounding_Box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    m_pxCollisionObject = nullptr;
    m_uCollisionFlags &= ~(COLLISION_OWNED_BOX | COLLISION_OWNED_MESH | COLLISION_EXPLICIT_BOX);
}

void Orvan_Hierarchy_Skin::Shutdown()
{
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    // The next LOD goes first, while the root arrays it may point into still exist.
    delete m_pxNextLOD;
    // With an LOD root set, the sections, skeleton and markers are the root's; deleting them here
    // would free them twice.
    if (m_pxLODRoot == nullptr)
    {
        delete[] m_pxSections;
        delete[] m_puParents;
        delete[] m_puMirrorTable;
        delete[] m_pxSectionBoxes;
        delete[] m_pxRestFrames;
        delete[] m_pxRestPositions;
        delete[] m_pxRestOrientations;
        delete[] m_pxMarkers;
    }
    // Without an ownership flag the collision object is not this skin's to delete.
    if (m_uCollisionFlags & (COLLISION_OWNED_BOX | COLLISION_OWNED_MESH))
        delete m_pxCollisionObject;
    // Sounds are not shared by CopyFromRootSkin, so an LOD skin frees its own.
    delete[] m_pxSounds;
    // Nulls every pointer, so a later Shutdown, such as the destructor's, finds nothing left to
    // free.
    Initialise();
}

// Shares the root's arrays by pointer, so the root must outlive this skin. Section boxes, bounds,
// collision object and sounds are not shared. Pointers already held are overwritten without being
// freed, so the skin should not own such arrays yet.
void Orvan_Hierarchy_Skin::CopyFromRootSkin(const Orvan_Hierarchy_Skin* pxRoot)
{
    m_pxLODRoot = const_cast<Orvan_Hierarchy_Skin*>(pxRoot);
    m_uNumBones = pxRoot->m_uNumBones;
    m_puParents = pxRoot->m_puParents;
    m_pxRestFrames = pxRoot->m_pxRestFrames;
    m_pxRestPositions = pxRoot->m_pxRestPositions;
    m_pxRestOrientations = pxRoot->m_pxRestOrientations;
    m_puMirrorTable = pxRoot->m_puMirrorTable;
    m_uNumMarkers = pxRoot->m_uNumMarkers;
    m_pxMarkers = pxRoot->m_pxMarkers;
    m_pxSections = pxRoot->m_pxSections;
}

// Moves the skeleton, sections and collision object out of the other skin, whose Shutdown then has
// none of them to free. Markers, sounds and LOD links stay behind. Nothing held here is freed
// first, so this skin should be empty.
void Orvan_Hierarchy_Skin::TakeSkeleton(Orvan_Hierarchy_Skin& o)
{
    m_uNumBones = std::exchange(o.m_uNumBones, 0u);
    m_uNumSmoothRecords = std::exchange(o.m_uNumSmoothRecords, 0u);
    m_pxSections = std::exchange(o.m_pxSections, nullptr);
    m_pxSectionBoxes = std::exchange(o.m_pxSectionBoxes, nullptr);
    m_puParents = std::exchange(o.m_puParents, nullptr);
    m_pxRestFrames = std::exchange(o.m_pxRestFrames, nullptr);
    m_pxRestPositions = std::exchange(o.m_pxRestPositions, nullptr);
    m_pxRestOrientations = std::exchange(o.m_pxRestOrientations, nullptr);
    m_puMirrorTable = std::exchange(o.m_puMirrorTable, nullptr);
    m_fRadius = o.m_fRadius;
    m_xBoundingBox = o.m_xBoundingBox;
    m_pxCollisionObject = std::exchange(o.m_pxCollisionObject, nullptr);
    // Travels with the collision object, since these flags decide who deletes it.
    m_uCollisionFlags = std::exchange(o.m_uCollisionFlags, 0u);
}

// For a pure rotation the transpose is also the inverse, so applying it twice gets the original
// back.
static Orvan_Matrix_3x3 Transpose(const Orvan_Matrix_3x3& M)
{
    return {M.m[0], M.m[3], M.m[6], M.m[1], M.m[4], M.m[7], M.m[2], M.m[5], M.m[8]};
}

// Bone 0 is the root and its frame is taken as model space. Each of its direct children starts a
// recursion that carries the accumulated rotation and position down the tree.
void Orvan_Hierarchy_Skin::CalculateRestPose()
{
    if (m_uNumBones == 0 || m_pxRestFrames == nullptr || m_pxRestPositions == nullptr ||
        m_pxRestOrientations == nullptr || m_puParents == nullptr)
        return;
    Orvan_Matrix_3x3 W0;
    m_pxRestFrames[0].m_xOrientation.ToMatrix(W0);
    const Orvan_Vector_3 P0 = m_pxRestFrames[0].m_xPosition;
    // Stored transposed, so this array maps model space to bone space; users that want the bone's
    // own rotation must transpose it.
    m_pxRestOrientations[0] = Transpose(W0);
    m_pxRestPositions[0] = P0;
    // Starts at 1 so that bone 0 is not taken for its own child when its parent entry is 0.
    for (u32 c = 1; c < m_uNumBones; ++c)
    {
        if (m_puParents[c] == 0)
            CalcRestPoseBone(static_cast<int>(c), W0, P0);
    }
}

// Takes the parent's untransposed rotation and position. Only higher indices are searched for
// children, so the recursion must end; a bone listed before its parent would not be reached.
void Orvan_Hierarchy_Skin::CalcRestPoseBone(int iBone, const Orvan_Matrix_3x3& xParentW,
                                            const Orvan_Vector_3& xParentP)
{
    const Orvan_Hierarchy_Bone_RestFrame& xFrame = m_pxRestFrames[iBone];
    Orvan_Matrix_3x3 R;
    xFrame.m_xOrientation.ToMatrix(R);
    const Orvan_Matrix_3x3 W = xParentW * R;
    // The offset is in the parent's axes, so it is rotated before being added. An unrotated parent
    // at (0, 1, 0) and an offset of (0, 0.5, 0) give (0, 1.5, 0).
    const Orvan_Vector_3 P = xParentP + xParentW * xFrame.m_xPosition;
    m_pxRestOrientations[iBone] = Transpose(W);
    m_pxRestPositions[iBone] = P;
    // Parents come before their children, so a child's index is higher.
    for (u32 c = static_cast<u32>(iBone) + 1; c < m_uNumBones; ++c)
    {
        if (m_puParents[c] == static_cast<u32>(iBone))
            CalcRestPoseBone(static_cast<int>(c), W, P);
    }
}

// Merges the boxes of the bones in use, placed in the rest pose, into one model-space box and
// radius. Call it again after the rest pose or the section boxes change.
void Orvan_Hierarchy_Skin::SetupBB(bool)
{
    if (m_pxSectionBoxes == nullptr || m_pxRestOrientations == nullptr || m_pxRestPositions == nullptr)
        return;
    // Starts inside out, so the first bone's box replaces all six limits.
    Orvan_Bounding_Box xBox(1.0e30f, -1.0e30f, 1.0e30f, -1.0e30f, 1.0e30f, -1.0e30f);
    bool bUsed = false;
    // Bone 0's box is left out when the skin has smooth records.
    for (u32 i = m_uNumSmoothRecords != 0 ? 1u : 0u; i < m_uNumBones; ++i)
    {
        if (!(m_pxSectionBoxes[i].m_uFlags & Orvan_Hierarchy_SectionBoundingBox::FLAG_IN_USE))
            continue;
        Orvan_Bounding_Box xBone;
        // Only the rotation is applied here; the bone's position is added to each limit below.
        xBone.FromOBB(m_pxSectionBoxes[i].m_xBox, Transpose(m_pxRestOrientations[i]), false);
        const Orvan_Vector_3& P = m_pxRestPositions[i];
        xBox.fMinX = std::fmin(xBox.fMinX, xBone.fMinX + P.x);
        xBox.fMaxX = std::fmax(xBox.fMaxX, xBone.fMaxX + P.x);
        xBox.fMinY = std::fmin(xBox.fMinY, xBone.fMinY + P.y);
        xBox.fMaxY = std::fmax(xBox.fMaxY, xBone.fMaxY + P.y);
        xBox.fMinZ = std::fmin(xBox.fMinZ, xBone.fMinZ + P.z);
        xBox.fMaxZ = std::fmax(xBox.fMaxZ, xBone.fMaxZ + P.z);
        bUsed = true;
    }
    // Left inside out, the box would give an enormous radius, so a skin with no box in use gets a
    // zero box.
    if (!bUsed)
        xBox = Orvan_Bounding_Box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    m_xBoundingBox = xBox;
    m_fRadius = 0.5f * Orvan_Vector_3(xBox.fMaxX - xBox.fMinX, xBox.fMaxY - xBox.fMinY, xBox.fMaxZ - xBox.fMinZ).Length();
    if (m_pxCollisionObject == nullptr)
    {
        Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
        m_pxCollisionObject = new (std::nothrow) Orvan_Collision_Box(xBox);
        if (m_pxCollisionObject != nullptr)
            m_uCollisionFlags |= COLLISION_OWNED_BOX;
    }
    else if ((m_uCollisionFlags & COLLISION_OWNED_BOX) && !(m_uCollisionFlags & COLLISION_EXPLICIT_BOX))
    {
        // COLLISION_OWNED_BOX is set in this file only beside a new Orvan_Collision_Box, which is
        // what makes the cast valid. A mesh, or a box given to SetCollisionBB, keeps its own
        // bounds.
        static_cast<Orvan_Collision_Box*>(m_pxCollisionObject)->ChangeBB(xBox);
    }
}

// The first marker with a matching hash wins. Either output may be null, and neither is written
// when no marker matches.
bool Orvan_Hierarchy_Skin::GetMarkerPositionInRestPose(unsigned int uHash, Orvan_Vector_3* pxPosition,
                                                       Orvan_Matrix_3x3* pxOrientation) const
{
    for (u32 i = 0; i < m_uNumMarkers; ++i)
    {
        const Orvan_Hierarchy_Marker_Point& xMarker = m_pxMarkers[i];
        if (xMarker.m_uNameHash != uHash)
            continue;
        // A marker without a usable bone, or a skin without a rest pose, gives the stored frame
        // unchanged.
        if (xMarker.m_uBone == Orvan_Hierarchy_Marker_Point::NO_BONE || xMarker.m_uBone >= m_uNumBones ||
            m_pxRestOrientations == nullptr)
        {
            if (pxPosition)
                *pxPosition = xMarker.m_xPosition;
            if (pxOrientation)
                *pxOrientation = xMarker.m_xOrientation;
            return true;
        }
        const Orvan_Matrix_3x3 W = Transpose(m_pxRestOrientations[xMarker.m_uBone]);
        // Rotates the marker into model space, then adds the bone's position: a marker at (0.2, 0,
        // 0) on an unrotated bone at (0, 1, 0) lands at (0.2, 1, 0).
        if (pxPosition)
            *pxPosition = W * xMarker.m_xPosition + m_pxRestPositions[xMarker.m_uBone];
        if (pxOrientation)
            *pxOrientation = W * xMarker.m_xOrientation;
        return true;
    }
    return false;
}

// Falls back to the box from SetupBB when there is no collision object.
const Orvan_Bounding_Box& Orvan_Hierarchy_Skin::GetCollisionBB() const
{
    return m_pxCollisionObject ? m_pxCollisionObject->GetBoundingBox() : m_xBoundingBox;
}

void Orvan_Hierarchy_Skin::SetCollisionBB(const Orvan_Bounding_Box& xBox)
{
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    if (m_uCollisionFlags & (COLLISION_OWNED_BOX | COLLISION_OWNED_MESH))
        delete m_pxCollisionObject;
    m_pxCollisionObject = new (std::nothrow) Orvan_Collision_Box(xBox);
    m_uCollisionFlags &= ~COLLISION_OWNED_MESH;
    // Keeps a later SetupBB from resizing this box to fit the bones.
    m_uCollisionFlags |= COLLISION_EXPLICIT_BOX;
    if (m_pxCollisionObject != nullptr)
        m_uCollisionFlags |= COLLISION_OWNED_BOX;
    else
        m_uCollisionFlags &= ~COLLISION_OWNED_BOX;
}

// Takes ownership of the mesh: Shutdown or the next setter call deletes it. Null leaves no
// collision object, and the next SetupBB then builds a box from the bones.
void Orvan_Hierarchy_Skin::SetCollisionMesh(Orvan_CollisionMesh* pxMesh)
{
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    if (m_uCollisionFlags & (COLLISION_OWNED_BOX | COLLISION_OWNED_MESH))
        delete m_pxCollisionObject;
    m_pxCollisionObject = pxMesh;
    m_uCollisionFlags &= ~(COLLISION_OWNED_BOX | COLLISION_EXPLICIT_BOX);
    if (pxMesh != nullptr)
        m_uCollisionFlags |= COLLISION_OWNED_MESH;
    else
        m_uCollisionFlags &= ~COLLISION_OWNED_MESH;
}

const Orvan_Hierarchy_Sound* Orvan_Hierarchy_Skin::GetSoundPropertiesFromAnimSoundID(int iID) const
{
    if (m_pxSounds == nullptr)
        return nullptr;
    return GetSoundPropertiesFromAnimSoundIDMain(static_cast<int>(m_uNumSounds), m_pxSounds, iID);
}

// A bone that maps to itself lies on the centre line. Without a table, or out of range, the index
// comes back unchanged.
int Orvan_Hierarchy_Skin::GetMirroredBone(int iBone) const
{
    if (m_puMirrorTable == nullptr || iBone < 0 || static_cast<u32>(iBone) >= m_uNumBones)
        return iBone;
    return static_cast<int>(m_puMirrorTable[iBone]);
}

// Reflects a bone's frame in x = 0, in place. Without a mirror table every frame is reflected.
void Orvan_Hierarchy_Skin::ApplyMirroring(int iBone, bool, Orvan_Quat& rxOrientation,
                                          Orvan_Vector_3& rxPosition) const
{
    if (m_puMirrorTable != nullptr && iBone >= 0 && static_cast<u32>(iBone) < m_uNumBones &&
        m_puMirrorTable[iBone] == static_cast<u32>(iBone) && m_puParents != nullptr)
    {
        // A centre-line bone under a side bone keeps its frame.
        u32 uBone = m_puParents[iBone];
        // Climbs until the root or an index out of range; bone 0 itself is not tested.
        while (uBone != 0 && uBone < m_uNumBones)
        {
            // If bone 7 maps to itself but its parent 5 maps to 9, bone 7 returns here with its
            // frame unchanged.
            if (m_puMirrorTable[uBone] != uBone)
                return;
            uBone = m_puParents[uBone];
        }
    }
    rxOrientation.y = -rxOrientation.y;
    rxOrientation.z = -rxOrientation.z;
    rxPosition.x = -rxPosition.x;
}
