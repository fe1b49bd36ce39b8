// A rendered frame of the demo's first level: the program runs headless on
// the demo disc (written to a scratch folder), starts episode 1 from its
// command line as a player's script would (the remote connected, the
// warning screen skipped with A) and renders the start point's view, frame
// after frame, through the GL backend (Mesa's llvmpipe without a
// display). Beside it the same frames through the capture backend, which
// records and decodes everything but draws nothing: the recorder's own
// cost, so the GL share shows as the ratio of the two.
//
// Per frame: Time is the median wall time of a frame (the main loop's
// period once the level runs) and CPU the CPU time of the whole process
// (llvmpipe's threads included) over the measured frames alone: the disc
// written, the program started and the warm-up are outside both. Counters:
// wall_ms and cpu_ms (the same two), draws, gl_calls (every GL call, the
// draws among them), gl_per_draw (gl_calls / draws), flushes (glFlush and
// fences, each of which ends llvmpipe's batch), and each GL function's
// calls; *_to_aim are the wall and CPU times over the frame's aims (12 ms
// and 16 ms on 2 busy cores).
//
// The frame count is the benchmark's argument; 30 frames of warm-up (first
// programs compiled) come first, counted from the end of the warning
// screen. LP_NUM_THREADS sets llvmpipe's threads. The machine's load shows
// in the wall time, less in the CPU time.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "console/os/Console_OS.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "game/core/Dosk_Game_Core.h"
#include "tools/DemoDisc.h"

#define DOSK_NO_MAIN 1
#include "program/main.cpp"

