#include "tests/scenarios/Window.h"

#include "tests/support/ScratchFolder.h"

#include <cerrno>
#include <dirent.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <signal.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
typedef std::chrono::steady_clock Clock;

// The environment of a child: this one's, with DISPLAY (when given) and
// the settings below in place of its own.
class ChildEnvironment
{
public:
    explicit ChildEnvironment(const std::string& szDisplay, bool bCheckLeaks = false,
                              const std::vector<std::string>& axSettings = {})
    {
        // The sanitiser's quarantine of freed blocks would count in the
        // program's resident size as much as the program's own memory. The
        // leak checker runs where a test asks for it: the windowing, bus and
        // GL libraries leave blocks at exit that the program's suppressions
        // name by library; the headless tests check the game's own memory.
        const char* szAsan = std::getenv("ASAN_OPTIONS");
        m_axOwn.push_back(std::string("ASAN_OPTIONS=") + (szAsan && *szAsan ? std::string(szAsan) + ":" : "") +
                          "quarantine_size_mb=16:detect_leaks=" + (bCheckLeaks ? "1" : "0"));
        // Dates the program shows are the same on every run.
        m_axOwn.push_back("SOURCE_DATE_EPOCH=1768473000");
        if (!szDisplay.empty())
            m_axOwn.push_back("DISPLAY=" + szDisplay);
        // Those given last, in place of any other of the same name.
        const auto Named = [&axSettings](const char* szVariable) {
            for (const std::string& sz : axSettings)
                if (sz.compare(0, sz.find('=') + 1, szVariable, std::strcspn(szVariable, "=") + 1) == 0)
                    return true;
            return false;
        };
        for (std::string& sz : m_axOwn)
            if (Named(sz.c_str()))
                sz.clear();
        m_axOwn.insert(m_axOwn.end(), axSettings.begin(), axSettings.end());
        for (char** pp = environ; *pp; ++pp)
        {
            if (std::strncmp(*pp, "DISPLAY=", 8) != 0 && std::strncmp(*pp, "ASAN_OPTIONS=", 13) != 0 &&
                std::strncmp(*pp, "SOURCE_DATE_EPOCH=", 18) != 0 && std::strncmp(*pp, "WAYLAND_DISPLAY=", 16) != 0 &&
                !Named(*pp))
                m_apVariables.push_back(*pp);
        }
        for (std::string& sz : m_axOwn)
            if (!sz.empty())
                m_apVariables.push_back(sz.data());
        m_apVariables.push_back(nullptr);
    }
    char** Get() { return m_apVariables.data(); }

private:
    std::vector<std::string> m_axOwn;
    std::vector<char*> m_apVariables;
};

// Starts a program; its standard streams are the descriptors given (-1:
// /dev/null). Everything the child needs is made before the fork.
pid_t Spawn(const std::vector<std::string>& axArgs, char** ppEnvironment, int iIn, int iOut, int iKeepOpen = -1,
            bool bEndWithParent = false)
{
    std::vector<char*> apArgs;
    for (const std::string& sz : axArgs)
        apArgs.push_back(const_cast<char*>(sz.c_str()));
    apArgs.push_back(nullptr);
    const pid_t iParent = getpid();
    const pid_t iChild = fork();
    if (iChild != 0)
        return iChild;
    if (bEndWithParent && (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != iParent))
        _exit(126);
    const int iNull = open("/dev/null", O_RDWR);
    dup2(iIn >= 0 ? iIn : iNull, 0);
    dup2(iOut >= 0 ? iOut : iNull, 1);
    dup2(iOut >= 0 ? iOut : iNull, 2);
    for (int fd = 3; fd < 256; ++fd)
        if (fd != iKeepOpen)
            close(fd);
    execve(apArgs[0], apArgs.data(), ppEnvironment);
    _exit(127);
}

