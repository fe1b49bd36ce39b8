/*
 * Serialises particle, source and effect templates into chunks whose layout follows the version
 * held in each struct. The Add functions open a chunk through Begin, append the fields in file
 * order to the stream it returns, and close with EndChunk, so no chunk is left open on return.
 * Curves and strings go through shared helpers and have the same form in all three chunks.
 * EffectEntityRecord stands apart: it needs no chunk writer and returns plain big-endian bytes.
 */
#include "tools/PfxChunkWriter.h"

#include "engine/files/Orvan_ChunkLoading_System.h"

#include <bit>

namespace PfxChunkWriter
{
namespace
{
// The length counts the terminator: "effect" takes 7 bytes and 1 of padding. The outer & 3 turns a
// padding of 4 into 0 when the length already fits, as with a three-letter name.
void PutString(Orvan_Chunk_Stream& rxBody, const std::string& xText)
{
    const u32 uBytes = static_cast<u32>(xText.size() + 1);
    rxBody.Write(uBytes, xText.c_str());
    rxBody.WritePadding((4 - (uBytes & 3)) & 3, 0);
}

void Put(Orvan_Chunk_Stream& s, f32 f) { s << f; }
void Put(Orvan_Chunk_Stream& s, const Orvan_Vector_3& v) { s << v.x << v.y << v.z; }
void Put(Orvan_Chunk_Stream& s, const Orvan_RGBA& c) { s << c.r << c.g << c.b << c.a; }

template <typename T> void PutCurve(Orvan_Chunk_Stream& s, const Curve<T>& c)
{
    s << c.uFormat;
    // From 10002 on there are no legacy points: a zero word takes their place and uLegacyPoints is
    // ignored.
    if (c.uFormat >= 10002)
        s << 0u;
    else
    {
        if (c.uFormat >= 10000)
            s << c.uLegacyPoints;
        // Below 10000 the format word has already given the count, so uLegacyPoints matters only
        // for 10000 and 10001. Format 3 on an f32 curve gives 3 * (4 + 4) = 24 zero bytes.
        const u32 uPoints = c.uFormat >= 10000 ? c.uLegacyPoints : c.uFormat;
        s.WritePadding(uPoints * static_cast<u32>(sizeof(T) + 4), 0);
        if (c.uFormat == 10001)
            s.WritePadding(12, 0);
    }
    s << static_cast<u32>(c.xSamples.size());
    for (const T& x : c.xSamples)
        Put(s, x);
}

// The name is the first thing in each body. The caller goes on writing to the returned stream and
// must call EndChunk itself.
Orvan_Chunk_Stream& Begin(ChunkFileWriter& rxWriter, u32 uID, u32 uVersion, u32 uHash,
                          const std::string& xName)
{
    Orvan_Chunk_Stream& s = rxWriter.BeginChunk(uID, uVersion, 0, {uHash});
    PutString(s, xName);
    return s;
}
} // namespace

void WriteCurve(Orvan_Chunk_Stream& rxStream, const Curve<f32>& xCurve) { PutCurve(rxStream, xCurve); }
void WriteCurve(Orvan_Chunk_Stream& rxStream, const Curve<Orvan_Vector_3>& xCurve) { PutCurve(rxStream, xCurve); }
void WriteCurve(Orvan_Chunk_Stream& rxStream, const Curve<Orvan_RGBA>& xCurve) { PutCurve(rxStream, xCurve); }

void AddParticleTemplate(ChunkFileWriter& rxWriter, u32 uHash, const ParticleTemplate& x)
{
    Orvan_Chunk_Stream& s = Begin(rxWriter, Orvan_ChunkID("FXPT"), x.uVersion, uHash, x.xName);
    PutCurve(s, x.xColour);
    PutCurve(s, x.xSize);
    PutCurve(s, x.xRotation);
    PutCurve(s, x.xSizeVariation);
    s << static_cast<u32>(x.xFrames.size());
    for (const Frame& f : x.xFrames)
        s << f.afRect[0] << f.afRect[1] << f.afRect[2] << f.afRect[3] << f.fKeyTime;
    s << x.uTranslucencyMode << x.fLifetime << x.fLifetimeVariation << x.fStreakLength << x.fFixedAngle
      << x.uFixedAngleCount << x.fLightingBlend << x.fNearFadeBegin << x.fNearFadeZero << x.uFlags;
    // Newer versions only append from here on, so version 9 ends at uFlags and version 12 ends
    // with the padded texture name.
    if (x.uVersion >= 10)
        s << x.fFarFadeBegin << x.fFarFadeZero;
    if (x.uVersion >= 11)
        s << x.fFrameRate;
    if (x.uVersion >= 12)
        PutString(s, x.xTexture);
    if (x.uVersion >= 13)
        s << 0u;
    rxWriter.EndChunk();
}

void AddSourceTemplate(ChunkFileWriter& rxWriter, u32 uHash, const SourceTemplate& x)
{
    Orvan_Chunk_Stream& s = Begin(rxWriter, Orvan_ChunkID("FXST"), x.uVersion, uHash, x.xName);
    PutCurve(s, x.xSpeed);
    PutCurve(s, x.xDirection);
    PutCurve(s, x.xSpeedVariation);
    PutCurve(s, x.xDirectionSpread);
    PutCurve(s, x.xEmissionRate);
    PutCurve(s, x.xEmissionProbability);
    PutCurve(s, x.xAcceleration);
    PutCurve(s, x.xTurbulence);
    Put(s, x.xAcceleration3);
    s << x.uParticleTemplate;
    for (f32 f : x.afFloats)
        s << f;
    s << x.uParticleCount;
    // This word goes in before the flags, not after them, so from version 5 uFlags sits four bytes
    // further on.
    if (x.uVersion >= 5)
        s << x.iLinkedSource;
    s << x.uFlags;
    rxWriter.EndChunk();
}

void AddEffectTemplate(ChunkFileWriter& rxWriter, u32 uHash, const EffectTemplate& x)
{
    Orvan_Chunk_Stream& s = Begin(rxWriter, Orvan_ChunkID("FXET"), x.uVersion, uHash, x.xName);
    PutCurve(s, x.xLightColour);
    PutCurve(s, x.xLightRange);
    if (x.uVersion >= 13)
        s << x.iLightSource;
    s << static_cast<u32>(x.xSources.size());
    for (const EffectSource& e : x.xSources)
    {
        s << e.uSourceTemplate;
        Put(s, e.xOffset);
        for (f32 f : e.afOrientation)
            s << f;
        Put(s, e.xStartVelocity);
        s << e.fStartTime << e.xVolume.iKind << e.xVolume.uFlags;
        // No count precedes these floats: the size of xData alone decides how far uGroup lies
        // behind the volume's flags.
        for (f32 f : e.xVolume.xData)
            s << f;
        s << e.uGroup;
    }
    s << x.fDuration;
    // Versions below 3 have nothing between the duration and the flags.
    if (x.uVersion >= 3 && x.uVersion <= 9)
        s.WritePadding(16, 0);
    else if (x.uVersion >= 10)
    {
        s << static_cast<u32>(x.xSoundNames.size());
        // An empty name list still takes the room of the floats, as zeros: 8 bytes in version 10,
        // 20 in version 11 and 28 from version 12. With names, the floats come before the strings.
        const u32 uFloats = x.uVersion == 10 ? 2 : x.uVersion == 11 ? 5 : 7;
        if (x.xSoundNames.empty())
            s.WritePadding(4 * (uFloats == 2 ? 2 : uFloats), 0);
        else
        {
            for (u32 i = 0; i < uFloats; ++i)
                s << x.afSound[i];
            for (const std::string& xName : x.xSoundNames)
                PutString(s, xName);
        }
    }
    s << x.uFlags;
    if (x.uVersion >= 7)
    {
        // Each skipped record is 8 zero bytes, so a count of 3 is followed by 24.
        s << x.uSkippedRecords;
        s.WritePadding(8 * x.uSkippedRecords, 0);
    }
    if (x.uVersion >= 14)
        s << x.uSoundEvent;
    rxWriter.EndChunk();
}
std::vector<u8> EffectEntityRecord(const EffectEntity& x)
{
    std::vector<u8> xBytes;
    // Highest byte first, whatever the host's byte order: 33 becomes 0, 0, 0, 33.
    auto Word = [&xBytes](u32 u) {
        for (int iShift = 24; iShift >= 0; iShift -= 8)
            xBytes.push_back(static_cast<u8>(u >> iShift));
    };
    auto Float = [&Word](f32 f) { Word(std::bit_cast<u32>(f)); };
    auto Vector = [&Float](const Orvan_Vector_3& v) {
        Float(v.x);
        Float(v.y);
        Float(v.z);
    };
    Word(x.uVersion);
    if (x.uVersion >= 9)
    {
        Word(0); // padding
        Word(0); // no events
    }
    // Outside versions 7 to 9 only the leading words are written: 4 bytes for version 6, 12 for
    // version 10. A full record without volume data is 64 bytes in version 7, 72 in version 8 and
    // 80 in version 9.
    if (x.uVersion < 7 || x.uVersion > 9)
        return xBytes;
    Vector(x.xPosition);
    Word(x.uPackedOrientation);
    Word(x.uTemplateHash);
    Vector(x.xPlanePoint);
    Vector(x.xPlaneNormal);
    Float(x.fElapsed);
    if (x.uVersion >= 8)
    {
        Float(x.fRepeatDelayMin);
        Float(x.fRepeatDelayMax);
    }
    Word(x.uFlags);
    Word(static_cast<u32>(x.xVolume.iKind));
    Word(x.xVolume.uFlags);
    for (f32 f : x.xVolume.xData)
        Float(f);
    return xBytes;
}
} // namespace PfxChunkWriter
