/*
 * Reads and writes the record of an emission volume and turns it into random birth points.
 * DataFloats fixes how many floats belong to a kind, and both Describe and GetChunkBufferSize go
 * by it, so the size and the record agree. GeneratePointInVolume interprets the same floats by
 * kind, drawing from the caller's generator, or from the shared one when given null.
 */
#include "engine/particles/Orvan_PFX_Volume.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Random.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Orvan_PFX_Volume::DataFloats(i32 iKind)
{
    switch (iKind)
    {
    case KIND_BOX:
        return 6;
    case KIND_SPHERE:
        return 1;
    case KIND_ELLIPSOID:
        return 3;
    default:
        return 0;
    }
}

void Orvan_PFX_Volume::Describe(Orvan_RecordCodec& rxRecord)
{
    // Works on copies, so a record that is cut short leaves the volume as it was; the members
    // change only once the whole read has succeeded.
    i32 iKind = m_iKind;
    u32 uFlags = m_uFlags;
    rxRecord.I32(iKind).U32(uFlags);
    f32 afData[6] = {m_afData[0], m_afData[1], m_afData[2], m_afData[3], m_afData[4], m_afData[5]};
    for (u32 i = 0; i < DataFloats(iKind); ++i)
        rxRecord.F32(afData[i]);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_iKind = DataFloats(iKind) || iKind == KIND_POINT ? iKind : KIND_POINT;
    m_uFlags = uFlags;
    for (u32 i = 0; i < DataFloats(iKind); ++i)
        m_afData[i] = afData[i];
}

u32 Orvan_PFX_Volume::GetChunkBufferSize() const { return HEADER_BYTES + 4 * DataFloats(m_iKind); }

Orvan_Vector_3 Orvan_PFX_Volume::GeneratePointInVolume(Orvan_RandomGenerator* pxGenerator) const
{
    Orvan_RandomGenerator& g = pxGenerator ? *pxGenerator : Orvan_Random::s_xSharedGenerator;
    auto Unit = [&g]() { return static_cast<float>(g.GetRandom31()) * (1.0f / 2147483648.0f); };
    auto Signed = [&]() { return -1.0f + 2.0f * Unit(); };
    const bool bSurface = (m_uFlags & FLAG_SURFACE) != 0;
    const f32* d = m_afData;
    switch (m_iKind)
    {
    case KIND_BOX:
    {
        // The face always comes from the shared generator.
        const int iFace = bSurface ? static_cast<int>(Orvan_Random::s_xSharedGenerator.GetRandom31() % 6) : -1;
        float afPoint[3];
        for (int k = 0; k < 3; ++k)
        {
            // Faces pair up by axis: face 2k pins axis k to its minimum and 2k + 1 to its maximum.
            // Face 3 puts y at d[3] and draws only x and z.
            const float fMin = d[2 * k], fMax = d[2 * k + 1];
            if (iFace == 2 * k)
                afPoint[k] = fMin;
            else if (iFace == 2 * k + 1)
                afPoint[k] = fMax;
            else
                afPoint[k] = fMin + (fMax - fMin) * Unit();
        }
        return {afPoint[0], afPoint[1], afPoint[2]};
    }
    case KIND_SPHERE:
    case KIND_ELLIPSOID:
    {
        float x, y, z, fSquared;
        // Draws from the cube until the point falls in the unit ball, which keeps the spread even.
        // For a surface, points within 0.1 of the centre are redrawn too, as scaling them to
        // length 1 would magnify them more than tenfold.
        do
        {
            x = Signed();
            y = Signed();
            z = Signed();
            fSquared = x * x + y * y + z * z;
        } while (fSquared > 1.0f || (bSurface && fSquared < 0.01f));
        if (bSurface)
        {
            // One Newton step on the reciprocal square root.
            const float e = 1.0f / std::sqrt(fSquared);
            const float fInverse = 0.5f * e * (3.0f - fSquared * e * e);
            x *= fInverse;
            y *= fInverse;
            z *= fInverse;
        }
        if (m_iKind == KIND_SPHERE)
            return {x * d[0], y * d[0], z * d[0]};
        return {x * d[0], y * d[1], z * d[2]};
    }
    default:
        return {0.0f, 0.0f, 0.0f};
    }
}
