#include "engine/platform/Orvan_Platform_CommandLine.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "console/ax/Console_AX.h"
#include "console/gx/Console_GX.h"
#include "console/nand/Console_NAND.h"
#include "console/os/Console_OS.h"
#include "console/os/Console_OS_HostFile.h"
#include "console/os/Console_OS_HostThread.h"
#include "console/os/Console_OS_Verbose.h"
#include "console/pad/Console_PAD.h"
#include "console/sc/Console_SC.h"
#include "console/vi/Console_VI.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/platform/Orvan_Vela_Video.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

std::string Orvan_Platform_CommandLine::s_szDiscRoot;
std::string Orvan_Platform_CommandLine::s_szNandRoot;
std::string Orvan_Platform_CommandLine::s_szLanguage;
std::string Orvan_Platform_CommandLine::s_szAudioWav;
std::string Orvan_Platform_CommandLine::s_szInputScript;
std::vector<char> Orvan_Platform_CommandLine::s_acInputScript;
bool Orvan_Platform_CommandLine::s_bSteered = false;
bool Orvan_Platform_CommandLine::s_bOutputFailed = false;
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

// The folder's listing can be read: a disc folder that cannot be is refused
// with the arguments, not found out when the first level fails to load.
bool CanListFolder(const std::string& szPath)
{
    DIR* pxFolder = opendir(szPath.c_str());
    if (!pxFolder)
        return false;
    closedir(pxFolder);
    return true;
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

int Refuse(const char* szFormat, const char* szDetail, const char* szMore = "")
{
    const char* szValue = szDetail ? szDetail : "";
    std::string szText(std::size_t(std::snprintf(nullptr, 0, szFormat, szValue, szMore)) + 1, '\0');
    std::snprintf(szText.data(), szText.size(), szFormat, szValue, szMore);
    szText.pop_back();
    Message("dosk: " + szText + "\n");
    Orvan_Platform_CommandLine::PrintUsage();
    return Orvan_Platform_CommandLine::EXIT_USAGE;
}

// Why the sound could not be written to szPath (empty when it can): it is
// written into the file named, from its start, so a pipe (which it cannot
// seek) or a socket will not do. A file that is not there is made and
// removed again.
std::string SoundFileProblem(const char* szPath)
{
    struct stat xInfo;
    if (lstat(szPath, &xInfo) == 0 && stat(szPath, &xInfo) != 0 && errno == ENOENT)
        return "it is a symbolic link to nothing";
    const bool bThere = stat(szPath, &xInfo) == 0;
    if (!bThere && errno != ENOENT)
        return std::strerror(errno);
    if (bThere && S_ISDIR(xInfo.st_mode))
        return "it is a folder, not a file";
    if (bThere && S_ISFIFO(xInfo.st_mode))
        return "it is a pipe, which a WAV file cannot seek";
    if (bThere && !S_ISREG(xInfo.st_mode) && !S_ISCHR(xInfo.st_mode))
        return "it is not a plain file";
    const int iFile = bThere ? open(szPath, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)
                             : open(szPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (iFile < 0)
        return std::strerror(errno);
    close(iFile);
    if (!bThere)
        unlink(szPath);
    return std::string();
}

// An output file the run will write at its end: it must be one that can be
// written now, so that a long run does not end without what it was asked
// for. A picture is checked by its writer's own rules.
bool CheckOutputFile(const char* szPath, bool bPicture, std::string& rszProblem)
{
    if (*szPath == '\0')
    {
        rszProblem = "wants a file name";
        return false;
    }
    const std::string szWhy = bPicture ? Console::OS::NamedFileProblem(szPath) : SoundFileProblem(szPath);
    rszProblem = "cannot be written: " + szWhy;
    return szWhy.empty();
}

// What the options found, for the checks after them.
struct ParseState
{
    bool bDiscGiven = false;
    bool bNandGiven = false;
};

// One option: its names, how many values follow it, and what takes them.
// Take returns PARSE_OK to go on, else the exit status (the refusal printed).
struct Option
{
    const char* szName;
    const char* szShortName;
    int iValues;
    int (*pfnTake)(const char* const* pszValues, ParseState& rxState);
};

using OPCL = Orvan_Platform_CommandLine;

// How long a forced stop gives the saves in flight.
constexpr unsigned FORCED_STOP_SAVE_WAIT_MS = 1000;

const Option s_axOptions[] = {
    {"--help", "-h", 0,
     [](const char* const*, ParseState&) {
         OPCL::PrintUsage();
         return int(OPCL::EXIT_DONE);
     }},
    {"--headless", nullptr, 0,
     [](const char* const*, ParseState&) {
         OPCL::s_bHeadless = true;
         return int(OPCL::PARSE_OK);
     }},
    {"--verbose", nullptr, 0,
     [](const char* const*, ParseState&) {
         Console::OS::SetVerbose(true);
         return int(OPCL::PARSE_OK);
     }},
    {"--disc", nullptr, 1,
     [](const char* const* pszValues, ParseState& rxState) {
         const char* szValue = pszValues[0];
         OPCL::s_szDiscRoot = szValue;
         rxState.bDiscGiven = true;
         return int(OPCL::PARSE_OK);
     }},
    {"--nand", nullptr, 1,
     [](const char* const* pszValues, ParseState& rxState) {
         const char* szValue = pszValues[0];
         OPCL::s_szNandRoot = szValue;
         rxState.bNandGiven = true;
         return int(OPCL::PARSE_OK);
     }},
    {"--frames", nullptr, 1,
     [](const char* const* pszValues, ParseState&) {
         const char* szValue = pszValues[0];
         if (!ParseFrameCount(szValue, OPCL::s_iFrameLimit))
             return Refuse("--frames wants a whole number of frames, not '%s'", szValue);
         return int(OPCL::PARSE_OK);
     }},
    {"--language", nullptr, 1,
     [](const char* const* pszValues, ParseState&) {
         const char* szValue = pszValues[0];
         if (!IsLanguageCode(szValue) || !Console::SC::SetLanguageFromCode(szValue))
             return Refuse("--language wants a language code (en fr ge it sp jp du), not '%s'", szValue);
         OPCL::s_szLanguage = szValue;
         return int(OPCL::PARSE_OK);
     }},
    {"--aspect", nullptr, 1,
     [](const char* const* pszValues, ParseState&) {
         const char* szValue = pszValues[0];
         if (!Console::SC::SetAspectRatioFromText(szValue))
             return Refuse("--aspect wants 4:3 or 16:9, not '%s'", szValue);
         return int(OPCL::PARSE_OK);
     }},
    {"--input", nullptr, 1,
     [](const char* const* pszValues, ParseState&) {
         const char* szValue = pszValues[0];
         // Read and checked whole now: a script that cannot be played is a
         // bad argument, not a run without input.
         std::string szProblem;
         if (!Console::PAD::ReadScriptFile(szValue, OPCL::s_acInputScript, szProblem) ||
             !Console::PAD::CheckScript(OPCL::s_acInputScript.data(), OPCL::s_acInputScript.size(), szProblem))
         {
             OPCL::s_acInputScript.clear();
             return Refuse("--input %s: %s", szValue, szProblem.c_str());
         }
         OPCL::s_szInputScript = szValue;
         return int(OPCL::PARSE_OK);
     }},
    {"--steer", nullptr, 0,
     [](const char* const*, ParseState&) {
         OPCL::s_bSteered = true;
         return int(OPCL::PARSE_OK);
     }},
    {"--screenshot", nullptr, 1,
     [](const char* const* pszValues, ParseState&) {
         const char* szValue = pszValues[0];
         std::string szProblem;
         if (!CheckOutputFile(szValue, true, szProblem))
             return Refuse("--screenshot '%s' %s", szValue, szProblem.c_str());
         Orvan_Vela_Video::s_szScreenshotPath = szValue;
         return int(OPCL::PARSE_OK);
     }},
    {"--screenshot-at", nullptr, 2,
     [](const char* const* pszValues, ParseState&) {
         i64 iFrame = 0;
         if (!ParseFrameCount(pszValues[0], iFrame) || iFrame > i64(0x7FFFFFFF))
             return Refuse("--screenshot-at wants a whole number of frames, not '%s'", pszValues[0]);
         std::string szProblem;
         if (!CheckOutputFile(pszValues[1], true, szProblem))
             return Refuse("--screenshot-at '%s' %s", pszValues[1], szProblem.c_str());
         // In the order of their frames, which is the order they are written in.
         auto& axShots = Orvan_Vela_Video::s_axShots;
         const auto xAt = std::upper_bound(axShots.begin(), axShots.end(), unsigned(iFrame),
                                           [](unsigned uFrame, const auto& rxShot) { return uFrame < rxShot.uFrame; });
         axShots.insert(xAt, {unsigned(iFrame), pszValues[1]});
         return int(OPCL::PARSE_OK);
     }},
    {"--wav", nullptr, 1,
     [](const char* const* pszValues, ParseState&) {
         const char* szValue = pszValues[0];
         std::string szProblem;
         if (!CheckOutputFile(szValue, false, szProblem))
             return Refuse("--wav '%s' %s", szValue, szProblem.c_str());
         OPCL::s_szAudioWav = szValue;
         return int(OPCL::PARSE_OK);
     }},
};

const Option* FindOption(const char* szArg)
{
    for (const Option& rxOption : s_axOptions)
    {
        if (std::strcmp(szArg, rxOption.szName) == 0 ||
            (rxOption.szShortName && std::strcmp(szArg, rxOption.szShortName) == 0))
            return &rxOption;
    }
    return nullptr;
}
} // namespace

void Orvan_Platform_CommandLine::PrintUsage()
{
    Message("usage: dosk [--disc DIR] [--nand DIR] [--headless] [--verbose] [--frames N] "
            "[--language CODE] [--aspect 4:3|16:9] [--input FILE] [--steer] [--screenshot FILE] "
            "[--screenshot-at FRAME FILE] [--wav FILE] "
            "[+COMMAND ...]\n");
}

int Orvan_Platform_CommandLine::Parse(int iArgc, const char* const* pszArgv)
{
    s_szDiscRoot.clear();
    s_szNandRoot.clear();
    s_szLanguage.clear();
    s_szAudioWav.clear();
    s_szInputScript.clear();
    s_acInputScript.clear();
    s_bSteered = false;
    Console::SC::SetLanguage(Console::SC::LANGUAGE_ENGLISH);
    Console::SC::SetAspectRatio(Console::SC::ASPECT_RATIO_4_3);
    s_bHeadless = false;
    Console::OS::SetVerbose(false);
    s_iFrameLimit = -1;
    s_uFramesRun = 0;
    s_bOutputFailed = false;
    s_axConsoleCommands.clear();
    Orvan_Vela_Video::s_szScreenshotPath.clear();
    Orvan_Vela_Video::s_axShots.clear();
    ParseState xState;

    for (int i = 1; i < iArgc; ++i)
    {
        const char* szArg = pszArgv[i];
        if (!szArg)
        {
            return Refuse("empty argument%s", nullptr);
        }
        if (const Option* pxOption = FindOption(szArg))
        {
            const char* const* pszValues = pszArgv + i + 1;
            for (int iValue = 0; iValue < pxOption->iValues; ++iValue)
            {
                if (i + 1 >= iArgc || !pszArgv[i + 1])
                {
                    return Refuse(pxOption->iValues == 1 ? "%s needs a value" : "%s needs %s values", szArg,
                                  pxOption->iValues == 2 ? "two" : "more");
                }
                ++i;
            }
            const int iStatus = pxOption->pfnTake(pszValues, xState);
            if (iStatus != PARSE_OK)
            {
                return iStatus;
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

    if (!xState.bDiscGiven)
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
    if (!CanListFolder(s_szDiscRoot))
    {
        return Refuse("disc folder cannot be read: %s (%s)", s_szDiscRoot.c_str(), std::strerror(errno));
    }
    // The save folder is locked for the program's life: a second program on
    // it is refused here, whether the folder was given or is the default one
    // under the user's data folder (made now, so that it can be locked).
    if (!xState.bNandGiven)
    {
        s_szNandRoot = Console::NAND::DefaultHostDirectory("dosk");
        if (s_szNandRoot.empty() || !Console::NAND::SetHostDirectory(s_szNandRoot.c_str(), true))
        {
            return Refuse("cannot use the save folder %s (not writable or in use): give --nand DIR",
                          s_szNandRoot.c_str());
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

void Orvan_Platform_CommandLine::NoteOutputFailed() { s_bOutputFailed = true; }

int Orvan_Platform_CommandLine::EndStatus()
{
    return s_bOutputFailed || Console::AX::WavWriteFailed() || Console::GX::PresentedWritesFailed() != 0 ? EXIT_FATAL
                                                                                                          : PARSE_OK;
}

void Orvan_Platform_CommandLine::FinishForcedStop()
{
    // Each save goes through a file renamed into place: one cut off leaves
    // the one before it whole.
    if (!Console::NAND::WaitIdleFor(FORCED_STOP_SAVE_WAIT_MS))
        Console::OS::WriteForcedStopLine("Save: a save under way was not finished; the one before it is kept\n");
    if (!s_szAudioWav.empty())
    {
        const Console::AX::WavEnd xWav = Console::AX::FinishWavNow();
        const char* szPath = s_szAudioWav.c_str();
        if (xWav.eState == Console::AX::WavEnd::FINISHED)
            Console::OS::WriteForcedStopLine("Audio: %s keeps %.3f s of sound\n", szPath, xWav.dSeconds);
        else if (xWav.eState == Console::AX::WavEnd::FAILED)
            Console::OS::WriteForcedStopLine("Audio: %s could not be written whole; it keeps %.3f s of sound\n", szPath,
                                             xWav.dSeconds);
        else if (xWav.eState == Console::AX::WavEnd::GONE)
            Console::OS::WriteForcedStopLine(
                "Audio: %s was moved away, removed or replaced during the run: the sound is not there\n", szPath);
        else if (xWav.eState == Console::AX::WavEnd::BUSY)
            Console::OS::WriteForcedStopLine("Audio: %s could not be completed\n", szPath);
    }
    // Nothing more is put in place, and no temporary file of what was under
    // way stays beside the files it was to replace.
    Console::OS::AbandonTemporaryFiles();
    Orvan_Vela_Video::ReportForcedStop();
}

void Orvan_Platform_CommandLine::FallBackToHeadlessWithoutDisplay()
{
    Orvan_Vela_Video::s_bWindowed = !s_bHeadless && Console::GX::HostDisplayAvailable();
    if (s_bHeadless || Orvan_Vela_Video::s_bWindowed)
    {
        return;
    }
    // A display lost as it was reached has said so: the run ends as for a
    // display lost later, headless meanwhile.
    FallBackToHeadless(Console::OS::IsDisplayLost() ? nullptr : Console::GX::WhyNoDisplay());
}

void Orvan_Platform_CommandLine::FallBackToHeadless(const char* szWhy)
{
    if (szWhy != nullptr)
        Message(std::string("dosk: ") + szWhy + ": running headless\n");
    s_bHeadless = true;
    Orvan_Vela_Video::s_bWindowed = false;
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
    Orvan_Vela_Video::EndFrame(Console::PAD::GetFrame());
    if (s_bHeadless)
    {
        // The save data work a frame asked for is done before the next one,
        // so that a headless run takes the same frames every time.
        Console::NAND::WaitIdle();
        Console::OS::AdvanceTime(Console::OS::TIMER_CLOCK / 60);
    }
    else if (Console::VI::GetClock() != Console::VI::RETRACE_REALTIME)
    {
        // Nothing shown paces the frames: the clock does.
        std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
}
