// Input scripts: per-frame changes of the four channels, read from text.
#include "console/os/Console_OS.h"
#include "console/pad/Console_PAD_Internal.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Console::PAD
{
namespace
{
// ParseScript and ReadScriptFile both hold to this limit and name it in words ("1 MiB") in their
// messages, so a new value needs those texts changed too.
constexpr std::size_t MAX_SCRIPT_BYTES = 1u << 20;
// Room for a type line longer than the console runs, so that the console,
// not the script, refuses it.
constexpr std::size_t MAX_LINE_CHARS = 4096;
// In a steered script this bounds the lines still waiting, not the whole run, since Script_Gather
// erases the lines it has played.
constexpr std::size_t MAX_EVENTS = 100000;
// The last frame a line may name. Script_EndFrame stops counting one past it, so a line for this
// frame is still reached and the counter cannot wrap.
constexpr std::uint32_t MAX_FRAME = 100000000;
constexpr float MAX_ACCELERATION = 8.0f;
// Wider than the picture's own -1 to 1, so that a script can point beside the picture; Apply then
// marks the pointer as not valid.
constexpr float MAX_POINTER = 2.0f;

enum EventKind : unsigned char
{
    EVENT_CONNECT,
    EVENT_DISCONNECT,
    EVENT_PRESS,
    EVENT_RELEASE,
    EVENT_BUTTONS,
    EVENT_STICK,
    EVENT_ACC,
    EVENT_POD_ACC,
    EVENT_POINTER,
    EVENT_TYPE,
    EVENT_KEY,
    EVENT_RESET,
    EVENT_POWER,
};

// One line of a script, parsed. Which of the fields mean something depends on eKind; ParseLine
// leaves the others zero or empty.
struct Event
{
    std::uint32_t uFrame;
    unsigned char ucChannel;
    EventKind eKind;
    unsigned char ucDevice;
    // Button bits for press, release and buttons; for EVENT_KEY it carries a TypedKey value
    // instead.
    std::uint32_t uButtons;
    float afValues[3];
    std::string szText; // typed text
};

struct Script
{
    // A steered script holds only the lines still to play: the rest are
    // dropped as they act, so that a long steered run does not grow.
    std::vector<Event> axEvents;
    // The first event not yet applied. A script that is not steered keeps its played events, so
    // setting this to 0 plays it again from the start.
    std::size_t uNext = 0;
    // The frame of the last line taken: no later line may come before it.
    std::uint32_t uLastFrame = 0;
    // Moved on by Script_EndFrame, not by Script_Gather, so gathering twice within a frame applies
    // no event early.
    std::uint32_t uFrame = 0;
    // Events are changes to these states, which last from frame to frame: a button pressed at
    // frame 10 reads held until a release, buttons or disconnect line, or a restart.
    ChannelState axStates[CHANNEL_COUNT];
    // Stays true after the last event has played and after the steering has ended; ClearScript is
    // what sets it back.
    bool bLoaded = false;
};

Script s_xScript;

// The source of a steered script's lines (-1: none), what has been read of
// its next line, and the frame last asked for.
struct Steering
{
    // Owned here once SetSteering has taken it: EndSteering or the next SetSteering closes it.
    int iDescriptor = -1;
    // May hold several whole lines and the start of another, as one read returns whatever has
    // arrived.
    std::string szPending;
    std::uint32_t uAsked = 0;
    // Needed beside uAsked because frame 0 is a real frame: without it the first request, for
    // frame 0, would look already made.
    bool bAsked = false;
};

Steering s_xSteering;

struct Name
{
    const char* szName;
    std::uint32_t uValue;
};

constexpr Name s_axButtons[] = {
    {"A", BUTTON_A},       {"B", BUTTON_B},         {"C", BUTTON_C},         {"Z", BUTTON_Z},
    {"UP", BUTTON_UP},     {"DOWN", BUTTON_DOWN},   {"LEFT", BUTTON_LEFT},   {"RIGHT", BUTTON_RIGHT},
    {"PLUS", BUTTON_PLUS}, {"MINUS", BUTTON_MINUS}, {"1", BUTTON_1},         {"2", BUTTON_2},
    {"HOME", BUTTON_HOME},
};

constexpr Name s_axKeys[] = {
    {"console", KEY_CONSOLE}, {"return", KEY_RETURN}, {"backspace", KEY_BACKSPACE}, {"delete", KEY_DELETE},
    {"left", KEY_LEFT},       {"right", KEY_RIGHT},   {"home", KEY_HOME},           {"end", KEY_END},
    {"up", KEY_UP},           {"down", KEY_DOWN},
};

constexpr Name s_axDevices[] = {
    {"remote", DEVICE_REMOTE},
    {"pod", DEVICE_POD},
    {"classic", DEVICE_CLASSIC},
    {"other", DEVICE_OTHER},
};

// Folds the letters a to z by hand, so the result does not depend on the locale.
bool EqualNoCase(const std::string& szText, const char* szName)
{
    std::size_t uLength = std::strlen(szName);
    if (szText.size() != uLength)
        return false;
    for (std::size_t i = 0; i < uLength; ++i)
    {
        char a = szText[i];
        char b = szName[i];
        if (a >= 'a' && a <= 'z')
            a = char(a - 'a' + 'A');
        if (b >= 'a' && b <= 'z')
            b = char(b - 'a' + 'A');
        if (a != b)
            return false;
    }
    return true;
}

bool ParseUnsigned(const std::string& szToken, std::uint32_t uMaximum, std::uint32_t& ruValue)
{
    // Ten digits are enough for any 32-bit number, and the largest ten-digit value, 9999999999,
    // cannot overflow the 64-bit sum below, so the range check can wait until the end. Leading
    // zeros count towards the ten.
    if (szToken.empty() || szToken.size() > 10)
        return false;
    std::uint64_t uValue = 0;
    for (char c : szToken)
    {
        if (c < '0' || c > '9')
            return false;
        uValue = uValue * 10 + std::uint64_t(c - '0');
    }
    if (uValue > uMaximum)
        return false;
    ruValue = std::uint32_t(uValue);
    return true;
}

// Plain decimals only: optional sign, digits, optional fraction.
bool ParseFloat(const std::string& szToken, float fLimit, float& rfValue)
{
    std::size_t i = 0;
    if (i < szToken.size() && (szToken[i] == '-' || szToken[i] == '+'))
        ++i;
    // Counted so that a sign or a point alone is refused, while "5." and ".5" both pass.
    std::size_t uDigits = 0;
    bool bPoint = false;
    for (; i < szToken.size(); ++i)
    {
        const char c = szToken[i];
        if (c >= '0' && c <= '9')
            ++uDigits;
        else if (c == '.' && !bPoint)
            bPoint = true;
        else
            return false;
    }
    if (uDigits == 0 || szToken.size() > 32)
        return false;
    // The scan above has already kept out what strtof would also take: spaces, exponents,
    // hexadecimal, "inf" and "nan". Under a locale with another decimal point strtof stops at the
    // '.', and the test of pcEnd then refuses the token instead of taking "0.5" as 0.
    char* pcEnd = nullptr;
    errno = 0;
    const float fValue = std::strtof(szToken.c_str(), &pcEnd);
    if (errno != 0 || pcEnd != szToken.c_str() + szToken.size() || !std::isfinite(fValue) || std::fabs(fValue) > fLimit)
        return false;
    rfValue = fValue;
    return true;
}

// Reads one line's tokens into rxEvent; the message says what is wrong.
bool ParseLine(const std::vector<std::string>& axTokens, Event& rxEvent, const char*& rszError)
{
    // Starts from zeros and an empty text, since press ORs its bits into uButtons and type appends
    // to szText.
    rxEvent = Event();
    if (axTokens.size() < 3)
    {
        rszError = "expected FRAME CHANNEL COMMAND";
        return false;
    }
    std::uint32_t uChannel = 0;
    if (!ParseUnsigned(axTokens[0], MAX_FRAME, rxEvent.uFrame))
    {
        rszError = "bad frame number";
        return false;
    }
    if (!ParseUnsigned(axTokens[1], CHANNEL_COUNT - 1, uChannel))
    {
        rszError = "bad channel (0 to 3)";
        return false;
    }
    rxEvent.ucChannel = static_cast<unsigned char>(uChannel);
    const std::string& szCommand = axTokens[2];
    // Cannot wrap, as fewer than three tokens were refused above.
    const std::size_t uArgs = axTokens.size() - 3;

    // Takes exactly uCount values from the fourth token on. uCount must not exceed the three
    // places of afValues.
    auto ReadFloats = [&](std::size_t uCount, float fLimit) {
        if (uArgs != uCount)
        {
            rszError = "wrong number of values";
            return false;
        }
        for (std::size_t i = 0; i < uCount; ++i)
        {
            if (!ParseFloat(axTokens[3 + i], fLimit, rxEvent.afValues[i]))
            {
                rszError = "bad or out-of-range value";
                return false;
            }
        }
        return true;
    };

    if (szCommand == "connect")
    {
        // A bare "connect" means a remote with nothing plugged in.
        rxEvent.eKind = EVENT_CONNECT;
        rxEvent.ucDevice = DEVICE_REMOTE;
        if (uArgs > 1)
        {
            rszError = "connect takes at most one device";
            return false;
        }
        if (uArgs == 1)
        {
            // Device names must match in case, as the commands do; button and key names need not.
            for (const Name& rxName : s_axDevices)
            {
                if (axTokens[3] == rxName.szName)
                {
                    rxEvent.ucDevice = static_cast<unsigned char>(rxName.uValue);
                    return true;
                }
            }
            rszError = "unknown device";
            return false;
        }
        return true;
    }
    if (szCommand == "disconnect")
    {
        rxEvent.eKind = EVENT_DISCONNECT;
        if (uArgs != 0)
        {
            rszError = "disconnect takes no values";
            return false;
        }
        return true;
    }
    if (szCommand == "press" || szCommand == "release" || szCommand == "buttons")
    {
        rxEvent.eKind = szCommand == "press" ? EVENT_PRESS : szCommand == "release" ? EVENT_RELEASE : EVENT_BUTTONS;
        // "buttons" alone is allowed and means that none is held, as it sets the whole state where
        // press and release change part of it.
        if (uArgs == 0 && rxEvent.eKind != EVENT_BUTTONS)
        {
            rszError = "no button named";
            return false;
        }
        // Names add up: "5 0 press A B" sets both bits in one event. One unknown name refuses the
        // whole line.
        for (std::size_t i = 3; i < axTokens.size(); ++i)
        {
            bool bFound = false;
            for (const Name& rxName : s_axButtons)
            {
                if (EqualNoCase(axTokens[i], rxName.szName))
                {
                    rxEvent.uButtons |= rxName.uValue;
                    bFound = true;
                }
            }
            if (!bFound)
            {
                rszError = "unknown button";
                return false;
            }
        }
        return true;
    }
    if (szCommand == "stick")
    {
        rxEvent.eKind = EVENT_STICK;
        return ReadFloats(2, 1.0f);
    }
    if (szCommand == "acc" || szCommand == "nacc")
    {
        rxEvent.eKind = szCommand == "acc" ? EVENT_ACC : EVENT_POD_ACC;
        return ReadFloats(3, MAX_ACCELERATION);
    }
    if (szCommand == "pointer")
    {
        rxEvent.eKind = EVENT_POINTER;
        return ReadFloats(2, MAX_POINTER);
    }
    if (szCommand == "type")
    {
        rxEvent.eKind = EVENT_TYPE;
        // Tokenize has split the text at its spaces, so it is put together with one space between
        // words: "5 0 type a   b" types "a b". A '#' cannot be typed, because it starts a comment.
        for (std::size_t i = 3; i < axTokens.size(); ++i)
            rxEvent.szText += (i > 3 ? " " : "") + axTokens[i];
        return true;
    }
    if (szCommand == "key")
    {
        rxEvent.eKind = EVENT_KEY;
        for (const Name& rxName : s_axKeys)
        {
            // The count is tested inside the loop, so a missing or second name matches nothing and
            // ends in the same message as an unknown one.
            if (uArgs == 1 && EqualNoCase(axTokens[3], rxName.szName))
            {
                rxEvent.uButtons = rxName.uValue;
                return true;
            }
        }
        rszError = "key takes one key name";
        return false;
    }
    if (szCommand == "reset" || szCommand == "power")
    {
        rxEvent.eKind = szCommand == "reset" ? EVENT_RESET : EVENT_POWER;
        if (uArgs != 0)
        {
            rszError = "reset and power take no values";
            return false;
        }
        return true;
    }
    rszError = "unknown command";
    return false;
}

bool Refuse(const char* szName, unsigned int uLine, const char* szError)
{
    if (uLine != 0)
        Console::OS::Report("Input script %s: line %u: %s\n", szName, uLine, szError);
    else
        Console::OS::Report("Input script %s: %s\n", szName, szError);
    return false;
}

// Changes the state of the event's channel in place. Typed text, keys, reset and power leave that
// state alone and act at once, so applying such an event twice would type or press twice.
void Apply(const Event& rxEvent, ChannelState& rxState)
{
    switch (rxEvent.eKind)
    {
    case EVENT_CONNECT:
        rxState.bConnected = true;
        rxState.ucDeviceType = rxEvent.ucDevice;
        break;
    // The buttons are let go, but stick, accelerations and pointer keep their values and are there
    // again after a later connect.
    case EVENT_DISCONNECT:
        rxState.bConnected = false;
        rxState.uHold = 0;
        break;
    case EVENT_PRESS:
        rxState.uHold |= rxEvent.uButtons;
        break;
    case EVENT_RELEASE:
        rxState.uHold &= ~rxEvent.uButtons;
        break;
    case EVENT_BUTTONS:
        rxState.uHold = rxEvent.uButtons;
        break;
    case EVENT_STICK:
        rxState.xStick = {rxEvent.afValues[0], rxEvent.afValues[1]};
        break;
    case EVENT_ACC:
        rxState.xAcc = {rxEvent.afValues[0], rxEvent.afValues[1], rxEvent.afValues[2]};
        break;
    case EVENT_POD_ACC:
        rxState.xPodAcc = {rxEvent.afValues[0], rxEvent.afValues[1], rxEvent.afValues[2]};
        break;
    case EVENT_POINTER:
        rxState.xPointer = {rxEvent.afValues[0], rxEvent.afValues[1]};
        // The edges count as on the picture: 1 and -1 are valid, while 1.2 and 0 are stored but
        // not valid.
        rxState.bPointerValid = std::fabs(rxEvent.afValues[0]) <= 1.0f && std::fabs(rxEvent.afValues[1]) <= 1.0f;
        break;
    case EVENT_TYPE:
        // The whole text is queued within the one frame. Tokenize has let through printable ASCII
        // alone, so each char is one 16-bit character.
        for (char c : rxEvent.szText)
            PushTyped({char16_t(static_cast<unsigned char>(c)), KEY_NONE});
        break;
    case EVENT_KEY:
        PushTyped({0, static_cast<std::uint16_t>(rxEvent.uButtons)});
        break;
    // The console's own buttons, not the remote's: whatever the channel.
    case EVENT_RESET:
        Console::OS::PressReset();
        break;
    case EVENT_POWER:
        Console::OS::PressPower();
        break;
    }
}
} // namespace

namespace
{
// A line's words (a '#' starts a comment); false with the problem.
bool Tokenize(const char* pcLine, std::size_t uLength, std::vector<std::string>& raxTokens, const char*& rszError)
{
    raxTokens.clear();
    std::string szToken;
    for (std::size_t i = 0; i < uLength; ++i)
    {
        const char c = pcLine[i];
        // Ends the line even within a word: "A#x" gives "A". What follows is not looked at, so a
        // comment may hold characters that are refused elsewhere.
        if (c == '#')
            break;
        if (c == ' ' || c == '\t')
        {
            if (!szToken.empty())
                raxTokens.push_back(szToken);
            szToken.clear();
            continue;
        }
        // The cast matters where char is signed: a byte of 0x80 or more would be negative there,
        // and the upper test is meant to catch it as a large value.
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
        {
            rszError = "character not allowed";
            return false;
        }
        szToken.push_back(c);
    }
    if (!szToken.empty())
        raxTokens.push_back(szToken);
    return true;
}

// Reads a whole script into events; on a broken rule, the line (0 for the
// whole script) and the problem.
bool ParseScript(const void* pData, std::size_t uSize, std::vector<Event>& raxEvents, unsigned int& ruLine,
                 const char*& rszError)
{
    ruLine = 0;
    raxEvents.clear();
    if (pData == nullptr && uSize != 0)
    {
        rszError = "no data";
        return false;
    }
    if (uSize > MAX_SCRIPT_BYTES)
    {
        rszError = "larger than 1 MiB";
        return false;
    }
    const char* pcText = static_cast<const char*>(pData);
    bool bHeader = false;
    // Counts straight into the caller's variable, so that a return on an error leaves the number
    // of the line at fault. Blank and comment lines count too.
    unsigned int& uLine = ruLine;
    std::size_t uPos = 0;
    const auto Fail = [&rszError](const char* szError) {
        rszError = szError;
        return false;
    };
    while (uPos < uSize)
    {
        ++uLine;
        std::size_t uEnd = uPos;
        while (uEnd < uSize && pcText[uEnd] != '\n')
            ++uEnd;
        std::size_t uLength = uEnd - uPos;
        // Takes off the '\r' of a CR LF line end, which Tokenize would refuse as a control
        // character.
        if (uLength > 0 && pcText[uPos + uLength - 1] == '\r')
            --uLength;
        if (uLength > MAX_LINE_CHARS)
            return Fail("line too long");
        std::vector<std::string> axTokens;
        const char* szError = "";
        if (!Tokenize(pcText + uPos, uLength, axTokens, szError))
            return Fail(szError);
        // For a last line without '\n' this lands one past uSize, which still ends the loop.
        uPos = uEnd + 1;
        if (axTokens.empty())
            continue;
        // The header must be the first line that has any words; blank and comment lines may come
        // before it.
        if (!bHeader)
        {
            if (axTokens.size() != 2 || axTokens[0] != "doskpad" || axTokens[1] != "1")
                return Fail("expected \"doskpad 1\"");
            bHeader = true;
            continue;
        }
        Event xEvent;
        if (!ParseLine(axTokens, xEvent, szError))
            return Fail(szError);
        // Frames may repeat, and lines of one frame act in the order written. Script_Gather relies
        // on this order, as it stops at the first event of a later frame.
        if (!raxEvents.empty() && xEvent.uFrame < raxEvents.back().uFrame)
            return Fail("frame before the previous line's");
        if (raxEvents.size() >= MAX_EVENTS)
            return Fail("too many lines");
        raxEvents.push_back(xEvent);
    }
    if (!bHeader)
    {
        uLine = 0;
        return Fail("no \"doskpad 1\" header");
    }
    return true;
}
} // namespace

// Parses into a list of its own and swaps it in only when the whole text is good, so a refused
// script leaves the one already loaded as it was. An accepted one starts at frame 0 with default
// channel states.
bool SetScript(const void* pData, std::size_t uSize, const char* szName)
{
    if (szName == nullptr)
        szName = "(memory)";
    std::vector<Event> axEvents;
    unsigned int uLine = 0;
    const char* szError = "";
    if (!ParseScript(pData, uSize, axEvents, uLine, szError))
        return Refuse(szName, uLine, szError);
    s_xScript.axEvents.swap(axEvents);
    s_xScript.uLastFrame = s_xScript.axEvents.empty() ? 0 : s_xScript.axEvents.back().uFrame;
    s_xScript.bLoaded = true;
    Script_Restart();
    return true;
}

// The same parsing as SetScript, without touching the loaded script. rszProblem is written only on
// failure.
bool CheckScript(const void* pData, std::size_t uSize, std::string& rszProblem)
{
    std::vector<Event> axEvents;
    unsigned int uLine = 0;
    const char* szError = "";
    if (ParseScript(pData, uSize, axEvents, uLine, szError))
        return true;
    rszProblem = uLine != 0 ? "line " + std::to_string(uLine) + ": " + szError : szError;
    return false;
}

bool ReadScriptFile(const char* szPath, std::vector<char>& racData, std::string& rszProblem)
{
    racData.clear();
    if (szPath == nullptr || *szPath == '\0')
    {
        rszProblem = "no file named";
        return false;
    }
    // Without O_NONBLOCK a pipe with no writer would hold the open for ever.
    const int iFile = open(szPath, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (iFile < 0)
    {
        rszProblem = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    // Asks about the open descriptor, not the path, so that the answer is for the very file that
    // is read below.
    struct stat xInfo;
    bool bOk = false;
    if (fstat(iFile, &xInfo) != 0)
        rszProblem = std::string("cannot be read: ") + std::strerror(errno);
    else if (S_ISDIR(xInfo.st_mode))
        rszProblem = "is a folder, not a file";
    else if (!S_ISREG(xInfo.st_mode))
        rszProblem = "is not a plain file (a pipe, socket or device)";
    else if (static_cast<std::uint64_t>(xInfo.st_size) > MAX_SCRIPT_BYTES)
        rszProblem = "is larger than 1 MiB";
    else
        bOk = true;
    // The file may grow while it is read: one byte past the limit is enough
    // to tell.
    char acBlock[4096];
    while (bOk)
    {
        const ssize_t iRead = read(iFile, acBlock, sizeof(acBlock));
        if (iRead < 0 && errno == EINTR)
            continue;
        if (iRead < 0)
        {
            rszProblem = std::string("cannot be read: ") + std::strerror(errno);
            bOk = false;
        }
        else if (iRead == 0)
        {
            break;
        }
        else if (racData.size() + std::size_t(iRead) > MAX_SCRIPT_BYTES)
        {
            rszProblem = "is larger than 1 MiB";
            bOk = false;
        }
        else
        {
            racData.insert(racData.end(), acBlock, acBlock + iRead);
        }
    }
    close(iFile);
    // A failure part of the way through leaves the caller no half-read script.
    if (!bOk)
        racData.clear();
    return bOk;
}

bool LoadScript(const char* szPath)
{
    if (szPath == nullptr)
        return false;
    std::vector<char> acData;
    std::string szProblem;
    if (!ReadScriptFile(szPath, acData, szProblem))
        return Refuse(szPath, 0, szProblem.c_str());
    return SetScript(acData.data(), acData.size(), szPath);
}

// Ends the steering first, which closes its descriptor and forgets any unfinished line, and then
// drops the events and puts the channels back to their defaults.
void ClearScript()
{
    SetSteering(-1);
    s_xScript.axEvents.clear();
    s_xScript.axEvents.shrink_to_fit();
    s_xScript.uLastFrame = 0;
    s_xScript.bLoaded = false;
    Script_Restart();
}

bool HasScript() { return s_xScript.bLoaded; }

// A steered script runs while its source is open, even with no event waiting. Once the source has
// closed, or for a script from memory or a file, it runs until the last event has been applied.
bool IsScriptRunning()
{
    return s_xScript.bLoaded && (s_xSteering.iDescriptor >= 0 || s_xScript.uNext < s_xScript.axEvents.size());
}

bool Script_HasScript() { return s_xScript.bLoaded; }

namespace
{
// Ends the steering: the rest of the stream is not read.
void EndSteering()
{
    // The lines already taken stay in s_xScript and still play at their frames.
    close(s_xSteering.iDescriptor);
    s_xSteering.iDescriptor = -1;
    s_xSteering.szPending.clear();
}

// Whether the steering source has something to read, waiting for it while
// no stop is asked for. A stop signal need not interrupt this thread (it
// may go to another, and a read is restarted after it), so the wait looks
// for a stop between short slices; once one is seen, a driver still
// writing (the lines it sent with the signal) is read while it goes on,
// and one that has gone quiet for a moment is waited for no longer.
bool SteeringReadable()
{
    constexpr int SLICE_MS = 50;
    constexpr int QUIET_AFTER_STOP_MS = 200;
    for (;;)
    {
        const bool bStopped = Console::OS::IsStopRequested();
        pollfd xPoll = {s_xSteering.iDescriptor, POLLIN, 0};
        const int iReady = poll(&xPoll, 1, bStopped ? QUIET_AFTER_STOP_MS : SLICE_MS);
        // Also reached when the other end has closed: the read then returns 0 and ReadSteeringLine
        // ends the steering.
        if (iReady > 0)
            return true;
        if (iReady < 0 && errno != EINTR)
            return true; // the read says what is wrong
        // A slice that ran out with no stop seen, or a poll that was interrupted, goes round again
        // and looks for a stop anew.
        if (iReady == 0 && bStopped)
            return false;
    }
}

// The next line from the steering source, without its end; false at the
// end of the stream (or when it cannot be read) or on a stop while it
// waits, either of which ends the steering.
bool ReadSteeringLine(std::string& rszLine)
{
    for (;;)
    {
        // What is left from earlier reads goes first: waiting on the descriptor with a whole line
        // in hand could block for ever on a driver that is itself waiting for an answer.
        const std::size_t uEnd = s_xSteering.szPending.find('\n');
        if (uEnd != std::string::npos)
        {
            rszLine.assign(s_xSteering.szPending, 0, uEnd);
            s_xSteering.szPending.erase(0, uEnd + 1);
            if (!rszLine.empty() && rszLine.back() == '\r')
                rszLine.pop_back();
            return true;
        }
        // A line longer than any the script allows is kept only as long as
        // it takes to refuse it.
        if (s_xSteering.szPending.size() > MAX_LINE_CHARS + 1)
            s_xSteering.szPending.resize(MAX_LINE_CHARS + 1);
        if (!SteeringReadable())
        {
            EndSteering();
            return false;
        }
        char acBlock[256];
        const ssize_t iRead = read(s_xSteering.iDescriptor, acBlock, sizeof(acBlock));
        if (iRead < 0 && errno == EINTR)
            continue;
        // At the end of the stream a last line without its '\n' is dropped with the rest of
        // szPending.
        if (iRead <= 0)
        {
            EndSteering();
            return false;
        }
        s_xSteering.szPending.append(acBlock, std::size_t(iRead));
    }
}

// Says which frame's lines are wanted, then takes lines up to an empty one.
void Steer()
{
    // The driver's cue: it answers with lines for this frame or later ones and then an empty line.
    // The game waits here until that comes, the stream ends or a stop is asked for.
    Console::OS::Report("steer %u\n", s_xScript.uFrame);
    std::string szLine;
    // Only a line with nothing in it ends the batch; one of spaces or a comment is passed over. A
    // refused line is reported and the next one read, where a script file would be refused as a
    // whole. No header is expected.
    while (ReadSteeringLine(szLine) && !szLine.empty())
    {
        std::vector<std::string> axTokens;
        Event xEvent;
        const char* szError = "";
        // ReadSteeringLine cuts an overlong line to no less than MAX_LINE_CHARS + 1 characters, so
        // it still fails here. The one extra leaves room for a '\r' after a line of exactly the
        // limit.
        if (szLine.size() > MAX_LINE_CHARS)
            szError = "line too long";
        else if (Tokenize(szLine.data(), szLine.size(), axTokens, szError) && !axTokens.empty() &&
                 ParseLine(axTokens, xEvent, szError))
        {
            // Compared with the last line taken, not with the current frame. If that line was for
            // frame 5 and the game is at 20, a line for frame 7 is accepted and acts at once, at
            // frame 20.
            if (xEvent.uFrame < s_xScript.uLastFrame)
                szError = "frame before the previous line's";
            else if (s_xScript.axEvents.size() >= MAX_EVENTS)
                szError = "too many lines";
            else
            {
                s_xScript.axEvents.push_back(xEvent);
                s_xScript.uLastFrame = xEvent.uFrame;
                continue;
            }
        }
        else if (axTokens.empty() && *szError == '\0')
            continue;
        Console::OS::Report("Input steering: line refused (%s)\n", szError);
    }
}
} // namespace

// Takes over the descriptor and closes the one it replaces. A negative one just ends the steering
// and returns false, leaving bLoaded and the events as they are.
bool SetSteering(int iDescriptor)
{
    if (s_xSteering.iDescriptor >= 0)
        close(s_xSteering.iDescriptor);
    s_xSteering = Steering();
    if (iDescriptor < 0)
        return false;
    s_xSteering.iDescriptor = iDescriptor;
    // Steering alone counts as a script, so none need be loaded first.
    s_xScript.bLoaded = true;
    return true;
}

bool IsSteered() { return s_xSteering.iDescriptor >= 0; }

// Gets the lines for this frame if steered, applies every event that is due, and copies out the
// channel states. With no event due the states are those of the frame before.
void Script_Gather(ChannelState (&raxStates)[CHANNEL_COUNT])
{
    // Asks once for a frame however often it is gathered; a second request would leave the game
    // waiting for lines the driver does not know are wanted.
    if (s_xSteering.iDescriptor >= 0 && (!s_xSteering.bAsked || s_xSteering.uAsked != s_xScript.uFrame))
    {
        s_xSteering.bAsked = true;
        s_xSteering.uAsked = s_xScript.uFrame;
        Steer();
    }
    // Not "equal to": an event whose frame has already gone by must act now, or it would hold up
    // all those behind it.
    while (s_xScript.uNext < s_xScript.axEvents.size() && s_xScript.axEvents[s_xScript.uNext].uFrame <= s_xScript.uFrame)
    {
        const Event& rxEvent = s_xScript.axEvents[s_xScript.uNext++];
        Apply(rxEvent, s_xScript.axStates[rxEvent.ucChannel]);
    }
    // Played lines are erased together after the loop, and uNext goes back to 0 because the
    // indices have moved.
    if (s_xSteering.iDescriptor >= 0 && s_xScript.uNext != 0)
    {
        s_xScript.axEvents.erase(s_xScript.axEvents.begin(),
                                 s_xScript.axEvents.begin() + std::ptrdiff_t(s_xScript.uNext));
        s_xScript.uNext = 0;
    }
    for (int i = 0; i < CHANNEL_COUNT; ++i)
        raxStates[i] = s_xScript.axStates[i];
}

// Changes the lasting state, so the channel stays off until a connect line or a restart; a button
// press does not bring it back.
void Script_Disconnect(int iChannel)
{
    if (iChannel >= 0 && iChannel < CHANNEL_COUNT)
    {
        s_xScript.axStates[iChannel].bConnected = false;
        s_xScript.axStates[iChannel].uHold = 0;
    }
}

// The counter stands still while no script is loaded, and stops at MAX_FRAME + 1, by when every
// event is due.
void Script_EndFrame()
{
    if (s_xScript.bLoaded && s_xScript.uFrame < MAX_FRAME + 1)
        ++s_xScript.uFrame;
}

// Keeps the events, so a script from memory or a file plays again in full; a steered one has only
// its lines not yet played.
void Script_Restart()
{
    s_xScript.uNext = 0;
    s_xScript.uFrame = 0;
    for (ChannelState& rxState : s_xScript.axStates)
        rxState = DefaultChannelState();
}
} // namespace Console::PAD
