#pragma once
// The graphics layer. Only the start-up parts so far.
#include <atomic>

#include "engine/core/Orvan_Types.h"

class Orvan_GX
{
public:
    // Loads the one-pixel white texture into the permanent reset group.
    static void LoadWhiteTexture();

    // True once drawing is allowed.
    static bool ReadyToDraw();
    // The recursive rendering mutex.
    static void LockMutex();
    static void UnlockMutex();

    // The graphics layer's frame: its start-up and shutdown bring the HOME
    // button menu with them; each frame's start lets it read the remotes and
    // each frame's end draws it.
    static void Initialise();
    static void Shutdown();
    static void BeginFrame();
    static void EndFrame();

    // Until the graphics layer is built these draw nothing: the frame
    // buffer's size, the engine's vertex formats, a black screen, an
    // orthographic projection and a textured quad with a constant alpha.
    static u32 GetScreenWidth() { return 640; }
    static u32 GetScreenHeight() { return 480; }
    static void InitVertexFormats() {}
    static void Platform_ClearScreen() {}
    static void Platform_SetOrthographic(f32, f32, f32, f32, f32, f32) {}
    static void Platform_DrawTexturedQuad(const void*, u32, const f32*, const f32*, unsigned char) {}

    // Set by the console's reset and power buttons; the renderer polls them.
    static std::atomic<bool> s_bResetHasBeenPressed;
    static std::atomic<bool> s_bPowerHasBeenPressed;
};
