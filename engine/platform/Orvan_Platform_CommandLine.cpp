#include "engine/platform/Orvan_Platform_CommandLine.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "console/gx/Console_GX.h"
#include "console/nand/Console_NAND.h"
#include "console/os/Console_OS.h"
#include "console/pad/Console_PAD.h"
#include "console/sc/Console_SC.h"
#include "console/vi/Console_VI.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_Wii_Video.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

std::string Orvan_Platform_CommandLine::s_szDiscRoot;
std::string Orvan_Platform_CommandLine::s_szNandRoot;
std::string Orvan_Platform_CommandLine::s_szLanguage;
std::string Orvan_Platform_CommandLine::s_szAudioWav;
std::string Orvan_Platform_CommandLine::s_szInputScript;
bool Orvan_Platform_CommandLine::s_bHeadless = false;
i64 Orvan_Platform_CommandLine::s_iFrameLimit = -1;
u64 Orvan_Platform_CommandLine::s_uFramesRun = 0;
std::vector<std::string> Orvan_Platform_CommandLine::s_axConsoleCommands;
void (*Orvan_Platform_CommandLine::s_pfnMessageHook)(const char* szText) = nullptr;

namespace
{
bool IsDirectory(const std::string& szPath)
{
    struct stat xInfo;
    return !szPath.empty() && stat(szPath.c_str(), &xInfo) == 0 && S_ISDIR(xInfo.st_mode);
}

// The folder that holds the program: the build puts the demo disc there.
std::string ProgramFolder()
{
    char acPath[4096];
    ssize_t iLength = readlink("/proc/self/exe", acPath, sizeof(acPath) - 1);
    if (iLength <= 0)
    {
        return ".";
    }
    acPath[iLength] = '\0';
    char* pcSlash = std::strrchr(acPath, '/');
    if (!pcSlash || pcSlash == acPath)
    {
        return "/";
    }
    *pcSlash = '\0';
    return acPath;
}

bool ParseFrameCount(const char* szText, i64& riFrames)
{
    if (!szText || *szText < '0' || *szText > '9')
    {
        return false;
    }
    errno = 0;
    char* pcEnd = nullptr;
    unsigned long long uValue = std::strtoull(szText, &pcEnd, 10);
    if (errno != 0 || *pcEnd != '\0' || uValue > 1000000000000ull)
    {
        return false;
    }
    riFrames = i64(uValue);
    return true;
}

bool IsLanguageCode(const char* szText)
{
    if (!szText || std::strlen(szText) != 2)
    {
        return false;
    }
    for (int i = 0; i < 2; ++i)
    {
        char c = szText[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
        {
            return false;
        }
    }
    return true;
}

void Message(const std::string& szText)
{
    if (Orvan_Platform_CommandLine::s_pfnMessageHook)
        Orvan_Platform_CommandLine::s_pfnMessageHook(szText.c_str());
    else
        std::fputs(szText.c_str(), stderr);
}

int Refuse(const char* szFormat, const char* szDetail)
{
    const char* szValue = szDetail ? szDetail : "";
    std::string szText(std::size_t(std::snprintf(nullptr, 0, szFormat, szValue)) + 1, '\0');
    std::snprintf(szText.data(), szText.size(), szFormat, szValue);
    szText.pop_back();
    Message("dosk: " + szText + "\n");
    Orvan_Platform_CommandLine::PrintUsage();
    return Orvan_Platform_CommandLine::EXIT_USAGE;
}
} // namespace

void Orvan_Platform_CommandLine::PrintUsage()
{
    Message("usage: dosk [--disc DIR] [--nand DIR] [--headless] [--frames N] "
            "[--language CODE] [--input FILE] [--screenshot FILE] [--screenshot-at FRAME FILE] [--wav FILE] "
            "[+COMMAND ...]\n");
}

int Orvan_Platform_CommandLine::Parse(int iArgc, const char* const* pszArgv)
{
    s_szDiscRoot.clear();
    s_szNandRoot.clear();
    s_szLanguage.clear();
    s_szAudioWav.clear();
    s_szInputScript.clear();
    Console::SC::SetLanguage(Console::SC::LANGUAGE_ENGLISH);
    s_bHeadless = false;
    s_iFrameLimit = -1;
    s_uFramesRun = 0;
    s_axConsoleCommands.clear();
    Orvan_Wii_Video::s_szScreenshotPath.clear();
    Orvan_Wii_Video::s_axShots.clear();
    bool bDiscGiven = false;
    bool bNandGiven = false;

    for (int i = 1; i < iArgc; ++i)
    {
        const char* szArg = pszArgv[i];
        if (!szArg)
        {
            return Refuse("empty argument%s", nullptr);
        }
        bool bHasValue = i + 1 < iArgc && pszArgv[i + 1];
        if (std::strcmp(szArg, "--help") == 0 || std::strcmp(szArg, "-h") == 0)
        {
            PrintUsage();
            return EXIT_DONE;
        }
        else if (std::strcmp(szArg, "--headless") == 0)
        {
            s_bHeadless = true;
        }
        else if (std::strcmp(szArg, "--screenshot-at") == 0)
        {
            i64 iFrame = 0;
            if (i + 2 >= iArgc || !pszArgv[i + 1] || !pszArgv[i + 2] || *pszArgv[i + 2] == '\0')
            {
                return Refuse("--screenshot-at needs a frame and a file name%s", nullptr);
            }
            if (!ParseFrameCount(pszArgv[i + 1], iFrame) || iFrame > i64(0x7FFFFFFF))
            {
                return Refuse("--screenshot-at wants a whole number of frames, not '%s'", pszArgv[i + 1]);
            }
            Orvan_Wii_Video::s_axShots.push_back({unsigned(iFrame), pszArgv[i + 2]});
            i += 2;
        }
        else if (std::strcmp(szArg, "--disc") == 0 || std::strcmp(szArg, "--nand") == 0 ||
                 std::strcmp(szArg, "--frames") == 0 || std::strcmp(szArg, "--language") == 0 ||
                 std::strcmp(szArg, "--screenshot") == 0 || std::strcmp(szArg, "--wav") == 0 ||
                 std::strcmp(szArg, "--input") == 0)
        {
            if (!bHasValue)
            {
                return Refuse("%s needs a value", szArg);
            }
            const char* szValue = pszArgv[++i];
            if (std::strcmp(szArg, "--disc") == 0)
            {
                s_szDiscRoot = szValue;
                bDiscGiven = true;
            }
            else if (std::strcmp(szArg, "--nand") == 0)
            {
                s_szNandRoot = szValue;
                bNandGiven = true;
            }
            else if (std::strcmp(szArg, "--screenshot") == 0)
            {
                Orvan_Wii_Video::s_szScreenshotPath = szValue;
            }
            else if (std::strcmp(szArg, "--input") == 0)
            {
                std::FILE* pxScript = std::fopen(szValue, "rb");
                if (pxScript == nullptr)
                {
                    return Refuse("--input wants an input script that can be read, not '%s'", szValue);
                }
                std::fclose(pxScript);
                s_szInputScript = szValue;
            }
            else if (std::strcmp(szArg, "--wav") == 0)
            {
                if (*szValue == '\0')
                {
                    return Refuse("--wav wants a file name%s", nullptr);
                }
                s_szAudioWav = szValue;
            }
            else if (std::strcmp(szArg, "--frames") == 0)
            {
                if (!ParseFrameCount(szValue, s_iFrameLimit))
                {
                    return Refuse("--frames wants a whole number of frames, not '%s'", szValue);
                }
            }
            else if (!IsLanguageCode(szValue) || !Console::SC::SetLanguageFromCode(szValue))
            {
                return Refuse("--language wants a language code (en fr ge it sp jp du), not '%s'", szValue);
            }
            else
            {
                s_szLanguage = szValue;
            }
        }
        else if (szArg[0] == '+' && szArg[1] != '\0')
        {
            s_axConsoleCommands.emplace_back(szArg + 1);
        }
        else
        {
            return Refuse("unknown argument '%s'", szArg);
        }
    }

    if (!bDiscGiven)
    {
        s_szDiscRoot = ProgramFolder() + "/disc";
        if (!IsDirectory(s_szDiscRoot))
        {
            return Refuse("no demo disc at %s: give --disc DIR", s_szDiscRoot.c_str());
        }
    }
    else if (!IsDirectory(s_szDiscRoot))
    {
        return Refuse("disc folder not found: %s", s_szDiscRoot.c_str());
    }
    // The save folder is locked for the program's life: a second program on
    // it is refused here.
    if (!bNandGiven)
    {
        // The default save folder, under the user's data folder, is made when
        // the first save is written.
        s_szNandRoot = Console::NAND::DefaultHostDirectory("dosk");
        if (s_szNandRoot.empty() || !Console::NAND::SetHostDirectory(s_szNandRoot.c_str(), true))
        {
            return Refuse("cannot use the save folder %s: give --nand DIR", s_szNandRoot.c_str());
        }
    }
    else if (!IsDirectory(s_szNandRoot) || !Console::NAND::SetHostDirectory(s_szNandRoot.c_str(), false))
    {
        return Refuse("save folder not found, not writable or in use: %s", s_szNandRoot.c_str());
    }

    Console::OS::HostSettings& xSettings = Console::OS::GetHostSettings();
    xSettings.szDiscRoot = s_szDiscRoot.c_str();
    xSettings.szNandRoot = s_szNandRoot.c_str();
    xSettings.szLanguage = s_szLanguage.empty() ? nullptr : s_szLanguage.c_str();
    xSettings.szAudioWav = s_szAudioWav.empty() ? nullptr : s_szAudioWav.c_str();
    xSettings.bHeadless = s_bHeadless;
    Console::OS::SetManualTime(s_bHeadless);
    return PARSE_OK;
}

void Orvan_Platform_CommandLine::FallBackToHeadlessWithoutDisplay()
{
    Orvan_Wii_Video::s_bWindowed = !s_bHeadless && Console::GX::HostDisplayAvailable();
    if (s_bHeadless || Orvan_Wii_Video::s_bWindowed)
    {
        return;
    }
    Message("dosk: no display to open a window on: running headless\n");
    s_bHeadless = true;
    Console::OS::GetHostSettings().bHeadless = true;
    Console::OS::SetManualTime(true);
}

bool Orvan_Platform_CommandLine::BeginFrame()
{
    if (Console::OS::IsStopRequested())
    {
        return false;
    }
    return s_iFrameLimit < 0 || s_uFramesRun < u64(s_iFrameLimit);
}

void Orvan_Platform_CommandLine::EndFrame(bool bCountFrame)
{
    if (bCountFrame)
    {
        ++s_uFramesRun;
    }
    Orvan_Wii_Video::EndFrame(Console::PAD::GetFrame());
    if (s_bHeadless)
    {
        Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK / 60);
    }
    else if (Console::VI::GetClock() != Console::VI::RETRACE_REALTIME)
    {
        // Nothing shown paces the frames: the clock does.
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
}
