#include "engine/platform/Orvan_Platform_CommandConsole.h"

#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostFile.h"
#include "console/os/Console_OS_Verbose.h"
#include "console/pad/Console_PAD.h"
#include "engine/input/Orvan_UserInput.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_Deferred.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/platform/Orvan_Platform_CommandLine.h"
#include "engine/platform/Orvan_Vela_MemoryManagement.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <poll.h>
#include <thread>
#include <unistd.h>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Platform_CommandConsole::s_bEchoToStandardOutput = false;
int Orvan_Platform_CommandConsole::s_iInputFile = -1;

namespace
{
// The line being read, kept up to one byte past the most a line may hold:
// enough for the console to refuse it whole.
std::string g_szPendingLine;

// What was typed after a console key waits for that key to act (the console
// opens or closes at its next update), so that nothing typed in the same
// frame, or while a level loaded, is lost.
constexpr u32 WAITING_ROOM = 512;
Console::PAD::Typed g_axWaiting[WAITING_ROOM];
u32 g_uWaiting = 0;

// The console as the player sees it while the next presses are made: as
// the last keyboard read left it, turned by the press that read took. A
// level's loading closes the console before the level's first frame shows
// it, and after the presses made meanwhile were gathered.
bool g_bShownDown = false;

const Orvan_WChar REPLACEMENT = 0xFFFD;

// The console variable Debug.Verbose, while it is registered. The console
// writes it on the main thread; the verbose flag it is copied to after each
// line is read on any thread.
bool g_bVerbose = false;
bool g_bVerboseRegistered = false;

// Debug.SlowShutdown: milliseconds the shutdown waits before it starts, for
// tests of what a stop signal does to a shutdown that will not end.
constexpr unsigned MOST_SHUTDOWN_HOLD_MS = 60000;
unsigned g_uShutdownHoldMs = 0;

// Debug.SlowRename: milliseconds each file the program writes waits before
// it is renamed into place, for tests of a stop that comes while a picture
// or a save is put in place.
unsigned g_uRenameHoldMs = 0;

void HoldRename(Console::OS::TemporaryStep eStep, const char*)
{
    const unsigned uHold = std::atomic_ref<unsigned>(g_uRenameHoldMs).load();
    if (eStep == Console::OS::TemporaryStep::PUT_IN_PLACE && uHold != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(uHold));
}

void TakeVerboseSetting()
{
    if (g_bVerboseRegistered)
        Console::OS::SetVerbose(g_bVerbose);
}

// One line of UTF-8, decoded whole: the console refuses one too long.
void RunLine(const char* pData, std::size_t uSize)
{
    std::u16string szLine(uSize + 1, u'\0');
    Orvan_Platform_CommandConsole::DecodeUTF8(pData, uSize, szLine.data(), static_cast<unsigned int>(szLine.size()));
    Orvan_CommandConsole::Execute(szLine.c_str(), nullptr, nullptr);
    TakeVerboseSetting();
}

// A PC's way out of the game (its menu's "Quit"): the program ends at the
// next frame as when it is asked to stop, through the game's shutdown.
bool ConsoleCmd_Quit(bool bHelp)
{
    if (bHelp)
    {
        Orvan_CommandConsole::Printf("Quit");
        Orvan_CommandConsole::Printf("    Ends the program.");
        return true;
    }
    Orvan_CommandConsole::Printf("Quitting");
    Console::OS::RequestStop();
    return true;
}

bool ConsoleCmd_Keys(bool bHelp)
{
    if (bHelp)
    {
        Orvan_CommandConsole::Printf(u"Keys");
        Orvan_CommandConsole::Printf(u"    Lists the keys and game controller buttons that play the game.");
        return true;
    }
    for (const char* const* ppszLine = Console::PAD::HostControlLines(); *ppszLine != nullptr; ++ppszLine)
        Orvan_CommandConsole::Printf("%s", *ppszLine);
    return true;
}

// One line a soak can compare from one moment to the next.
bool ConsoleCmd_ShowMemoryUsage(bool bHelp)
{
    if (bHelp)
    {
        Orvan_CommandConsole::Printf("Memory.ShowUsage");
        Orvan_CommandConsole::Printf("    Prints the bytes the heaps hold and the messages in use.");
        return true;
    }
    const Orvan_MemoryUsage x = Orvan_GetMemoryUsage();
    // Bytes; the line stays within the console's 128 characters.
    Orvan_CommandConsole::Printf("Memory: main heap %llu, second heap %u blocks %llu, host heap %llu bytes; messages %u",
                                 static_cast<unsigned long long>(x.uMainHeapBytes),
                                 static_cast<unsigned>(x.uSecondHeapBlocks),
                                 static_cast<unsigned long long>(x.uSecondHeapBytes),
                                 static_cast<unsigned long long>(x.uHostBytes),
                                 static_cast<unsigned>(Orvan_Network::GetMessagesInUse()));
    return true;
}
} // namespace

