/*
 * Stores an animation's keyed bone tracks and samples them, giving bone frames, root motion
 * offsets and speeds. GetNumberOfKeys, GetKeyRotation, GetKeyTime and GetKeyPosition hide whether
 * a track is plain or packed, so the sampling code above them is written once. The root motion
 * queries read the track at index m_uNumBones, which exists when m_bHasMovementBone is set. They
 * scale positions by GetMovementScale, which relies on DetermineMovementScaleBone having run after
 * the scales were filled in. Each animation is the sole owner of its arrays, so it can be moved
 * but not copied.
 */
#include "engine/animation/Orvan_Hierarchy_Anim.h"

#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_Tween.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"

#include <cmath>
#include <new>
#include <utility>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Orvan_Hierarchy_Skin.cpp defines the same value for itself, so a change here has to be matched
// there.
static constexpr ORVAN_RESOURCE_TYPE ANIMATION_RESOURCE = 2;

// Runs for each element when Release deletes m_pxBoneAnims; copying is deleted, so each key array
// has one owner.
Orvan_Hierarchy_Bone_Anim::~Orvan_Hierarchy_Bone_Anim()
{
    delete[] m_pxKeys;
    delete[] m_pxPositions;
}

Orvan_Hierarchy_Anim::~Orvan_Hierarchy_Anim()
{
    Release();
}

// Frees every owned array and nulls its pointer, so a second call deletes only nulls. Counts and
// flags are not reset here: a caller that goes on using the object must overwrite them, as the
// move assignment does.
void Orvan_Hierarchy_Anim::Release()
{
    // Opened before the first delete and held to the end of the function, so every free falls
    // inside the animation resource.
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    delete[] m_pxBoneAnims;
    delete[] m_pfMovementScales;
    delete[] m_pxFlagRanges;
    delete[] m_pxSoundKeys;
    delete[] m_pxSounds;
    delete[] m_pxCompressedAnims;
    delete[] m_puPackedRotations;
    delete[] m_puKeyTimes;
    delete[] m_pxPositions;
    delete m_pxBoundingBox;
    m_pxBoneAnims = nullptr;
    m_pfMovementScales = nullptr;
    m_pxFlagRanges = nullptr;
    m_pxSoundKeys = nullptr;
    m_pxSounds = nullptr;
    m_pxCompressedAnims = nullptr;
    m_puPackedRotations = nullptr;
    m_puKeyTimes = nullptr;
    m_pxPositions = nullptr;
    m_pxBoundingBox = nullptr;
}

// The member defaults are applied before the body, so the Release inside the assignment finds only
// null pointers.
Orvan_Hierarchy_Anim::Orvan_Hierarchy_Anim(Orvan_Hierarchy_Anim&& rxOther) noexcept
{
    *this = std::move(rxOther);
}

Orvan_Hierarchy_Anim& Orvan_Hierarchy_Anim::operator=(Orvan_Hierarchy_Anim&& o) noexcept
{
    // Without this test a self-move would release the very arrays it is about to take.
    if (this == &o)
        return *this;
    Release();
    m_xName = o.m_xName;
    m_uNameHash = o.m_uNameHash;
    m_uNumBones = o.m_uNumBones;
    m_fDuration = o.m_fDuration;
    m_fMovementSpeed = o.m_fMovementSpeed;
    m_fSecondMovementValue = o.m_fSecondMovementValue;
    m_bDelta = o.m_bDelta;
    m_bRestRelativePositions = o.m_bRestRelativePositions;
    m_bRestRelativeRotations = o.m_bRestRelativeRotations;
    // Each exchange leaves null in the source, so the source's destructor cannot free an array
    // that now belongs here.
    m_pxBoneAnims = std::exchange(o.m_pxBoneAnims, nullptr);
    m_pfMovementScales = std::exchange(o.m_pfMovementScales, nullptr);
    m_uMovementScaleBone = o.m_uMovementScaleBone;
    m_uNumFlagRanges = o.m_uNumFlagRanges;
    m_pxFlagRanges = std::exchange(o.m_pxFlagRanges, nullptr);
    m_uNumSoundKeys = o.m_uNumSoundKeys;
    m_pxSoundKeys = std::exchange(o.m_pxSoundKeys, nullptr);
    m_uNumSounds = o.m_uNumSounds;
    m_pxSounds = std::exchange(o.m_pxSounds, nullptr);
    m_bHasMovementBone = o.m_bHasMovementBone;
    m_pxCompressedAnims = std::exchange(o.m_pxCompressedAnims, nullptr);
    m_uNumPackedKeys = o.m_uNumPackedKeys;
    m_uNumPositions = o.m_uNumPositions;
    m_puPackedRotations = std::exchange(o.m_puPackedRotations, nullptr);
    m_puKeyTimes = std::exchange(o.m_puKeyTimes, nullptr);
    m_pxPositions = std::exchange(o.m_pxPositions, nullptr);
    m_pxBoundingBox = std::exchange(o.m_pxBoundingBox, nullptr);
    m_fBoundingRadius = o.m_fBoundingRadius;
    m_fFraction = o.m_fFraction;
    // The source returns to its default values. Its counts must not outlive the pointers: with no
    // packed keys and a null m_pxBoneAnims, GetNumberOfKeys answers 0. The default bone count is
    // 1, not 0.
    o.m_xName.Clear();
    o.m_uNameHash = 0;
    o.m_uNumBones = 1;
    o.m_fDuration = o.m_fMovementSpeed = o.m_fSecondMovementValue = 0.0f;
    o.m_bDelta = o.m_bRestRelativePositions = o.m_bRestRelativeRotations = 0;
    o.m_uMovementScaleBone = o.m_uNumFlagRanges = o.m_uNumSoundKeys = o.m_uNumSounds = 0;
    o.m_bHasMovementBone = 0;
    o.m_uNumPackedKeys = o.m_uNumPositions = 0;
    o.m_fBoundingRadius = o.m_fFraction = 0.0f;
    return *this;
}

