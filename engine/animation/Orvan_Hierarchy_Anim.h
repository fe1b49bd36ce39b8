#pragma once
// An animation: per bone a track of rotation keys and positions, plain or
// packed, with an optional movement bone after the last bone that carries
// the model's root motion; flag ranges, sound keys, its own sound table, a
// bounding box and the movement scales of the skeleton it was made on.
// Held by value in the animation system's store.
#include "engine/animation/Orvan_Hierarchy_Sound.h"
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_String.h"

class Orvan_Hierarchy_Skin;

class Orvan_Hierarchy_Bone_QuatKeyFrame
{
public:
    Orvan_Quat m_xOrientation;
    f32 m_fTime; // a fraction of the animation, 0 to 1
};

// One bone's plain track. Positions run parallel to the keys unless the
// position is static, when there is exactly one.
class Orvan_Hierarchy_Bone_Anim
{
public:
    Orvan_Hierarchy_Bone_Anim() = default;
    ~Orvan_Hierarchy_Bone_Anim();
    Orvan_Hierarchy_Bone_Anim(const Orvan_Hierarchy_Bone_Anim&) = delete;
    Orvan_Hierarchy_Bone_Anim& operator=(const Orvan_Hierarchy_Bone_Anim&) = delete;
    u32 m_uNumKeys = 0;
    u8 m_bStaticPosition = 0;
    Orvan_Hierarchy_Bone_QuatKeyFrame* m_pxKeys = nullptr;
    Orvan_Vector_3* m_pxPositions = nullptr;
};

// One bone's packed track: entries of the animation's shared arrays.
class Orvan_Hierarchy_Bone_CompressedAnim
{
public:
    u16 m_uNumKeys = 0;
    u16 m_uFirstKey = 0;
    u16 m_uNumPositions = 0; // 1: a static position
    u16 m_uFirstPosition = 0;
};

class Orvan_Hierarchy_FlagRange
{
public:
    u32 m_uFlags = 0;
    f32 m_fStart = 0.0f;
    f32 m_fEnd = 0.0f;
};

class Orvan_Hierarchy_SoundKey
{
public:
    f32 m_fTime = 0.0f;
    i32 m_iAnimSoundID = 0;
};

class Orvan_Hierarchy_Anim
{
public:
    Orvan_Hierarchy_Anim() = default;
    ~Orvan_Hierarchy_Anim();
    Orvan_Hierarchy_Anim(const Orvan_Hierarchy_Anim&) = delete;
    Orvan_Hierarchy_Anim& operator=(const Orvan_Hierarchy_Anim&) = delete;
    // Takes over everything the other owns; the other is left as built.
    Orvan_Hierarchy_Anim(Orvan_Hierarchy_Anim&& rxOther) noexcept;
    Orvan_Hierarchy_Anim& operator=(Orvan_Hierarchy_Anim&& rxOther) noexcept;

    // Packed rotations: three 10-bit components (bits 31-22, 21-12, 11-2)
    // and the index of the first of them (bits 1-0); the dropped fourth is
    // the largest, stored non-negative.
    static Orvan_Quat DecodePackedRotation(u32 uPacked);
    static u32 PackRotation(const Orvan_Quat& xRotation);
    // The packed form of a rotation in the old packed form: signs of x, y, z
    // in bits 31-29, two 9-bit angles and an 11-bit w.
    static u32 ConvertOldPackedRotation(u32 uOld);

    bool IsCompressed() const { return m_uNumPackedKeys != 0; }
    // Tracks in the animation: the bones and the movement bone.
    u32 GetNumberOfTracks() const { return m_uNumBones + (m_bHasMovementBone ? 1u : 0u); }
    // Keys of a bone's track (the movement bone is bone = bone count).
    u32 GetNumberOfKeys(int iBone) const;

    // A track's first rotation key and position as stored; false without keys.
    bool GetFirstKeyFrame(int iBone, Orvan_Vector_3& rxPosition, Orvan_Quat& rxOrientation) const;
    // One bone's frame relative to its parent at parametric time t.
    void GetRelativeBonePosition(int iBone, float fTime, Orvan_Vector_3* pxPosition, Orvan_Quat* pxOrientation) const;
    bool GetMovementOffset(const Orvan_Hierarchy_Skin* pxSkin, float fTime, Orvan_Vector_3* pxPosition,
                           Orvan_Quat* pxOrientation, bool bMirror) const;
    bool GetVelocity(const Orvan_Hierarchy_Skin* pxSkin, float fTime, float fDuration, Orvan_Vector_3* pxVelocity,
                     bool bMirror, bool bReverse) const;
    bool GetAngularVelocity(float fTime, float fDuration, Orvan_Vector_3* pxAxis, float* pfAngle, bool bMirror,
                            bool bReverse) const;
    float GetMovementScale(const Orvan_Hierarchy_Skin* pxSkin) const;
    void DetermineMovementScaleBone();
    void SetBB(const Orvan_Bounding_Box* pxBox);
    const Orvan_Hierarchy_Sound* GetSoundPropertiesFromAnimSoundID(int iID) const;

    Orvan_String m_xName;
    u32 m_uNameHash = 0;
    u32 m_uNumBones = 1;
    f32 m_fDuration = 0.0f;
    f32 m_fMovementSpeed = 0.0f;
    f32 m_fSecondMovementValue = 0.0f;
    u8 m_bDelta = 0;
    u8 m_bRestRelativePositions = 0;
    u8 m_bRestRelativeRotations = 0;
    Orvan_Hierarchy_Bone_Anim* m_pxBoneAnims = nullptr; // bone count (+ 1 with a movement bone)
    f32* m_pfMovementScales = nullptr;                    // bone count
    u32 m_uMovementScaleBone = 0;
    u32 m_uNumFlagRanges = 0;
    Orvan_Hierarchy_FlagRange* m_pxFlagRanges = nullptr;
    u32 m_uNumSoundKeys = 0;
    Orvan_Hierarchy_SoundKey* m_pxSoundKeys = nullptr;
    u32 m_uNumSounds = 0;
    Orvan_Hierarchy_Sound* m_pxSounds = nullptr;
    u8 m_bHasMovementBone = 0;
    Orvan_Hierarchy_Bone_CompressedAnim* m_pxCompressedAnims = nullptr;
    u32 m_uNumPackedKeys = 0;
    u32 m_uNumPositions = 0;
    u32* m_puPackedRotations = nullptr;
    u16* m_puKeyTimes = nullptr;
    Orvan_Vector_3* m_pxPositions = nullptr;
    Orvan_Bounding_Box* m_pxBoundingBox = nullptr;
    f32 m_fBoundingRadius = 0.0f;
    f32 m_fFraction = 0.0f;

private:
    void Release();
    // Key k of a track: its rotation, time and position.
    Orvan_Quat GetKeyRotation(int iBone, u32 uKey) const;
    float GetKeyTime(int iBone, u32 uKey) const;
    const Orvan_Vector_3& GetKeyPosition(int iBone, u32 uKey) const;
    // The key pair around t (held in [0, 1]) by a walk that reads every
    // time, for a track of n >= 2 keys.
    void FindKeyPairByScan(int iBone, u32 n, float fTime, u32& ruLow, u32& ruHigh) const;
};
