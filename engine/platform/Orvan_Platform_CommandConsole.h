#pragma once
// The command console on a PC: console output is also shown on standard
// output, "+COMMAND" arguments run after start-up, and when standard input is
// not a terminal (nor a steered run's script, --steer) each line read from
// it runs at the start of the next frame.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Platform_CommandConsole
{
public:
    enum
    {
        MAX_LINE_BYTES = Orvan_CommandConsole::MOST_LINE_BYTES, // longer lines are refused, a line each
        MAX_BYTES_PER_FRAME = 65536
    };

    // Echo on; standard input is read when it is not a terminal nor steers.
    static void Initialise();
    static void Shutdown();

    // The program's own commands ("Quit"; "Keys", which lists the keys and
    // game controller buttons that play the game; "Memory.ShowUsage") and the
    // variable Debug.Verbose (the verbose output, Console::OS::IsVerbose: on
    // at start with --verbose; a change takes effect after its line, or from
    // the next frame when typed on the console), once the console has started;
    // Debug.SlowShutdown, milliseconds HoldShutdown waits, and
    // Debug.SlowRename, milliseconds each file written waits before it is
    // renamed into place (both 0 by default).
    static void AddHostCommands();
    // Called as the shutdown starts: a shutdown made slow on purpose, for
    // tests of a stop that the game cannot answer in time.
    static void HoldShutdown();

    // Runs each text (UTF-8) as one console line, in order. Values for
    // variables not registered yet wait for them.
    static void RunCommands(const std::vector<std::string>& axLines);
    // Reads what standard input holds now, without waiting, and runs every
    // line completed by it.
    static void ExecutePendingInput();
    // Adds bytes of input; runs each completed line. bEnd runs the unfinished
    // last line too.
    static void ExecuteInput(const char* pData, std::size_t uSize, bool bEnd);

    // The keyboard's typing since the last call: the console key opens and
    // closes the console (key 96 of the user input, down for one frame);
    // while it is down, characters and editing keys go to its input line.
    static void ReadKeyboard();

    // Host text conversions. Decoding writes at most uRoom - 1 units and a
    // terminator; bad bytes become U+FFFD. Returns the units written.
    static unsigned int DecodeUTF8(const char* pData, std::size_t uSize, Orvan_WChar* pOut, unsigned int uRoom);
    static std::string EncodeUTF8(const Orvan_WChar* pszText);

    static bool s_bEchoToStandardOutput;
    static int s_iInputFile; // -1: none
};