// Copies the caller's box into one owned by the animation, reusing an earlier allocation. Null
// removes the box and zeroes the radius.
void Orvan_Hierarchy_Anim::SetBB(const Orvan_Bounding_Box* pxBox)
{
    Orvan_ResourceScope xScope(ANIMATION_RESOURCE);
    if (pxBox == nullptr)
    {
        delete m_pxBoundingBox;
        m_pxBoundingBox = nullptr;
        m_fBoundingRadius = 0.0f;
        return;
    }
    if (m_pxBoundingBox == nullptr)
        m_pxBoundingBox = new (std::nothrow) Orvan_Bounding_Box;
    // When the allocation fails there is still no box, and the radius keeps its earlier value.
    if (m_pxBoundingBox == nullptr)
        return;
    *m_pxBoundingBox = *pxBox;
    // Half the box's diagonal: sides of 2, 3 and 6 have a diagonal of 7 and give 3.5. The radius
    // is therefore measured from the box's centre, not from the model's origin.
    m_fBoundingRadius = 0.5f * Orvan_Vector_3(pxBox->fMaxX - pxBox->fMinX, pxBox->fMaxY - pxBox->fMinY,
                                              pxBox->fMaxZ - pxBox->fMinZ)
                                   .Length();
}

const Orvan_Hierarchy_Sound* Orvan_Hierarchy_Anim::GetSoundPropertiesFromAnimSoundID(int iID) const
{
    if (m_pxSounds == nullptr)
        return nullptr;
    return GetSoundPropertiesFromAnimSoundIDMain(static_cast<int>(m_uNumSounds), m_pxSounds, iID);
}

namespace
{
// The step is the width of [-0.7071, 0.7071] divided by 1022, and PACKED_SCALE is its reciprocal;
// the three constants must change together. Field 511 decodes to almost exactly 0 and field 1022
// to 0.7071.
constexpr float PACKED_STEP = 0.0013837706f;
constexpr float PACKED_OFFSET = 0.70710677f;
constexpr float PACKED_SCALE = 722.66315f;
constexpr float OLD_ANGLE_LIMIT = 1.5708f;
constexpr float PI = 3.14159265358979f;

// The index wraps at 4, so callers can step past w: index 5 reads y. Packing and decoding both
// rely on this.
float Component(const Orvan_Quat& q, int i)
{
    switch (i & 3)
    {
    case 0:
        return q.x;
    case 1:
        return q.y;
    case 2:
        return q.z;
    default:
        return q.w;
    }
}

void SetComponent(Orvan_Quat& q, int i, float f)
{
    switch (i & 3)
    {
    case 0:
        q.x = f;
        break;
    case 1:
        q.y = f;
        break;
    case 2:
        q.z = f;
        break;
    default:
        q.w = f;
        break;
    }
}

// The 10-bit field of a component in [-0.7071, 0.7071]; out-of-range and
// NaN values saturate.
u32 Quantise(float v)
{
    // 0 becomes field 511 and 0.7071 becomes 1022, matching the decoder's step and offset.
    const float f = std::round((v + PACKED_OFFSET) * PACKED_SCALE);
    // Written as a negated test so that NaN also ends here, before a cast that would be undefined
    // for it.
    if (!(f > 0.0f))
        return 0;
    // A larger value would spill into the neighbouring field of the packed word.
    return f >= 1023.0f ? 1023u : static_cast<u32>(f);
}

// alpha held in [0, 1]; NaN gives 0.
float Fraction(float fNumerator, float fDenominator)
{
    // Two keys at the same time make the denominator zero: 0/0 is NaN and ends as 0, while a
    // positive numerator gives infinity and ends as 1.
    const float f = fNumerator / fDenominator;
    return f > 0.0f ? (f < 1.0f ? f : 1.0f) : 0.0f;
}
} // namespace

