#pragma once
#include "engine/core/Orvan_Types.h"
// The renderer. Lifecycle entry points only, so far.

class Orvan_Render
{
public:
    static void Initialise();
    static void Reset();
    static void EarlyShutdown();
    static void LateShutdown();

    static void BeginFrame();
    static void EndFrame();

    // Whether a frame begins by clearing the screen.
    static bool s_bEnableScreenClear;
    // Frames ended since start-up.
    static u32 s_uFramesEnded;
};