namespace
{
constexpr int kWarmUp = 30;
// The warning screen may be skipped from its seventh second; it has faded
// out and the level is drawn by kLevelDrawn.
constexpr int kSkipWarning = 380;
constexpr int kLevelDrawn = 440;
constexpr double kWallAimMs = 12.0;
constexpr double kCpuAimMs = 16.0;

double CpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double WallSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A scratch folder removed with what it holds.
struct Scratch
{
    std::string sPath;
    Scratch()
    {
        char ac[] = "/tmp/dosk_bench_XXXXXX";
        if (mkdtemp(ac) != nullptr)
            sPath = ac;
    }
    ~Scratch()
    {
        if (!sPath.empty())
            std::system(("rm -rf '" + sPath + "'").c_str());
    }
};

// What one run measured.
struct Run
{
    std::vector<double> afWall; // seconds between frames
    double fCpu = 0.0;          // seconds, over the measured frames
    std::vector<Console::GX::GLCallCount> axFirst, axLast;
};

Run* s_pxRun = nullptr;
benchmark::State* s_pxState = nullptr; // timed over the measured frames alone
bool s_bTiming = false;
int s_iFrame = 0;
int s_iMeasured = 0;
double s_fLastWall = 0.0;
double s_fFirstCpu = 0.0;

// A frame begins when the game starts rendering it; those behind the
// warning screen are not the level's.
void OnStep(const char* szStep)
{
    if (std::string(szStep) != "Orvan_Render::BeginFrame" || !Orvan_GX::s_bCompletelyDoneStrap)
        return;
    if (Console::GX::GetBackend() == Console::GX::BACKEND_CAPTURE)
        Console::GX::Capture::Clear(); // the capture keeps no frame it was given
    const double fNow = WallSeconds();
    if (s_iFrame == kWarmUp)
    {
        s_pxState->ResumeTiming();
        s_bTiming = true;
        s_fFirstCpu = CpuSeconds();
        s_pxRun->axFirst = Console::GX::GLCalls();
    }
    else if (s_iFrame > kWarmUp && s_iFrame <= kWarmUp + s_iMeasured)
    {
        s_pxRun->afWall.push_back(fNow - s_fLastWall);
        if (s_iFrame == kWarmUp + s_iMeasured)
        {
            s_pxRun->fCpu = CpuSeconds() - s_fFirstCpu;
            s_pxRun->axLast = Console::GX::GLCalls();
            s_pxState->PauseTiming();
            s_bTiming = false;
        }
    }
    s_fLastWall = fNow;
    ++s_iFrame;
}

bool RunDemo(benchmark::State& xState, bool bGL, int iFrames, Run& rxRun)
{
    static Scratch s_xDisc;
    static bool s_bWritten = !s_xDisc.sPath.empty() && DemoDisc_Write(s_xDisc.sPath);
    Scratch xNand, xInput;
    if (!s_bWritten || xNand.sPath.empty() || xInput.sPath.empty())
        return false;
    const std::string sScript = xInput.sPath + "/input.txt";
    std::ofstream(sScript) << "doskpad 1\n0 0 connect pod\n"
                           << kSkipWarning << " 0 press A\n"
                           << kSkipWarning + 4 << " 0 release A\n";
    const std::string sFrames = std::to_string(kLevelDrawn + kWarmUp + iFrames + 2);
    const std::string sShot = xNand.sPath + "/frame.png";
    // Headless runs render through GL for a screenshot; the capture backend
    // takes the same commands without one.
    std::vector<const char*> apszArgs = {"dosk",       "--headless",     "--frames", sFrames.c_str(),
                                         "--disc",     s_xDisc.sPath.c_str(), "--nand",   xNand.sPath.c_str(),
                                         "--input",    sScript.c_str(),  "+Menu.LoadNamedEpisode 01_FAR"};
    if (bGL)
    {
        apszArgs.push_back("--screenshot");
        apszArgs.push_back(sShot.c_str());
    }
    Orvan_Vela_Video::s_bCaptureCommands = !bGL;
    // The screenshot alone would have the last few frames drawn.
    Orvan_Vela_Video::s_bDrawEveryFrame = bGL;
    const Console::OS::ReportHook pfnReport = Console::OS::SetReportHook([](const char*) {});
    s_pxRun = &rxRun;
    s_pxState = &xState;
    s_iFrame = 0;
    s_iMeasured = iFrames;
    Dosk_Game_Core::s_pfnStepHook = &OnStep;
    const int iStatus = Orvan_Main(int(apszArgs.size()), apszArgs.data());
    Dosk_Game_Core::s_pfnStepHook = nullptr;
    if (s_bTiming)
    {
        xState.PauseTiming(); // the run ended inside the measured frames
        s_bTiming = false;
    }
    Console::OS::SetReportHook(pfnReport);
    Orvan_Vela_Video::s_bCaptureCommands = false;
    Orvan_Vela_Video::s_bDrawEveryFrame = false;
    Orvan_Platform_CommandLine::s_uFramesRun = 0;
    Console::OS::ClearStopRequest();
    return iStatus == Orvan_Platform_CommandLine::PARSE_OK && int(rxRun.afWall.size()) == iFrames &&
           !rxRun.axLast.empty();
}

// One batch of iFrames iterations, timed over the measured frames alone, so
// that Google Benchmark's columns are per frame.
void Report(benchmark::State& xState, bool bGL)
{
    const int iFrames = int(xState.range(0));
    while (xState.KeepRunningBatch(iFrames))
    {
        xState.PauseTiming();
        Run xRun;
        const bool bRan = RunDemo(xState, bGL, iFrames, xRun);
        xState.ResumeTiming();
        if (!bRan)
        {
            xState.SkipWithError("the demo level did not run its frames");
            break;
        }
        std::vector<double> af = xRun.afWall;
        std::nth_element(af.begin(), af.begin() + af.size() / 2, af.end());
        const double fWallMs = 1000.0 * af[af.size() / 2];
        const double fCpuMs = 1000.0 * xRun.fCpu / iFrames;
        xState.SetIterationTime(fWallMs / 1000.0 * iFrames);
        xState.counters["wall_ms"] = fWallMs;
        xState.counters["cpu_ms"] = fCpuMs;
        if (!bGL)
            continue;
        xState.counters["wall_to_aim"] = fWallMs / kWallAimMs;
        xState.counters["cpu_to_aim"] = fCpuMs / kCpuAimMs;
        double fDraws = 0.0, fCalls = 0.0, fFlushes = 0.0;
        for (size_t i = 0; i < xRun.axLast.size(); ++i)
        {
            const double f = double(xRun.axLast[i].uCalls - xRun.axFirst[i].uCalls) / iFrames;
            const std::string sName = xRun.axLast[i].szName;
            fCalls += f;
            if (sName.rfind("glDraw", 0) == 0 && sName != "glDrawBuffers")
                fDraws += f;
            if (sName == "glFlush" || sName == "glFenceSync")
                fFlushes += f;
            if (f > 0.0)
                xState.counters["gl_" + sName] = f;
        }
        xState.counters["draws"] = fDraws;
        xState.counters["gl_calls"] = fCalls;
        xState.counters["gl_per_draw"] = fDraws > 0.0 ? fCalls / fDraws : 0.0;
        xState.counters["flushes"] = fFlushes;
    }
}

void BM_DemoFrameGL(benchmark::State& xState) { Report(xState, true); }
BENCHMARK(BM_DemoFrameGL)
    ->Arg(120)
    ->Iterations(120)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The reference: the same frames recorded and captured, nothing drawn.
void BM_DemoFrameCapture(benchmark::State& xState) { Report(xState, false); }
BENCHMARK(BM_DemoFrameCapture)
    ->Arg(120)
    ->Iterations(120)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
} // namespace
