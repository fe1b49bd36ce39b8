#include "tests/scenarios/Scenario.h"

#include "console/gx/Console_GX.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
std::string DiscPath() { return std::string(DOSK_BINARY_DIR) + "/disc"; }

uint32_t LineFrame(const std::string& szLine) { return uint32_t(std::strtoul(szLine.c_str(), nullptr, 10)); }

std::string FrameText(float f)
{
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%.4f", double(f));
    return ac;
}

// The moment a scenario's clock reads: 2026-01-15 10:30 UTC.
constexpr const char* SCENARIO_CLOCK = "1768473000";

// Runs the program with its output in szLog; the exit status, or -1 when it
// did not exit by itself within iTimeout seconds (it is then killed).
int RunProgram(const std::vector<std::string>& axArgs, const std::string& szLog, int iTimeout)
{
    std::vector<char*> apArgs;
    for (const std::string& sz : axArgs)
        apArgs.push_back(const_cast<char*>(sz.c_str()));
    apArgs.push_back(nullptr);
    // Dates the program shows (saves) are the same on every run. The child
    // is given all it needs: it may call nothing that allocates.
    std::string szClock = std::string("SOURCE_DATE_EPOCH=") + SCENARIO_CLOCK;
    // Without sanitizers the host heap figure (Memory.ShowUsage) is glibc's
    // count of chunks in use, which takes in the chunks each thread's cache
    // keeps for reuse: it creeps up as the caches fill, with nothing held by
    // the program. Without the caches it counts what the program holds.
    std::string szTunables = "GLIBC_TUNABLES=glibc.malloc.tcache_count=0";
    std::vector<char*> apEnvironment;
    for (char** pp = environ; *pp; ++pp)
        if (std::strncmp(*pp, "SOURCE_DATE_EPOCH=", 18) != 0 && std::strncmp(*pp, "GLIBC_TUNABLES=", 15) != 0)
            apEnvironment.push_back(*pp);
    apEnvironment.push_back(szClock.data());
    apEnvironment.push_back(szTunables.data());
    apEnvironment.push_back(nullptr);
    const pid_t iChild = fork();
    if (iChild < 0)
        return -1;
    if (iChild == 0)
    {
        const int iLog = open(szLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int iNull = open("/dev/null", O_RDONLY);
        if (iLog < 0 || iNull < 0)
            _exit(126);
        dup2(iNull, 0);
        dup2(iLog, 1);
        dup2(iLog, 2);
        execve(apArgs[0], apArgs.data(), apEnvironment.data());
        _exit(127);
    }
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(iTimeout);
    int iStatus = 0;
    for (;;)
    {
        const pid_t iDone = waitpid(iChild, &iStatus, WNOHANG);
        if (iDone == iChild)
            break;
        if (iDone < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > xEnd)
        {
            kill(iChild, SIGKILL);
            waitpid(iChild, &iStatus, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}
} // namespace

bool ScenarioRun::Printed(const std::string& szText) const { return Position(szText) != std::string::npos; }

std::size_t ScenarioRun::Count(const std::string& szText) const
{
    std::size_t uCount = 0;
    std::istringstream xLines(m_szOutput);
    std::string szLine;
    while (std::getline(xLines, szLine))
    {
        if (szLine.find(szText) != std::string::npos)
            ++uCount;
    }
    return uCount;
}

std::size_t ScenarioRun::Position(const std::string& szText) const { return m_szOutput.find(szText); }

std::string ScenarioRun::Value(const std::string& szVariable) const
{
    std::string szValue;
    const std::string szPrefix = szVariable + ": ";
    std::istringstream xLines(m_szOutput);
    std::string szLine;
    while (std::getline(xLines, szLine))
    {
        if (szLine.compare(0, szPrefix.size(), szPrefix) == 0)
            szValue = szLine.substr(szPrefix.size());
    }
    return szValue;
}

std::string ScenarioRun::FramePath(const std::string& szShot) const
{
    for (const auto& x : m_axShots)
    {
        struct stat xStat;
        if (x.first == szShot && stat(x.second.c_str(), &xStat) == 0)
            return x.second;
    }
    return "";
}

Scenario::Scenario(std::string szName) : m_szName(std::move(szName)) {}

Scenario::~Scenario() = default;

Scenario& Scenario::Frames(uint32_t uFrames)
{
    m_uFrames = m_uFrom + uFrames;
    return *this;
}

Scenario& Scenario::From(uint32_t uFrame)
{
    m_uFrom = uFrame;
    return *this;
}

Scenario& Scenario::Arg(const std::string& szArg)
{
    m_axArgs.push_back(szArg);
    return *this;
}

Scenario& Scenario::Input(const std::string& szLine)
{
    m_axInput.push_back(szLine);
    return *this;
}

Scenario& Scenario::Press(uint32_t uFrame, const std::string& szButtons, int iChannel)
{
    return Input(std::to_string(m_uFrom + uFrame) + " " + std::to_string(iChannel) + " press " + szButtons);
}

Scenario& Scenario::Release(uint32_t uFrame, const std::string& szButtons, int iChannel)
{
    return Input(std::to_string(m_uFrom + uFrame) + " " + std::to_string(iChannel) + " release " + szButtons);
}

Scenario& Scenario::Stick(uint32_t uFrame, float fX, float fY, int iChannel)
{
    return Input(std::to_string(m_uFrom + uFrame) + " " + std::to_string(iChannel) + " stick " + FrameText(fX) + " " +
                 FrameText(fY));
}

Scenario& Scenario::Tap(uint32_t uFrame, const std::string& szButtons, int iChannel)
{
    Press(uFrame, szButtons, iChannel);
    return Release(uFrame + 2, szButtons, iChannel);
}

Scenario& Scenario::Console(uint32_t uFrame, const std::string& szCommand)
{
    // The console opens after the keys of its frame are read, so the line is
    // typed on the next one.
    uFrame += m_uFrom;
    Input(std::to_string(uFrame) + " 0 key console");
    Input(std::to_string(uFrame + 1) + " 0 type " + szCommand);
    Input(std::to_string(uFrame + 1) + " 0 key return");
    return Input(std::to_string(uFrame + 2) + " 0 key console");
}

Scenario& Scenario::Shot(uint32_t uFrame, const std::string& szShot)
{
    m_axShots.emplace_back(m_uFrom + uFrame, szShot);
    return *this;
}

Scenario& Scenario::Nand(const std::string& szPath)
{
    m_szNand = szPath;
    return *this;
}

Scenario& Scenario::Listen()
{
    m_bListen = true;
    return *this;
}

Scenario& Scenario::Timeout(int iSeconds)
{
    m_iTimeout = iSeconds;
    return *this;
}

ScenarioRun Scenario::Run()
{
    ScenarioRun xRun;
    xRun.m_pxFolder = std::make_shared<ScratchFolder>();
    const ScratchFolder& rxFolder = *xRun.m_pxFolder;
    struct stat xStat;
    if (stat(DiscPath().c_str(), &xStat) != 0)
    {
        xRun.m_szOutput = "no demo disc at " + DiscPath() + ": ./build.sh writes it before the tests run\n";
        return xRun;
    }

    // The script: remote and nunchuk on channel 0 from the start, then the
    // scenario's lines in frame order.
    std::vector<std::string> axLines = m_axInput;
    std::stable_sort(axLines.begin(), axLines.end(),
                     [](const std::string& a, const std::string& b) { return LineFrame(a) < LineFrame(b); });
    std::string szScript = "doskpad 1\n0 0 connect nunchuk\n";
    for (const std::string& sz : axLines)
        szScript += sz + "\n";
    const std::string szScriptPath = rxFolder.File("input.txt");
    std::ofstream(szScriptPath) << szScript;

    xRun.m_szNand = m_szNand.empty() ? rxFolder.File("nand") : m_szNand;
    std::filesystem::create_directories(xRun.m_szNand);

    std::vector<std::string> axArgs = {std::string(DOSK_BINARY_DIR) + "/dosk",
                                       "--disc",
                                       DiscPath(),
                                       "--nand",
                                       xRun.m_szNand,
                                       "--headless",
                                       "--frames",
                                       std::to_string(m_uFrames),
                                       "--input",
                                       szScriptPath};
    for (const auto& x : m_axShots)
    {
        const std::string szPath = rxFolder.File(x.second + ".png");
        axArgs.insert(axArgs.end(), {"--screenshot-at", std::to_string(x.first), szPath});
        xRun.m_axShots.emplace_back(x.second, szPath);
    }
    if (m_bListen)
    {
        xRun.m_szSound = rxFolder.File("sound.wav");
        axArgs.insert(axArgs.end(), {"--wav", xRun.m_szSound});
    }
    axArgs.insert(axArgs.end(), m_axArgs.begin(), m_axArgs.end());

    const std::string szLog = rxFolder.File("output.txt");
    xRun.m_iStatus = RunProgram(axArgs, szLog, m_iTimeout);
    std::ifstream xLog(szLog, std::ios::binary);
    std::ostringstream xText;
    xText << xLog.rdbuf();
    xRun.m_szOutput = xText.str();
    if (xRun.m_iStatus < 0)
        xRun.m_szOutput += "\n[scenario " + m_szName + ": the program did not end by itself in time]\n";
    return xRun;
}

std::vector<int16_t> ScenarioRun::Sound() const
{
    std::vector<int16_t> xLeft;
    if (m_szSound.empty())
        return xLeft;
    std::ifstream xIn(m_szSound, std::ios::binary);
    const std::vector<char> xBytes((std::istreambuf_iterator<char>(xIn)), std::istreambuf_iterator<char>());
    // A 44-byte header, then 16-bit stereo frames, little-endian.
    for (std::size_t i = 44; i + 3 < xBytes.size(); i += 4)
        xLeft.push_back(static_cast<int16_t>(static_cast<uint8_t>(xBytes[i]) | static_cast<uint8_t>(xBytes[i + 1]) << 8));
    return xLeft;
}

double ToneStrength(const std::vector<int16_t>& xSound, std::size_t uFirst, std::size_t uCount, double dHertz)
{
    const double c = 2.0 * std::cos(2.0 * 3.14159265358979 * dHertz / 32000.0);
    double s1 = 0.0, s2 = 0.0;
    for (std::size_t i = uFirst; i < uFirst + uCount && i < xSound.size(); ++i)
    {
        const double s = xSound[i] + c * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - c * s1 * s2;
}

::testing::AssertionResult MatchesGolden(const ScenarioRun& rxRun, const std::string& szShot,
                                         const std::string& szGolden)
{
    const std::string szActual = rxRun.FramePath(szShot);
    if (szActual.empty())
        return ::testing::AssertionFailure() << "no frame was written for shot '" << szShot << "'";
    std::vector<uint8_t> xActual;
    int iWidth = 0, iHeight = 0;
    if (!Console::GX::ReadPNG(szActual.c_str(), xActual, iWidth, iHeight))
        return ::testing::AssertionFailure() << "the shot " << szActual << " cannot be read";

    const std::string szGoldenPath = std::string(DOSK_SOURCE_DIR) + "/tests/scenarios/golden/" + szGolden + ".png";
    const std::string szBeside = std::string(DOSK_SOURCE_DIR) + "/tests/scenarios/golden/" + szGolden + ".actual.png";
    const char* szUpdate = std::getenv("DOSK_UPDATE_GOLDEN");
    if (szUpdate != nullptr && std::strcmp(szUpdate, "1") == 0)
    {
        std::filesystem::create_directories(std::filesystem::path(szGoldenPath).parent_path());
        if (!Console::GX::WritePNG(szGoldenPath.c_str(), xActual.data(), iWidth, iHeight))
            return ::testing::AssertionFailure() << "cannot write " << szGoldenPath;
        return ::testing::AssertionSuccess() << "golden frame written: " << szGoldenPath;
    }

    std::vector<uint8_t> xGolden;
    int iGoldenWidth = 0, iGoldenHeight = 0;
    auto xFail = [&]() -> ::testing::AssertionResult {
        Console::GX::WritePNG(szBeside.c_str(), xActual.data(), iWidth, iHeight);
        return ::testing::AssertionFailure() << "shot '" << szShot << "' differs from " << szGoldenPath
                                             << "; the actual frame is " << szBeside << ": ";
    };
    if (!Console::GX::ReadPNG(szGoldenPath.c_str(), xGolden, iGoldenWidth, iGoldenHeight))
        return xFail() << "no golden frame (DOSK_UPDATE_GOLDEN=1 writes it)";
    if (iGoldenWidth != iWidth || iGoldenHeight != iHeight)
        return xFail() << "size " << iWidth << "x" << iHeight << " against " << iGoldenWidth << "x" << iGoldenHeight;

    std::size_t uDiffering = 0;
    for (std::size_t i = 0; i + 3 < xActual.size(); i += 4)
    {
        for (std::size_t c = 0; c < 3; ++c)
        {
            if (std::abs(int(xActual[i + c]) - int(xGolden[i + c])) > 16)
            {
                ++uDiffering;
                break;
            }
        }
    }
    const std::size_t uPixels = std::size_t(iWidth) * std::size_t(iHeight);
    if (uDiffering * 200 > uPixels)
        return xFail() << uDiffering << " of " << uPixels << " pixels differ";
    std::remove(szBeside.c_str());
    return ::testing::AssertionSuccess();
}
