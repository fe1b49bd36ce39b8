// The dosk program.
#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/core/Rulk_System.h"
#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_ProgramCache.h"
#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostThread.h"
#include "console/pad/Console_PAD.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Viewport.h"
#include "engine/platform/Orvan_Platform_CommandConsole.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "engine/platform/Orvan_Vela_Input.h"
#include "engine/platform/Orvan_Vela_MemoryManagement.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "engine/platform/Orvan_Vela_ROMFont.h"
#include "game/core/Dosk_Core.h"
#include "game/core/Dosk_Game_Core.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Set by the program's main, not by the tests that run its body: the GL
// driver's cache is the program's to set up.
static bool s_bSetsUpDriverCache = false;

// Everything main does before its final stop, so that tests can run it.
// Returns the exit status when the arguments end the program early or a
// headless run's level could not be loaded, else PARSE_OK once the game has
// shut down.
int Orvan_Main(int iArgc, const char* const* pszArgv)
{
    int iStatus = Orvan_Platform_CommandLine::Parse(iArgc, pszArgv);
    if (iStatus != Orvan_Platform_CommandLine::PARSE_OK)
    {
        return iStatus;
    }
    // Once the arguments are taken, for a run that will draw with GL, and
    // before any thread starts and the driver loads.
    if (s_bSetsUpDriverCache && Orvan_Vela_Video::AsksForGL(Orvan_Platform_CommandLine::s_bHeadless))
        Console::GX::ProgramCache::SteerDriverCache();
    // The heap was set up before the arguments were read: --verbose shows it now.
    Orvan_Vela_ReportHeapSetUp();
    Orvan_Platform_CommandLine::FallBackToHeadlessWithoutDisplay();
    // A stop that cannot end the game in time still lets queued saves
    // finish, completes the WAV file and names what will not be written.
    Console::OS::SetBeforeForcedStop(&Orvan_Platform_CommandLine::FinishForcedStop);
    Console::OS::InstallStopSignals();
    // A stop caught before this (the handlers are there from the program's
    // first constructor on) is answered as one seen during the start-up.
    if (Console::OS::IsStopRequested())
        Console::OS::BeginOrderlyEnd();
    // Headless runs read no host devices: input comes from scripts or nowhere.
    Orvan_Vela_Input::s_bUseHostDevices = !Orvan_Platform_CommandLine::s_bHeadless;
    // The AI library sits above the engine: its systems join the engine's
    // start-up, reset and shutdown through these.
    Orvan_Core::s_xAISystems = {
        &Orvan_AI_Navigation_System::Initialise, &Orvan_AI_Navigation_System::Reset,
        &Orvan_AI_Navigation_System::Shutdown,   &Rulk_System::Initialise,
        &Rulk_System::Reset,                     &Rulk_System::Shutdown,
    };

    Console::OS::Report("Build timestamp: %s\n", Orvan_BuildTimeAndDate);
    Orvan_Vela_ROMFont::Initialise();
    Orvan_Viewport::Height = 480;
    Orvan_Viewport::Width = 640;
    Orvan_Viewport::CentreX = 320.0f;
    Orvan_Viewport::CentreY = 240.0f;

    // A stop seen between the start-up's parts (a signal, the window closed:
    // the display's thread answers that at once) begins the orderly end: the
    // rest of the start-up is on its way out, and on a loaded machine it may
    // take longer than a stop's first grace.
    auto LookForAStop = [] {
        if (Console::OS::IsStopRequested())
            Console::OS::BeginOrderlyEnd();
    };
    Orvan_Platform_CommandConsole::Initialise();
    Orvan_Core::EarlyInitialise();
    LookForAStop();
    Dosk_Core::EarlyInitialise();
    LookForAStop();
    Orvan_Core::LateInitialise();
    LookForAStop();
    Dosk_Core::LateInitialise();
    LookForAStop();
    Orvan_Platform_CommandConsole::AddHostCommands();
    Orvan_Platform_CommandConsole::RunCommands(Orvan_Platform_CommandLine::s_axConsoleCommands);

    // The game runs until it has quit; the frame limit and the stop signals
    // ask it to quit. Lines typed into standard input run at the start of a step.
    // A headless run whose level could not be loaded stops there, so that a
    // script can tell a bad disc by the exit status.
    Orvan_Platform_CommandConsole::ExecutePendingInput();
    while (Dosk_Core::MainLoop() != 0)
    {
        Orvan_Platform_CommandConsole::ExecutePendingInput();
        Orvan_Platform_CommandConsole::ReadKeyboard();
        Orvan_Platform_CommandLine::EndFrame(Dosk_Core::s_eGameState == DOSK_GAMESTATE_INGAME);
        if (Orvan_Platform_CommandLine::s_bHeadless && Dosk_Game_Core::LevelLoadFailed())
        {
            iStatus = Orvan_Platform_CommandLine::EXIT_LEVEL_NOT_LOADED;
            Console::OS::BeginOrderlyEnd();
            Dosk_Core::RequestState(DOSK_GAMESTATE_QUIT);
        }
        else if (!Orvan_Platform_CommandLine::BeginFrame())
        {
            // The frame limit, or a stop seen: the last frame and the
            // shutdown get longer than a stop signal's first grace.
            Console::OS::BeginOrderlyEnd();
            // A stop nobody could foresee (a typed Quit, a signal) came after
            // a frame drawn headless without its draws: the same state is
            // drawn again, to be the last frame shown.
            if (Dosk_Core::s_eGameState == DOSK_GAMESTATE_INGAME && Orvan_Vela_Video::LastFrameSkipped())
                Dosk_Game_Core::Render();
            Dosk_Core::RequestState(DOSK_GAMESTATE_QUIT);
        }
    }

    // However the loop ended, the game's own shutdown follows.
    Console::OS::BeginOrderlyEnd();
    Orvan_Platform_CommandConsole::HoldShutdown();
    Dosk_Core::Shutdown();
    Orvan_Core::Shutdown();
    // Every thread of the game has stopped and the outputs are written: a
    // stop signal's watchdog may no longer cut short the end (the outputs'
    // checks, the sanitizers' own at exit).
    Console::OS::DisarmForcedStop();
    Orvan_Platform_CommandConsole::Shutdown();
    // Outputs are written at shutdown: one that failed fails the run.
    return iStatus == Orvan_Platform_CommandLine::PARSE_OK ? Orvan_Platform_CommandLine::EndStatus() : iStatus;
}