// The low two bits say which component the first field belongs to, and the others follow in cyclic
// order. With index 0 the fields are x, y, z and w is rebuilt; with index 2 they are z, w, x and y
// is rebuilt. Three fields of 511 with index 0 give the identity.
Orvan_Quat Orvan_Hierarchy_Anim::DecodePackedRotation(u32 uPacked)
{
    const float a = static_cast<float>((uPacked >> 22) & 0x3FF) * PACKED_STEP - PACKED_OFFSET;
    const float b = static_cast<float>((uPacked >> 12) & 0x3FF) * PACKED_STEP - PACKED_OFFSET;
    const float c = static_cast<float>((uPacked >> 2) & 0x3FF) * PACKED_STEP - PACKED_OFFSET;
    const int i = static_cast<int>(uPacked & 3);
    const float s = 1.0f - a * a - b * b - c * c;
    // The stored squares can pass 1: three fields of 1022 sum to about 1.5. The rebuilt component
    // is then 0 and the quaternion comes out longer than unit length.
    const float d = s > 0.0f ? std::sqrt(s) : 0.0f;
    Orvan_Quat q;
    SetComponent(q, i, a);
    SetComponent(q, i + 1, b);
    SetComponent(q, i + 2, c);
    SetComponent(q, i + 3, d);
    return q;
}

// Expects a unit quaternion, since the decoder rebuilds the dropped component from 1 minus the
// stored squares.
u32 Orvan_Hierarchy_Anim::PackRotation(const Orvan_Quat& xRotation)
{
    // Largest magnitude, ties to x, then y, z, w.
    int iLargest = 0;
    for (int k = 1; k < 4; ++k)
    {
        if (std::fabs(Component(xRotation, k)) > std::fabs(Component(xRotation, iLargest)))
            iLargest = k;
    }
    Orvan_Quat q = xRotation;
    // A quaternion and its negation are the same rotation, so flipping all four signs makes the
    // dropped component non-negative, which is the root the decoder takes.
    if (Component(q, iLargest) < 0.0f)
        q = Orvan_Quat(-q.x, -q.y, -q.z, -q.w);
    // Starting just after the dropped component puts it at i + 3, where the decoder writes it.
    // When w is largest, i is 0 and x, y, z are stored.
    const int i = (iLargest + 1) & 3;
    return (Quantise(Component(q, i)) << 22) | (Quantise(Component(q, i + 1)) << 12) |
           (Quantise(Component(q, i + 2)) << 2) | static_cast<u32>(i);
}

u32 Orvan_Hierarchy_Anim::ConvertOldPackedRotation(u32 uOld)
{
    // Field 256 is a right angle and higher fields are held at the limit: 300 would be 1.84 and
    // becomes 1.5708. Both angles thus stay in one quadrant, and the sign bits choose the octant.
    const float fAngle1 = std::fmin(static_cast<float>((uOld >> 20) & 0x1FF) * (PI / 512.0f), OLD_ANGLE_LIMIT);
    const float fAngle2 = std::fmin(static_cast<float>((uOld >> 11) & 0x1FF) * (PI / 512.0f), OLD_ANGLE_LIMIT);
    const float w = static_cast<float>(uOld & 0x7FF) / 1024.0f;
    // Fields of 1024 and above leave no length for the vector part, so they become the identity.
    if (w >= 1.0f)
        return PackRotation(Orvan_Quat(0.0f, 0.0f, 0.0f, 1.0f));
    Orvan_Vector_3 xDirection(std::cos(fAngle2) * std::sin(fAngle1), std::sin(fAngle2),
                              std::cos(fAngle2) * std::cos(fAngle1));
    if (uOld & 0x80000000u)
        xDirection.x = -xDirection.x;
    if (uOld & 0x40000000u)
        xDirection.y = -xDirection.y;
    if (uOld & 0x20000000u)
        xDirection.z = -xDirection.z;
    // The direction has unit length, so scaling it by the root of 1 - w * w makes the whole
    // quaternion unit length: w of 0.5 gives a vector of length 0.866.
    const float fRest = 1.0f - w * w;
    xDirection *= fRest > 0.0f ? std::sqrt(fRest) : 0.0f;
    return PackRotation(Orvan_Quat(xDirection.x, xDirection.y, xDirection.z, w));
}

