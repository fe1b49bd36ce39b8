#pragma once
// A skeleton: bones with parents and rest frames, the rest pose in model
// space, collision sections and boxes per bone, named markers, the mirror
// table, the bounding box, the animation sound table and a chain of
// lower-detail skins that share the root skin's bones. Skins live in the
// animation system's store; only their chunk readers change them.
#include "engine/animation/Orvan_Hierarchy_Sound.h"
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_String.h"

class Orvan_CollisionMesh;
class Orvan_Collision_Object;

// A bone's frame relative to its parent.
class Orvan_Hierarchy_Bone_RestFrame
{
public:
    Orvan_Vector_3 m_xPosition;
    Orvan_Quat m_xOrientation;
};

class Orvan_Hierarchy_Marker_Point
{
public:
    static constexpr u32 NO_BONE = 0xFFFFFFFFu;
    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    u32 m_uBone = NO_BONE; // in that bone's frame; NO_BONE: in the model frame
    u32 m_uNameHash = 0;
    Orvan_String m_xName;
};

class Orvan_Hierarchy_SectionBoundingBox
{
public:
    static constexpr u32 FLAG_IN_USE = 0x80000000u;     // the box takes part in ray tests
    static constexpr u32 FLAG_NO_RAY_TEST = 0x40000000u; // the bone takes no part at all
    Orvan_Bounding_Box m_xBox{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    u32 m_uFlags = 0;
};

// One bone's collision mesh for ray tests; owns it.
class Orvan_Hierarchy_Section
{
public:
    Orvan_Hierarchy_Section() = default;
    ~Orvan_Hierarchy_Section();
    Orvan_Hierarchy_Section(const Orvan_Hierarchy_Section&) = delete;
    Orvan_Hierarchy_Section& operator=(const Orvan_Hierarchy_Section&) = delete;
    Orvan_CollisionMesh* m_pxMesh = nullptr;
};

class Orvan_Hierarchy_Skin
{
public:
    static constexpr u32 MAX_BONES = 45;
    static constexpr u32 COLLISION_OWNED_BOX = 0x80000000u;
    static constexpr u32 COLLISION_OWNED_MESH = 0x40000000u;
    static constexpr u32 COLLISION_EXPLICIT_BOX = 0x20000000u;

    Orvan_Hierarchy_Skin();
    virtual ~Orvan_Hierarchy_Skin();
    Orvan_Hierarchy_Skin(const Orvan_Hierarchy_Skin&) = delete;
    Orvan_Hierarchy_Skin& operator=(const Orvan_Hierarchy_Skin&) = delete;

    // Every count 0, every pointer null; frees nothing.
    void Initialise();
    // Frees what the skin owns (a lower-detail skin owns only its chain and
    // its sounds) and leaves it as Initialise does.
    void Shutdown();
    // Shares the root's bones, frames, mirror table, markers and sections.
    void CopyFromRootSkin(const Orvan_Hierarchy_Skin* pxRoot);
    // Takes over the other skin's bones, frames, pose, sections, box,
    // collision object and mirror table; the other keeps none of them.
    void TakeSkeleton(Orvan_Hierarchy_Skin& rxOther);

    // The rest pose in model space from the rest frames.
    void CalculateRestPose();
    void CalcRestPoseBone(int iBone, const Orvan_Matrix_3x3& xParentW, const Orvan_Vector_3& xParentP);
    // The bounding box, radius and collision box from the section boxes.
    void SetupBB(bool bRestPose);
    bool GetMarkerPositionInRestPose(unsigned int uHash, Orvan_Vector_3* pxPosition,
                                     Orvan_Matrix_3x3* pxOrientation) const;

    Orvan_Collision_Object* GetCollisionObject() const { return m_pxCollisionObject; }
    const Orvan_Bounding_Box& GetCollisionBB() const;
    void SetCollisionBB(const Orvan_Bounding_Box& xBox);
    void SetCollisionMesh(Orvan_CollisionMesh* pxMesh);

    const Orvan_Hierarchy_Sound* GetSoundPropertiesFromAnimSoundID(int iID) const;
    virtual int GetMirroredBone(int iBone) const;
    virtual void ApplyMirroring(int iBone, bool bUnused, Orvan_Quat& rxOrientation, Orvan_Vector_3& rxPosition) const;

    bool IsLOD() const { return m_pxLODRoot != nullptr; }
    // What sorted rendering asks of a skin: whether it draws opaque (always),
    // the texture of the current skin's mesh and whether it is a
    // smooth skin (its bones carry smooth records).
    bool Platform_IsOpaque() const { return true; }
    int Platform_GetTextureIndex() const;
    bool Platform_IsSmoothSkin() const { return m_uNumSmoothRecords != 0; }
    const Orvan_String& GetName() const { return m_xName; }
    u32 GetNameHash() const { return m_uNameHash; }
    u32 GetNumberOfBones() const { return m_uNumBones; }

    u32 m_uNumBones = 0;
    u32 m_uNumSmoothRecords = 0;
    Orvan_Hierarchy_Section* m_pxSections = nullptr;
    Orvan_Hierarchy_SectionBoundingBox* m_pxSectionBoxes = nullptr;
    u32* m_puParents = nullptr;
    Orvan_Hierarchy_Bone_RestFrame* m_pxRestFrames = nullptr;
    Orvan_Vector_3* m_pxRestPositions = nullptr;
    Orvan_Matrix_3x3* m_pxRestOrientations = nullptr; // transposed model-space rotations
    u32* m_puMirrorTable = nullptr;
    Orvan_String m_xName;
    u32 m_uNameHash = 0;
    u32 m_uNumMarkers = 0;
    Orvan_Hierarchy_Marker_Point* m_pxMarkers = nullptr;
    Orvan_Hierarchy_Skin* m_pxLODRoot = nullptr;
    Orvan_Hierarchy_Skin* m_pxNextLOD = nullptr; // owned
    f32 m_fLODDistance = 0.0f;
    u32 m_uNumSounds = 0;
    Orvan_Hierarchy_Sound* m_pxSounds = nullptr;
    f32 m_fRadius = 0.0f;
    Orvan_Bounding_Box m_xBoundingBox{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Orvan_Collision_Object* m_pxCollisionObject = nullptr;
    u32 m_uCollisionFlags = 0;
};