#ifndef DOSK_NO_MAIN
// The leak checker of the sanitised builds reads this: FFmpeg's libavformat
// pulls in libsrt, whose start-up leaves one small block it never frees
// (seen when a streamed sound, not a movie, is the first to load FFmpeg);
// in a window SDL, the bus, X and GL libraries keep blocks to the end.
// Host libraries only; without sanitisers nothing calls it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libsrt\nleak:libSDL2-2.0.so\nleak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\n"
           "leak:libEGL_mesa.so\nleak:libGLX_mesa.so\nleak:libGLdispatch.so\nleak:_dri.so\nleak:libLLVM\n";
}

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <unistd.h>

// A standard stream the program was started without would give its number to
// the first file opened (a save, say), and the log would be written into it:
// each closed one is opened on /dev/null before anything else runs.
__attribute__((constructor(101))) static void OpenClosedStandardStreams()
{
    // A reader of standard output that has gone makes a write fail (and
    // output to it stop) rather than kill the program; the first lines are
    // written before main.
    std::signal(SIGPIPE, SIG_IGN);
    for (int iStream = 0; iStream < 3; ++iStream)
    {
        if (fcntl(iStream, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lower streams are open, so this takes the closed one's number.
        if (open("/dev/null", iStream == 0 ? O_RDONLY : O_WRONLY) != iStream)
            _exit(Orvan_Platform_CommandLine::EXIT_FATAL);
    }
}

// A stop signal during the start-up is a stop, answered by the orderly end,
// from the program's first code on: arguments, heaps and libraries come
// after this.
__attribute__((constructor(101))) static void CatchStopSignalsFirst() { Console::OS::CatchStopSignals(); }

// What the host's library throws (a thread or memory it cannot give) ends
// the program with one line instead of an abort.
[[noreturn]] static void EndOnUncaughtException()
{
    try
    {
        if (std::exception_ptr pxException = std::current_exception())
            std::rethrow_exception(pxException);
        std::fputs("dosk: fatal error\n", stderr);
    }
    catch (const std::bad_alloc&)
    {
        std::fputs("dosk: fatal error: out of memory\n", stderr);
    }
    catch (const std::exception& rxException)
    {
        std::fprintf(stderr, "dosk: fatal error: %s\n", rxException.what());
    }
    catch (...)
    {
        std::fputs("dosk: fatal error\n", stderr);
    }
    std::fflush(stderr);
    _exit(Orvan_Platform_CommandLine::EXIT_FATAL);
}

int main(int iArgc, char** pszArgv)
{
    std::set_terminate(EndOnUncaughtException);
    s_bSetsUpDriverCache = true;
    // A file size limit makes a write fail (and be reported) rather than
    // kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    int iStatus = Orvan_Main(iArgc, pszArgv);
    // Everything is shut down and written; a thread the display's loss left
    // behind may hold the window system's libraries' locks, which their own
    // ends at exit would wait for.
    if (Console::GX::IsAThreadHeld())
    {
        std::fflush(nullptr);
        _exit(iStatus != Orvan_Platform_CommandLine::PARSE_OK ? iStatus : 0);
    }
    if (iStatus != Orvan_Platform_CommandLine::PARSE_OK)
    {
        return iStatus;
    }
    // The program's normal end: the platform treats this text as success.
    Console::OS::Panic(__FILE__, __LINE__, "Finished\n");
}
#endif
