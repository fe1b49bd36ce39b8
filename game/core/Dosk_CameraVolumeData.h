#pragma once
// What a camera volume asks of the game camera: the mode to run, the
// settings every mode shares (blend time, field of view, target, look-at
// offset), the volumes a change into it blends from, and the numbers of its
// mode: a fixed angle, a static point or a rail.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_RecordCodec;

class Dosk_CameraVolumeData
{
public:
    static constexpr u32 CHUNK_VERSION = 3;
    static constexpr u32 NO_GUID = 999;
    static constexpr u32 NO_VOLUME = 0xFFFFFFFF;
    static constexpr i32 MAX_INTERPOLATE_FROM = 4;
    static constexpr i32 NUM_TYPES = 8;

    enum Type : i32
    {
        TYPE_FIXED_ANGLE = 0,
        TYPE_STATIC = 1,
        TYPE_RAIL = 2,
        TYPE_SPIRAL = 3,
        TYPE_CHAT = 4,
        TYPE_DEFAULT = 5,
        TYPE_HAND_OF_OSHAN = 6,
        TYPE_PIMM_WINGS = 7,
    };
    enum Flags : u32
    {
        FLAG_USE_BLEND_TIME = 0x001,
        FLAG_USE_FOV = 0x002,
        FLAG_OWN_TARGET = 0x004,
        FLAG_TRACK_LINE = 0x008,
        FLAG_RAIL_IS_SPIRAL = 0x010,
        FLAG_SPIRAL_OPPOSITE = 0x020,
        FLAG_SPIRAL_CUT = 0x040,
        FLAG_USE_LOOK_AT_OFFSET = 0x080,
        FLAG_SOUND_AT_PLAYER = 0x100,
        FLAG_FULL_SCREEN_CHAT = 0x200,
    };

    // Copied whole into every mode made from the volume.
    struct Shared
    {
        i32 iType;
        u32 uFlags;
        f32 fBlendTime;
        f32 fFOV;
        u32 uTargetGuid;
        f32 fLookAtOffset;
        i32 iInterpolateFromCount;
    };
    struct FixedAngle
    {
        f32 fYaw;
        f32 fPitch;
        f32 fDistance;
    };
    struct Rail
    {
        Orvan_Vector_3 xStart;
        Orvan_Vector_3 xEnd;
        Orvan_Vector_3 xTrackStart;
        Orvan_Vector_3 xTrackEnd;
        f32 fSpiralRadius;
        f32 fLateralFreedom;
    };

    static const Shared s_xSharedDefault;
    static const FixedAngle s_xFixedAngleDefault;
    // Bytes of the mode block by type.
    static const u32 s_auChunkSize[NUM_TYPES];

    Dosk_CameraVolumeData() { SetToDefaults(); }
    void SetToDefaults();

    // The bytes DescribeBlock writes: 36, the mode block, 4 per listed GUID.
    u32 GetChunkBufferSize() const;
    // Writes version 3; reads versions 1 to 3. Another version is its word
    // alone and gives the defaults; so do a type and block sub-version that
    // do not match, read up to the sub-version. A list that runs past the
    // record refuses it.
    void DescribeBlock(Orvan_RecordCodec& rxRecord);
    // The block of a volume without data: the version word 0.
    static void DescribeEmptyBlock(Orvan_RecordCodec& rxRecord);

    // Whether a change into this volume from the volume uGUID blends: always
    // from the default camera (999), never from no camera at all.
    bool ShouldInterpolateFrom(unsigned int uGUID) const;
    const Shared& GetProperties_Shared() const { return m_xShared; }
    bool IsOverridingSoundPosition() const { return (m_xShared.uFlags & FLAG_SOUND_AT_PLAYER) != 0; }

    Shared m_xShared;
    FixedAngle m_xFixedAngle;
    Orvan_Vector_3 m_xStaticPosition;
    Rail m_xRail;
    u32 m_auInterpolateFrom[MAX_INTERPOLATE_FROM];
};