// Also serves as the bounds check for the readers below, which do none. A bone outside the tracks,
// or a missing track array, counts as 0 keys, and callers must stop there.
u32 Orvan_Hierarchy_Anim::GetNumberOfKeys(int iBone) const
{
    if (iBone < 0 || static_cast<u32>(iBone) >= GetNumberOfTracks())
        return 0;
    if (IsCompressed())
        return m_pxCompressedAnims ? m_pxCompressedAnims[iBone].m_uNumKeys : 0;
    return m_pxBoneAnims ? m_pxBoneAnims[iBone].m_uNumKeys : 0;
}

// Requires uKey below GetNumberOfKeys(iBone). A packed track's keys are a run of the shared arrays
// starting at m_uFirstKey, with rotations and times sharing the same index.
Orvan_Quat Orvan_Hierarchy_Anim::GetKeyRotation(int iBone, u32 uKey) const
{
    if (IsCompressed())
        return DecodePackedRotation(m_puPackedRotations[m_pxCompressedAnims[iBone].m_uFirstKey + uKey]);
    return m_pxBoneAnims[iBone].m_pxKeys[uKey].m_xOrientation;
}

float Orvan_Hierarchy_Anim::GetKeyTime(int iBone, u32 uKey) const
{
    // Packed times spread 0 to 1 over 16 bits, so 65535 is exactly 1.
    if (IsCompressed())
        return static_cast<float>(m_puKeyTimes[m_pxCompressedAnims[iBone].m_uFirstKey + uKey]) / 65535.0f;
    return m_pxBoneAnims[iBone].m_pxKeys[uKey].m_fTime;
}

const Orvan_Vector_3& Orvan_Hierarchy_Anim::GetKeyPosition(int iBone, u32 uKey) const
{
    if (IsCompressed())
    {
        const Orvan_Hierarchy_Bone_CompressedAnim& rxTrack = m_pxCompressedAnims[iBone];
        // A static track has one position for all its keys, so the key index must not be added.
        // With a first position of 40, key 3 reads entry 43, or entry 40 when static.
        return m_pxPositions[rxTrack.m_uFirstPosition + (rxTrack.m_uNumPositions == 1 ? 0u : uKey)];
    }
    const Orvan_Hierarchy_Bone_Anim& rxTrack = m_pxBoneAnims[iBone];
    return rxTrack.m_pxPositions[rxTrack.m_bStaticPosition ? 0u : uKey];
}

// The outputs are left untouched when it returns false. The rotation is not brought to unit length
// here, unlike a lone key in GetRelativeBonePosition.
bool Orvan_Hierarchy_Anim::GetFirstKeyFrame(int iBone, Orvan_Vector_3& rxPosition, Orvan_Quat& rxOrientation) const
{
    if (GetNumberOfKeys(iBone) == 0)
        return false;
    rxOrientation = GetKeyRotation(iBone, 0);
    rxPosition = GetKeyPosition(iBone, 0);
    return true;
}

