#pragma once
// Special effects. Only the per-frame step of texture animations, so far.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_SpecialFX_System
{
public:
    // Once a frame: advances the texture animations' own controllers.
    static void Update();
    // Nothing is drawn until effects exist.
    static void RenderDecals() {}
    static void RenderProjectEffects() {}
    static void Render() {}
    static void Render2DEffects() {}
    static void Initialise();
    static void Reset();
    static void Shutdown();
};

// Chunk "WTHR": the weather. Until its reader is built the chunk is skipped.
class Orvan_Chunk_WeatherSystem : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
