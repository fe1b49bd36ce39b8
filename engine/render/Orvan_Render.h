#pragma once
// The render front: the engine core starts, resets and stops it, the game
// brackets each frame with BeginFrame and EndFrame, and every renderer reads
// its switches, counters and shared objects. Its Platform_ functions are the
// console half, which hands the work to Orvan_GX.
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/platform/Orvan_Render_States.h"
#include "engine/render/Orvan_Overlay_Quad.h"

class Orvan_Render
{
public:
    // The "Render.Enable.*" switches, all on after Initialise; renderers
    // skip their drawing while theirs is off.
    enum
    {
        SYSTEM_SKYBOX = 0,
        SYSTEM_ENVIRONMENT = 1,
        SYSTEM_OBJECTS = 2,
        SYSTEM_BEAMS = 7,
        SYSTEM_DECALS = 8,
        SYSTEM_PFX = 11,
        SYSTEM_CORONAS = 12,
        SYSTEM_FOG = 14,
        SYSTEM_COUNT = 17
    };
    // Triangle counters by kind.
    enum
    {
        TRIANGLES_WORLD = 0,
        TRIANGLES_HIERARCHIES = 3,
        TRIANGLES_SMOOTH_SKINS = 4,
        TRIANGLES_SHAPES = 8,
        TRIANGLES_EFFECTS = 10,
        TRIANGLE_KINDS = 11
    };

    static void Initialise();
    static void Reset();
    static void EarlyShutdown();
    static void LateShutdown();
    static void BeginFrame();
    static void ResetFrameStatistics();
    static void EndFrame();

    // Registers "\specialfx\spheremap1.bmp" for a null or empty name; returns the slot.
    static int SetReflectanceMapName(const char* szName);
    // A coloured line in world space (colour 0xAARRGGBB), for debugging.
    static void RenderLine(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xTo, unsigned int uColour)
    {
        Platform_RenderLine(xFrom, xTo, uColour);
    }
    static bool GetCutsceneHasCameraControl() { return s_bCutsceneHasCameraControl; }
    static void ApplyCameraSettings() { Platform_ApplyCameraSettings(); }

    static void Platform_Initialise();
    static void Platform_Reset();
    static void Platform_EarlyShutdown();
    static void Platform_LateShutdown();
    static void Platform_BeginFrame();
    static void Platform_EndFrame();
    // Sends the graphics commands queued so far.
    static void Platform_FlushDisplay();
    static void Platform_ClearZBuffer();
    static void Platform_RenderLine(const Orvan_Vector_3& xFrom, const Orvan_Vector_3& xTo, unsigned int uColour);
    // The current camera's viewport, scissor, projection and view.
    static void Platform_ApplyCameraSettings();
    // Lifts a camera's scissor for 2D drawing.
    static void Platform_AllowFullScreenRendering();

    static bool s_abSystemEnabled[SYSTEM_COUNT];
    static const Orvan_WChar* const s_aszSystemEnableDVSName[SYSTEM_COUNT];
    // The render-state cache every render state goes through.
    static Orvan_Render_States CurrentStates;
    // The overlay quad that 2D drawers share.
    static Orvan_Overlay_Quad Overlay;
    // Whether each frame's copy to the screen also clears it.
    static bool s_bEnableScreenClear;
    static bool s_bCutsceneHasCameraControl;
    // Drawn for a 16:9 television; 2D elements near the edges pushed outward.
    static bool s_bRenderForWidescreen;
    static bool s_bOffsetForWidescreen;
    static Orvan_Vector_2 s_xSubPixelOffset;
    static Orvan_String s_xReflectanceMapTextureName;
    static int s_iReflectanceMapTextureIndex;

    // Per-frame statistics, zeroed by BeginFrame (through
    // ResetFrameStatistics, for callers that draw without a frame).
    static int s_aiNumberOfTrianglesRendered[TRIANGLE_KINDS];
    static int s_iNumTriPassesRendered;
    static int s_iNumberOfPatchesRendered;
    static u32 s_uNumParticlesRendered;
    static u32 s_uNumSmoothSkinsRendered;
    static u32 s_uNumHierarchiesRendered;
    static u32 s_uNumShapesRendered;

    // Frames ended and display flushes since start-up.
    static u32 s_uFramesEnded;
    static u32 s_uDisplayFlushes;
};