// Bisects for the two keys around fTime, then slerps the rotation and blends the position
// linearly. Either output may be null. A track without keys writes nothing, so callers that need a
// result must set defaults first.
void Orvan_Hierarchy_Anim::GetRelativeBonePosition(int iBone, float fTime, Orvan_Vector_3* pxPosition,
                                                   Orvan_Quat* pxOrientation) const
{
    const u32 n = GetNumberOfKeys(iBone);
    if (n == 0)
        return;
    if (n == 1)
    {
        if (pxOrientation)
        {
            // A packed word whose three stored squares pass 1 decodes long;
            // a lone key is brought to unit length as a blend of two is.
            Orvan_Quat q = GetKeyRotation(iBone, 0);
            const float fLength2 = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
            // The tolerance leaves keys within rounding of unit length exactly as stored.
            if (fLength2 > 1.001f)
            {
                const float k = 1.0f / std::sqrt(fLength2);
                q = Orvan_Quat(q.x * k, q.y * k, q.z * k, q.w * k);
            }
            *pxOrientation = q;
        }
        if (pxPosition)
            *pxPosition = GetKeyPosition(iBone, 0);
        return;
    }
    // The first and last key times are taken as 0 and 1 and never read.
    u32 uLow = 0;
    u32 uHigh = n - 1;
    float fTimeLow = 0.0f;
    float fTimeHigh = 1.0f;
    // uLow stays below uHigh until they are neighbours. With keys at 0, 0.2, 0.5, 0.8, 1 and fTime
    // 0.6, key 2 becomes the low end, then key 3 the high end, and alpha is 0.1 / 0.3, about 0.33.
    for (;;)
    {
        const u32 uMid = (uLow + uHigh) / 2;
        if (uMid == uLow)
            break;
        const float fMid = GetKeyTime(iBone, uMid);
        if (fMid > fTime)
        {
            uHigh = uMid;
            fTimeHigh = fMid;
        }
        else
        {
            uLow = uMid;
            fTimeLow = fMid;
        }
    }
    // Clamping makes times before 0 give the first key and times past 1 the last.
    const float fAlpha = Fraction(fTime - fTimeLow, fTimeHigh - fTimeLow);
    if (pxOrientation)
    {
        *pxOrientation = Orvan_Hierarchy_Tween::Slerp(GetKeyRotation(iBone, uLow), GetKeyRotation(iBone, uHigh), fAlpha);
    }
    if (pxPosition)
    {
        const Orvan_Vector_3& P0 = GetKeyPosition(iBone, uLow);
        const Orvan_Vector_3& P1 = GetKeyPosition(iBone, uHigh);
        *pxPosition = P0 * (1.0f - fAlpha) + P1 * fAlpha;
    }
}

bool Orvan_Hierarchy_Anim::GetMovementOffset(const Orvan_Hierarchy_Skin* pxSkin, float fTime,
                                             Orvan_Vector_3* pxPosition, Orvan_Quat* pxOrientation,
                                             bool bMirror) const
{
    if (!m_bHasMovementBone)
        return false;
    // The movement bone's track sits just after the last bone's.
    const int iBone = static_cast<int>(m_uNumBones);
    // A movement track without keys leaves these as they are, so the result is no offset and no
    // turn.
    Orvan_Vector_3 xPosition(0.0f, 0.0f, 0.0f);
    Orvan_Quat xOrientation(0.0f, 0.0f, 0.0f, 1.0f);
    GetRelativeBonePosition(iBone, fTime, &xPosition, &xOrientation);
    if (pxSkin != nullptr)
        xPosition *= GetMovementScale(pxSkin);
    // Reflects the motion in the plane x = 0: the position flips in x and the rotation in y and z,
    // as ApplyMirroring does for a skin's bones.
    if (bMirror)
    {
        xPosition.x = -xPosition.x;
        xOrientation.y = -xOrientation.y;
        xOrientation.z = -xOrientation.z;
    }
    if (pxPosition)
        *pxPosition = xPosition;
    if (pxOrientation)
        *pxOrientation = xOrientation;
    return true;
}

void Orvan_Hierarchy_Anim::FindKeyPairByScan(int iBone, u32 n, float fTime, u32& ruLow, u32& ruHigh) const
{
    // NaN fails the first test and becomes 0.
    const float t = fTime > 0.0f ? (fTime < 1.0f ? fTime : 1.0f) : 0.0f;
    ruLow = 0;
    ruHigh = 1;
    // Stopping at n - 1 keeps ruHigh on a real key. A time exactly on an inner key picks the pair
    // that starts there: keys 0, 0.5, 1 with t = 0.5 give keys 1 and 2.
    while (ruHigh < n - 1 && GetKeyTime(iBone, ruHigh) <= t)
    {
        ++ruLow;
        ++ruHigh;
    }
}

