/*
 * Mixes animation poses in a tween store, which holds bone records, a bounding box, a velocity, an
 * angular velocity and a movement offset. One set of methods writes single values into the store
 * at a weight, the other merges a whole store into a target. Add lays a value on top of what is
 * there, while Blend moves what is there toward it. The bones' valid marks and the motion values'
 * valid flags tell whether a value is the first to arrive or has something to mix with. In the
 * merges and the rest-pose fill, bone 0's mark also stands for the bounding box.
 */
#include "engine/animation/Orvan_Hierarchy_Tween.h"

#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
const Orvan_Quat IDENTITY(0.0f, 0.0f, 0.0f, 1.0f);
const Orvan_Vector_3 ZERO(0.0f, 0.0f, 0.0f);
// Below this cosine the interpolation is spherical (about 1.9 degrees).
constexpr float SLERP_THRESHOLD = 0.99945068359375f;

// A quaternion of length exactly 0 stays as it is.
Orvan_Quat Normalised(const Orvan_Quat& q)
{
    const float fLength = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (fLength == 0.0f)
        return q;
    const float f = 1.0f / fLength;
    return {q.x * f, q.y * f, q.z * f, q.w * f};
}

// Not clamped: a w outside 0 to 1 goes past a or b.
Orvan_Vector_3 Lerp(const Orvan_Vector_3& a, const Orvan_Vector_3& b, float w) { return a * (1.0f - w) + b * w; }

// Keeps a at w <= 0 and takes b at w >= 1.
float ClampedLerp(float a, float b, float w)
{
    if (w <= 0.0f)
        return a;
    if (w >= 1.0f)
        return b;
    return a * (1.0f - w) + b * w;
}

// A zero axis stays zero, so axes that cancel out cause no division by zero.
void NormaliseAxis(Orvan_Vector_3& rxAxis)
{
    const float fLength = rxAxis.Length();
    if (fLength != 0.0f)
        rxAxis *= 1.0f / fLength;
}

void AddBox(Orvan_Bounding_Box& rxBox, const Orvan_Bounding_Box& xAdd, float w)
{
    rxBox.fMinX += xAdd.fMinX * w;
    rxBox.fMaxX += xAdd.fMaxX * w;
    rxBox.fMinY += xAdd.fMinY * w;
    rxBox.fMaxY += xAdd.fMaxY * w;
    rxBox.fMinZ += xAdd.fMinZ * w;
    rxBox.fMaxZ += xAdd.fMaxZ * w;
}

void BlendBox(Orvan_Bounding_Box& rxBox, const Orvan_Bounding_Box& xTo, float w)
{
    rxBox.fMinX = ClampedLerp(rxBox.fMinX, xTo.fMinX, w);
    rxBox.fMaxX = ClampedLerp(rxBox.fMaxX, xTo.fMaxX, w);
    rxBox.fMinY = ClampedLerp(rxBox.fMinY, xTo.fMinY, w);
    rxBox.fMaxY = ClampedLerp(rxBox.fMaxY, xTo.fMaxY, w);
    rxBox.fMinZ = ClampedLerp(rxBox.fMinZ, xTo.fMinZ, w);
    rxBox.fMaxZ = ClampedLerp(rxBox.fMaxZ, xTo.fMaxZ, w);
}
} // namespace

// Scales a rotation by mixing the identity with q and normalising. q and -q are the same rotation,
// so when q.w is negative the sign is flipped to mix along the shorter arc. Half of a 180 degree
// turn about z, (0, 0, 1, 0) at 0.5, gives (0, 0, 0.5, 0.5), which is 90 degrees once normalised.
Orvan_Quat Orvan_Hierarchy_Tween::WeightedRotation(const Orvan_Quat& q, float w)
{
    const float s = q.w >= 0.0f ? w : -w;
    return Normalised(Orvan_Quat(q.x * s, q.y * s, q.z * s, (1.0f - w) + q.w * s));
}