// The console's look on this platform.
void Orvan_CommandConsole::Platform_Initialise()
{
    SetBorderX(7.5f);
    SetFontScale(0.55f);
    SetTexture(-1);
    SetBackgroundColour(0xFF000000);
}

void Orvan_CommandConsole::Platform_Output(const Orvan_WChar* pszText)
{
    if (!Orvan_Platform_CommandConsole::s_bEchoToStandardOutput || pszText == nullptr)
        return;
    std::string szLine = Orvan_Platform_CommandConsole::EncodeUTF8(pszText);
    szLine.push_back('\n');
    Console::OS::WriteStandardOutput(szLine.data(), szLine.size());
}

void Orvan_Platform_CommandConsole::Initialise()
{
    s_bEchoToStandardOutput = true;
    // A steered run's standard input carries its input script alone.
    s_iInputFile = isatty(STDIN_FILENO) || Orvan_Platform_CommandLine::s_bSteered ? -1 : STDIN_FILENO;
    g_szPendingLine.clear();
    g_uWaiting = 0;
    g_bShownDown = false;
    Orvan_UserInput::CurrentInput[ORVAN_KEYID_CONSOLE_TOGGLE] = 0;
    Orvan_UserInput::PreviousInput[ORVAN_KEYID_CONSOLE_TOGGLE] = 0;
}

