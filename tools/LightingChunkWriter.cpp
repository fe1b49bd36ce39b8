/*
 * Streams light sets and light samples into chunks of a ChunkFileWriter. Each adder opens its
 * chunk with header words that carry a record count and the bit patterns of floats, sends the
 * records through the stream it gets back, then closes the chunk. The claimed count changes the
 * header word alone, so the body holds the real records whatever the header says.
 */
#include "tools/LightingChunkWriter.h"


#include <bit>
#include <initializer_list>

namespace LightingChunkWriter
{
static u32 Bits(f32 f) { return std::bit_cast<u32>(f); }

void AddLights(ChunkFileWriter& rxWriter, const Lights& x)
{
    // Zero is a claim too: with two lights and a claimed count of 0, the header says 0 and both
    // lights still follow.
    const u32 uCount = x.iClaimedCount < 0 ? static_cast<u32>(x.xLights.size()) : static_cast<u32>(x.iClaimedCount);
    Orvan_Chunk_Stream& s =
        rxWriter.BeginChunk(Orvan_ChunkID("LITE"), 0, 0,
                            {uCount, Bits(x.afAmbient[0]), Bits(x.afAmbient[1]), Bits(x.afAmbient[2])});
    for (f32 f : x.afEntityAmbient)
        s << f;
    for (f32 f : x.afBottomAmbient)
        s << f;
    s << x.uHemisphere;
    for (const Orvan_Light& l : x.xLights)
    {
        s << l.m_xPosition.x << l.m_xPosition.y << l.m_xPosition.z;
        for (f32 f : l.m_afUnused0)
            s << f;
        s << l.m_afColour[0] << l.m_afColour[1] << l.m_afColour[2] << l.m_fIntensity << l.m_fRange;
        s << l.m_afUnused1[0] << l.m_afUnused1[1] << l.m_fShadowStrength;
        s << l.m_xBox.fMinX << l.m_xBox.fMaxX << l.m_xBox.fMinY << l.m_xBox.fMaxY << l.m_xBox.fMinZ << l.m_xBox.fMaxZ;
        s << l.m_uFlags;
        for (int i = 0; i < 6; ++i)
            s << 0u;
    }
    rxWriter.EndChunk();
}

// Masking the axis to two bits keeps the rest of the pattern intact: 1.0 (0x3F800000) with axis 2
// becomes 0x3F800002, and an axis of 5 is stored as 1.
f32 WithAxis(f32 fY, u32 uAxis) { return std::bit_cast<f32>((Bits(fY) & ~3u) | (uAxis & 3u)); }

void AddSamples(ChunkFileWriter& rxWriter, const Samples& x)
{
    const u32 uCount = x.iClaimedCount < 0 ? static_cast<u32>(x.xSamples.size()) : static_cast<u32>(x.iClaimedCount);
    Orvan_Chunk_Stream& s = rxWriter.BeginChunk(
        Orvan_ChunkID("GISN"), x.uVersion, 0,
        {uCount, Bits(x.afOffsets[0]), Bits(x.afOffsets[1]), Bits(x.afOffsets[2]), Bits(x.afOffsets[3]),
         Bits(x.afOffsets[4]), Bits(x.afOffsets[5]), Bits(x.afOffsets[6]), Bits(x.afOffsets[7]), Bits(x.afOffsets[8]),
         Bits(x.afOffsets[9]), Bits(x.afOffsets[10]), Bits(x.afOffsets[11]), Bits(x.afScales[0]), Bits(x.afScales[1]),
         Bits(x.afScales[2]), Bits(x.afScales[3]), Bits(x.afScales[4]), Bits(x.afScales[5]), Bits(x.afScales[6]),
         Bits(x.afScales[7]), Bits(x.afScales[8]), Bits(x.afScales[9]), Bits(x.afScales[10]), Bits(x.afScales[11])});
    // Version 3 alone has a word between the header and the first sample.
    if (x.uVersion == 3)
        s << 0u;
    for (const Sample& r : x.xSamples)
    {
        s << r.afPosition[0] << WithAxis(r.afPosition[1], r.uAxis) << r.afPosition[2];
        for (u8 uc : r.aucCoefficients)
            s << uc;
    }
    rxWriter.EndChunk();
}
} // namespace LightingChunkWriter
