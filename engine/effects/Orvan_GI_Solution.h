#pragma once
// The level's light samples (its GISN chunk): points carrying baked
// spherical-harmonic irradiance, laid out as a k-d tree, blended from the
// six nearest to light an object at any position; and the same form of
// light summed from the dynamic photons near a position.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

// Order-2 irradiance: per channel (red, green, blue) the constant term and
// the linear terms along x, y and z.
struct Orvan_SphericalHarmonics_Order2_RGB
{
    f32 m_af[3][4] = {};

    void Clear() { *this = Orvan_SphericalHarmonics_Order2_RGB(); }
    Orvan_SphericalHarmonics_Order2_RGB& operator+=(const Orvan_SphericalHarmonics_Order2_RGB& x)
    {
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 4; ++k)
                m_af[c][k] += x.m_af[c][k];
        return *this;
    }
};

class Orvan_GI_Solution_Handler
{
public:
    static constexpr u32 NEAREST = 6;
    static constexpr u32 STACK_ENTRIES = 32;

    // 24 bytes in the file: position, then the twelve quantised coefficients;
    // the two lowest bits of y's pattern are the node's split axis.
    struct Sample
    {
        f32 afPosition[3];
        u8 aucCoefficients[12];
    };

    // Frees the samples; offsets and scales stay.
    void Reset();
    // The six nearest samples blended by inverse squared distance; without
    // samples, -1 in each channel's y term.
    void GetStaticIrradiance(Orvan_SphericalHarmonics_Order2_RGB& rxResult, const Orvan_Vector_3& xPosition);
    // The dynamic photons that reach the position.
    void GetDynamicIrradiance(Orvan_SphericalHarmonics_Order2_RGB& rxResult, const Orvan_Vector_3& xPosition) const;

    // Records, including record 0, which is never read.
    u32 m_uCount = 0;
    Sample* m_pxSamples = nullptr;
    const Sample** m_ppxNearest = nullptr;
    f32* m_pfDistances = nullptr;
    f32 m_afOffsets[12] = {};
    f32 m_afScales[12] = {};
};

class Orvan_GI_Solution
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    static Orvan_GI_Solution_Handler s_xHandler;
    // The spherical-harmonic light of the draw in hand: red, green and blue
    // rows of four coefficients, the constant one first.
    static f32 s_xSHForCurrentRender[3][4];
};

// Chunk "GISN": versions 0 to 3 (3 has one unused word before the samples);
// the header holds the sample count, twelve offsets and twelve scales.
class Orvan_Chunk_GI_Solution : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 116;
    static constexpr u32 SAMPLE_BYTES = 24;
    // Far more than a level holds; keeps the tree within the search's stack.
    static constexpr u32 MAX_SAMPLES = 1u << 20;

    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