// Waits for a child; its exit status, or -1 when it did not exit within
// the time or ended by a signal.
int WaitForChild(pid_t iChild, Clock::duration xLimit)
{
    const Clock::time_point xEnd = Clock::now() + xLimit;
    for (;;)
    {
        int iStatus = 0;
        const pid_t iDone = waitpid(iChild, &iStatus, WNOHANG);
        if (iDone == iChild)
            return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
        if (iDone < 0 && errno != EINTR)
            return -1;
        if (Clock::now() > xEnd)
            return -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::string Which(const char* szProgram)
{
    const char* szPath = std::getenv("PATH");
    std::istringstream xDirs(szPath ? szPath : "/usr/bin:/bin");
    std::string szDir;
    while (std::getline(xDirs, szDir, ':'))
    {
        const std::string szFull = szDir + "/" + szProgram;
        if (access(szFull.c_str(), X_OK) == 0)
            return szFull;
    }
    return "";
}

uint32_t Big32(const std::vector<uint8_t>& x, std::size_t uField)
{
    const std::size_t i = uField * 4;
    return uint32_t(x[i]) << 24 | uint32_t(x[i + 1]) << 16 | uint32_t(x[i + 2]) << 8 | x[i + 3];
}

int ShiftOf(uint32_t uMask)
{
    int i = 0;
    while (uMask != 0 && (uMask & 1u) == 0)
    {
        uMask >>= 1;
        ++i;
    }
    return i;
}
} // namespace

// ---- the virtual screen ---------------------------------------------------------------

VirtualScreen& VirtualScreen::Get()
{
    static VirtualScreen s_xScreen(Manager::EVILWM, WIDTH, HEIGHT);
    return s_xScreen;
}

VirtualScreen& VirtualScreen::Iconifying()
{
    static VirtualScreen s_xScreen(Manager::TWM, WIDTH, HEIGHT);
    return s_xScreen;
}

VirtualScreen& VirtualScreen::Laptop()
{
    static VirtualScreen s_xScreen(Manager::EVILWM, 1280, 800);
    return s_xScreen;
}

VirtualScreen& VirtualScreen::Unmanaged()
{
    static VirtualScreen s_xScreen(Manager::NONE, WIDTH, HEIGHT);
    return s_xScreen;
}

std::unique_ptr<VirtualScreen> VirtualScreen::OfItsOwn()
{
    return std::unique_ptr<VirtualScreen>(new VirtualScreen(Manager::EVILWM, WIDTH, HEIGHT));
}

VirtualScreen::VirtualScreen(Manager eManager, int iWidth, int iHeight)
    : m_iWidth(iWidth), m_iHeight(iHeight), m_pxFolder(std::make_unique<ScratchFolder>())
{
    const std::string szServer = Which("Xvfb");
    if (szServer.empty())
    {
        m_szProblem = "Xvfb is not installed (./build.sh test installs it)";
        return;
    }
    if (Which("xdotool").empty())
    {
        m_szProblem = "xdotool is not installed (./build.sh test installs it)";
        return;
    }
    int aiPipe[2];
    if (pipe(aiPipe) != 0)
    {
        m_szProblem = "no pipe for the server's display number";
        return;
    }
    // The server picks a free display and writes its number when it is ready;
    // its frame buffer is mapped to a file, which is how its pixels are read.
    ChildEnvironment xEnvironment("");
    const std::vector<std::string> axArgs = {szServer,
                                             "-displayfd",
                                             std::to_string(aiPipe[1]),
                                             "-screen",
                                             "0",
                                             std::to_string(iWidth) + "x" + std::to_string(iHeight) + "x24",
                                             "-fbdir",
                                             m_pxFolder->Path(),
                                             "-nolisten",
                                             "tcp",
                                             "-noreset"};
    const std::string szLog = m_pxFolder->File("server.log");
    const int iLog = open(szLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t iServer = Spawn(axArgs, xEnvironment.Get(), -1, iLog, aiPipe[1], true);
    close(aiPipe[1]);
    if (iLog >= 0)
        close(iLog);
    std::string szNumber;
    const Clock::time_point xEnd = Clock::now() + std::chrono::seconds(20);
    while (iServer > 0 && Clock::now() < xEnd)
    {
        char c = 0;
        const ssize_t n = read(aiPipe[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        szNumber.push_back(c);
    }
    close(aiPipe[0]);
    if (iServer <= 0 || szNumber.empty())
    {
        std::ifstream xLog(szLog);
        std::ostringstream xText;
        xText << xLog.rdbuf();
        m_szProblem = "Xvfb did not start: " + xText.str();
        if (iServer > 0)
        {
            kill(iServer, SIGKILL);
            waitpid(iServer, nullptr, 0);
        }
        return;
    }
    m_iServer = iServer;
    m_szDisplay = ":" + szNumber;
    // Full screen is a request to the window manager: a small one runs, when
    // installed, for the tests that ask for it. twm places new windows
    // itself (it would ask for a place with the mouse), draws no title,
    // leaves the keyboard's focus to follow the pointer (a window it
    // restores gets its keys from the root window, as the pointer is over
    // it) and uses the one font every server has (it ends without its fonts).
    const std::string szManager =
        eManager == Manager::NONE ? std::string() : Which(eManager == Manager::TWM ? "twm" : "evilwm");
    std::vector<std::string> axManager = {szManager, "--bw", "0", "-fn", "fixed"};
    if (eManager == Manager::TWM)
    {
        const std::string szSettings = m_pxFolder->File("twmrc");
        std::ofstream(szSettings) << "RandomPlacement\nUsePPosition \"on\"\nNoTitle\nNoTitleFocus\nBorderWidth 0\n"
                                  << "TitleFont \"fixed\"\nResizeFont \"fixed\"\nMenuFont \"fixed\"\n"
                                  << "IconFont \"fixed\"\nIconManagerFont \"fixed\"\n";
        axManager = {szManager, "-f", szSettings};
    }
    if (!szManager.empty())
    {
        ChildEnvironment xOnScreen(m_szDisplay);
        m_iManager = Spawn(axManager, xOnScreen.Get(), -1, -1, -1, true);
        // A window mapped before the manager has taken the screen is taken
        // over by it as it starts (unmapped and mapped again), which a
        // loaded machine shows as a window that cannot take the focus.
        const Clock::time_point xManaged = Clock::now() + std::chrono::seconds(10);
        while (m_iManager > 0 && !SomeoneManagesTheScreen(m_szDisplay) && Clock::now() < xManaged)
            if (WaitForChild(m_iManager, std::chrono::milliseconds(20)) != -2)
                m_iManager = -1;
    }
}

bool VirtualScreen::HasWindowManager()
{
    // One that could not take the screen has ended by now.
    if (m_iManager <= 0 || WaitForChild(m_iManager, std::chrono::milliseconds(500)) != -2)
        m_iManager = -1;
    return m_iManager > 0;
}

VirtualScreen::~VirtualScreen()
{
    if (m_iManager > 0)
    {
        kill(m_iManager, SIGTERM);
        waitpid(m_iManager, nullptr, 0);
    }
    End();
}

bool VirtualScreen::End()
{
    if (m_iServer <= 0)
        return false;
    kill(m_iServer, SIGTERM);
    const bool bEnded = WaitForChild(m_iServer, std::chrono::seconds(5)) != -2;
    if (!bEnded)
    {
        kill(m_iServer, SIGKILL);
        waitpid(m_iServer, nullptr, 0);
    }
    m_iServer = -1;
    return bEnded;
}

bool VirtualScreen::Halt(bool bHalt) { return m_iServer > 0 && kill(m_iServer, bHalt ? SIGSTOP : SIGCONT) == 0; }

bool VirtualScreen::Read(ScreenPicture& rxPicture) const
{
    // The frame buffer file is an XWD image: a big-endian header, a colour
    // map, then the pixels as the header describes them.
    // Read whole at once: the tests look at the screen several times a second.
    std::ifstream xFile(m_pxFolder->File("Xvfb_screen0"), std::ios::binary | std::ios::ate);
    const std::streamoff iSize = xFile ? std::streamoff(xFile.tellg()) : 0;
    std::vector<uint8_t> x(iSize > 0 ? std::size_t(iSize) : 0);
    if (!xFile.seekg(0) || !xFile.read(reinterpret_cast<char*>(x.data()), std::streamsize(x.size())))
        return false;
    if (x.size() < 100)
        return false;
    const uint32_t uHeaderSize = Big32(x, 0);
    const uint32_t uWidth = Big32(x, 4), uHeight = Big32(x, 5), uByteOrder = Big32(x, 7);
    const uint32_t uBitsPerPixel = Big32(x, 11), uBytesPerLine = Big32(x, 12);
    const uint32_t auMasks[3] = {Big32(x, 14), Big32(x, 15), Big32(x, 16)};
    const uint32_t uColours = Big32(x, 19);
    const std::size_t uPixels = std::size_t(uHeaderSize) + std::size_t(uColours) * 12;
    if (uBitsPerPixel != 32 || uWidth == 0 || uHeight == 0 || uWidth > 8192 || uHeight > 8192 ||
        uPixels + std::size_t(uBytesPerLine) * uHeight > x.size() || uBytesPerLine < uWidth * 4)
        return false;
    rxPicture.iWidth = int(uWidth);
    rxPicture.iHeight = int(uHeight);
    rxPicture.xRGBA.assign(std::size_t(uWidth) * uHeight * 4, 255);
    for (uint32_t y = 0; y < uHeight; ++y)
    {
        for (uint32_t i = 0; i < uWidth; ++i)
        {
            const uint8_t* p = &x[uPixels + std::size_t(y) * uBytesPerLine + std::size_t(i) * 4];
            const uint32_t uPixel = uByteOrder == 0 ? (uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0])
                                                    : (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
            uint8_t* q = &rxPicture.xRGBA[(std::size_t(y) * uWidth + i) * 4];
            for (int c = 0; c < 3; ++c)
                q[c] = uint8_t((uPixel & auMasks[c]) >> ShiftOf(auMasks[c]));
        }
    }
    return true;
}

// ---- a windowed run ----------------------------------------------------------------

WindowedGame::WindowedGame(std::string szName) : m_szName(std::move(szName)), m_pxFolder(std::make_unique<ScratchFolder>())
{
    // A line sent to a program that has ended fails (and says so) instead
    // of ending this one.
    std::signal(SIGPIPE, SIG_IGN);
}

WindowedGame::~WindowedGame()
{
    if (m_iInput >= 0)
        close(m_iInput);
    if (m_iChild > 0 && m_iStatus == -1)
    {
        kill(m_iChild, SIGKILL);
        waitpid(m_iChild, nullptr, 0);
    }
}

WindowedGame& WindowedGame::Arg(const std::string& szArg)
{
    m_axArgs.push_back(szArg);
    return *this;
}

WindowedGame& WindowedGame::CheckLeaks()
{
    m_bCheckLeaks = true;
    return *this;
}

WindowedGame& WindowedGame::On(VirtualScreen& rxScreen)
{
    m_pxScreen = &rxScreen;
    return *this;
}

VirtualScreen& WindowedGame::Screen() const { return m_pxScreen ? *m_pxScreen : VirtualScreen::Get(); }

WindowedGame& WindowedGame::Through(const std::string& szDisplay)
{
    m_szThrough = szDisplay;
    return *this;
}

WindowedGame& WindowedGame::Env(const std::string& szAssignment)
{
    m_axSettings.push_back(szAssignment);
    return *this;
}

WindowedGame& WindowedGame::Nand(const std::string& szPath)
{
    m_szNand = szPath;
    return *this;
}

bool WindowedGame::Start()
{
    // The window, found by the program's id, takes the keyboard's focus.
    return Launch() && Focus();
}

unsigned long WindowedGame::Window() const { return std::strtoul(m_szWindow.c_str(), nullptr, 10); }

bool WindowedGame::Focus() { return !m_szWindow.empty() && Xdotool({"windowfocus", "--sync", m_szWindow}); }

bool WindowedGame::RequestClose()
{
    return !m_szWindow.empty() && SendCloseRequest(Screen().Display(), std::strtoul(m_szWindow.c_str(), nullptr, 10));
}

bool WindowedGame::DestroyWindow()
{
    return !m_szWindow.empty() &&
           DestroyWindowOnDisplay(Screen().Display(), std::strtoul(m_szWindow.c_str(), nullptr, 10));
}

bool WindowedGame::KillConnection() { return !m_szWindow.empty() && Xdotool({"windowkill", m_szWindow}); }

bool WindowedGame::DragFromAGoneWindow()
{
    return !m_szWindow.empty() &&
           ::DragFromAGoneWindow(Screen().Display(), std::strtoul(m_szWindow.c_str(), nullptr, 10));
}

bool WindowedGame::TakeTheFocus() { return TakeTheFocusAway(Screen().Display()); }

bool WindowedGame::Begin()
{
    const std::string szLog = m_pxFolder->File("output.txt");
    const std::string szDisc = std::string(DOSK_BINARY_DIR) + "/disc";
    struct stat xStat;
    if (stat(szDisc.c_str(), &xStat) != 0)
    {
        std::ofstream(szLog) << "no demo disc at " << szDisc << ": ./build.sh writes it before the tests run\n";
        return false;
    }
    const std::string szNand = m_szNand.empty() ? m_pxFolder->File("nand") : m_szNand;
    mkdir(szNand.c_str(), 0755);
    std::vector<std::string> axArgs = {std::string(DOSK_BINARY_DIR) + "/dosk", "--disc", szDisc, "--nand", szNand};
    axArgs.insert(axArgs.end(), m_axArgs.begin(), m_axArgs.end());
    int aiInput[2];
    if (pipe2(aiInput, O_CLOEXEC) != 0)
        return false;
    const int iLog = open(szLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ChildEnvironment xEnvironment(m_szThrough.empty() ? Screen().Display() : m_szThrough, m_bCheckLeaks,
                                  m_axSettings);
    m_iChild = Spawn(axArgs, xEnvironment.Get(), aiInput[0], iLog);
    close(aiInput[0]);
    if (iLog >= 0)
        close(iLog);
    m_iInput = aiInput[1];
    return m_iChild > 0;
}

bool WindowedGame::Launch()
{
    if (!Begin())
        return false;
    const std::string szLog = m_pxFolder->File("output.txt");
    // xdotool's search walks every window and gives up on an X error when
    // one it lists is destroyed as it looks (BadWindow in QueryTree: another
    // window ending meanwhile): searched again while the program runs.
    std::string szWindows;
    bool bFound = false;
    for (int iTry = 0; iTry < 10 && !bFound && Running(); ++iTry)
        bFound = Xdotool({"search", "--sync", "--pid", std::to_string(m_iChild)}, &szWindows) && !szWindows.empty();
    if (!bFound)
    {
        // What the search said, after what the program has said so far.
        std::ofstream(szLog, std::ios::app) << "[the search for the window failed: " << szWindows << "]\n";
        return false;
    }
    m_szWindow = szWindows.substr(0, szWindows.find('\n'));
    return true;
}

bool WindowedGame::HasAChild() const
{
    DIR* pxProcesses = opendir("/proc");
    if (pxProcesses == nullptr || m_iChild <= 0)
        return false;
    bool bFound = false;
    while (const dirent* pxEntry = readdir(pxProcesses))
    {
        std::ifstream xStat(std::string("/proc/") + pxEntry->d_name + "/stat");
        std::string szStat;
        if (!std::getline(xStat, szStat))
            continue;
        // The parent's id is the second field after the name's parenthesis.
        const std::size_t uAt = szStat.rfind(')');
        int iParent = -1;
        char cState = 0;
        if (uAt != std::string::npos && std::sscanf(szStat.c_str() + uAt + 1, " %c %d", &cState, &iParent) == 2 &&
            iParent == m_iChild)
            bFound = true;
    }
    closedir(pxProcesses);
    return bFound;
}

bool WindowedGame::Running()
{
    if (m_iChild <= 0 || m_iStatus != -1)
        return false;
    int iStatus = 0;
    const pid_t iDone = waitpid(m_iChild, &iStatus, WNOHANG);
    if (iDone == m_iChild)
        m_iStatus = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -3;
    return iDone == 0;
}

bool WindowedGame::Xdotool(const std::vector<std::string>& axArgs, std::string* pszOutput)
{
    std::vector<std::string> axAll = {Which("xdotool")};
    axAll.insert(axAll.end(), axArgs.begin(), axArgs.end());
    const std::string szOut = m_pxFolder->File("xdotool.txt");
    const int iOut = open(szOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ChildEnvironment xEnvironment(Screen().Display());
    const pid_t iTool = Spawn(axAll, xEnvironment.Get(), -1, iOut);
    if (iOut >= 0)
        close(iOut);
    if (iTool <= 0)
        return false;
    const int iStatus = WaitForChild(iTool, std::chrono::seconds(60));
    if (iStatus == -2)
    {
        kill(iTool, SIGKILL);
        waitpid(iTool, nullptr, 0);
    }
    if (pszOutput)
    {
        std::ifstream xFile(szOut);
        std::ostringstream xText;
        xText << xFile.rdbuf();
        *pszOutput = xText.str();
    }
    return iStatus == 0;
}

bool WindowedGame::WaitFor(const std::string& szText, int iSeconds, std::size_t uFrom, std::size_t* puAt)
{
    const Clock::time_point xEnd = Clock::now() + std::chrono::seconds(iSeconds);
    for (;;)
    {
        const std::size_t uAt = Output().find(szText, uFrom);
        if (uAt != std::string::npos)
        {
            if (puAt)
                *puAt = uAt;
            return true;
        }
        if (Clock::now() > xEnd || !Running())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void WindowedGame::Send(const std::string& szLine)
{
    const std::string sz = szLine + "\n";
    if (m_iInput >= 0 && write(m_iInput, sz.data(), sz.size()) != ssize_t(sz.size()))
        ADD_FAILURE() << "the program's standard input took no line";
}

std::string WindowedGame::Ask(const std::string& szVariable, int iSeconds)
{
    const std::size_t uFrom = Output().size();
    Send(szVariable);
    std::size_t uAt = 0;
    const std::string szPrefix = szVariable + ": ";
    if (!WaitFor(szPrefix, iSeconds, uFrom, &uAt))
        return "";
    const std::string szOutput = Output();
    const std::size_t uEnd = szOutput.find('\n', uAt);
    if (uEnd == std::string::npos)
        return "";
    return szOutput.substr(uAt + szPrefix.size(), uEnd - uAt - szPrefix.size());
}

// Taps of one key 10 ms apart: SDL takes a key let go and pressed again
// within 2 ms for a held key's repeat, which no player's finger makes.
void WindowedGame::Tap(const std::string& szKey, int iTimes)
{
    std::vector<std::string> axArgs{"key", "--delay", iTimes > 1 ? "10" : "0"};
    axArgs.insert(axArgs.end(), std::size_t(iTimes), szKey);
    Xdotool(axArgs);
}

void WindowedGame::Press(const std::string& szKey) { Xdotool({"keydown", szKey}); }

void WindowedGame::Release(const std::string& szKey) { Xdotool({"keyup", szKey}); }

void WindowedGame::Type(const std::string& szText) { Xdotool({"type", "--delay", "20", szText}); }

// Not "--sync": that waits for the pointer to move, for long when it is
// already there. The server takes one client's requests in order.
void WindowedGame::MoveMouse(int x, int y)
{
    Xdotool({"mousemove", "--window", m_szWindow, std::to_string(x), std::to_string(y)});
}

void WindowedGame::Click(int x, int y, int iButton)
{
    Xdotool({"mousemove", "--window", m_szWindow, std::to_string(x), std::to_string(y), "click",
             std::to_string(iButton)});
}

void WindowedGame::MouseDown(int iButton) { Xdotool({"mousedown", std::to_string(iButton)}); }

void WindowedGame::MouseUp(int iButton) { Xdotool({"mouseup", std::to_string(iButton)}); }

bool WindowedGame::Resize(int iWidth, int iHeight)
{
    // At the screen's top left, so that all of it shows. Waited for here:
    // "--sync" waits long for a window already so.
    if (!Xdotool({"windowsize", m_szWindow, std::to_string(iWidth), std::to_string(iHeight), "windowmove",
                  m_szWindow, "0", "0"}))
        return false;
    int iX = -1, iY = -1, iNowWidth = 0, iNowHeight = 0;
    auto There = [&] {
        return Geometry(iX, iY, iNowWidth, iNowHeight) && iNowWidth == iWidth && iNowHeight == iHeight && iX == 0 &&
               iY == 0;
    };
    for (int i = 0; i < 100 && !There(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return There();
}

bool WindowedGame::Minimize() { return Xdotool({"windowminimize", "--sync", m_szWindow}); }

bool WindowedGame::Restore()
{
    return Xdotool({"windowmap", "--sync", m_szWindow}) &&
           Xdotool({"mousemove", "--window", m_szWindow, "--sync", "320", "240"});
}

bool WindowedGame::Geometry(int& riX, int& riY, int& riWidth, int& riHeight)
{
    std::string szOut;
    if (!Xdotool({"getwindowgeometry", "--shell", m_szWindow}, &szOut))
        return false;
    auto Value = [&](const char* szName) {
        const std::size_t uAt = szOut.find(std::string("\n") + szName + "=");
        return uAt == std::string::npos ? -1 : std::atoi(szOut.c_str() + uAt + std::strlen(szName) + 2);
    };
    szOut.insert(0, "\n");
    riX = Value("X");
    riY = Value("Y");
    riWidth = Value("WIDTH");
    riHeight = Value("HEIGHT");
    return riWidth > 0 && riHeight > 0;
}

std::size_t WindowedGame::ResidentBytes()
{
    std::ifstream xStatus("/proc/" + std::to_string(m_iChild) + "/status");
    std::string szLine;
    while (std::getline(xStatus, szLine))
        if (szLine.compare(0, 6, "VmRSS:") == 0)
            return std::size_t(std::strtoull(szLine.c_str() + 6, nullptr, 10)) * 1024;
    return 0;
}

int WindowedGame::Stop(int iSignal, int iSeconds, double& rdSeconds)
{
    const Clock::time_point xStart = Clock::now();
    kill(m_iChild, iSignal);
    const int iStatus = Wait(iSeconds);
    rdSeconds = std::chrono::duration<double>(Clock::now() - xStart).count();
    return iStatus;
}

int WindowedGame::Wait(int iSeconds)
{
    if (m_iChild <= 0)
        return -1;
    if (m_iStatus != -1)
        return m_iStatus < 0 ? -1 : m_iStatus;
    const int iStatus = WaitForChild(m_iChild, std::chrono::seconds(iSeconds));
    if (iStatus == -2)
    {
        kill(m_iChild, SIGKILL);
        waitpid(m_iChild, nullptr, 0);
        m_iStatus = -3;
        return -1;
    }
    m_iStatus = iStatus < 0 ? -3 : iStatus;
    return iStatus;
}

bool WindowedGame::Halt() { return Running() && kill(m_iChild, SIGSTOP) == 0; }

bool WindowedGame::Resume() { return Running() && kill(m_iChild, SIGCONT) == 0; }

std::string WindowedGame::Output() const
{
    std::ifstream xLog(m_pxFolder->File("output.txt"), std::ios::binary);
    std::ostringstream xText;
    xText << xLog.rdbuf();
    return xText.str();
}
