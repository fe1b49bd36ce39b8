#pragma once
// Special effects: the fixed order in which the effect systems start, drop
// their level data, stop, advance once a frame and draw in each phase of the
// game's frame.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_Chunk_Stream;

class Orvan_SpecialFX_System
{
public:
    // Once a frame: shards, weather, beams, particles, the fade, depth of
    // field, then the texture animations' own controllers.
    static void Update();
    // After the late translucent pass: fog, shards, coronas, beams, the
    // world's particles, depth of field, the full-screen effects, weather.
    static void Render();
    // After the world geometry, before the entities.
    static void RenderDecals();
    // The game's own particle effects, after the entities.
    static void RenderProjectEffects();
    // The sky's particle effects and heat haze, drawn with the sky.
    static void RenderSkyboxEffects();
    // The full-screen fade, the widescreen bars and, unless bSubtitles is
    // false (a page that pauses the game covers them), the subtitles.
    static void Render2DEffects(bool bSubtitles = true);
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
