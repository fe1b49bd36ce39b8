#pragma once
// The host's side of the console's video: which graphics backend and
// retrace clock the frame cycle starts (a window, headless rendering for a
// screenshot, or nothing drawn at all), and the screenshot written when the
// graphics layer stops.
#include <string>

#include "console/vi/Console_VI.h"

class Orvan_Wii_Video
{
public:
    // Real-time retraces in a window, virtual ones headless.
    static Console::VI::Clock RetraceClock();
    // Starts the graphics backend: GL in the window; headless GL only when a
    // screenshot is asked for, else the null backend. A GL failure reports
    // and falls back to the null backend.
    static void StartGraphics();
    // Writes the screenshot (when asked for), then stops video and graphics.
    static void StopGraphics();

    // Set by the program when it runs in a window; otherwise (tests, headless
    // runs) nothing is opened.
    static bool s_bWindowed;
    // Where StopGraphics writes the last frame shown, as PNG ("": nowhere).
    static std::string s_szScreenshotPath;
    // Tests: record the commands with the capture backend instead.
    static bool s_bCaptureCommands;
};