Orvan_Quat Orvan_Hierarchy_Tween::Slerp(const Orvan_Quat& a, const Orvan_Quat& b, float w)
{
    float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float fSign = 1.0f;
    // A negative dot product means the long way round; negating b's share gives the same rotation
    // by the shorter arc.
    if (d <= 0.0f)
    {
        d = -d;
        fSign = -1.0f;
    }
    float ka = 1.0f - w;
    float kb = w;
    // Nearly equal rotations stay with the linear factors, since fSin goes to 0 there; this also
    // keeps a dot product rounded above 1 away from acos. From the identity to 90 degrees about z
    // at 0.5, fTheta is 45 degrees, both factors are 0.541 and the result is a 45 degree turn.
    if (d < SLERP_THRESHOLD)
    {
        const float fTheta = std::acos(d);
        const float fSin = std::sin(fTheta);
        ka = std::sin((1.0f - w) * fTheta) / fSin;
        kb = std::sin(w * fTheta) / fSin;
    }
    kb *= fSign;
    return Normalised(Orvan_Quat(a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb));
}

Orvan_Hierarchy_Tween::~Orvan_Hierarchy_Tween()
{
    delete[] m_pxBones;
}

void Orvan_Hierarchy_Tween::ResetValues()
{
    m_xBoundingBox = Orvan_Bounding_Box(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    m_xVelocity = ZERO;
    m_xAngularVelocityAxis = Orvan_Vector_3(0.0f, 0.0f, 1.0f);
    m_fAngularVelocity = 0.0f;
    m_xMovementOffsetPosition = ZERO;
    m_xMovementOffsetRotation = IDENTITY;
}

// Prepares the store for a pose of uCount bones with no bone marked valid. When the count is
// unchanged the array is reused, and the flags, box and motion values stay. A count of 0 succeeds
// with no array; a count above MAX_BONES or a failed allocation returns false and leaves the store
// with no bones.
bool Orvan_Hierarchy_Tween::SetNumberOfBones(unsigned int uCount)
{
    m_auValid[0] = m_auValid[1] = 0;
    if (uCount == GetNumberOfBones() && (uCount == 0 || m_pxBones != nullptr))
        return true;
    delete[] m_pxBones;
    m_pxBones = nullptr;
    m_uCountAndFlags = 0;
    ResetValues();
    if (uCount == 0)
        return true;
    if (uCount > MAX_BONES)
        return false;
    m_pxBones = new (std::nothrow) Orvan_Hierarchy_TweenStore_BoneData[uCount];
    if (m_pxBones == nullptr)
        return false;
    // The count shares this word with the flags and sits in the upper 16 bits; writing it alone
    // leaves the lower bits clear.
    m_uCountAndFlags = uCount << 16;
    return true;
}

// Count and pointer are cleared together, so GetBoneData answers null afterwards instead of
// indexing a freed array.
void Orvan_Hierarchy_Tween::DeleteTweenStore()
{
    delete[] m_pxBones;
    m_pxBones = nullptr;
    m_uCountAndFlags = 0;
}

void Orvan_Hierarchy_Tween::Copy(const Orvan_Hierarchy_Tween* pxSource)
{
    // Copying a store onto itself would free the records before they are read.
    if (pxSource == nullptr || pxSource == this)
        return;
    DeleteTweenStore();
    const u32 uCount = pxSource->GetNumberOfBones();
    if (uCount != 0)
    {
        m_pxBones = new (std::nothrow) Orvan_Hierarchy_TweenStore_BoneData[uCount];
        if (m_pxBones == nullptr)
            return;
        for (u32 i = 0; i < uCount; ++i)
            m_pxBones[i] = pxSource->m_pxBones[i];
    }
    m_uCountAndFlags = pxSource->m_uCountAndFlags;
    m_xBoundingBox = pxSource->m_xBoundingBox;
    m_xVelocity = pxSource->m_xVelocity;
    m_xAngularVelocityAxis = pxSource->m_xAngularVelocityAxis;
    m_fAngularVelocity = pxSource->m_fAngularVelocity;
    m_xMovementOffsetPosition = pxSource->m_xMovementOffsetPosition;
    m_xMovementOffsetRotation = pxSource->m_xMovementOffsetRotation;
}

Orvan_Hierarchy_TweenStore_BoneData* Orvan_Hierarchy_Tween::GetBoneData(unsigned int uBone)
{
    return uBone < GetNumberOfBones() ? &m_pxBones[uBone] : nullptr;
}

const Orvan_Hierarchy_TweenStore_BoneData* Orvan_Hierarchy_Tween::GetBoneData(unsigned int uBone) const
{
    return uBone < GetNumberOfBones() ? &m_pxBones[uBone] : nullptr;
}

// The skin's rest frame of a bone; zero and identity when the skin has none.
static Orvan_Hierarchy_TweenStore_BoneData RestFrame(const Orvan_Hierarchy_Skin& rxSkin, unsigned int uBone)
{
    Orvan_Hierarchy_TweenStore_BoneData xRecord;
    if (uBone < rxSkin.m_uNumBones && rxSkin.m_pxRestFrames != nullptr)
    {
        xRecord.m_xPosition = rxSkin.m_pxRestFrames[uBone].m_xPosition;
        xRecord.m_xOrientation = rxSkin.m_pxRestFrames[uBone].m_xOrientation;
    }
    return xRecord;
}

// Fills a bone that is not marked valid yet. In an additive store the filler is the neutral
// record, zero and identity, so that adding it to another pose changes nothing; otherwise it is
// the skin's rest frame.
void Orvan_Hierarchy_Tween::EnsureBonePositionValid(unsigned int uBone, const Orvan_Hierarchy_Skin& rxSkin)
{
    if (uBone >= GetNumberOfBones() || IsBonePositionValid(uBone))
        return;
    m_pxBones[uBone] = IsFlagged(FLAG_ADDITIVE) ? Orvan_Hierarchy_TweenStore_BoneData() : RestFrame(rxSkin, uBone);
    SetBonePositionValid(uBone);
}

void Orvan_Hierarchy_Tween::FillBoneDataWithRestPose(unsigned int uFirst, unsigned int uLast,
                                                     const Orvan_Hierarchy_Skin& rxSkin)
{
    const u32 uCount = GetNumberOfBones();
    for (u32 uBone = uFirst; uBone <= uLast && uBone < uCount; ++uBone)
    {
        if (!IsBonePositionValid(uBone))
        {
            m_pxBones[uBone] = RestFrame(rxSkin, uBone);
            SetBonePositionValid(uBone);
        }
    }
}

// Bone 0's mark covers the box too, so this has to run before anything else marks bone 0; after
// FillBoneDataWithRestPose over bone 0 it would return with the box unfilled.
void Orvan_Hierarchy_Tween::FillBoundingBoxWithRestPose(const Orvan_Hierarchy_Skin& rxSkin)
{
    if (GetNumberOfBones() == 0 || IsBonePositionValid(0))
        return;
    m_xBoundingBox = rxSkin.m_xBoundingBox;
    m_pxBones[0] = RestFrame(rxSkin, 0);
    SetBonePositionValid(0);
}

// Composes a weighted turn onto the bone. The valid mark is left to the caller, to be set once
// both rotation and position are written: set after the rotation alone, it would make the position
// overload add to an old value.
void Orvan_Hierarchy_Tween::AddBoneData(unsigned int uBone, const Orvan_Quat& q, float w)
{
    if (uBone >= GetNumberOfBones())
        return;
    Orvan_Quat& rxOrientation = m_pxBones[uBone].m_xOrientation;
    if (!IsBonePositionValid(uBone))
        rxOrientation = WeightedRotation(q, w);
    else
        rxOrientation = rxOrientation * (w >= 1.0f ? q : WeightedRotation(q, w));
}

void Orvan_Hierarchy_Tween::AddBoneData(unsigned int uBone, const Orvan_Vector_3& v, float w)
{
    if (uBone >= GetNumberOfBones())
        return;
    Orvan_Vector_3& rxPosition = m_pxBones[uBone].m_xPosition;
    if (!IsBonePositionValid(uBone))
        rxPosition = v * w;
    else
        rxPosition += w >= 1.0f ? v : v * w;
}

void Orvan_Hierarchy_Tween::BlendBoneData(unsigned int uBone, const Orvan_Quat& q, float w)
{
    if (uBone >= GetNumberOfBones())
        return;
    Orvan_Quat& rxOrientation = m_pxBones[uBone].m_xOrientation;
    if (!IsBonePositionValid(uBone))
        rxOrientation = WeightedRotation(q, w);
    else
        rxOrientation = w >= 1.0f ? q : Slerp(rxOrientation, q, w);
}

// A marked bone at 2 blended toward 6 at weight 0.25 ends at 3; an unmarked one takes 6 * 0.25 =
// 1.5.
void Orvan_Hierarchy_Tween::BlendBoneData(unsigned int uBone, const Orvan_Vector_3& v, float w)
{
    if (uBone >= GetNumberOfBones())
        return;
    Orvan_Vector_3& rxPosition = m_pxBones[uBone].m_xPosition;
    if (!IsBonePositionValid(uBone))
        rxPosition = v * w;
    else
        rxPosition = w >= 1.0f ? v : Lerp(rxPosition, v, w);
}

// No mark is checked: the box is added edge by edge to whatever is held, which ResetValues starts
// at zero.
void Orvan_Hierarchy_Tween::AddBoundingBox(const Orvan_Bounding_Box& xBox, float w)
{
    AddBox(m_xBoundingBox, xBox, w >= 1.0f ? 1.0f : w);
}

void Orvan_Hierarchy_Tween::BlendBoundingBox(const Orvan_Bounding_Box& xBox, float w)
{
    if (w >= 1.0f)
        m_xBoundingBox = xBox;
    else
        BlendBox(m_xBoundingBox, xBox, w);
}

// The first velocity is stored scaled and later ones are summed: 4 at 0.5 and then 6 at 1 give 2 +
// 6 = 8.
void Orvan_Hierarchy_Tween::AddVelocity(const Orvan_Vector_3& v, float w)
{
    if (!IsFlagged(FLAG_VELOCITY_VALID))
    {
        m_xVelocity = v * w;
        SetFlag(FLAG_VELOCITY_VALID, true);
        return;
    }
    m_xVelocity += w >= 1.0f ? v : v * w;
}

void Orvan_Hierarchy_Tween::BlendVelocity(const Orvan_Vector_3& v, float w)
{
    if (!IsFlagged(FLAG_VELOCITY_VALID))
    {
        m_xVelocity = v * w;
        SetFlag(FLAG_VELOCITY_VALID, true);
        return;
    }
    m_xVelocity = w >= 1.0f ? v : Lerp(m_xVelocity, v, w);
}

// Blends toward a source that has no velocity, so the stored one fades to zero with w. Returns 0
// when there was nothing to fade, else 1.
int Orvan_Hierarchy_Tween::BlendEmptyVelocity(float w)
{
    if (!IsFlagged(FLAG_VELOCITY_VALID))
        return 0;
    m_xVelocity = w >= 1.0f ? ZERO : Lerp(m_xVelocity, ZERO, w);
    return 1;
}

void Orvan_Hierarchy_Tween::AddAngularVelocity(const Orvan_Vector_3& xAxis, float fAngle, float w)
{
    if (!IsFlagged(FLAG_ANGULAR_VELOCITY_VALID))
    {
        // NormaliseAxis below removes this scale again, so the weight survives only in the angle;
        // at w = 0 the axis stays zero.
        m_xAngularVelocityAxis = xAxis * w;
        m_fAngularVelocity = fAngle * w;
        SetFlag(FLAG_ANGULAR_VELOCITY_VALID, true);
    }
    else if (w >= 1.0f)
    {
        // The axes sum; the angle is replaced.
        m_xAngularVelocityAxis += xAxis;
        m_fAngularVelocity = fAngle;
    }
    else
    {
        m_xAngularVelocityAxis += xAxis * w;
        // The angle moves toward fAngle and is not summed: 2 toward 4 at 0.5 gives 3.
        m_fAngularVelocity = ClampedLerp(m_fAngularVelocity, fAngle, w);
    }
    NormaliseAxis(m_xAngularVelocityAxis);
}

void Orvan_Hierarchy_Tween::BlendAngularVelocity(const Orvan_Vector_3& xAxis, float fAngle, float w)
{
    if (!IsFlagged(FLAG_ANGULAR_VELOCITY_VALID))
    {
        m_xAngularVelocityAxis = xAxis * w;
        m_fAngularVelocity = fAngle * w;
        SetFlag(FLAG_ANGULAR_VELOCITY_VALID, true);
    }
    else if (w >= 1.0f)
    {
        m_xAngularVelocityAxis = xAxis;
        m_fAngularVelocity = fAngle;
    }
    else
    {
        // Opposite unit axes cancel at w = 0.5, and NormaliseAxis then leaves a zero axis.
        m_xAngularVelocityAxis = Lerp(m_xAngularVelocityAxis, xAxis, w);
        m_fAngularVelocity = ClampedLerp(m_fAngularVelocity, fAngle, w);
    }
    NormaliseAxis(m_xAngularVelocityAxis);
}

int Orvan_Hierarchy_Tween::BlendEmptyAngularVelocity(float w)
{
    if (!IsFlagged(FLAG_ANGULAR_VELOCITY_VALID))
        return 0;
    m_fAngularVelocity = w >= 1.0f ? 0.0f : ClampedLerp(m_fAngularVelocity, 0.0f, w);
    return 1;
}

void Orvan_Hierarchy_Tween::AddMovementOffset(const Orvan_Vector_3& p, const Orvan_Quat& q, float w)
{
    if (!IsFlagged(FLAG_MOVEMENT_OFFSET_VALID))
    {
        m_xMovementOffsetPosition = p * w;
        m_xMovementOffsetRotation = WeightedRotation(q, w);
        SetFlag(FLAG_MOVEMENT_OFFSET_VALID, true);
    }
    else if (w >= 1.0f)
    {
        m_xMovementOffsetPosition += p;
        m_xMovementOffsetRotation = m_xMovementOffsetRotation * q;
    }
    else
    {
        m_xMovementOffsetPosition += p * w;
        m_xMovementOffsetRotation = m_xMovementOffsetRotation * WeightedRotation(q, w);
    }
}

void Orvan_Hierarchy_Tween::BlendMovementOffset(const Orvan_Vector_3& p, const Orvan_Quat& q, float w)
{
    if (!IsFlagged(FLAG_MOVEMENT_OFFSET_VALID))
    {
        m_xMovementOffsetPosition = p * w;
        m_xMovementOffsetRotation = WeightedRotation(q, w);
        SetFlag(FLAG_MOVEMENT_OFFSET_VALID, true);
    }
    else if (w >= 1.0f)
    {
        m_xMovementOffsetPosition = p;
        m_xMovementOffsetRotation = q;
    }
    else
    {
        m_xMovementOffsetPosition = Lerp(m_xMovementOffsetPosition, p, w);
        m_xMovementOffsetRotation = Slerp(m_xMovementOffsetRotation, q, w);
    }
}

int Orvan_Hierarchy_Tween::BlendEmptyMovementOffset(float w)
{
    if (!IsFlagged(FLAG_MOVEMENT_OFFSET_VALID))
        return 0;
    if (w >= 1.0f)
    {
        m_xMovementOffsetPosition = ZERO;
        m_xMovementOffsetRotation = IDENTITY;
    }
    else
    {
        m_xMovementOffsetPosition = Lerp(m_xMovementOffsetPosition, ZERO, w);
        // Scaling the quaternion would not shrink the turn, because normalising undoes it, so the
        // rotation is moved toward the identity instead.
        m_xMovementOffsetRotation = Slerp(m_xMovementOffsetRotation, IDENTITY, w);
    }
    return 1;
}

// Merges one bone of the source into the target: copied when the target
// lacks it, else added or blended at w.
static void MergeBone(const Orvan_Hierarchy_Tween& rxSource, unsigned int uBone, float w, bool bAdd,
                      Orvan_Hierarchy_Tween& rxTarget)
{
    if (!rxSource.IsBonePositionValid(uBone) || uBone >= rxTarget.GetNumberOfBones())
        return;
    const Orvan_Hierarchy_TweenStore_BoneData& rxFrom = rxSource.m_pxBones[uBone];
    Orvan_Hierarchy_TweenStore_BoneData& rxTo = rxTarget.m_pxBones[uBone];
    // The weight plays no part for the first pose to arrive: a bone merged at 0.25 into a target
    // that lacks it is copied whole, so the base pose has to be merged first.
    if (!rxTarget.IsBonePositionValid(uBone))
    {
        rxTo = rxFrom;
        rxTarget.SetBonePositionValid(uBone);
    }
    else if (bAdd)
    {
        rxTo.m_xPosition += rxFrom.m_xPosition * w;
        rxTo.m_xOrientation = rxTo.m_xOrientation * Orvan_Hierarchy_Tween::WeightedRotation(rxFrom.m_xOrientation, w);
    }
    else
    {
        rxTo.m_xPosition = Lerp(rxTo.m_xPosition, rxFrom.m_xPosition, w);
        rxTo.m_xOrientation = Orvan_Hierarchy_Tween::Slerp(rxTo.m_xOrientation, rxFrom.m_xOrientation, w);
    }
}

// The loop stops at the source's bone count and MergeBone skips bones past the target's. The count
// also ends the loop when uLast is the highest u32, where uBone <= uLast alone would never fail.
void Orvan_Hierarchy_Tween::AddBoneData(unsigned int uFirst, unsigned int uLast, float w,
                                        Orvan_Hierarchy_Tween& rxTarget) const
{
    for (u32 uBone = uFirst; uBone <= uLast && uBone < GetNumberOfBones(); ++uBone)
        MergeBone(*this, uBone, w, true, rxTarget);
}

void Orvan_Hierarchy_Tween::BlendBoneData(unsigned int uFirst, unsigned int uLast, float w,
                                          Orvan_Hierarchy_Tween& rxTarget) const
{
    for (u32 uBone = uFirst; uBone <= uLast && uBone < GetNumberOfBones(); ++uBone)
        MergeBone(*this, uBone, w, false, rxTarget);
}

void Orvan_Hierarchy_Tween::AddBoundingBox(float w, Orvan_Hierarchy_Tween& rxTarget) const
{
    if (!IsBonePositionValid(0) || rxTarget.GetNumberOfBones() == 0)
        return;
    // The target's mark has to be read before MergeBone, which sets it; after that call a first
    // box would be added instead of copied.
    if (!rxTarget.IsBonePositionValid(0))
        rxTarget.m_xBoundingBox = m_xBoundingBox;
    else
        AddBox(rxTarget.m_xBoundingBox, m_xBoundingBox, w);
    MergeBone(*this, 0, w, true, rxTarget);
}

void Orvan_Hierarchy_Tween::BlendBoundingBox(float w, Orvan_Hierarchy_Tween& rxTarget) const
{
    if (!IsBonePositionValid(0) || rxTarget.GetNumberOfBones() == 0)
        return;
    if (!rxTarget.IsBonePositionValid(0))
        rxTarget.m_xBoundingBox = m_xBoundingBox;
    else
        BlendBox(rxTarget.m_xBoundingBox, m_xBoundingBox, w);
    MergeBone(*this, 0, w, false, rxTarget);
}

void Orvan_Hierarchy_Tween::AddVelocity(float w, Orvan_Hierarchy_Tween& rxTarget) const
{
    if (IsFlagged(FLAG_VELOCITY_VALID))
        rxTarget.AddVelocity(m_xVelocity, w);
}

// A source with no velocity counts as standing still, so the target fades toward zero; AddVelocity
// skips such a source, since it has nothing to add.
void Orvan_Hierarchy_Tween::BlendVelocity(float w, Orvan_Hierarchy_Tween& rxTarget) const
{
    if (IsFlagged(FLAG_VELOCITY_VALID))
        rxTarget.BlendVelocity(m_xVelocity, w);
    else
        rxTarget.BlendEmptyVelocity(w);
}

void Orvan_Hierarchy_Tween::AddAngularVelocity(float w, Orvan_Hierarchy_Tween& rxTarget) const
{
    if (IsFlagged(FLAG_ANGULAR_VELOCITY_VALID))
        rxTarget.AddAngularVelocity(m_xAngularVelocityAxis, m_fAngularVelocity, w);
}

void Orvan_Hierarchy_Tween::BlendAngularVelocity(float w, Orvan_Hierarchy_Tween& rxTarget) const
{
    if (IsFlagged(FLAG_ANGULAR_VELOCITY_VALID))
        rxTarget.BlendAngularVelocity(m_xAngularVelocityAxis, m_fAngularVelocity, w);
    else
        rxTarget.BlendEmptyAngularVelocity(w);
}

void Orvan_Hierarchy_Tween::AddMovementOffset(float w, Orvan_Hierarchy_Tween& rxTarget) const
{
    if (IsFlagged(FLAG_MOVEMENT_OFFSET_VALID))
        rxTarget.AddMovementOffset(m_xMovementOffsetPosition, m_xMovementOffsetRotation, w);
}

// When neither store has an offset, the fade changes nothing and the target's flag stays clear, so
// the next offset to arrive is still treated as the first.
void Orvan_Hierarchy_Tween::BlendMovementOffset(float w, Orvan_Hierarchy_Tween& rxTarget) const
{
    if (IsFlagged(FLAG_MOVEMENT_OFFSET_VALID))
        rxTarget.BlendMovementOffset(m_xMovementOffsetPosition, m_xMovementOffsetRotation, w);
    else
        rxTarget.BlendEmptyMovementOffset(w);
}