// The velocity is the slope between the two keys around fTime, so it is constant within a pair and
// steps at each key. With fewer than two keys it is zero and the call still succeeds.
bool Orvan_Hierarchy_Anim::GetVelocity(const Orvan_Hierarchy_Skin* pxSkin, float fTime, float fDuration,
                                       Orvan_Vector_3* pxVelocity, bool bMirror, bool bReverse) const
{
    if (!m_bHasMovementBone || pxVelocity == nullptr || fDuration == 0.0f)
        return false;
    const int iBone = static_cast<int>(m_uNumBones);
    const u32 n = GetNumberOfKeys(iBone);
    Orvan_Vector_3 v(0.0f, 0.0f, 0.0f);
    if (n >= 2)
    {
        u32 uLow = 0;
        u32 uHigh = 1;
        FindKeyPairByScan(iBone, n, fTime, uLow, uHigh);
        // Key times are fractions, so the duration turns their gap into real time. A duration of 2
        // with keys at 0.25 and 0.5 spans 0.5, and a move of 1 unit gives a speed of 2.
        const float fSpan = fDuration * (GetKeyTime(iBone, uHigh) - GetKeyTime(iBone, uLow));
        // Keys at one time give no finite speed.
        if (fSpan != 0.0f && std::isfinite(fSpan))
            v = (GetKeyPosition(iBone, uHigh) - GetKeyPosition(iBone, uLow)) * (1.0f / fSpan);
        if (pxSkin != nullptr)
            v *= GetMovementScale(pxSkin);
        if (bReverse)
            v = -v;
        if (bMirror)
            v.x = -v.x;
    }
    *pxVelocity = v;
    return true;
}

bool Orvan_Hierarchy_Anim::GetAngularVelocity(float fTime, float fDuration, Orvan_Vector_3* pxAxis, float* pfAngle,
                                              bool bMirror, bool bReverse) const
{
    if (!m_bHasMovementBone || pxAxis == nullptr || pfAngle == nullptr || fDuration == 0.0f)
        return false;
    const int iBone = static_cast<int>(m_uNumBones);
    const u32 n = GetNumberOfKeys(iBone);
    // No turn, but the axis is still a unit vector that callers can use.
    if (n < 2)
    {
        *pxAxis = Orvan_Vector_3(0.0f, 1.0f, 0.0f);
        *pfAngle = 0.0f;
        return true;
    }
    u32 uLow = 0;
    u32 uHigh = 1;
    FindKeyPairByScan(iBone, n, fTime, uLow, uHigh);
    const Orvan_Quat A = GetKeyRotation(iBone, uLow);
    const Orvan_Quat B = GetKeyRotation(iBone, uHigh);
    // The conjugate undoes a unit rotation, so this is the turn that leads from A to B, expressed
    // in A's frame.
    const Orvan_Quat xDelta = A.Conjugate() * B;
    Orvan_Vector_3 xAxis;
    float fAngle = xDelta.ToRotation(xAxis);
    const float fSpan = fDuration * (GetKeyTime(iBone, uHigh) - GetKeyTime(iBone, uLow));
    // From here on fAngle is a rate, the angle per unit of fDuration, and that is what pfAngle
    // receives.
    fAngle = (fSpan != 0.0f && std::isfinite(fSpan)) ? fAngle / fSpan : 0.0f;
    if (bReverse)
        fAngle = -fAngle;
    // Reflecting in x = 0 keeps the axis's x and negates y and z; the angle keeps its sign.
    if (bMirror)
    {
        xAxis.y = -xAxis.y;
        xAxis.z = -xAxis.z;
    }
    *pxAxis = xAxis;
    *pfAngle = fAngle;
    return true;
}

float Orvan_Hierarchy_Anim::GetMovementScale(const Orvan_Hierarchy_Skin* pxSkin) const
{
    if (pxSkin == nullptr || m_pfMovementScales == nullptr || m_uMovementScaleBone >= m_uNumBones ||
        pxSkin->m_pxRestFrames == nullptr)
        return 1.0f;
    const u32 k = m_uMovementScaleBone;
    const float fScale = m_pfMovementScales[k];
    // Rejects NaN as well as lengths too small to divide by, and bones that this skin does not
    // have.
    if (!(fScale > 0.01f) || k >= pxSkin->m_uNumBones)
        return 1.0f;
    return pxSkin->m_pxRestFrames[k].m_xPosition.Length() / fScale;
}

// Picks bone 0 unless its length is below 0.1 and bone 1's is greater: 0.02 and 0.95 choose bone
// 1. Run it again whenever m_pfMovementScales or the bone count changes.
void Orvan_Hierarchy_Anim::DetermineMovementScaleBone()
{
    m_uMovementScaleBone = 0;
    if (m_pfMovementScales != nullptr && m_uNumBones >= 2 && m_pfMovementScales[0] < 0.1f &&
        m_pfMovementScales[1] > m_pfMovementScales[0])
        m_uMovementScaleBone = 1;
}
