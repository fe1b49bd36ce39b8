/*
 * Plays a scenario by starting the built program headless in a child process and gathering what it
 * prints, so a test can ask where, when and how often something was logged. The builder methods
 * turn calls into text lines for the program's input, with frames counted from m_uFrom. Run writes
 * them to a script file when the scenario has neither steps nor signals. Otherwise RunSteered
 * talks to the program over two pipes: it asks before a frame, the conditions are tried against
 * the output so far, and the lines due go back. The last part compares saved frames with golden
 * images.
 */
#include "tests/scenarios/Scenario.h"

#include "console/gx/Console_GX.h"
#include "tests/support/ScratchFolder.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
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

// strtoul stops at the first blank, so "380 0 press A" gives 380. This is the sort key of the
// input lines and what decides when a line is due; a line without a leading number counts as frame
// 0.
uint32_t LineFrame(const std::string& szLine) { return uint32_t(std::strtoul(szLine.c_str(), nullptr, 10)); }

// Fixed to four decimals, so 0.70710678 goes out as 0.7071. The 32 characters are ample for stick
// values between -1 and 1.
std::string FrameText(float f)
{
    char ac[32];
    std::snprintf(ac, sizeof(ac), "%.4f", double(f));
    return ac;
}

// The moment a scenario's clock reads: 2026-01-15 10:30 UTC.
constexpr const char* SCENARIO_CLOCK = "1768473000";

// The child's environment, with the scenario's clock in place of any
// other: dates the program shows (saves) are the same on every run.
class Environment
{
public:
    // The entries are bare pointers into environ and into this object's own two strings, so the
    // object must stay alive, and stay where it is, until execve has been called. Both strings are
    // members, so they are ready before the body takes their addresses.
    explicit Environment(const std::string& szClock) : m_szClock("SOURCE_DATE_EPOCH=" + szClock)
    {
        // The lengths 18 and 15 take in the equals sign. Inherited values of both names are left
        // out, since with two entries of one name a lookup may find the inherited one first.
        for (char** pp = environ; *pp; ++pp)
            if (std::strncmp(*pp, "SOURCE_DATE_EPOCH=", 18) != 0 && std::strncmp(*pp, "GLIBC_TUNABLES=", 15) != 0)
                m_apEntries.push_back(*pp);
        m_apEntries.push_back(m_szClock.data());
        m_apEntries.push_back(m_szTunables.data());
        // execve finds the end of the list by this null pointer.
        m_apEntries.push_back(nullptr);
    }
    char** Entries() { return m_apEntries.data(); }

private:
    std::string m_szClock;
    // Without sanitizers the host heap figure (Memory.ShowUsage) is glibc's
    // count of chunks in use, which takes in the chunks each thread's cache
    // keeps for reuse: it creeps up as the caches fill, with nothing held by
    // the program. Without the caches it counts what the program holds.
    std::string m_szTunables = "GLIBC_TUNABLES=glibc.malloc.tcache_count=0";
    // Owns nothing: the pointed-to text belongs to environ and to the two strings above.
    std::vector<char*> m_apEntries;
};

