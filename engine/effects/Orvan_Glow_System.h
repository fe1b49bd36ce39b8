#pragma once
// The glow tint and level a level's weather sets. The glow draws nothing on
// this console.
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Glow_System
{
public:
    static bool Initialise() { return Platform_Initialise(); }
    // The camera levels back to 1; tint and level stay.
    static void Reset();
    static void Shutdown() { Platform_Shutdown(); }
    static void SetGlowLevel(float fLevel) { s_afColorParams[3] = fLevel; }
    // The tint quantised to 8 bits a channel; its alpha is not kept.
    static void SetGlowTint(const Orvan_RGBA& xTint);
    static void Render();
    static bool Platform_Initialise() { return true; }
    static void Platform_Shutdown() {}
    static void Platform_Render(float, float, float, float) {}

    // Red, green, blue, level.
    static float s_afColorParams[4];
    static float s_afCameraLevel[4];
};
