#include "engine/platform/Orvan_Vela_Video.h"

#include "console/gx/Console_GX.h"
#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostThread.h"
#include "console/pad/Console_PAD.h"
#include "console/sc/Console_SC.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"

#include <algorithm>
#include <atomic>
#include <string>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Vela_Video::s_bWindowed = false;
std::string Orvan_Vela_Video::s_szScreenshotPath;
bool Orvan_Vela_Video::s_bCaptureCommands = false;
bool Orvan_Vela_Video::s_bDrawEveryFrame = false;
std::vector<Orvan_Vela_Video::Shot> Orvan_Vela_Video::s_axShots;

namespace
{
bool IsHeadless() { return !Orvan_Vela_Video::s_bWindowed || Console::OS::GetHostSettings().bHeadless; }

// Frames drawn before a shot, so that copies and frame buffers a frame
// shows from the frames before it hold what they would.
constexpr unsigned SHOT_LEAD_FRAMES = 3;
bool s_bSkippingDraws = false;
bool s_bFrameSkipped = false; // the frame begun last
std::vector<bool> s_abShotTaken;

int s_iPassingFrames = 0;

// For a forced stop, which reads them on its own thread: one past the input
// frame the shots have been taken through (0: none yet), and whether the
// end's outputs have been written and reported.
std::atomic<unsigned> s_uShotsThrough{0};
std::atomic<bool> s_bOutputsReported{false};

// A stop asked for, seen as a frame begins: the frame is the run's last.
// Seen by the main thread, the game's orderly end begins with it (the frame
// may be drawn now, headless, for the screenshot of the end).
bool StopSeen()
{
    if (!Console::OS::IsStopRequested())
        return false;
    if (Orvan_Core::Platform_IsMainThread())
        Console::OS::BeginOrderlyEnd();
    return true;
}

// A frame the run may end on, or one of the few before it: the run's end is
// known only from its frame limit (which counts the game's frames), and a
// stop asked for ends it after the frame being drawn.
bool LastFrameNear()
{
    const i64 iLimit = Orvan_Platform_CommandLine::s_iFrameLimit;
    if (iLimit < 0 || StopSeen())
        return true;
    const u64 uRun = Orvan_Platform_CommandLine::s_uFramesRun;
    return uRun >= u64(iLimit) || u64(iLimit) - uRun <= SHOT_LEAD_FRAMES + 1;
}

// Draws are skipped headless while no shot is near: a shot asked for at a
// frame, or the screenshot of the last frame shown, which frames passing
// (a movie, the warning screen before it) can never be.
bool ShouldSkipDraws(unsigned uInputFrame)
{
    if (!IsHeadless() || Orvan_Vela_Video::s_bDrawEveryFrame)
        return false;
    if (Orvan_Vela_Video::s_szScreenshotPath.empty() && Orvan_Vela_Video::s_axShots.empty())
        return false;
    if (Console::GX::PresentedWritesPending() != 0)
        return false;
    if (!Orvan_Vela_Video::s_szScreenshotPath.empty() && s_iPassingFrames == 0 && LastFrameNear())
        return false;
    for (std::size_t i = 0; i < Orvan_Vela_Video::s_axShots.size() && i < s_abShotTaken.size(); ++i)
    {
        if (!s_abShotTaken[i] && Orvan_Vela_Video::s_axShots[i].uFrame <= uInputFrame + SHOT_LEAD_FRAMES)
            return false;
    }
    return true;
}

void SetSkipDraws(bool bSkip)
{
    if (bSkip != s_bSkippingDraws)
    {
        s_bSkippingDraws = bSkip;
        Console::GX::SkipDraws(bSkip);
    }
}
} // namespace

Console::VI::Clock Orvan_Vela_Video::RetraceClock()
{
    return IsHeadless() ? Console::VI::RETRACE_VIRTUAL : Console::VI::RETRACE_REALTIME;
}

bool Orvan_Vela_Video::AsksForGL(bool bHeadless)
{
    return !bHeadless || !s_szScreenshotPath.empty() || !s_axShots.empty();
}

void Orvan_Vela_Video::StartGraphics()
{
    const bool bHeadless = IsHeadless();
    Console::GX::Config xConfig;
    xConfig.bHeadless = bHeadless;
    xConfig.bWideScreen = Console::SC::GetAspectRatio() == Console::SC::ASPECT_RATIO_16_9;
    if (xConfig.bWideScreen)
        xConfig.iWindowWidth = 854; // 480 rows at 16:9
    xConfig.eBackend = AsksForGL(bHeadless) ? Console::GX::BACKEND_GL : Console::GX::BACKEND_NULL;
    if (s_bCaptureCommands)
        xConfig.eBackend = Console::GX::BACKEND_CAPTURE;
    bool bStarted = Console::GX::Init(xConfig);
    if (!bStarted && Console::OS::IsDisplayLost())
    {
        // The display went as the window was being made: the run ends as
        // for a display lost later (its one line said), drawing nothing.
        xConfig.eBackend = Console::GX::BACKEND_NULL;
        Console::GX::Init(xConfig);
        bStarted = true;
    }
    if (!bStarted && !bHeadless)
    {
        // A display that answered but gives no window: the run is headless,
        // as it is without a display (a level that cannot load then ends it).
        const std::string szWhy = std::string("the window cannot be opened (") + Console::GX::GetInitError() + ")";
        Orvan_Platform_CommandLine::FallBackToHeadless(szWhy.c_str());
        Console::VI::Init(RetraceClock());
        xConfig.bHeadless = true;
        xConfig.eBackend = AsksForGL(true) ? Console::GX::BACKEND_GL : Console::GX::BACKEND_NULL;
        bStarted = Console::GX::Init(xConfig);
    }
    if (!bStarted)
    {
        Console::OS::Report("Graphics: %s; nothing is drawn\n", Console::GX::GetInitError());
        xConfig.eBackend = Console::GX::BACKEND_NULL;
        Console::GX::Init(xConfig);
    }
    s_abShotTaken.assign(s_axShots.size(), false);
    s_uShotsThrough.store(0);
    s_bOutputsReported.store(false);
    s_bSkippingDraws = false;
    s_bFrameSkipped = false;
    SetSkipDraws(ShouldSkipDraws(0));
}

