/*
 * Starts and stops the graphics layer for a window, a headless run or a test that records
 * commands. The window flag and the host settings together decide whether a run is headless, and
 * that answer picks both the retrace clock and the backend. StartGraphics tries the chosen backend
 * and works down to the null one; StopGraphics waits for the drawing, saves the screenshot if a
 * path is set, then shuts video down before graphics.
 */
#include "engine/platform/Orvan_Wii_Video.h"

#include "console/gx/Console_GX.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"

#include <string>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Wii_Video::s_bWindowed = false;
std::string Orvan_Wii_Video::s_szScreenshotPath;
bool Orvan_Wii_Video::s_bCaptureCommands = false;

namespace
{
bool IsHeadless() { return !Orvan_Wii_Video::s_bWindowed || Console::OS::GetHostSettings().bHeadless; }
} // namespace

Console::VI::Clock Orvan_Wii_Video::RetraceClock()
{
    return IsHeadless() ? Console::VI::RETRACE_VIRTUAL : Console::VI::RETRACE_REALTIME;
}

void Orvan_Wii_Video::StartGraphics()
{
    const bool bHeadless = IsHeadless();
    Console::GX::Config xConfig;
    xConfig.bHeadless = bHeadless;
    xConfig.eBackend = !bHeadless || !s_szScreenshotPath.empty() ? Console::GX::BACKEND_GL : Console::GX::BACKEND_NULL;
    // Comes after the usual choice, so capture wins over both GL and null.
    if (s_bCaptureCommands)
        xConfig.eBackend = Console::GX::BACKEND_CAPTURE;
    if (Console::GX::Init(xConfig))
        return;
    if (!bHeadless)
    {
        // A display that answered but gives no window: the run is headless,
        // as it is without a display (a level that cannot load then ends it).
        const std::string szWhy = std::string("the window cannot be opened (") + Console::GX::GetInitError() + ")";
        Orvan_Platform_CommandLine::FallBackToHeadless(szWhy.c_str());
        // The clock depends on whether the run is headless, so it is asked for again after the
        // fallback.
        Console::VI::Init(RetraceClock());
        xConfig.bHeadless = true;
        xConfig.eBackend = s_szScreenshotPath.empty() ? Console::GX::BACKEND_NULL : Console::GX::BACKEND_GL;
        if (Console::GX::Init(xConfig))
            return;
    }
    Console::OS::Report("Graphics: %s; nothing is drawn\n", Console::GX::GetInitError());
    xConfig.eBackend = Console::GX::BACKEND_NULL;
    Console::GX::Init(xConfig);
}

void Orvan_Wii_Video::StopGraphics()
{
    // Makes a second stop, or a stop without a start, do nothing.
    if (!Console::GX::IsInitialised())
        return;
    Console::VI::SetPreRetraceCallback(nullptr);
    Console::VI::SetPostRetraceCallback(nullptr);
    Console::GX::DisableBreakPt();
    Console::GX::DrawDone();
    // Has to come before the video shutdown below, because it needs the frame buffer being shown.
    if (!s_szScreenshotPath.empty())
    {
        if (!Console::VI::GetShownFrameBuffer())
            Console::OS::Report("Screenshot: no frame was shown to write to %s\n", s_szScreenshotPath.c_str());
        else if (Console::VI::SaveScreenshot(s_szScreenshotPath.c_str()))
            Console::OS::Report("Screenshot: %s\n", s_szScreenshotPath.c_str());
        else
            // The graphics layer has said why; the run ends as failed.
            Orvan_Platform_CommandLine::NoteOutputFailed();
    }
    Console::VI::Shutdown();
    Console::GX::SetDrawSyncCallback(nullptr);
    Console::GX::Shutdown();
}
