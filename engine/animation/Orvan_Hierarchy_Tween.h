#pragma once
// The tween store: a blended pose. A state word (bone count in bits 16 to
// 31, bit 15 bone data valid, bit 14 bones in world space), the blended
// model-space bounding box and one record per bone, record 0 the root.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Quat.h"

class Orvan_Hierarchy_TweenStore_BoneData
{
public:
    void SetPosition(const Orvan_Vector_3& xPosition) { m_xPosition = xPosition; }
    void GetPosition(Orvan_Vector_3& rxPosition) const { rxPosition = m_xPosition; }
    void SetOrientation(const Orvan_Matrix_3x3& xOrientation) { m_xOrientation.FromMatrix(xOrientation); }
    void GetOrientation(Orvan_Matrix_3x3& rxOrientation) const { m_xOrientation.ToMatrix(rxOrientation); }

    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Quat m_xOrientation{0.0f, 0.0f, 0.0f, 1.0f};
};

class Orvan_Hierarchy_Tween
{
public:
    static constexpr u32 MAX_BONES = 64;
    static constexpr u32 STATE_BONE_DATA_VALID = 0x8000;
    static constexpr u32 STATE_WORLD_SPACE = 0x4000;

    Orvan_Hierarchy_Tween() = default;
    ~Orvan_Hierarchy_Tween();
    Orvan_Hierarchy_Tween(const Orvan_Hierarchy_Tween&) = delete;
    Orvan_Hierarchy_Tween& operator=(const Orvan_Hierarchy_Tween&) = delete;

    u32 GetNumberOfBones() const { return m_uState >> 16; }
    // Sizes the store; a new count drops the pose and every state bit.
    // False when the count is over the limit or memory is short.
    bool SetNumberOfBones(u32 uCount);
    // The bone's record, or null beyond the count.
    Orvan_Hierarchy_TweenStore_BoneData* GetBoneData(unsigned int uBone);
    const Orvan_Hierarchy_TweenStore_BoneData* GetBoneData(unsigned int uBone) const;
    bool IsPositionDataValid() const { return (m_uState & STATE_BONE_DATA_VALID) != 0; }
    bool IsPositionDataInWorldspace() const { return (m_uState & STATE_WORLD_SPACE) != 0; }
    void SetPositionDataValid(bool bValid);
    void SetPositionDataInWorldspace(bool bWorld);
    // Becomes a copy of the other store: state, box and bones.
    void CopyFrom(const Orvan_Hierarchy_Tween& xOther);

    u32 m_uState = 0;
    Orvan_Bounding_Box m_xBoundingBox{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Orvan_Hierarchy_TweenStore_BoneData* m_pxBones = nullptr;
};
