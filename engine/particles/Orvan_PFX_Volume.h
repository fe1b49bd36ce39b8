#pragma once
// Where a source's new particles are born: at its point, or inside or on the
// surface of a box, a sphere or an ellipsoid, optionally turned with the
// source. A plain value, copied into every source.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_RandomGenerator;
class Orvan_RecordCodec;

class Orvan_PFX_Volume
{
public:
    enum Kind : i32
    {
        KIND_POINT = 0,
        KIND_BOX = 1,
        KIND_SPHERE = 2,
        KIND_ELLIPSOID = 3,
    };
    static constexpr u32 FLAG_SURFACE = 0x80000000u;
    static constexpr u32 FLAG_ORIENTED = 0x40000000u;
    static constexpr u32 HEADER_BYTES = 8;

    // Kind and flags, then the floats the kind uses, in files, chunk
    // buffers and chunk streams alike. A kind outside 0 to 3 is read as a
    // point: its record is the header alone.
    void Describe(Orvan_RecordCodec& rxRecord);
    // 8 bytes of header and 24, 4 or 12 of data for a box, sphere or ellipsoid.
    u32 GetChunkBufferSize() const;
    // How many of the data floats the kind uses.
    static u32 DataFloats(i32 iKind);

    // A point relative to the centre, in the volume's own axes.
    Orvan_Vector_3 GeneratePointInVolume(Orvan_RandomGenerator* pxGenerator) const;

    i32 m_iKind = KIND_POINT;
    // Box: x min, x max, y min, y max, z min, z max; sphere: radius; ellipsoid: semi-axes.
    f32 m_afData[6] = {};
    u32 m_uFlags = 0;
};