void Orvan_Vela_Video::EndFrame(unsigned uInputFrame)
{
    if (!Console::GX::IsInitialised() || s_abShotTaken.size() != s_axShots.size())
        return;
    for (std::size_t i = 0; i < s_axShots.size(); ++i)
    {
        if (s_abShotTaken[i] || s_axShots[i].uFrame > uInputFrame)
            continue;
        s_abShotTaken[i] = true;
        Console::GX::WriteNextPresented(s_axShots[i].szPath.c_str());
    }
    s_uShotsThrough.store(std::max(s_uShotsThrough.load(), uInputFrame + 1));
    SetSkipDraws(ShouldSkipDraws(uInputFrame));
}

void Orvan_Vela_Video::BeginFrame()
{
    if (Console::GX::IsInitialised() && s_abShotTaken.size() == s_axShots.size())
        SetSkipDraws(ShouldSkipDraws(Console::PAD::GetFrame()));
    s_bFrameSkipped = s_bSkippingDraws;
}

bool Orvan_Vela_Video::LastFrameSkipped() { return !s_szScreenshotPath.empty() && s_bFrameSkipped; }

Orvan_Vela_Video::PassingFrames::PassingFrames() { ++s_iPassingFrames; }

Orvan_Vela_Video::PassingFrames::~PassingFrames()
{
    --s_iPassingFrames;
    BeginFrame();
}

void Orvan_Vela_Video::StopGraphics()
{
    if (!Console::GX::IsInitialised())
        return;
    Console::VI::SetPreRetraceCallback(nullptr);
    Console::VI::SetPostRetraceCallback(nullptr);
    Console::GX::DisableBreakPt();
    Console::GX::DrawDone();
    for (std::size_t i = 0; i < s_abShotTaken.size() && i < s_axShots.size(); ++i)
    {
        if (!s_abShotTaken[i])
            Console::OS::Report("Screenshot: the run ended before frame %u, so nothing was written to %s\n",
                                s_axShots[i].uFrame, s_axShots[i].szPath.c_str());
    }
    if (Console::GX::PresentedWritesPending() != 0)
        Console::OS::Report("Screenshot: the run ended before the frame asked for was shown\n");
    s_abShotTaken.clear();
    if (!s_szScreenshotPath.empty())
    {
        // The frames shown in a window whose display has gone went with it.
        if (Console::OS::IsDisplayLost() && Console::GX::GetBackend() != Console::GX::BACKEND_GL)
            Console::OS::Report("Screenshot: the display was lost, so nothing was written to %s\n",
                                s_szScreenshotPath.c_str());
        else if (!Console::VI::GetShownFrameBuffer())
            Console::OS::Report("Screenshot: no frame was shown to write to %s\n", s_szScreenshotPath.c_str());
        else if (Console::VI::SaveScreenshot(s_szScreenshotPath.c_str()))
            Console::OS::Report("Screenshot: %s\n", s_szScreenshotPath.c_str());
        else
            // The graphics layer has said why; the run ends as failed.
            Orvan_Platform_CommandLine::NoteOutputFailed();
    }
    s_bOutputsReported.store(true);
    Console::VI::Shutdown();
    Console::GX::SetDrawSyncCallback(nullptr);
    Console::GX::Shutdown();
}

void Orvan_Vela_Video::ReportForcedStop()
{
    if (s_bOutputsReported.load())
        return;
    // The shots are queued in the order of their frames and written in that
    // order: of those queued, the last ones not yet finished never will be
    // (their files are gone with the program's other unfinished files).
    const unsigned uThrough = s_uShotsThrough.load();
    const std::size_t uUnfinished = Console::GX::PresentedWritesPending();
    std::size_t uQueued = 0;
    for (const Shot& rxShot : s_axShots)
        uQueued += rxShot.uFrame < uThrough ? 1 : 0;
    std::size_t uQueuedSeen = 0;
    for (const Shot& rxShot : s_axShots)
    {
        if (rxShot.uFrame >= uThrough)
            Console::OS::WriteForcedStopLine("Screenshot: the run was stopped before frame %u, so nothing was written to %s\n",
                                             rxShot.uFrame, rxShot.szPath.c_str());
        else if (uQueuedSeen++ + uUnfinished >= uQueued)
            Console::OS::WriteForcedStopLine("Screenshot: the run was stopped before %s was written\n",
                                             rxShot.szPath.c_str());
    }
    if (!s_szScreenshotPath.empty())
        Console::OS::WriteForcedStopLine("Screenshot: the run was stopped before %s was written\n",
                                         s_szScreenshotPath.c_str());
}
