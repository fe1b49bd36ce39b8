#pragma once
// What a PC needs to start the game: the disc and save folders, headless
// runs, a frame limit, the language, and console commands to run at start-up.
#include <string>
#include <vector>

#include "console/os/Console_OS_HostThread.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Platform_CommandLine
{
public:
    enum
    {
        PARSE_OK = -1,
        EXIT_DONE = 0,   // --help
        EXIT_FATAL = 1,  // a fatal error, or an output file that could not be written
        EXIT_USAGE = 2,  // bad arguments or folders
        EXIT_LEVEL_NOT_LOADED = 3, // a headless run's level could not be loaded
        // A stop signal the game could not answer in time: ended by the
        // stop watchdog before the game had shut down.
        EXIT_FORCED_STOP = Console::OS::FORCED_STOP_STATUS,
    };
    // Reads the arguments and hands the settings to the console layer.
    // PARSE_OK to go on, else the exit status (the message is printed).
    static int Parse(int iArgc, const char* const* pszArgv);
    static void PrintUsage();
    // Takes the refusals and the usage line in place of standard error; null
    // for standard error.
    static void (*s_pfnMessageHook)(const char* szText);
    // A run that asked for a window on a host that cannot open one says so
    // in one line and goes on headless; otherwise the video opens its window.
    // Called once by the program, before anything starts.
    static void FallBackToHeadlessWithoutDisplay();
    // The same, later: the window could not be opened after all. Null: said
    // already (the display was lost).
    static void FallBackToHeadless(const char* szWhy);

    // Around each step of the game's main loop: BeginFrame is false once the
    // frame limit is reached or the process was asked to stop; EndFrame
    // counts the frame when it is one of play and, headless, waits for the
    // save data work under way and moves the clock on by exactly 1/60 s
    // (windowed, it waits out the frame).
    static bool BeginFrame();
    static void EndFrame(bool bCountFrame);

    // An output the arguments asked for (the screenshot, the WAV file) could
    // not be written; the failure has been reported.
    static void NoteOutputFailed();
    // How a run that went to its end ends: PARSE_OK, or EXIT_FATAL when an
    // output could not be written.
    static int EndStatus();
    // The stop watchdog's last work, on its own thread while another may be
    // stuck: saves in flight are given a moment, the WAV file is completed,
    // and each output that will not be written is named.
    static void FinishForcedStop();

    static std::string s_szDiscRoot;
    static std::string s_szNandRoot;
    static std::string s_szLanguage;
    // --wav: the game's sound goes to this WAV file instead of a device.
    static std::string s_szAudioWav;
    // The input script standing in for the remotes (--input), or empty, and
    // its bytes, read and checked when the arguments were.
    static std::string s_szInputScript;
    static std::vector<char> s_acInputScript;
    // --steer: the script's lines come from standard input as it plays, a
    // frame's at a time (Console::PAD::SetSteering), for a test that acts on
    // what the game prints.
    static bool s_bSteered;
    static bool s_bOutputFailed;
    static bool s_bHeadless;
    static i64 s_iFrameLimit; // -1: none
    static u64 s_uFramesRun;
    // "+COMMAND" arguments, without the '+', for the command console.
    static std::vector<std::string> s_axConsoleCommands;
};
