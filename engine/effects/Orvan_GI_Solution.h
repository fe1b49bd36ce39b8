#pragma once
// The light grid. Lifecycle entry points only, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_GI_Solution
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();

    // The spherical-harmonic light of the draw in hand: red, green and blue
    // rows of four coefficients, the constant one first.
    static f32 s_xSHForCurrentRender[3][4];
};

// Chunk "GISN": the light grid. Until its reader is built the chunk is skipped.
class Orvan_Chunk_GI_Solution : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
