#pragma once
// What a parsed command line or a run of the program's body leaves to the
// rest of the process: the launch settings the console layer reads (disc and
// save folders, language, headless), the command line's own record and the
// verbose output it turns on, the console's language, the headless clock, the
// input devices, the AI systems joined to the engine and a stop that was
// asked for. A test that parses a
// command line or runs the program's body holds a LaunchSettingsRestorer,
// which puts all of it back as it found it.
#include <cstdint>
#include <string>
#include <vector>

#include "console/os/Console_OS.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_Types.h"

int Orvan_Main(int iArgc, const char* const* pszArgv);

class LaunchSettingsRestorer
{
public:
    LaunchSettingsRestorer();
    ~LaunchSettingsRestorer();
    LaunchSettingsRestorer(const LaunchSettingsRestorer&) = delete;
    LaunchSettingsRestorer& operator=(const LaunchSettingsRestorer&) = delete;

private:
    Console::OS::HostSettings m_xHost;
    std::string m_szDiscRoot;
    std::string m_szNandRoot;
    std::string m_szLanguage;
    std::string m_szAudioWav;
    std::string m_szInputScript;
    std::vector<char> m_acInputScript;
    std::string m_szScreenshotPath;
    std::string m_szNandDirectory;
    std::vector<std::string> m_axConsoleCommands;
    bool m_bHeadless = false;
    bool m_bVerbose = false;
    i64 m_iFrameLimit = -1;
    u64 m_uFramesRun = 0;
    bool m_bWindowed = false;
    bool m_bUseHostDevices = false;
    unsigned char m_ucLanguage = 0;
    bool m_bManualTime = false;
    std::int64_t m_iTime = 0;
    Orvan_Core::AISystems m_xAISystems;
};

// Runs the program's body with its arguments and puts back, once it has
// ended, what it leaves to the process.
int RunProgramBody(int iArgc, const char* const* pszArgv);
