#pragma once
// Writers of the particle template chunks (FXPT, FXST, FXET) with every
// record version the readers know, for tests, fuzz seeds and the demo disc.
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "tools/ChunkFileWriter.h"

#include <string>
#include <vector>

namespace PfxChunkWriter
{
// A curve record: the format word (below 10000 it is the legacy point
// count itself), the legacy points (zeros), then the samples.
template <typename T> struct Curve
{
    u32 uFormat = 10002;
    u32 uLegacyPoints = 0;
    std::vector<T> xSamples;
};
template <typename T> Curve<T> Constant(const T& xValue) { return {10002, 0, {xValue}}; }

// The curve record alone.
void WriteCurve(Orvan_Chunk_Stream& rxStream, const Curve<f32>& xCurve);
void WriteCurve(Orvan_Chunk_Stream& rxStream, const Curve<Orvan_Vector_3>& xCurve);
void WriteCurve(Orvan_Chunk_Stream& rxStream, const Curve<Orvan_RGBA>& xCurve);

struct Frame
{
    f32 afRect[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    f32 fKeyTime = 0.0f;
};

struct ParticleTemplate
{
    u32 uVersion = 13;
    std::string xName = "particle";
    Curve<Orvan_RGBA> xColour = Constant(Orvan_RGBA(1.0f, 1.0f, 1.0f, 1.0f));
    Curve<f32> xSize = Constant(0.5f);
    Curve<f32> xRotation = Constant(0.0f);
    Curve<f32> xSizeVariation = Constant(0.0f);
    std::vector<Frame> xFrames = {Frame{}};
    u32 uTranslucencyMode = 1;
    f32 fLifetime = 1.0f;
    f32 fLifetimeVariation = 0.0f;
    f32 fStreakLength = 0.0f;
    f32 fFixedAngle = 0.0f;
    u32 uFixedAngleCount = 0;
    f32 fLightingBlend = 0.0f;
    f32 fNearFadeBegin = 0.0f;
    f32 fNearFadeZero = 0.0f;
    u32 uFlags = 0;
    f32 fFarFadeBegin = 100.0f;
    f32 fFarFadeZero = 200.0f;
    f32 fFrameRate = 1.0f;
    std::string xTexture = "\\specialfx\\spark.tga";
};

struct SourceTemplate
{
    u32 uVersion = 5;
    std::string xName = "source";
    Curve<f32> xSpeed = Constant(1.0f);
    Curve<Orvan_Vector_3> xDirection = Constant(Orvan_Vector_3(0.0f, 0.0f, 0.0f));
    Curve<f32> xSpeedVariation = Constant(0.0f);
    Curve<Orvan_Vector_3> xDirectionSpread = Constant(Orvan_Vector_3(0.0f, 0.0f, 0.0f));
    Curve<f32> xEmissionRate = Constant(10.0f);
    Curve<f32> xEmissionProbability = Constant(1.0f);
    Curve<f32> xAcceleration = Constant(0.0f);
    Curve<f32> xTurbulence = Constant(0.0f);
    Orvan_Vector_3 xAcceleration3{0.0f, 0.0f, 0.0f};
    u32 uParticleTemplate = 0;
    // Duration, drag, restitution, bounce, friction, time scale, inherited
    // velocity, turbulence frequency, camera range near, far and delay.
    f32 afFloats[11] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    u32 uParticleCount = 16;
    i32 iLinkedSource = -1;
    u32 uFlags = 0;
};

struct Volume
{
    i32 iKind = 0;
    u32 uFlags = 0;
    std::vector<f32> xData;
};

struct EffectSource
{
    u32 uSourceTemplate = 0;
    Orvan_Vector_3 xOffset{0.0f, 0.0f, 0.0f};
    f32 afOrientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    Orvan_Vector_3 xStartVelocity{0.0f, 0.0f, 0.0f};
    f32 fStartTime = 0.0f;
    Volume xVolume;
    u32 uGroup = 0;
};

struct EffectTemplate
{
    u32 uVersion = 14;
    std::string xName = "effect";
    Curve<Orvan_RGBA> xLightColour = Constant(Orvan_RGBA(1.0f, 1.0f, 1.0f, 1.0f));
    Curve<f32> xLightRange = Constant(1.0f);
    i32 iLightSource = -1;
    std::vector<EffectSource> xSources;
    f32 fDuration = 1.0f;
    // Version 10 and above: the names; none writes the empty block.
    std::vector<std::string> xSoundNames;
    f32 afSound[7] = {1.0f, 1.0f, 1.0f, 20.0f, 1.0f, 0.0f, 0.0f};
    u32 uFlags = 0;
    u32 uSkippedRecords = 0;
    u32 uSoundEvent = 0;
};

// The entity record of a placed particle effect (entity type 33), laid out
// by hand: version, the common server data from version 9 (no events),
// position, packed orientation, template hash, plane point and normal,
// elapsed time, the repeat delays from version 8, flags, volume.
struct EffectEntity
{
    u32 uVersion = 9;
    Orvan_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
    u32 uPackedOrientation = 0x7FDFF7FCu; // (0, 0, 0, 1): three 511s and index 0
    u32 uTemplateHash = 0;
    Orvan_Vector_3 xPlanePoint{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 xPlaneNormal{0.0f, -1.0f, 0.0f};
    f32 fElapsed = 0.0f;
    f32 fRepeatDelayMin = 0.0f;
    f32 fRepeatDelayMax = 0.0f;
    u32 uFlags = 0;
    Volume xVolume;
};
std::vector<u8> EffectEntityRecord(const EffectEntity& x);

void AddParticleTemplate(ChunkFileWriter& rxWriter, u32 uHash, const ParticleTemplate& x);
void AddSourceTemplate(ChunkFileWriter& rxWriter, u32 uHash, const SourceTemplate& x);
void AddEffectTemplate(ChunkFileWriter& rxWriter, u32 uHash, const EffectTemplate& x);
} // namespace PfxChunkWriter
