#pragma once
// Special effects. So far the per-frame step of texture animations and the
// particle system: its start-up, reset, shutdown, update and render passes.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

class Orvan_SpecialFX_System
{
public:
    // Once a frame: advances the texture animations' own controllers and
    // updates the particle effects.
    static void Update();
    // The particle passes: the game's effects, the skybox's, the world's.
    static void Render();
    // Nothing else is drawn until decals and the other effects exist.
    static void RenderDecals() {}
    static void RenderProjectEffects() {}
    // The full-screen fade.
    static void Render2DEffects();
    static void Initialise();
    static void Reset();
    static void Shutdown();
    // The game's effects: started last and shut down first (null: none).
    static void (*s_pfnProjectInitialise)();
    static void (*s_pfnProjectShutdown)();
};

// Chunk "WTHR": the weather (read by the weather system).
class Orvan_Chunk_WeatherSystem : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
