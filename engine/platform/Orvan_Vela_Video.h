#pragma once
// The host's side of the console's video: which graphics backend and
// retrace clock the frame cycle starts (a window, headless rendering for a
// screenshot, or nothing drawn at all), and the screenshot written when the
// graphics layer stops.
#include <string>
#include <vector>

#include "console/vi/Console_VI.h"

class Orvan_Vela_Video
{
public:
    // Real-time retraces in a window, virtual ones headless.
    static Console::VI::Clock RetraceClock();
    // Starts the graphics backend: GL in the window; headless GL only when a
    // screenshot is asked for, else the null backend. A GL failure reports
    // and falls back to the null backend.
    static void StartGraphics();
    // Whether StartGraphics asks for GL, in a window or headless.
    static bool AsksForGL(bool bHeadless);
    // Writes the screenshot (when asked for), then stops video and graphics.
    static void StopGraphics();
    // From the stop watchdog's thread, for a program ended before its
    // shutdown: one line for each picture asked for that was not written.
    static void ReportForcedStop();
    // After each frame shown (the main loop's, a movie's, the warning
    // screen's), with the input frames ended so far: writes the frames asked
    // for by s_axShots that are due and, headless, lets the backend draw only
    // the few frames before the next one due, or before the last frame shown
    // when s_szScreenshotPath asks for it.
    static void EndFrame(unsigned uInputFrame);
    // Before a frame is drawn: a stop asked for since the last frame makes
    // this one the last shown, and so drawn for s_szScreenshotPath.
    static void BeginFrame();
    // True when the frame begun last skipped its draws although
    // s_szScreenshotPath asks for the last frame shown: a stop that came
    // after it leaves the screenshot nothing unless it is drawn again.
    static bool LastFrameSkipped();
    // While one lives, the frames shown are passing ones (a movie and what
    // waits for it): more of the game's frames follow them, so none is the
    // last shown and s_szScreenshotPath needs none drawn.
    class PassingFrames
    {
    public:
        PassingFrames();
        ~PassingFrames();
        PassingFrames(const PassingFrames&) = delete;
        PassingFrames& operator=(const PassingFrames&) = delete;
    };

    // Set by the program when it runs in a window; otherwise (tests, headless
    // runs) nothing is opened.
    static bool s_bWindowed;
    // Where StopGraphics writes the last frame shown, as PNG ("": nowhere).
    static std::string s_szScreenshotPath;
    // Frames written as PNG once the input frame has been reached (scripted
    // runs look at chosen moments), kept in the order of their frames, which
    // is the order they are written in. Headless, frames more than a few
    // before the next of them (or before the run's last) skip their draws.
    struct Shot
    {
        unsigned uFrame;
        std::string szPath;
    };
    static std::vector<Shot> s_axShots;
    // Tests: record the commands with the capture backend instead.
    static bool s_bCaptureCommands;
    // Benchmarks of the rendered frame: every frame drawn, headless too.
    static bool s_bDrawEveryFrame;
};
