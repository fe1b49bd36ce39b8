#pragma once
#include "engine/core/Orvan_Types.h"
// The renderer. Lifecycle entry points only, so far.
#include "engine/render/Orvan_Overlay_Quad.h"

class Orvan_Render
{
public:
    static bool GetCutsceneHasCameraControl() { return s_bCutsceneHasCameraControl; }
    // The full-screen overlay quad.
    static Orvan_Overlay_Quad Overlay;
    // Sends the graphics commands queued so far; counts the calls until the
    // renderer exists.
    static void Platform_FlushDisplay();
    // Lets the next draws cover the whole screen, outside any widescreen frame.
    static void Platform_AllowFullScreenRendering() {}
    static u32 s_uDisplayFlushes;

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
    // The screen is drawn for a 16:9 television.
    static bool s_bRenderForWidescreen;
    // Set while a cutscene drives the camera; no cutscene does so yet.
    static bool s_bCutsceneHasCameraControl;
    // The "Render.Enable.*" switches, all on; entry 1 is the environment's.
    enum
    {
        SYSTEM_ENVIRONMENT = 1,
        SYSTEM_COUNT = 17
    };
    static bool s_abSystemEnabled[SYSTEM_COUNT];
};
