#pragma once
// The level's sun, horizon glare and glow settings (the WTHR chunk), and its
// reflectance map (the REND chunk). The sun effects draw nothing on this
// console; the settings stay until the next WTHR chunk.
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

class Orvan_Weather_System
{
public:
    enum : u32
    {
        SUN_GLARE = 1,
        LENS_FLARE = 2,
        HORIZON_GLARE = 4,
    };

    static void Initialise();
    static void Reset();
    static void Shutdown();
    static void Update() {}
    static void Render();

    static void Platform_Initialise() {}
    static void Platform_Reset() {}
    static void Platform_Shutdown() {}
    static void Platform_RenderSunGlare() { ++s_uSunEffectsRendered[0]; }
    static void Platform_RenderLensFlare() { ++s_uSunEffectsRendered[1]; }
    static void Platform_RenderHorizonGlare() { ++s_uSunEffectsRendered[2]; }

    static u32 s_uSunFlags;
    static Orvan_Vector_3 s_xSunPos;
    static float s_fSunColourR;
    static float s_fSunColourG;
    static float s_fSunColourB;
    static float s_fHorizonGlareSizeDown;
    static float s_fHorizonGlareSizeUp;
    // The glow's tint and level as the chunk gives them, for the glow pass.
    static Orvan_RGBA s_xGlowTint;
    static float s_fGlowLevel;
    // How often each empty sun effect was asked for: sun glare, lens flare,
    // horizon glare.
    static u32 s_uSunEffectsRendered[3];
};

// Chunk "REND": the reflectance map's name (version 0 only).
class Orvan_Chunk_RenderSettings : public Orvan_Chunk_Header
{
public:
    static constexpr u32 HEADER_LENGTH = 16;
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
