/*
 * Holds the defaults of a camera volume's settings and carries them to and from a record.
 * DescribeBlock works on a copy in both directions: writing tidies the copy and leaves the object
 * alone, while reading fills the copy and assigns it only once everything is accepted. A refused
 * read ends in SetToDefaults, so no half-read object is left behind. ShouldInterpolateFrom then
 * answers from the GUID list that was read.
 */
#include "game/core/Dosk_CameraVolumeData.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// In field order; the field of view 1.0471976 is 60 degrees in radians.
const Dosk_CameraVolumeData::Shared Dosk_CameraVolumeData::s_xSharedDefault = {0, 0, 1.0f, 1.0471976f, 999, 0.0f, 0};
const Dosk_CameraVolumeData::FixedAngle Dosk_CameraVolumeData::s_xFixedAngleDefault = {0.0f, 0.5235988f, 6.0f};
// Counts the floats only, without the sub-version word: 3 floats make 12 bytes, and the 14 floats
// of a rail or spiral make 56. A change to what DescribeBlock writes must be matched here.
const u32 Dosk_CameraVolumeData::s_auChunkSize[NUM_TYPES] = {12, 12, 56, 56, 12, 12, 12, 12};

namespace
{
constexpr u32 SUB_VERSION_THREE_FLOATS = 0;
constexpr u32 SUB_VERSION_RAIL = 2;
// The narrowest and widest fields of view a camera can draw with.
constexpr f32 MIN_FOV = 0.01f;
constexpr f32 MAX_FOV = 3.1f;

bool IsRailType(i32 iType)
{
    return iType == Dosk_CameraVolumeData::TYPE_RAIL || iType == Dosk_CameraVolumeData::TYPE_SPIRAL;
}

// A value from data that is not a number takes the default in its place.
f32 Finite(f32 fValue, f32 fDefault) { return std::isfinite(fValue) ? fValue : fDefault; }

void DescribeVector(Orvan_RecordCodec& c, Orvan_Vector_3& v) { c.F32(v.x).F32(v.y).F32(v.z); }

// The rail block's first uFloats floats, in their order.
void DescribeRail(Orvan_RecordCodec& c, Dosk_CameraVolumeData::Rail& r, u32 uFloats)
{
    DescribeVector(c, r.xStart);
    DescribeVector(c, r.xEnd);
    DescribeVector(c, r.xTrackStart);
    DescribeVector(c, r.xTrackEnd);
    // The two last floats came with later sub-versions, so a shorter block simply ends before
    // them: 12 floats are the four points alone.
    if (uFloats > 12)
        c.F32(r.fSpiralRadius);
    if (uFloats > 13)
        c.F32(r.fLateralFreedom);
}
} // namespace

void Dosk_CameraVolumeData::SetToDefaults()
{
    m_xShared = s_xSharedDefault;
    m_xFixedAngle = s_xFixedAngleDefault;
    m_xStaticPosition = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    m_xRail = Rail{};
    m_xRail.xStart = m_xRail.xEnd = m_xRail.xTrackStart = m_xRail.xTrackEnd = Orvan_Vector_3(0.0f, 0.0f, 0.0f);
    m_xRail.fSpiralRadius = 2.0f;
    m_xRail.fLateralFreedom = 0.0f;
    for (u32& ruGuid : m_auInterpolateFrom)
        ruGuid = NO_GUID;
}

u32 Dosk_CameraVolumeData::GetChunkBufferSize() const
{
    const i32 iType = m_xShared.iType;
    const u32 uBlock = iType >= 0 && iType < NUM_TYPES ? s_auChunkSize[iType] : s_auChunkSize[0];
    const i32 iCount = m_xShared.iInterpolateFromCount;
    // The 36 bytes are nine words: the version, the seven shared values and the block's
    // sub-version. A rail volume that lists two GUIDs takes 36 + 56 + 8 = 100 bytes.
    return 36 + uBlock + 4 * static_cast<u32>(iCount < 1 ? 0 : (iCount > 4 ? 4 : iCount));
}

