#pragma once
// LITE (static lights) and GISN (light samples) chunks, for tests, fuzz
// seeds and the demo disc.
#include "engine/core/Orvan_Types.h"
#include "engine/effects/Orvan_Lighting_System.h"
#include "tools/ChunkFileWriter.h"

#include <vector>

namespace LightingChunkWriter
{
struct Lights
{
    f32 afAmbient[3] = {20.0f, 20.0f, 20.0f};
    f32 afEntityAmbient[3] = {0.0f, 0.0f, 0.0f};
    f32 afBottomAmbient[3] = {0.0f, 0.0f, 0.0f};
    u32 uHemisphere = 0;
    std::vector<Orvan_Light> xLights;
    // The count the header claims; the number of lights when negative.
    i64 iClaimedCount = -1;
};
// A whole LITE chunk (its 24 unread bytes per light written as 0).
void AddLights(ChunkFileWriter& rxWriter, const Lights& rxLights);

struct Sample
{
    f32 afPosition[3] = {0.0f, 0.0f, 0.0f};
    // The split axis, put in the two lowest bits of y's pattern.
    u32 uAxis = 0;
    u8 aucCoefficients[12] = {};
};
struct Samples
{
    u32 uVersion = 3;
    f32 afOffsets[12] = {};
    f32 afScales[12] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // Record 0 first: it is never read.
    std::vector<Sample> xSamples;
    i64 iClaimedCount = -1;
};
void AddSamples(ChunkFileWriter& rxWriter, const Samples& rxSamples);
// The y coordinate with the axis in its two lowest bits.
f32 WithAxis(f32 fY, u32 uAxis);
} // namespace LightingChunkWriter
