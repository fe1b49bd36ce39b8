#pragma once
// The console half of the renderer's video: starting the graphics layer and
// the video output, and the end of each frame (the display copy into one of
// two frame buffers, shown from the next even retrace). Headless runs render
// only when a screenshot is asked for.
#include <string>

#include "engine/core/Orvan_Types.h"

class Orvan_Wii_Video
{
public:
    static void Initialise();
    static void Shutdown();
    // Copies the frame to frame buffer (frame count mod 2), clearing it, and
    // waits until it is on screen: at most one frame is in flight.
    static void EndFrame();

    // Set by the program when it runs in a window; otherwise (tests, headless
    // runs) nothing is opened.
    static bool s_bWindowed;
    // Where Shutdown writes the last frame shown, as PNG ("": nowhere).
    static std::string s_szScreenshotPath;
    static u32 s_uFramesShown;
    // A new frame is shown only on retraces whose count is a multiple of this.
    static u32 s_uFrameRateLock;
};