void Orvan_Platform_CommandConsole::AddHostCommands()
{
    Orvan_CommandConsole::AddCmd(u"Quit", &ConsoleCmd_Quit, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    Orvan_CommandConsole::AddCmd(u"Keys", &ConsoleCmd_Keys, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    Orvan_CommandConsole::AddCmd(u"Memory.ShowUsage", &ConsoleCmd_ShowMemoryUsage,
                                 Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    // Starts as --verbose left it.
    g_bVerbose = Console::OS::IsVerbose();
    g_bVerboseRegistered =
        Orvan_CommandConsole::AddVar(u"Debug.Verbose", &g_bVerbose, Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    g_uShutdownHoldMs = 0;
    Orvan_CommandConsole::AddVar(u"Debug.SlowShutdown", &g_uShutdownHoldMs, 0u, MOST_SHUTDOWN_HOLD_MS,
                                 Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    std::atomic_ref<unsigned>(g_uRenameHoldMs).store(0);
    Orvan_CommandConsole::AddVar(u"Debug.SlowRename", &g_uRenameHoldMs, 0u, MOST_SHUTDOWN_HOLD_MS,
                                 Orvan_CommandConsole::REMOVE_AT_SHUTDOWN, 0);
    Console::OS::SetTemporaryFileHook(&HoldRename);
}

void Orvan_Platform_CommandConsole::HoldShutdown()
{
    if (g_uShutdownHoldMs != 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(g_uShutdownHoldMs));
}

void Orvan_Platform_CommandConsole::Shutdown()
{
    Console::OS::SetTemporaryFileHook(nullptr);
    g_bVerboseRegistered = false;
    s_bEchoToStandardOutput = false;
    s_iInputFile = -1;
    g_szPendingLine.clear();
    g_uWaiting = 0;
    g_bShownDown = false;
    Orvan_UserInput::CurrentInput[ORVAN_KEYID_CONSOLE_TOGGLE] = 0;
    Orvan_UserInput::PreviousInput[ORVAN_KEYID_CONSOLE_TOGGLE] = 0;
}


void Orvan_Platform_CommandConsole::RunCommands(const std::vector<std::string>& axLines)
{
    // Variables of the game's levels are registered when a level loads,
    // after these run: their values wait for them.
    Orvan_CommandConsole_Deferred::SetActive(true);
    for (const std::string& szLine : axLines)
        RunLine(szLine.data(), std::min<std::size_t>(szLine.size(), MAX_LINE_BYTES + 1));
    Orvan_CommandConsole_Deferred::SetActive(false);
}

void Orvan_Platform_CommandConsole::ExecuteInput(const char* pData, std::size_t uSize, bool bEnd)
{
    for (std::size_t i = 0; i < uSize; ++i)
    {
        const char c = pData[i];
        if (c == '\n')
        {
            RunLine(g_szPendingLine.data(), g_szPendingLine.size());
            g_szPendingLine.clear();
        }
        else if (g_szPendingLine.size() <= MAX_LINE_BYTES)
        {
            g_szPendingLine.push_back(c);
        }
    }
    if (bEnd)
    {
        if (!g_szPendingLine.empty())
            RunLine(g_szPendingLine.data(), g_szPendingLine.size());
        g_szPendingLine.clear();
    }
}

void Orvan_Platform_CommandConsole::ExecutePendingInput()
{
    // A line typed on the console during the last frame.
    TakeVerboseSetting();
    std::size_t uTotal = 0;
    while (s_iInputFile >= 0 && uTotal < MAX_BYTES_PER_FRAME)
    {
        pollfd xPoll{s_iInputFile, POLLIN, 0};
        if (poll(&xPoll, 1, 0) <= 0 || (xPoll.revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0)
            return;
        if (xPoll.revents & POLLNVAL)
        {
            s_iInputFile = -1;
            return;
        }
        char acBuffer[4096];
        const ssize_t iRead = read(s_iInputFile, acBuffer, sizeof(acBuffer));
        if (iRead < 0 && (errno == EINTR || errno == EAGAIN))
            return;
        if (iRead <= 0)
        {
            // The end of the input: its last line runs even without a newline.
            ExecuteInput(nullptr, 0, true);
            s_iInputFile = -1;
            return;
        }
        ExecuteInput(acBuffer, static_cast<std::size_t>(iRead), false);
        uTotal += static_cast<std::size_t>(iRead);
    }
}

unsigned int Orvan_Platform_CommandConsole::DecodeUTF8(const char* pData, std::size_t uSize, Orvan_WChar* pOut,
                                                       unsigned int uRoom)
{
    if (pOut == nullptr || uRoom == 0)
        return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pData);
    unsigned int uOut = 0;
    std::size_t i = 0;
    while (i < uSize && p != nullptr)
    {
        const unsigned int c = p[i];
        unsigned int uCode = REPLACEMENT;
        std::size_t uLength = 1;
        unsigned int uExtra = 0, uMin = 0;
        if (c < 0x80)
            uCode = c;
        else if (c >= 0xC2 && c <= 0xDF)
            uExtra = 1, uMin = 0x80, uCode = c & 0x1F;
        else if (c >= 0xE0 && c <= 0xEF)
            uExtra = 2, uMin = 0x800, uCode = c & 0x0F;
        else if (c >= 0xF0 && c <= 0xF4)
            uExtra = 3, uMin = 0x10000, uCode = c & 0x07;
        if (uExtra != 0)
        {
            bool bGood = i + uExtra < uSize;
            for (unsigned int k = 1; bGood && k <= uExtra; ++k)
            {
                bGood = (p[i + k] & 0xC0) == 0x80;
                uCode = (uCode << 6) | (p[i + k] & 0x3F);
            }
            if (bGood && uCode >= uMin && uCode <= 0x10FFFF && !(uCode >= 0xD800 && uCode <= 0xDFFF))
                uLength = 1 + uExtra;
            else
                uCode = REPLACEMENT;
        }
        if (uCode == 0)
            uCode = REPLACEMENT; // a NUL would end the line early
        i += uLength;

        const unsigned int uUnits = uCode > 0xFFFF ? 2 : 1;
        if (uOut + uUnits > uRoom - 1)
            break;
        if (uUnits == 2)
        {
            uCode -= 0x10000;
            pOut[uOut++] = static_cast<Orvan_WChar>(0xD800 + (uCode >> 10));
            pOut[uOut++] = static_cast<Orvan_WChar>(0xDC00 + (uCode & 0x3FF));
        }
        else
        {
            pOut[uOut++] = static_cast<Orvan_WChar>(uCode);
        }
    }
    pOut[uOut] = 0;
    return uOut;
}

std::string Orvan_Platform_CommandConsole::EncodeUTF8(const Orvan_WChar* pszText)
{
    std::string szOut;
    for (const Orvan_WChar* p = pszText; p != nullptr && *p != 0; ++p)
    {
        unsigned int uCode = *p;
        if (uCode >= 0xD800 && uCode <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
        {
            uCode = 0x10000 + ((uCode - 0xD800) << 10) + (p[1] - 0xDC00);
            ++p;
        }
        else if (uCode >= 0xD800 && uCode <= 0xDFFF)
        {
            uCode = REPLACEMENT;
        }
        if (uCode < 0x80)
        {
            szOut.push_back(static_cast<char>(uCode));
        }
        else if (uCode < 0x800)
        {
            szOut.push_back(static_cast<char>(0xC0 | (uCode >> 6)));
            szOut.push_back(static_cast<char>(0x80 | (uCode & 0x3F)));
        }
        else if (uCode < 0x10000)
        {
            szOut.push_back(static_cast<char>(0xE0 | (uCode >> 12)));
            szOut.push_back(static_cast<char>(0x80 | ((uCode >> 6) & 0x3F)));
            szOut.push_back(static_cast<char>(0x80 | (uCode & 0x3F)));
        }
        else
        {
            szOut.push_back(static_cast<char>(0xF0 | (uCode >> 18)));
            szOut.push_back(static_cast<char>(0x80 | ((uCode >> 12) & 0x3F)));
            szOut.push_back(static_cast<char>(0x80 | ((uCode >> 6) & 0x3F)));
            szOut.push_back(static_cast<char>(0x80 | (uCode & 0x3F)));
        }
    }
    return szOut;
}

void Orvan_Platform_CommandConsole::ReadKeyboard()
{
    typedef Console::PAD::Typed Typed;
    Typed* const axWaiting = g_axWaiting;
    u32& uWaiting = g_uWaiting;
    uWaiting += Console::PAD::TakeTyped(axWaiting + uWaiting, WAITING_ROOM - uWaiting);

    const bool bWasDown = Orvan_UserInput::CurrentInput[ORVAN_KEYID_CONSOLE_TOGGLE] != 0;
    bool bToggle = false;
    u32 uUsed = 0;
    for (; uUsed < uWaiting; ++uUsed)
    {
        const Typed& t = axWaiting[uUsed];
        if (t.eKey == Console::PAD::KEY_CONSOLE)
        {
            // The toggle key is down for one frame and up for the next, so
            // that the console sees each press.
            if (bWasDown)
                break;
            bToggle = true;
            ++uUsed;
            break;
        }
        if (t.eKey == Console::PAD::KEY_NONE)
            Orvan_CommandConsole::TypeCharacter(static_cast<Orvan_WChar>(t.cCharacter));
        else
            Orvan_CommandConsole::KeyPressedCallback(
                static_cast<ORVAN_KEYID>(ORVAN_KEYID_CONSOLE_RETURN + (t.eKey - Console::PAD::KEY_RETURN)));
    }
    uWaiting -= uUsed;
    std::copy(axWaiting + uUsed, axWaiting + uUsed + uWaiting, axWaiting);
    Orvan_UserInput::PreviousInput[ORVAN_KEYID_CONSOLE_TOGGLE] = Orvan_UserInput::CurrentInput[ORVAN_KEYID_CONSOLE_TOGGLE];
    // The press acts on the console as the player saw it: one made on the
    // open console does nothing once a level's loading (the line just run
    // may start one) has closed it, before this read or before the next
    // update, and opens nothing over what the level shows.
    Orvan_UserInput::CurrentInput[ORVAN_KEYID_CONSOLE_TOGGLE] =
        !bToggle       ? 0
        : g_bShownDown ? Orvan_CommandConsole::CONSOLE_KEY_CLOSES
                       : Orvan_CommandConsole::CONSOLE_KEY_OPENS;
    // What the next presses are made on: the console as it is, turned by
    // this press when it finds the console as it was seen.
    const bool bDown = Orvan_CommandConsole::IsConsoleDown();
    g_bShownDown = bToggle && g_bShownDown == bDown ? !bDown : bDown;
}
