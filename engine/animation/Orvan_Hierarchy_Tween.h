#pragma once
// The tween store: the per-bone workspace in which a model's controllers
// build its pose. One record per bone (position and orientation relative to
// the parent bone), a valid bit per bone for the pass in progress (bone 0's
// bit also covers the bounding box), the model-space bounding box and three
// kinds of root motion, each with a valid flag.
//
// To add is to compose on top of what is there; to blend is to interpolate
// from what is there toward the contribution. The value-at-a-time writes
// take an unwritten bone or value as nothing (zero, identity); the
// store-to-store merges copy the source into a target that lacks it.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Quat.h"

class Orvan_Hierarchy_Skin;

class Orvan_Hierarchy_TweenStore_BoneData
{
public:
    void SetPosition(const Orvan_Vector_3& xPosition) { m_xPosition = xPosition; }
    void GetPosition(Orvan_Vector_3& rxPosition) const { rxPosition = m_xPosition; }
    void SetOrientation(const Orvan_Matrix_3x3& xOrientation) { m_xOrientation.FromMatrix(xOrientation); }
    void SetOrientation(const Orvan_Quat& xOrientation) { m_xOrientation = xOrientation; }
    void GetOrientation(Orvan_Matrix_3x3& rxOrientation) const { m_xOrientation.ToMatrix(rxOrientation); }

    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Quat m_xOrientation{0.0f, 0.0f, 0.0f, 1.0f};
};

class Orvan_Hierarchy_Tween
{
public:
    // The valid-bit words cover 64 bones.
    static constexpr u32 MAX_BONES = 64;
    // Store flags, the low half of the first word.
    static constexpr u32 FLAG_MOVEMENT_OFFSET_VALID = 0x200;
    static constexpr u32 FLAG_ANGULAR_VELOCITY_VALID = 0x400;
    static constexpr u32 FLAG_VELOCITY_VALID = 0x800;
    // Every child of the owning group is additive: bones filled before an add
    // start from zero and identity instead of the rest pose.
    static constexpr u32 FLAG_ADDITIVE = 0x1000;
    static constexpr u32 FLAG_WORLD_SPACE = 0x4000; // bone records hold world-space frames
    static constexpr u32 FLAG_POSE_VALID = 0x8000;  // the full pose of the frame is made

    Orvan_Hierarchy_Tween() = default;
    ~Orvan_Hierarchy_Tween();
    Orvan_Hierarchy_Tween(const Orvan_Hierarchy_Tween&) = delete;
    Orvan_Hierarchy_Tween& operator=(const Orvan_Hierarchy_Tween&) = delete;

    // Starts a pass: clears the valid bits. The same count keeps everything
    // else; a new one resets box, root motion and every flag. A count over
    // the limit, or no memory, leaves the store empty (false).
    bool SetNumberOfBones(unsigned int uCount);
    void DeleteTweenStore();
    // Becomes a copy of the source (count, flags, box, root motion, bones);
    // the valid bits are not copied.
    void Copy(const Orvan_Hierarchy_Tween* pxSource);

    u32 GetNumberOfBones() const { return m_uCountAndFlags >> 16; }
    u32 GetFlags() const { return m_uCountAndFlags & 0xFFFFu; }
    void SetFlag(u32 uFlag, bool bSet) { m_uCountAndFlags = bSet ? (m_uCountAndFlags | uFlag) : (m_uCountAndFlags & ~uFlag); }
    // The bone's record, or null beyond the count.
    Orvan_Hierarchy_TweenStore_BoneData* GetBoneData(unsigned int uBone);
    const Orvan_Hierarchy_TweenStore_BoneData* GetBoneData(unsigned int uBone) const;
    bool IsPositionDataValid() const { return (m_uCountAndFlags & FLAG_POSE_VALID) != 0; }
    bool IsPositionDataInWorldspace() const { return (m_uCountAndFlags & FLAG_WORLD_SPACE) != 0; }
    void SetPositionDataValid(bool bValid) { SetFlag(FLAG_POSE_VALID, bValid); }
    void SetPositionDataInWorldspace(bool bWorld) { SetFlag(FLAG_WORLD_SPACE, bWorld); }

