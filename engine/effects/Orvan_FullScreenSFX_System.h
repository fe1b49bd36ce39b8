#pragma once
// The full-screen colour fade that cutscenes start and cancel, drawn as a 2D
// overlay; the gates of the early glow and late motion-blur passes.
#include "engine/core/Orvan_Types.h"

class Orvan_FullScreenSFX_System
{
public:
    enum FADE : u32
    {
        FADE_NONE = 0,
        // Covers the screen more and more; once covered it stays covered.
        FADE_TO_COLOUR = 1,
        // Starts covered and clears; ends when clear.
        FADE_FROM_COLOUR = 2,
    };

    static void Initialise();
    static void Reset();
    static void Shutdown();
    // Colour word: alpha in the top byte, then red, green, blue. Replaces a
    // running fade.
    static void BeginFade(FADE eFade, float fDuration, unsigned int uColour);
    static void CancelFade();
    // Advances the fade by the frame's game time.
    static void Update();
    static void Render_Early();
    static void Render_Late();
    static void Render2DEffects();
    static void Platform_RenderFade(unsigned int uColour);
    static void Platform_InitialiseMotionBlur() {}
    static void Platform_RenderMotionBlur(unsigned char) {}

    static FADE GetFadeType();
    static u32 GetFadeColour();
};
