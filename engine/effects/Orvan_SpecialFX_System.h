#pragma once
// Special effects. So far they drive the particle system: its start-up,
// reset, shutdown, update and its three render passes.
#include "engine/files/Orvan_Chunk_Header.h"

class Orvan_SpecialFX_System
{
public:
    static void Update();
    // The particle passes: the game's effects, the skybox's, the world's.
    static void Render();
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