    // Validity in the current pass; bones beyond the count are never valid.
    bool IsBonePositionValid(unsigned int uBone) const
    {
        return uBone < GetNumberOfBones() && (m_auValid[uBone >> 5] & (1u << (uBone & 31))) != 0;
    }
    void SetBonePositionValid(unsigned int uBone)
    {
        if (uBone < GetNumberOfBones())
            m_auValid[uBone >> 5] |= 1u << (uBone & 31);
    }
    // An unwritten bone becomes the rest frame (zero and identity in an
    // additive store) and valid.
    void EnsureBonePositionValid(unsigned int uBone, const Orvan_Hierarchy_Skin& rxSkin);
    void FillBoneDataWithRestPose(unsigned int uFirst, unsigned int uLast, const Orvan_Hierarchy_Skin& rxSkin);
    void FillBoundingBoxWithRestPose(const Orvan_Hierarchy_Skin& rxSkin);
    void ResetVelocityFlags() { m_uCountAndFlags &= ~(FLAG_MOVEMENT_OFFSET_VALID | FLAG_ANGULAR_VELOCITY_VALID | FLAG_VELOCITY_VALID); }
    void PreFetchBoneData(unsigned int) const {}

    // Value-at-a-time writes with weight w. The bone writes leave the valid
    // bit to the caller; the root-motion writes flag the value.
    void AddBoneData(unsigned int uBone, const Orvan_Quat& xOrientation, float w);
    void AddBoneData(unsigned int uBone, const Orvan_Vector_3& xPosition, float w);
    void BlendBoneData(unsigned int uBone, const Orvan_Quat& xOrientation, float w);
    void BlendBoneData(unsigned int uBone, const Orvan_Vector_3& xPosition, float w);
    void AddBoundingBox(const Orvan_Bounding_Box& xBox, float w);
    void BlendBoundingBox(const Orvan_Bounding_Box& xBox, float w);
    void AddVelocity(const Orvan_Vector_3& xVelocity, float w);
    void BlendVelocity(const Orvan_Vector_3& xVelocity, float w);
    void AddAngularVelocity(const Orvan_Vector_3& xAxis, float fAngle, float w);
    void BlendAngularVelocity(const Orvan_Vector_3& xAxis, float fAngle, float w);
    void AddMovementOffset(const Orvan_Vector_3& xPosition, const Orvan_Quat& xRotation, float w);
    void BlendMovementOffset(const Orvan_Vector_3& xPosition, const Orvan_Quat& xRotation, float w);
    // Fade a valid value toward nothing: 1; an invalid one is left alone: 0.
    int BlendEmptyVelocity(float w);
    int BlendEmptyAngularVelocity(float w);
    int BlendEmptyMovementOffset(float w);

    // Store-to-store merges of this store's valid bones and values into the
    // target (the parent group's store), with no w >= 1 short cut.
    void AddBoneData(unsigned int uFirst, unsigned int uLast, float w, Orvan_Hierarchy_Tween& rxTarget) const;
    void BlendBoneData(unsigned int uFirst, unsigned int uLast, float w, Orvan_Hierarchy_Tween& rxTarget) const;
    void AddBoundingBox(float w, Orvan_Hierarchy_Tween& rxTarget) const;
    void BlendBoundingBox(float w, Orvan_Hierarchy_Tween& rxTarget) const;
    void AddVelocity(float w, Orvan_Hierarchy_Tween& rxTarget) const;
    void BlendVelocity(float w, Orvan_Hierarchy_Tween& rxTarget) const;
    void AddAngularVelocity(float w, Orvan_Hierarchy_Tween& rxTarget) const;
    void BlendAngularVelocity(float w, Orvan_Hierarchy_Tween& rxTarget) const;
    void AddMovementOffset(float w, Orvan_Hierarchy_Tween& rxTarget) const;
    void BlendMovementOffset(float w, Orvan_Hierarchy_Tween& rxTarget) const;

    // The rotation w of the way from identity toward q, by the sign of q.w.
    static Orvan_Quat WeightedRotation(const Orvan_Quat& q, float w);
    // Spherical interpolation the short way, linear when nearly equal.
    static Orvan_Quat Slerp(const Orvan_Quat& a, const Orvan_Quat& b, float w);

    u32 m_uCountAndFlags = 0;
    u32 m_auValid[2] = {0, 0};
    Orvan_Bounding_Box m_xBoundingBox{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xVelocity{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xAngularVelocityAxis{0.0f, 0.0f, 1.0f};
    f32 m_fAngularVelocity = 0.0f;
    Orvan_Vector_3 m_xMovementOffsetPosition{0.0f, 0.0f, 0.0f};
    Orvan_Quat m_xMovementOffsetRotation{0.0f, 0.0f, 0.0f, 1.0f};
    Orvan_Hierarchy_TweenStore_BoneData* m_pxBones = nullptr;

private:
    void ResetValues();
    bool IsFlagged(u32 uFlag) const { return (m_uCountAndFlags & uFlag) != 0; }
};