// Runs the program with its output in szLog; the exit status, or -1 when it
// did not exit by itself within iTimeout seconds (it is then killed).
int RunProgram(const std::vector<std::string>& axArgs, const std::string& szLog, int iTimeout,
               const std::string& szClock)
{
    // Pointers into axArgs, which outlives the call; execve wants them non-const but does not
    // write through them.
    std::vector<char*> apArgs;
    for (const std::string& sz : axArgs)
        apArgs.push_back(const_cast<char*>(sz.c_str()));
    apArgs.push_back(nullptr);
    // The child is given all it needs: it may call nothing that allocates.
    Environment xEnvironment(szClock);
    const pid_t iChild = fork();
    if (iChild < 0)
        return -1;
    if (iChild == 0)
    {
        const int iLog = open(szLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int iNull = open("/dev/null", O_RDONLY);
        // 126 here and 127 after a failed execve reach the caller as ordinary exit statuses, so
        // they can be told from the -1 of a timeout.
        if (iLog < 0 || iNull < 0)
            _exit(126);
        dup2(iNull, 0);
        // Both outputs share one open file and thus one write position, so errors and normal text
        // follow each other in the log and do not overwrite one another.
        dup2(iLog, 1);
        dup2(iLog, 2);
        execve(apArgs[0], apArgs.data(), xEnvironment.Entries());
        // Reached when execve fails. _exit skips the exit handlers and the buffered output the
        // child copied from the test process, which would otherwise run and be written a second
        // time.
        _exit(127);
    }
    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(iTimeout);
    int iStatus = 0;
    for (;;)
    {
        // With WNOHANG this returns 0 while the child still runs, which falls through to the
        // deadline check and a 20 ms sleep.
        const pid_t iDone = waitpid(iChild, &iStatus, WNOHANG);
        if (iDone == iChild)
            break;
        if (iDone < 0 && errno != EINTR)
            return -1;
        if (std::chrono::steady_clock::now() > xEnd)
        {
            kill(iChild, SIGKILL);
            // Collects the killed child, so that it does not stay behind as a zombie.
            waitpid(iChild, &iStatus, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child ended by a signal gives -1 as well, the same as one that ran out of time.
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
}

// A pipe may take less than it is offered, so the loop goes on from uDone until all is written.
// False means the other end is gone or the write failed; an empty text succeeds without a write.
bool WriteAll(int iFile, const std::string& szText)
{
    std::size_t uDone = 0;
    while (uDone < szText.size())
    {
        const ssize_t iWritten = write(iFile, szText.data() + uDone, szText.size() - uDone);
        if (iWritten < 0 && errno == EINTR)
            continue;
        if (iWritten <= 0)
            return false;
        uDone += std::size_t(iWritten);
    }
    return true;
}

// The line a steered program prints before gathering a frame.
bool SteerLine(const std::string& szLine, uint32_t& ruFrame)
{
    // "steer 120" gives 120. The bare word with its blank is 6 characters long and is refused, and
    // so is "steer 12x", because the number must run to the end of the line. ruFrame is left alone
    // when the answer is false.
    if (szLine.compare(0, 6, "steer ") != 0 || szLine.size() < 7)
        return false;
    char* pcEnd = nullptr;
    const unsigned long u = std::strtoul(szLine.c_str() + 6, &pcEnd, 10);
    if (*pcEnd != '\0')
        return false;
    ruFrame = uint32_t(u);
    return true;
}
} // namespace

// The frame the program had last asked about when the first line with szText arrived. The line
// starts are stored in rising order, so the last one at or before the match belongs to its line.
// Gives -1 when the text is absent, and also after a run without steps or signals, which records
// no line frames.
long ScenarioRun::FrameOfLine(const std::string& szText) const
{
    const std::size_t u = Position(szText);
    if (u == std::string::npos)
        return -1;
    long iFrame = -1;
    for (const auto& x : m_axLineFrames)
        if (x.first <= u)
            iFrame = long(x.second);
    return iFrame;
}

long ScenarioRun::FrameAt(std::size_t uOffset) const
{
    // Finds the first line that starts after uOffset; the one before it holds the offset. With
    // lines starting at 0, 40 and 90, offset 40 lands on 90 and steps back to 40. An offset before
    // the first line has no frame and gives -1.
    const auto it = std::upper_bound(m_axLineFrames.begin(), m_axLineFrames.end(), uOffset,
                                     [](std::size_t u, const auto& x) { return u < x.first; });
    return it == m_axLineFrames.begin() ? -1 : long(std::prev(it)->second);
}

// The first entry of that name counts, so for a step added with Always this is the first time it
// acted. -1 means the step did not act, which is how a test sees that a scenario got stuck.
long ScenarioRun::StepFrame(const std::string& szStep) const
{
    for (const auto& x : m_axSteps)
        if (x.first == szStep)
            return x.second;
    return -1;
}

// Meant for failure messages: the steps in the order they acted, so the last one named shows how
// far the run came.
std::string ScenarioRun::StepsTaken() const
{
    std::string sz = "steps taken:";
    for (const auto& x : m_axSteps)
        sz += " " + x.first + " (frame " + std::to_string(x.second) + ")";
    return sz;
}

bool ScenarioRun::Printed(const std::string& szText) const { return Position(szText) != std::string::npos; }

// Counts lines, not matches: a line that holds the text twice adds one.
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

// The value printed last. An empty string can mean that the variable was not printed or that its
// last value was an empty text; Values tells the two apart.
std::string ScenarioRun::Value(const std::string& szVariable) const
{
    const std::vector<std::string> axValues = Values(szVariable);
    return axValues.empty() ? std::string() : axValues.back();
}

// Takes the lines that begin with the name and a colon, in the order printed. For "Game.Deaths: 3"
// the prefix is 12 characters and the blank after it one more, so the value starts at 13 and is
// "3". The colon in the prefix keeps a longer name with the same beginning from matching.
std::vector<std::string> ScenarioRun::Values(const std::string& szVariable) const
{
    std::vector<std::string> axValues;
    const std::string szPrefix = szVariable + ":";
    std::istringstream xLines(m_szOutput);
    std::string szLine;
    while (std::getline(xLines, szLine))
    {
        if (szLine.compare(0, szPrefix.size(), szPrefix) != 0)
            continue;
        // An empty text prints as the name and the colon alone.
        const std::size_t uValue = szPrefix.size() + (szLine.size() > szPrefix.size() && szLine[szPrefix.size()] == ' ');
        // uValue is at most the line's length, where substr still gives an empty string and does
        // not throw.
        axValues.push_back(szLine.substr(uValue));
    }
    return axValues;
}

// uLine is the offset where the line starts. rafAt can be partly written when fewer than three
// numbers are read, so it counts only when the result is true.
bool ScenarioRun::PlaceOnLine(std::size_t uLine, float (&rafAt)[3]) const
{
    const std::size_t uEnd = m_szOutput.find('\n', uLine);
    const std::size_t uAt = m_szOutput.find(" at (", uLine);
    // A match past the line's end belongs to a later line and is refused. On a last line without a
    // newline uEnd is npos, which is larger than any match.
    return uAt != std::string::npos && uAt < uEnd &&
           std::sscanf(m_szOutput.c_str() + uAt, " at (%f, %f, %f)", &rafAt[0], &rafAt[1], &rafAt[2]) == 3;
}

// Searches backwards for the latest line that begins with szWho and holds a place, passing over
// such lines without one. Lines that start before uFrom do not count.
bool ScenarioRun::LastPlace(const std::string& szWho, float (&rafAt)[3], std::size_t uFrom) const
{
    // The newline in front ties szWho to the start of a line, so the very first line of the output
    // is not considered. At u == 0 the walk has to stop: u - 1 would wrap round to npos and search
    // the whole text again.
    for (std::size_t u = m_szOutput.rfind("\n" + szWho); u != std::string::npos && u + 1 >= uFrom;
         u = u == 0 ? std::string::npos : m_szOutput.rfind("\n" + szWho, u - 1))
    {
        if (PlaceOnLine(u + 1, rafAt))
            return true;
    }
    return false;
}

std::vector<std::array<float, 3>> ScenarioRun::Places(const std::string& szWho, std::size_t uFrom) const
{
    std::vector<std::array<float, 3>> axPlaces;
    float afAt[3];
    // Starts one character early, so that the newline just before uFrom is found and a line
    // starting exactly at uFrom is taken in.
    for (std::size_t u = m_szOutput.find("\n" + szWho, uFrom == 0 ? 0 : uFrom - 1); u != std::string::npos;
         u = m_szOutput.find("\n" + szWho, u + 1))
    {
        if (PlaceOnLine(u + 1, afAt))
            axPlaces.push_back({afAt[0], afAt[1], afAt[2]});
    }
    return axPlaces;
}

// Run notes a shot's path before the program starts, so the file's existence is what shows that
// the frame was written. Gives an empty string for an unknown shot or one that was not reached.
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

Scenario::Scenario(std::string szName) : m_szName(std::move(szName)), m_szClock(SCENARIO_CLOCK) {}

Scenario::~Scenario() = default;

// The length is counted from m_uFrom as it stands now: From(100) and then Frames(50) ends at frame
// 150, while the other order ends at 50.
Scenario& Scenario::Frames(uint32_t uFrames)
{
    m_uFrames = m_uFrom + uFrames;
    return *this;
}

// Shifts the calls made after it. Lines already added carry absolute frames and stay where they
// are.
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

// The line goes in as it is: the frame at its front is absolute and m_uFrom is not added. The
// other input methods add it before they come here.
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
    // Stick(5, 1, 0) on channel 0 with m_uFrom at 300 becomes "305 0 stick 1.0000 0.0000".
    return Input(std::to_string(m_uFrom + uFrame) + " " + std::to_string(iChannel) + " stick " + FrameText(fX) + " " +
                 FrameText(fY));
}

// The release comes two frames after the press, so whatever follows a tap on the same button
// should leave that much room.
Scenario& Scenario::Tap(uint32_t uFrame, const std::string& szButtons, int iChannel)
{
    Press(uFrame, szButtons, iChannel);
    return Release(uFrame + 2, szButtons, iChannel);
}

Scenario& Scenario::Console(uint32_t uFrame, const std::string& szCommand)
{
    // The console opens after the keys of its frame are read, so the line is
    // typed on the next one.
    Key(uFrame, "console");
    // Console(100, ...) opens the console at 100, types and confirms at 101 and closes it at 102.
    // The text and the return key share a frame, and they keep this order because the lines are
    // later sorted with a stable sort.
    Input(std::to_string(m_uFrom + uFrame + 1) + " 0 type " + szCommand);
    Key(uFrame + 1, "return");
    return Key(uFrame + 2, "console");
}

Scenario& Scenario::Key(uint32_t uFrame, const std::string& szKey)
{
    return Input(std::to_string(m_uFrom + uFrame) + " 0 key " + szKey);
}

// Shots are handed over as program arguments at the start, so one asked for by a step while the
// program runs comes too late; RunWithShots covers that case. The name is also the file's name in
// the scratch folder, so it should be unique within a scenario.
Scenario& Scenario::Shot(uint32_t uFrame, const std::string& szShot)
{
    m_axShots.emplace_back(m_uFrom + uFrame, szShot);
    return *this;
}

// With a path given, what the program saves there can be found by a later run given the same path.
// Without one the run gets a folder of its own.
Scenario& Scenario::Nand(const std::string& szPath)
{
    m_szNand = szPath;
    return *this;
}

// Needed for ScenarioRun::Sound, which is empty without it.
Scenario& Scenario::Listen()
{
    m_bListen = true;
    return *this;
}

// Real seconds for the whole life of the child, not game time; a long scenario has to raise it
// along with its frames.
Scenario& Scenario::Timeout(int iSeconds)
{
    m_iTimeout = iSeconds;
    return *this;
}

Scenario& Scenario::Clock(long long iSecondsLater)
{
    // Counted from the fixed moment and not from an earlier call: Clock(60) called twice still
    // gives 1768473060.
    m_szClock = std::to_string(std::atoll(SCENARIO_CLOCK) + iSecondsLater);
    return *this;
}

Scenario& Scenario::ConsoleButton(uint32_t uFrame, const std::string& szButton)
{
    return Input(std::to_string(m_uFrom + uFrame) + " 0 " + szButton);
}

// One signal is enough to make the run a steered one, because it has to be sent when the program
// asks about that frame.
Scenario& Scenario::Signal(uint32_t uFrame, int iSignal)
{
    m_axSignals.emplace_back(m_uFrom + uFrame, iSignal);
    return *this;
}

// Steps act in the order added, each once, and a step's condition is not tried until the one
// before has acted. Frames used inside fnActions count from the frame on which the step acts.
Scenario& Scenario::When(const std::string& szStep, Condition fnCondition, Actions fnActions)
{
    m_axSteps.push_back({szStep, std::move(fnCondition), std::move(fnActions)});
    return *this;
}

// The true at the end makes the step stay current after it has acted, so it can act again on later
// frames, once per frame. Steps added behind it are not reached, so it belongs last.
Scenario& Scenario::Always(const std::string& szStep, Condition fnCondition, Actions fnActions)
{
    m_axSteps.push_back({szStep, std::move(fnCondition), std::move(fnActions), true});
    return *this;
}

// Adds uTicks steps that steer and one that ends the walk. A push comes six frames after the last
// step, or at once on arrival; then the pushes left over pass by in the same frame without
// touching the stick, and the last step centres it. If the pushes run out first, the stick keeps
// its last angle and the last step waits for the arrival, holding up the steps after it.
Scenario& Scenario::WalkTo(const std::string& szStep, float fX, float fZ, float fReach, uint32_t uTicks,
                           const std::string& szWho, const std::string& szEndedBy)
{
    // Where the player was last seen to have got to, the stick's angle
    // (clockwise from straight up) and how many pushes in a row it kept, and
    // the camera's heading as the pushes showed it.
    struct Walk
    {
        float afLast[3] = {};
        bool bSeen = false;
        float fStick = 0.0f;
        bool bPushed = false;
        int iSame = 0;
        float fCamera = 0.0f;
        bool bCamera = false;
    };
    // Shared by the pushes, whose functions are copied into the steps and run long after WalkTo
    // has returned.
    const auto pxWalk = std::make_shared<Walk>();
    // Where the output stood at the first push.
    const auto puFrom = std::make_shared<std::size_t>(std::string::npos);
    // A walk ends where the player dies (beaten down, or its move into a
    // death volume): pushed on, it would walk on from where it comes back.
    const std::vector<std::string> axEnds = {szEndedBy, szWho + "health 0.0", szWho + "move 0x540F6026"};
    // True also when the walk was cut short, and then rafAt has not been filled, so callers use
    // the place only after a false. End texts count from the first push on, which keeps an earlier
    // death from ending this walk. The distance is taken over x and z; height plays no part.
    const auto Arrived = [fX, fZ, fReach, szWho, axEnds, puFrom](const ScenarioRun& r, float (&rafAt)[3]) {
        for (const std::string& szEnd : axEnds)
            if (!szEnd.empty() && *puFrom != std::string::npos && r.Output().find(szEnd, *puFrom) != std::string::npos)
                return true;
        return r.LastPlace(szWho, rafAt) && std::hypot(rafAt[0] - fX, rafAt[2] - fZ) < fReach;
    };
    constexpr uint32_t TICK = 6;
    constexpr float PI = 3.14159265f;
    for (uint32_t k = 0; k < uTicks; ++k)
        When(
            szStep + " push " + std::to_string(k),
            [Arrived](const ScenarioRun& r) {
                float afAt[3];
                return Arrived(r, afAt) || r.Frame() >= r.LastStepFrame() + TICK;
            },
            [pxWalk, Arrived, fX, fZ, szWho, puFrom](Scenario& rx, const ScenarioRun& r) {
                Walk& w = *pxWalk;
                // Set once by the first push; from here on the end texts are looked for.
                if (*puFrom == std::string::npos)
                    *puFrom = r.Output().size();
                float afAt[3];
                // With no place printed yet there is nothing to steer by, and the next push tries
                // again.
                if (Arrived(r, afAt) || !r.LastPlace(szWho, afAt))
                    return;
                // The stick is read against the camera: a push held a while
                // shows the camera's heading (the way it took the player,
                // less the stick's angle).
                if (!w.bSeen || std::hypot(afAt[0] - w.afLast[0], afAt[2] - w.afLast[2]) > 0.45f)
                {
                    // The heading is learnt only after the stick kept its angle for at least two
                    // pushes, as a move made under two angles would point somewhere in between.
                    // Moves under 0.45 leave afLast alone, so that small ones add up until their
                    // direction can be read.
                    if (w.bSeen && w.bPushed && w.iSame >= 1)
                    {
                        // Angles run from +z towards +x. With the stick straight up (0) and a move
                        // from (0, 0) to (1, 0), atan2(1, 0) gives a heading of 1.5708. A target
                        // straight along +z then needs 0 - 1.5708, which is the stick fully to the
                        // left.
                        w.fCamera = std::atan2(afAt[0] - w.afLast[0], afAt[2] - w.afLast[2]) - w.fStick;
                        w.bCamera = true;
                    }
                    std::copy(afAt, afAt + 3, w.afLast);
                    w.bSeen = true;
                }
                // Until the heading is known the stick goes straight up, and that first stretch is
                // what shows it.
                float fStick = 0.0f;
                if (w.bCamera)
                {
                    fStick = std::atan2(fX - afAt[0], fZ - afAt[2]) - w.fCamera;
                    // The difference can be more than one turn out, hence loops. A target at 3.0
                    // with a heading of -2.0 gives 5.0, which becomes -1.2832. Sine and cosine
                    // would not mind, but the comparison with the last angle below needs both in
                    // the same range.
                    while (fStick > PI)
                        fStick -= 2.0f * PI;
                    while (fStick < -PI)
                        fStick += 2.0f * PI;
                }
                // Has to come before fStick and bPushed are overwritten, as it compares with the
                // push before. A change of 0.05 radians or more starts the count again at 0.
                w.iSame = w.bPushed && std::fabs(fStick - w.fStick) < 0.05f ? w.iSame + 1 : 0;
                w.fStick = fStick;
                w.bPushed = true;
                // Frame 0 is the current frame here, since RunSteered sets m_uFrom to it while a
                // step acts.
                rx.Stick(0, std::sin(fStick), std::cos(fStick));
            });
    return When(
        szStep,
        [Arrived](const ScenarioRun& r) {
            float afAt[3];
            return Arrived(r, afAt);
        },
        [](Scenario& rx, const ScenarioRun&) { rx.Stick(0, 0.0f, 0.0f); });
}

// Up to uTries taps, uEvery frames apart, until szLogged is printed; then the remaining tap steps
// pass without tapping. If the text does not come, the closing step stays unmet and the steps
// behind it wait, which a test sees as a StepFrame of -1.
Scenario& Scenario::TapUntil(const std::string& szStep, const std::string& szButtons, const std::string& szLogged,
                             int iChannel, uint32_t uEvery, uint32_t uTries)
{
    // Where the output stood at the first tap.
    const auto puFrom = std::make_shared<std::size_t>(std::string::npos);
    // Text printed before the first tap does not count, even if it is the same.
    const auto Taken = [puFrom, szLogged](const ScenarioRun& r) {
        return *puFrom != std::string::npos && r.Output().find(szLogged, *puFrom) != std::string::npos;
    };
    for (uint32_t k = 0; k < uTries; ++k)
        When(
            szStep + " tap " + std::to_string(k),
            [Taken, k, uEvery](const ScenarioRun& r) {
                return k == 0 || Taken(r) || r.Frame() >= r.LastStepFrame() + uEvery;
            },
            [Taken, puFrom, szButtons, iChannel](Scenario& rx, const ScenarioRun& r) {
                if (*puFrom == std::string::npos)
                    *puFrom = r.Output().size();
                if (!Taken(r))
                    rx.Tap(0, szButtons, iChannel);
            });
    return When(szStep, Taken, [](Scenario&, const ScenarioRun&) {});
}

// For a step that should act as soon as the one before it has, in the same frame.
bool Now(const ScenarioRun&) { return true; }

// Looks at what was printed since the last step acted, because RunSteered moves the mark to the
// end of the output after every step. Two such steps in a row therefore cannot be met by the same
// line.
Scenario::Condition Logged(const std::string& szText)
{
    return [szText](const ScenarioRun& r) { return r.Output().find(szText, r.Mark()) != std::string::npos; };
}

ScenarioRun RunWithShot(const std::function<Scenario()>& fnScenario, const std::string& szStep, int iOffset,
                        const std::string& szShot)
{
    return RunWithShots(fnScenario, {{szStep, iOffset, szShot}});
}

// Plays the scenario twice: once to learn the frames on which the steps or lines fall, then with
// shots at those frames plus their offsets. A step at 500 with an offset of -10 is shot at 490.
// fnScenario builds a new scenario for both runs, as steps such as those of WalkTo hold state that
// the first run uses up.
ScenarioRun RunWithShots(const std::function<Scenario()>& fnScenario, const std::vector<StepShot>& axShots)
{
    ScenarioRun xFirst = fnScenario().Run();
    std::vector<long> aiFrames;
    for (const StepShot& x : axShots)
    {
        aiFrames.push_back(x.szStep.empty() ? xFirst.FrameOfLine(x.szLine) : xFirst.StepFrame(x.szStep));
        // A step that did not act, or an offset reaching before frame 0, ends it here with the
        // first run, which lacks these shots.
        if (aiFrames.back() < 0 || aiFrames.back() + x.iOffset < 0)
            return xFirst;
    }
    Scenario x = fnScenario();
    // The frames found are absolute, while the builder may have left m_uFrom at some other start.
    x.From(0);
    for (std::size_t i = 0; i < axShots.size(); ++i)
        x.Shot(uint32_t(aiFrames[i] + axShots[i].iOffset), axShots[i].szShot);
    ScenarioRun r = x.Run();
    // A shot is at the right moment only if the second run repeats the first, so the frames are
    // checked again.
    for (std::size_t i = 0; i < axShots.size(); ++i)
        EXPECT_EQ(axShots[i].szStep.empty() ? r.FrameOfLine(axShots[i].szLine) : r.StepFrame(axShots[i].szStep),
                  aiFrames[i])
            << "played again the same way\n"
            << r.StepsTaken();
    return r;
}

ScenarioRun Scenario::Run()
{
    ScenarioRun xRun;
    // The run shares ownership of the folder, so the folder object lasts as long as some copy of
    // the run does, for tests that read shots or sound later.
    xRun.m_pxFolder = std::make_shared<ScratchFolder>();
    const ScratchFolder& rxFolder = *xRun.m_pxFolder;
    struct stat xStat;
    if (stat(DiscPath().c_str(), &xStat) != 0)
    {
        xRun.m_szOutput = "no demo disc at " + DiscPath() + ": ./build.sh writes it before the tests run\n";
        return xRun;
    }

    // The script: remote and pod on channel 0 from the start, then the
    // scenario's lines in frame order.
    std::vector<std::string> axLines = m_axInput;
    // Stable, so lines of the same frame keep the order in which they were added.
    std::stable_sort(axLines.begin(), axLines.end(),
                     [](const std::string& a, const std::string& b) { return LineFrame(a) < LineFrame(b); });
    std::string szScript = "doskpad 1\n0 0 connect pod\n";
    // A steered run's script holds just the two opening lines; the scenario's own go over the
    // pipe, and would be played twice if they stood here as well.
    const bool bSteered = !m_axSteps.empty() || !m_axSignals.empty();
    if (!bSteered)
        for (const std::string& sz : axLines)
            szScript += sz + "\n";
    const std::string szScriptPath = rxFolder.File("input.txt");
    // The unnamed stream closes at the end of this statement, so the script is fully written
    // before the program is started.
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
    // The scenario's own arguments follow the built-in ones, in the order they were given.
    axArgs.insert(axArgs.end(), m_axArgs.begin(), m_axArgs.end());
    if (bSteered)
    {
        axArgs.push_back("--steer");
        return RunSteered(std::move(xRun), axArgs);
    }

    const std::string szLog = rxFolder.File("output.txt");
    xRun.m_iStatus = RunProgram(axArgs, szLog, m_iTimeout, m_szClock);
    std::ifstream xLog(szLog, std::ios::binary);
    std::ostringstream xText;
    xText << xLog.rdbuf();
    xRun.m_szOutput = xText.str();
    if (xRun.m_iStatus < 0)
        xRun.m_szOutput += "\n[scenario " + m_szName + ": the program did not end by itself in time]\n";
    return xRun;
}

// The program prints a question for a frame and gets back the lines due, closed by an empty line.
// What it prints between two questions is thus known to belong to the earlier one's frame, and
// conditions see the output up to the question. The scenario's own lists are put back after every
// step.
ScenarioRun Scenario::RunSteered(ScenarioRun xRun, const std::vector<std::string>& axArgs)
{
    // The lines still to be sent, in frame order.
    std::vector<std::string> axPending = m_axInput;
    const auto Sort = [&axPending]() {
        std::stable_sort(axPending.begin(), axPending.end(),
                         [](const std::string& a, const std::string& b) { return LineFrame(a) < LineFrame(b); });
    };
    Sort();
    // The signals still to be sent; steps may add more.
    std::vector<std::pair<uint32_t, int>> axSignals = m_axSignals;
    std::vector<char*> apArgs;
    for (const std::string& sz : axArgs)
        apArgs.push_back(const_cast<char*>(sz.c_str()));
    apArgs.push_back(nullptr);
    Environment xEnvironment(m_szClock);
    // A program that ends early must not end the test with it.
    signal(SIGPIPE, SIG_IGN);
    // Close-on-exec shuts these four ends in the program, while the copies made by dup2 stay open.
    // The program must not keep the writing end of its own input, or it would not see that input
    // end.
    int aiInput[2] = {-1, -1}, aiOutput[2] = {-1, -1};
    if (pipe2(aiInput, O_CLOEXEC) != 0 || pipe2(aiOutput, O_CLOEXEC) != 0)
    {
        xRun.m_szOutput = "[scenario " + m_szName + ": no pipes]\n";
        return xRun;
    }
    const pid_t iChild = fork();
    if (iChild == 0)
    {
        dup2(aiInput[0], 0);
        dup2(aiOutput[1], 1);
        dup2(aiOutput[1], 2);
        execve(apArgs[0], apArgs.data(), xEnvironment.Entries());
        _exit(127);
    }
    // The test gives up the child's ends. With aiOutput[1] still open here, the read below would
    // not report the end of the output when the program is gone.
    close(aiInput[0]);
    close(aiOutput[1]);
    if (iChild < 0)
    {
        close(aiInput[1]);
        close(aiOutput[0]);
        xRun.m_szOutput = "[scenario " + m_szName + ": cannot start the program]\n";
        return xRun;
    }

    const auto xEnd = std::chrono::steady_clock::now() + std::chrono::seconds(m_iTimeout);
    std::size_t uStep = 0;
    std::string szLine;
    bool bTimedOut = false;
    const uint32_t uFrom = m_uFrom;
    // Answers the program's question for frame uFrame: the steps whose
    // conditions hold act, then the lines due go, ended by an empty one.
    const auto Answer = [&](uint32_t uFrame) {
        // Set before the conditions run, because they ask for the frame, and lines printed after
        // the answer are noted under it.
        xRun.m_uFrame = uFrame;
        // Several steps can act on one frame: after one has acted, the next condition is tried at
        // once.
        while (uStep < m_axSteps.size() && m_axSteps[uStep].fnCondition(xRun))
        {
            // Actions append to the scenario's own lists; these sizes mark where the new entries
            // begin, so they can be moved to the pending ones and the lists cut back.
            const std::size_t uBefore = m_axInput.size();
            const std::size_t uSignalsBefore = m_axSignals.size();
            // Makes the action's frames count from now: Stick(5, ...) in a step acting at frame
            // 700 is sent for 705.
            m_uFrom = uFrame;
            m_axSteps[uStep].fnActions(*this, xRun);
            xRun.m_axSteps.emplace_back(m_axSteps[uStep].szName, long(uFrame));
            m_uFrom = uFrom;
            axPending.insert(axPending.end(), m_axInput.begin() + std::ptrdiff_t(uBefore), m_axInput.end());
            m_axInput.resize(uBefore);
            axSignals.insert(axSignals.end(), m_axSignals.begin() + std::ptrdiff_t(uSignalsBefore), m_axSignals.end());
            m_axSignals.resize(uSignalsBefore);
            Sort();
            xRun.m_uMark = xRun.m_szOutput.size();
            // Without this break a condition that still holds would keep the loop on this frame
            // for good.
            if (m_axSteps[uStep].bAlways)
                break;
            ++uStep;
        }
        // A signal leaves the list once it is due and has been delivered; if kill fails it is
        // tried again at the next question.
        std::erase_if(axSignals, [&](const std::pair<uint32_t, int>& x) {
            return x.first <= uFrame && kill(iChild, x.second) >= 0;
        });
        std::string szAnswer;
        std::size_t uSent = 0;
        // Takes lines of earlier frames too, so one added late goes out now and is not lost. The
        // loop can stop at the first later line because the list is sorted.
        for (; uSent < axPending.size() && LineFrame(axPending[uSent]) <= uFrame; ++uSent)
            szAnswer += axPending[uSent] + "\n";
        axPending.erase(axPending.begin(), axPending.begin() + std::ptrdiff_t(uSent));
        // The empty line goes out even when nothing is due, as it ends the answer. The result is
        // not needed: if the program is gone, the read loop notices it.
        WriteAll(aiInput[1], szAnswer + "\n");
    };
    for (;;)
    {
        pollfd xPoll = {aiOutput[0], POLLIN, 0};
        // Waits at most 100 ms, so the deadline is checked even while the program prints nothing.
        const int iReady = poll(&xPoll, 1, 100);
        if (iReady < 0 && errno != EINTR)
            break;
        if (std::chrono::steady_clock::now() > xEnd)
        {
            bTimedOut = true;
            break;
        }
        if (iReady <= 0)
            continue;
        char acBlock[65536];
        const ssize_t iRead = read(aiOutput[0], acBlock, sizeof(acBlock));
        if (iRead < 0 && errno == EINTR)
            continue;
        // Zero means that the writing end is closed, normally because the program has ended.
        if (iRead <= 0)
            break;
        for (ssize_t i = 0; i < iRead; ++i)
        {
            // szLine lives outside the read loop, so a line split over two blocks is put together
            // before it is looked at.
            szLine.push_back(acBlock[i]);
            if (acBlock[i] != '\n')
                continue;
            uint32_t uFrame = 0;
            szLine.pop_back();
            // The program's questions stay out of the output.
            if (SteerLine(szLine, uFrame))
                Answer(uFrame);
            else
            {
                // Taken before the text is added, so the offset is where the line starts.
                xRun.m_axLineFrames.emplace_back(xRun.m_szOutput.size(), xRun.m_uFrame);
                xRun.m_szOutput += szLine + "\n";
            }
            szLine.clear();
        }
    }
    // A last line without a newline still belongs to the output, though it gets no frame of its
    // own.
    xRun.m_szOutput += szLine;
    // Closed before the wait below, so a program still reading its input sees the end of it and is
    // not left waiting for an answer.
    close(aiInput[1]);
    close(aiOutput[0]);
    if (bTimedOut)
        kill(iChild, SIGKILL);
    int iStatus = 0;
    while (waitpid(iChild, &iStatus, 0) < 0 && errno == EINTR)
    {
    }
    xRun.m_iStatus = !bTimedOut && WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    // On a finished run Logged then searches the whole output and not just what followed the last
    // step.
    xRun.m_uMark = 0;
    if (bTimedOut)
        xRun.m_szOutput += "\n[scenario " + m_szName + ": the program did not end by itself in time]\n";
    return xRun;
}

// The left channel, the first sample of every stereo pair. The bytes 0x34 0x12 give 0x1234, and an
// incomplete frame at the end is dropped. Empty without Listen, or when the file is missing or
// holds no more than its header.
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

// The Goertzel algorithm: a filter tuned to dHertz runs over the samples, and its last two states
// give the squared strength of that tone. The rate is taken as 32000 samples a second, so 1000 Hz
// makes c about 1.9616. For a steady tone the result grows with the square of both loudness and
// length, so compare values over equal counts. A range past the end is cut short.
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

namespace
{
// The shot against the golden frame: pixels of the region (the whole frame
// when it is empty) that differ by more than 16 in a channel must be at most
// uAllowed, or (uAllowed = npos) at most 0.5 % of the region.
::testing::AssertionResult Compare(const ScenarioRun& rxRun, const std::string& szShot, const std::string& szGolden,
                                   FrameRegion xRegion, std::size_t uAllowed)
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
    // Writes the whole frame as the new golden one, whatever the region, and passes without
    // comparing.
    if (szUpdate != nullptr && std::strcmp(szUpdate, "1") == 0)
    {
        std::filesystem::create_directories(std::filesystem::path(szGoldenPath).parent_path());
        if (!Console::GX::WritePNG(szGoldenPath.c_str(), xActual.data(), iWidth, iHeight))
            return ::testing::AssertionFailure() << "cannot write " << szGoldenPath;
        return ::testing::AssertionSuccess() << "golden frame written: " << szGoldenPath;
    }

    std::vector<uint8_t> xGolden;
    int iGoldenWidth = 0, iGoldenHeight = 0;
    // Starts the failure message and saves the actual frame next to the golden one, so the two can
    // be looked at side by side.
    auto xFail = [&]() -> ::testing::AssertionResult {
        Console::GX::WritePNG(szBeside.c_str(), xActual.data(), iWidth, iHeight);
        return ::testing::AssertionFailure() << "shot '" << szShot << "' differs from " << szGoldenPath
                                             << "; the actual frame is " << szBeside << ": ";
    };
    if (!Console::GX::ReadPNG(szGoldenPath.c_str(), xGolden, iGoldenWidth, iGoldenHeight))
        return xFail() << "no golden frame (DOSK_UPDATE_GOLDEN=1 writes it)";
    if (iGoldenWidth != iWidth || iGoldenHeight != iHeight)
        return xFail() << "size " << iWidth << "x" << iHeight << " against " << iGoldenWidth << "x" << iGoldenHeight;
    if (xRegion.iWidth <= 0 || xRegion.iHeight <= 0)
        xRegion = {0, 0, iWidth, iHeight};
    // Checked before the loops, which index the pixels without looking at the bounds.
    if (xRegion.iX < 0 || xRegion.iY < 0 || xRegion.iX + xRegion.iWidth > iWidth ||
        xRegion.iY + xRegion.iHeight > iHeight)
        return ::testing::AssertionFailure() << "the region lies outside the frame";

    std::size_t uDiffering = 0;
    for (int y = xRegion.iY; y < xRegion.iY + xRegion.iHeight; ++y)
        for (int x = xRegion.iX; x < xRegion.iX + xRegion.iWidth; ++x)
        {
            // Four bytes a pixel, row by row: in a frame 608 wide, x 3 and y 2 start at (2 * 608 +
            // 3) * 4 = 4876. The fourth byte is not compared.
            const std::size_t i = (std::size_t(y) * std::size_t(iWidth) + std::size_t(x)) * 4;
            for (std::size_t c = 0; c < 3; ++c)
            {
                // A difference of exactly 16 passes: 100 against 116 is equal enough, 117 is not.
                if (std::abs(int(xActual[i + c]) - int(xGolden[i + c])) > 16)
                {
                    ++uDiffering;
                    // Leaves after the first channel that differs, so a pixel counts once.
                    break;
                }
            }
        }
    const std::size_t uPixels = std::size_t(xRegion.iWidth) * std::size_t(xRegion.iHeight);
    // The 0.5 % in whole numbers: of 10000 pixels 50 may differ (50 * 200 is not above 10000), and
    // 51 are too many.
    const bool bTooMany = uAllowed == std::string::npos ? uDiffering * 200 > uPixels : uDiffering > uAllowed;
    if (bTooMany)
        return xFail() << uDiffering << " of " << uPixels << " pixels differ in the region at (" << xRegion.iX << ", "
                       << xRegion.iY << ") of " << xRegion.iWidth << "x" << xRegion.iHeight;
    // Removes the picture an earlier failure may have left, which would no longer match the
    // result.
    std::remove(szBeside.c_str());
    return ::testing::AssertionSuccess();
}
} // namespace

::testing::AssertionResult MatchesGolden(const ScenarioRun& rxRun, const std::string& szShot,
                                         const std::string& szGolden)
{
    return Compare(rxRun, szShot, szGolden, FrameRegion(), std::string::npos);
}

::testing::AssertionResult MatchesGoldenRegion(const ScenarioRun& rxRun, const std::string& szShot,
                                               const std::string& szGolden, const FrameRegion& rxRegion,
                                               std::size_t uAllowed)
{
    return Compare(rxRun, szShot, szGolden, rxRegion, uAllowed);
}

// Outside the frame, or for a channel other than 0 to 3, the answer is 0, which cannot be told
// from a dark pixel.
uint32_t Frame::At(int iX, int iY, int iChannel) const
{
    if (iX < 0 || iY < 0 || iX >= iWidth || iY >= iHeight || iChannel < 0 || iChannel > 3)
        return 0;
    return xPixels[(std::size_t(iY) * std::size_t(iWidth) + std::size_t(iX)) * 4 + std::size_t(iChannel)];
}

// False when the shot was not written or cannot be read; look at rxFrame only after a true.
bool ReadFrame(const ScenarioRun& rxRun, const std::string& szShot, Frame& rxFrame)
{
    const std::string szPath = rxRun.FramePath(szShot);
    return !szPath.empty() && Console::GX::ReadPNG(szPath.c_str(), rxFrame.xPixels, rxFrame.iWidth, rxFrame.iHeight);
}