void Dosk_CameraVolumeData::DescribeEmptyBlock(Orvan_RecordCodec& rxRecord)
{
    u32 uVersion = 0;
    rxRecord.U32(uVersion);
}

void Dosk_CameraVolumeData::DescribeBlock(Orvan_RecordCodec& c)
{
    if (!c.IsReading())
    {
        Dosk_CameraVolumeData xOut = *this;
        Shared& s = xOut.m_xShared;
        // The count is both written and used to walk the four-entry array, so it is clamped first.
        s.iInterpolateFromCount = s.iInterpolateFromCount < 0 ? 0 : (s.iInterpolateFromCount > 4 ? 4 : s.iInterpolateFromCount);
        // A type outside the table has no block layout. The reference s still points into the
        // copy, so the lines below then write the defaults.
        if (s.iType < 0 || s.iType >= NUM_TYPES)
            xOut.SetToDefaults();
        c.Version(CHUNK_VERSION);
        c.I32(s.iType).U32(s.uFlags).F32(s.fBlendTime).F32(s.fFOV).U32(s.uTargetGuid).F32(s.fLookAtOffset);
        c.I32(s.iInterpolateFromCount);
        for (i32 i = 0; i < s.iInterpolateFromCount; ++i)
            c.U32(xOut.m_auInterpolateFrom[i]);
        u32 uSubVersion = IsRailType(s.iType) ? SUB_VERSION_RAIL : SUB_VERSION_THREE_FLOATS;
        c.U32(uSubVersion);
        if (IsRailType(s.iType))
            DescribeRail(c, xOut.m_xRail, 14);
        else if (s.iType == TYPE_STATIC)
            DescribeVector(c, xOut.m_xStaticPosition);
        else
            c.F32(xOut.m_xFixedAngle.fYaw).F32(xOut.m_xFixedAngle.fPitch).F32(xOut.m_xFixedAngle.fDistance);
        return;
    }

    Dosk_CameraVolumeData xIn = *this;
    Shared& s = xIn.m_xShared;
    const i32 iVersion = c.Version(CHUNK_VERSION);
    if (!c.Ok() || iVersion < 1 || iVersion > 3)
    {
        SetToDefaults();
        return;
    }
    c.I32(s.iType).U32(s.uFlags);
    if (iVersion == 1)
    {
        // Version 1 has a float where the blend time now stands; it is read only to keep the place
        // in the record, and a fixed blend time of 2 is used.
        f32 fIgnored = 0.0f;
        c.F32(fIgnored).F32(s.fFOV).U32(s.uTargetGuid);
        s.fBlendTime = 2.0f;
        s.fLookAtOffset = 0.0f;
        s.iInterpolateFromCount = 0;
    }
    else
    {
        c.F32(s.fBlendTime).F32(s.fFOV).U32(s.uTargetGuid);
        s.fLookAtOffset = 0.0f;
        if (iVersion == 3)
            c.F32(s.fLookAtOffset);
        c.I32(s.iInterpolateFromCount);
    }
    // Every listed GUID is read; the first four are kept. A negative count
    // lists none.
    if (s.iInterpolateFromCount < 0)
        s.iInterpolateFromCount = 0;
    // Tested before the loop, so that a damaged count of millions is refused at once instead of
    // being walked.
    if (!c.Fits(static_cast<u64>(s.iInterpolateFromCount), 4))
    {
        c.Fail("camera volume lists more volumes than its record holds");
        SetToDefaults();
        return;
    }
    for (i32 i = 0; i < s.iInterpolateFromCount; ++i)
    {
        u32 uGuid = 0;
        c.U32(uGuid);
        if (i < MAX_INTERPOLATE_FROM)
            xIn.m_auInterpolateFrom[i] = uGuid;
    }
    // Lowered only after the loop, which needs the full count to step over the entries not kept:
    // with six listed, six words are read and the count becomes 4.
    if (s.iInterpolateFromCount > MAX_INTERPOLATE_FROM)
        s.iInterpolateFromCount = MAX_INTERPOLATE_FROM;

    u32 uSubVersion = 0;
    c.U32(uSubVersion);
    bool bMatched = false;
    if (IsRailType(s.iType))
    {
        if (uSubVersion <= SUB_VERSION_RAIL)
        {
            // Sub-version 0 holds 12 floats, 1 holds 13 and 2 holds 14.
            DescribeRail(c, xIn.m_xRail, 12 + uSubVersion);
            // The copy began with this object's old values, so whatever an older block lacks must
            // be set here or the old value would remain.
            if (uSubVersion < 2)
                xIn.m_xRail.fLateralFreedom = 0.0f;
            if (uSubVersion < 1)
                xIn.m_xRail.fSpiralRadius = 2.0f;
            bMatched = true;
        }
    }
    else if (s.iType >= 0 && s.iType < NUM_TYPES && uSubVersion == SUB_VERSION_THREE_FLOATS)
    {
        if (s.iType == TYPE_STATIC)
            DescribeVector(c, xIn.m_xStaticPosition);
        else
            c.F32(xIn.m_xFixedAngle.fYaw).F32(xIn.m_xFixedAngle.fPitch).F32(xIn.m_xFixedAngle.fDistance);
        bMatched = true;
    }
    // Older style data marks a spiral by a flag on the rail type. Rail and spiral share one block
    // layout, so the change can wait until the block is read; the flag is then cleared and a later
    // write stores the spiral type alone.
    if (s.uFlags & FLAG_RAIL_IS_SPIRAL)
    {
        if (s.iType == TYPE_RAIL)
            s.iType = TYPE_SPIRAL;
        s.uFlags &= ~static_cast<u32>(FLAG_RAIL_IS_SPIRAL);
    }
    if (!bMatched || !c.Ok())
    {
        SetToDefaults();
        return;
    }
    // Numbers that feed divisions and angles are kept finite.
    s.fBlendTime = Finite(s.fBlendTime, s_xSharedDefault.fBlendTime);
    // This has to precede the clamp: a value that is not a number fails both comparisons there and
    // would pass through unchanged.
    s.fFOV = Finite(s.fFOV, s_xSharedDefault.fFOV);
    s.fFOV = s.fFOV < MIN_FOV ? MIN_FOV : (s.fFOV > MAX_FOV ? MAX_FOV : s.fFOV);
    s.fLookAtOffset = Finite(s.fLookAtOffset, 0.0f);
    xIn.m_xFixedAngle.fYaw = Finite(xIn.m_xFixedAngle.fYaw, s_xFixedAngleDefault.fYaw);
    xIn.m_xFixedAngle.fPitch = Finite(xIn.m_xFixedAngle.fPitch, s_xFixedAngleDefault.fPitch);
    xIn.m_xFixedAngle.fDistance = Finite(xIn.m_xFixedAngle.fDistance, s_xFixedAngleDefault.fDistance);
    for (Orvan_Vector_3* pxPoint : {&xIn.m_xStaticPosition, &xIn.m_xRail.xStart, &xIn.m_xRail.xEnd,
                                    &xIn.m_xRail.xTrackStart, &xIn.m_xRail.xTrackEnd})
        for (f32* pfValue : {&pxPoint->x, &pxPoint->y, &pxPoint->z})
            *pfValue = Finite(*pfValue, 0.0f);
    xIn.m_xRail.fSpiralRadius = Finite(xIn.m_xRail.fSpiralRadius, 2.0f);
    xIn.m_xRail.fLateralFreedom = Finite(xIn.m_xRail.fLateralFreedom, 0.0f);
    *this = xIn;
}

bool Dosk_CameraVolumeData::ShouldInterpolateFrom(unsigned int uGUID) const
{
    if (uGUID == NO_VOLUME)
        return false;
    if (uGUID == NO_GUID)
        return true;
    // The second bound keeps the loop inside the array even if the public count was set by hand to
    // more than four.
    for (i32 i = 0; i < m_xShared.iInterpolateFromCount && i < MAX_INTERPOLATE_FROM; ++i)
        if (m_auInterpolateFrom[i] == uGUID)
            return true;
    return false;
}
