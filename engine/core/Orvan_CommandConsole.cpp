/*
 * Runs the console: a line of text becomes a command call, a look at a variable or a write to it,
 * and printed lines find their way to the output. Keys build a typed line that Return hands to
 * ParseCommandBuffer, where Execute sends lines from code too. Output goes to the thread's
 * catcher, else to its override, else to the default output with its ring of lines. One mutex
 * stands behind each Lock. EarlyInitialise has to run before anything is registered, since it
 * empties both registries.
 */
#include "engine/core/Orvan_CommandConsole.h"

#include "engine/core/Orvan_CommandConsole_CmdList.h"
#include "engine/core/Orvan_CommandConsole_Deferred.h"
#include "engine/core/Orvan_CommandConsole_IO.h"
#include "engine/core/Orvan_CommandConsole_List.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Mutex.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/core/Orvan_Timers.h"

#include "console/os/Console_OS_Verbose.h"

#include <cstdarg>
#include <cstring>
#include <string>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Taken before any system starts: made on first use.
Orvan_Mutex& ConsoleMutex()
{
    // The mutex has to let its owner lock it again: ShowVariable and TypeCharacter call Printf
    // under a Lock, and printing takes another. With a plain mutex the thread would wait for
    // itself.
    static Orvan_Mutex s_xMutex;
    return s_xMutex;
}

// The output ring: the last 64 lines, oldest at g_uConsoleFirstLineUsed.
Orvan_WChar g_awConsoleBlock[Orvan_CommandConsole::NUM_LINES][Orvan_CommandConsole::LINE_LENGTH];
const Orvan_WChar* g_apwszConsoleContents[Orvan_CommandConsole::NUM_LINES];
// The line k places after the oldest is in slot (first + k) % 64. With 64 lines used and the first
// in slot 10, the newest is in slot (10 + 63) % 64 = 9.
unsigned int g_uConsoleNumLinesUsed = 0;
unsigned int g_uConsoleFirstLineUsed = 0;
unsigned int g_uConsoleLastLineUsed = 0;

// Hands out the slot for a new line with its old text still in it, so the caller must write and
// terminate it. Once the ring is full both ends move on together and the oldest line is given up:
// first 0 and last 63 become 1 and 0.
Orvan_WChar* OpenRingLine()
{
    const unsigned int n = Orvan_CommandConsole::NUM_LINES;
    if (g_uConsoleNumLinesUsed == 0)
    {
        g_uConsoleNumLinesUsed = 1;
        g_uConsoleFirstLineUsed = 0;
        g_uConsoleLastLineUsed = 0;
    }
    else if (g_uConsoleNumLinesUsed < n)
    {
        ++g_uConsoleNumLinesUsed;
        g_uConsoleLastLineUsed = (g_uConsoleLastLineUsed + 1) % n;
    }
    else
    {
        g_uConsoleFirstLineUsed = (g_uConsoleFirstLineUsed + 1) % n;
        g_uConsoleLastLineUsed = (g_uConsoleLastLineUsed + 1) % n;
    }
    return g_awConsoleBlock[g_uConsoleLastLineUsed];
}

// Gets each line that reaches the default output, and null when the ring is cleared, so an
// observer has to test its argument before reading it.
Orvan_CommandConsole::LineObserver g_pfnLineObserver = nullptr;

void ClearRing()
{
    g_uConsoleNumLinesUsed = 0;
    g_uConsoleFirstLineUsed = 0;
    g_uConsoleLastLineUsed = 0;
    if (g_pfnLineObserver != nullptr)
        g_pfnLineObserver(nullptr);
}

Orvan_CommandConsole_IO* g_pxIO = nullptr;
// While this is false, typed characters and keys are dropped. An output object that cannot be
// hidden makes it true from the start.
bool g_bConsoleDown = false;
bool g_bConsoleEnabled = false;
// Per thread: only the thread running a line has its printed lines
// redirected; prints of the loading thread meanwhile still reach the console.
thread_local void (*g_pfnOutputOverride)(const Orvan_WChar*) = nullptr;
// Per thread: a catcher of the lines printed while a file is read.
thread_local void (*t_pfnCatcher)(const Orvan_WChar*) = nullptr;

// The typed line and its history. The line holds more than a line may
// run, so that one typed too long is refused whole when it is run.
std::u16string g_szConsoleInput;
unsigned int g_uConsoleInputCursorPosition = 0;
// Whether characters typed past what the line holds were said to be lost.
bool g_bInputOverflowSaid = false;
std::u16string g_aszConsoleInputHistory[Orvan_CommandConsole::NUM_HISTORY_LINES];
unsigned int g_uConsoleNumInputHistoryLines = 0;
unsigned int g_uConsoleFirstInputHistoryLine = 0;
// The history entry on show, 0 the newest. -1 means that none is, which is also where stepping
// forward past the newest ends.
int g_iConsoleCurInputHistoryEntry = -1;

float g_afLineTimers[Orvan_CommandConsole::NUM_LINE_TIMERS];
unsigned int g_uNumTimedLines = 0;

// Leaves the history itself alone, but browsing starts over, so the next step back shows the
// newest entry. It also allows the message about lost characters again, which is printed once for
// each typed line.
void ClearInputLine()
{
    g_szConsoleInput.clear();
    g_uConsoleInputCursorPosition = 0;
    g_bInputOverflowSaid = false;
    g_iConsoleCurInputHistoryEntry = -1;
}

void RegisterBuiltInCommands();
} // namespace

Orvan_CommandConsole::Lock::Lock() { ConsoleMutex().Lock(); }
Orvan_CommandConsole::Lock::~Lock() { ConsoleMutex().Unlock(); }

// May run again on a live console: the old output object goes, and the ring, the typed line, the
// history count and both registries are emptied. The built-in commands go in after the two
// Shutdown calls, which would otherwise take them out again. Platform_Initialise runs with this
// lock released.
void Orvan_CommandConsole::EarlyInitialise()
{
    {
        Lock xLock;
        delete g_pxIO;
        g_pxIO = Project_CreateIO();
        g_bConsoleDown = g_pxIO != nullptr && !g_pxIO->CanBeHidden();
        g_bConsoleEnabled = true;
        g_pfnOutputOverride = nullptr;
        ClearRing();
        ClearInputLine();
        g_uConsoleNumInputHistoryLines = 0;
        g_uConsoleFirstInputHistoryLine = 0;
        g_uNumTimedLines = 0;
        // Nothing may be registered before this point.
        Orvan_CommandConsole_VarRepository::Shutdown();
        Orvan_CommandConsole_CmdList::Shutdown();
        RegisterBuiltInCommands();
    }
    Platform_Initialise();
}

void Orvan_CommandConsole::LateInitialise() {}

// Unlike EarlyInitialise this keeps the output object, the ring, the typed line and the history.
// The console comes out of it up if the output object can be hidden, and down if it cannot.
void Orvan_CommandConsole::Reset()
{
    Lock xLock;
    Orvan_CommandConsole_VarRepository::Reset();
    Orvan_CommandConsole_CmdList::Reset();
    if (g_pxIO != nullptr)
    {
        g_pxIO->Reset();
        g_bConsoleDown = !g_pxIO->CanBeHidden();
    }
    g_bConsoleEnabled = true;
    g_pfnOutputOverride = nullptr;
}

// Deferred values are reported first, while the output object and the registries still exist.
// Afterwards Update and Render do nothing for want of an output object, but Printf still works,
// through the platform output and the ring.
void Orvan_CommandConsole::Shutdown()
{
    Orvan_CommandConsole_Deferred::ReportAndClear();
    Lock xLock;
    Orvan_CommandConsole_VarRepository::Shutdown();
    Orvan_CommandConsole_CmdList::Shutdown();
    ClearRing();
    delete g_pxIO;
    g_pxIO = nullptr;
    g_bConsoleDown = false;
    g_bConsoleEnabled = false;
}

// Variables are looked up by this number, commands by the name itself, so each lookup of a
// variable has to make its key here.
u32 Orvan_CommandConsole::GetNameKey(const Orvan_WChar* pszName)
{
    // The whole name: two long names with the same start are two names.
    return Orvan_GetHashID(Orvan_Narrowed(pszName).c_str());
}

// The overloads differ in the handler's signature, and each passes the type tag that goes with it;
// tag and signature must agree. This handler takes no parameter, and its one argument asks it to
// print its help instead of acting.
bool Orvan_CommandConsole::AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(bool), REMOVE eRemove,
                                  unsigned int uFlags)
{
    return Orvan_CommandConsole_CmdList::Add(pszName, Orvan_CommandConsole_CmdList::CMD_HELP_ONLY,
                                             Orvan_CommandConsole_CmdList::CmdFn(pfnHandler), eRemove, uFlags);
}

// Handlers with a parameter get three arguments: the value, whether the line gave none, and
// whether only the help is wanted. They must look at the two flags before they use the value.
bool Orvan_CommandConsole::AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(bool, bool, bool), REMOVE eRemove,
                                  unsigned int uFlags, const Parameter& xParameter)
{
    return Orvan_CommandConsole_CmdList::Add(pszName, Orvan_CommandConsole_CmdList::CMD_BOOL,
                                             Orvan_CommandConsole_CmdList::CmdFn(pfnHandler), eRemove, uFlags,
                                             xParameter);
}

bool Orvan_CommandConsole::AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(unsigned int, bool, bool),
                                  REMOVE eRemove, unsigned int uFlags, const Parameter& xParameter)
{
    return Orvan_CommandConsole_CmdList::Add(pszName, Orvan_CommandConsole_CmdList::CMD_UINT,
                                             Orvan_CommandConsole_CmdList::CmdFn(pfnHandler), eRemove, uFlags,
                                             xParameter);
}

bool Orvan_CommandConsole::AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(const char*, bool, bool),
                                  REMOVE eRemove, unsigned int uFlags, const Parameter& xParameter)
{
    return Orvan_CommandConsole_CmdList::Add(pszName, Orvan_CommandConsole_CmdList::CMD_TEXT,
                                             Orvan_CommandConsole_CmdList::CmdFn(pfnHandler), eRemove, uFlags,
                                             xParameter);
}

bool Orvan_CommandConsole::AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(const Orvan_WChar*, bool, bool),
                                  REMOVE eRemove, unsigned int uFlags, const Parameter& xParameter)
{
    return Orvan_CommandConsole_CmdList::Add(pszName, Orvan_CommandConsole_CmdList::CMD_WIDE_TEXT,
                                             Orvan_CommandConsole_CmdList::CmdFn(pfnHandler), eRemove, uFlags,
                                             xParameter);
}

namespace
{
typedef Orvan_CommandConsole_VarRepository::Var Var;

// The record holds a pointer to the caller's own storage, not a copy of the value, so that storage
// must outlive the registration.
bool AddVarOfType(const Orvan_WChar* pszName, Var::TYPE eType, void* pValue, Var::Limit xMin, Var::Limit xMax,
                  Orvan_CommandConsole::REMOVE eRemove, unsigned int uFlags, bool bUnsigned = false)
{
    Var::Data xData;
    xData.pValue = pValue;
    xData.xMin = xMin;
    xData.xMax = xMax;
    xData.uFlags = uFlags;
    xData.bUnsigned = bUnsigned;
    if (!Orvan_CommandConsole_VarRepository::Add(pszName, eType, xData, eRemove, false))
        return false;
    // A value that ParseCommandBuffer deferred for this name is put in now. This has to follow
    // Add, since until then there was no variable to take it.
    Orvan_CommandConsole_Deferred::Apply(pszName);
    return true;
}

Var::Limit IntLimit(i32 i)
{
    Var::Limit x;
    x.i = i;
    return x;
}

Var::Limit FloatLimit(f32 f)
{
    Var::Limit x;
    x.f = f;
    return x;
}
} // namespace

bool Orvan_CommandConsole::AddVar(const Orvan_WChar* pszName, bool* pbValue, REMOVE eRemove, unsigned int uFlags)
{
    return AddVarOfType(pszName, Var::TYPE_BOOL, pbValue, IntLimit(0), IntLimit(0), eRemove, uFlags);
}

bool Orvan_CommandConsole::AddVar(const Orvan_WChar* pszName, int* piValue, int iMin, int iMax, REMOVE eRemove,
                                  unsigned int uFlags)
{
    return AddVarOfType(pszName, Var::TYPE_INT, piValue, IntLimit(iMin), IntLimit(iMax), eRemove, uFlags);
}

bool Orvan_CommandConsole::AddVar(const Orvan_WChar* pszName, unsigned int* puValue, unsigned int uMin,
                                  unsigned int uMax, REMOVE eRemove, unsigned int uFlags)
{
    Var::Limit xMin, xMax;
    xMin.u = uMin;
    xMax.u = uMax;
    // Unsigned variables share TYPE_INT with signed ones. The last argument makes ShowVariable
    // read and print them as unsigned; without it 4000000000 would show as -294967296.
    return AddVarOfType(pszName, Var::TYPE_INT, puValue, xMin, xMax, eRemove, uFlags, true);
}

bool Orvan_CommandConsole::AddVar(const Orvan_WChar* pszName, float* pfValue, float fMin, float fMax, REMOVE eRemove,
                                  unsigned int uFlags)
{
    return AddVarOfType(pszName, Var::TYPE_FLOAT, pfValue, FloatLimit(fMin), FloatLimit(fMax), eRemove, uFlags);
}

bool Orvan_CommandConsole::RemoveCmd(const Orvan_WChar* pszName) { return Orvan_CommandConsole_CmdList::Remove(pszName); }

bool Orvan_CommandConsole::RemoveVar(const Orvan_WChar* pszName)
{
    return Orvan_CommandConsole_VarRepository::Remove(pszName);
}

bool Orvan_CommandConsole::MakeVarReadOnly(const Orvan_WChar* pszName)
{
    return Orvan_CommandConsole_VarRepository::MakeReadOnly(pszName);
}


namespace
{
// A line goes out whole, to the catcher, the override or the console's
// output (standard output whole; the ring keeps what it can show).
void PrintLine(std::u16string szLine)
{
    // White space at the end goes, line breaks included, so a format may end in a newline without
    // leaving a blank line behind.
    while (!szLine.empty() && Orvan_StringUtil::IsWhiteSpace(szLine.back()))
        szLine.pop_back();
    const Orvan_WChar* pwszLine = szLine.c_str();

    // A catcher ends the matter: no override, default output or scrolling follows. It is taken off
    // while it runs, so that a line it prints itself goes on to the override or the console
    // instead of calling it again without end.
    if (void (*const pfnCatcher)(const Orvan_WChar*) = t_pfnCatcher)
    {
        t_pfnCatcher = nullptr;
        pfnCatcher(pwszLine);
        t_pfnCatcher = pfnCatcher;
        return;
    }
    void (*pfnOverride)(const Orvan_WChar*) = g_pfnOutputOverride;
    if (pfnOverride != nullptr)
    {
        // Lines the override prints itself reach the console.
        g_pfnOutputOverride = nullptr;
        pfnOverride(pwszLine);
        g_pfnOutputOverride = pfnOverride;
    }
    else
    {
        Orvan_CommandConsole::DefaultExecuteOutputCallback(pwszLine);
    }
    Orvan_CommandConsole::Lock xLock;
    if (g_pxIO != nullptr)
        g_pxIO->Scroll(true, true);
}
} // namespace

void Orvan_CommandConsole::Printf(const Orvan_WChar* pszFormat, ...)
{
    va_list xArgs;
    va_start(xArgs, pszFormat);
    std::u16string szLine = Orvan_PrintfToString(pszFormat, xArgs);
    va_end(xArgs);
    PrintLine(std::move(szLine));
}

// Catchers nest: each keeps the pointer it replaced, and its destructor puts that back. They must
// therefore end in the reverse order of their making, and on the thread that made them, because
// the pointer is per thread.
Orvan_CommandConsole::CatchLines::CatchLines(void (*pfnCatch)(const Orvan_WChar*)) : m_pfnBefore(t_pfnCatcher)
{
    t_pfnCatcher = pfnCatch;
}

Orvan_CommandConsole::CatchLines::~CatchLines() { t_pfnCatcher = m_pfnBefore; }

// Suspends the catching for as long as it lives, so that this thread can print to its override or
// the console from inside a caught stretch.
Orvan_CommandConsole::CatchLines::PassBy::PassBy() : m_pfnBefore(t_pfnCatcher) { t_pfnCatcher = nullptr; }

Orvan_CommandConsole::CatchLines::PassBy::~PassBy() { t_pfnCatcher = m_pfnBefore; }

void Orvan_CommandConsole::Printf(const char* pszFormat, ...)
{
    // A null format writes nothing: the line is then empty.
    va_list xArgs;
    va_start(xArgs, pszFormat);
    const std::string szLine = Orvan_PrintfToString(pszFormat, xArgs);
    va_end(xArgs);
    PrintLine(Orvan_Widened(szLine.c_str()));
}

// The platform output and the observer get the text whole. After them either the output object's
// own archive or the ring takes it, not both. One lock covers all the steps, so the lines of two
// threads do not mix.
void Orvan_CommandConsole::DefaultExecuteOutputCallback(const Orvan_WChar* pszText)
{
    if (pszText == nullptr)
        pszText = u"";
    Lock xLock;
    Platform_Output(pszText);
    if (g_pfnLineObserver != nullptr)
        g_pfnLineObserver(pszText);
    if (g_pxIO != nullptr && g_pxIO->CanArchiveOutput())
    {
        g_pxIO->AddOutput(pszText);
        return;
    }
    // The ring keeps a line's first LINE_LENGTH - 1 characters, cut into
    // display lines where the output object says they must break.
    Orvan_WChar awKept[LINE_LENGTH];
    unsigned int uKept = 0;
    for (; uKept < LINE_LENGTH - 1 && pszText[uKept] != 0; ++uKept)
        awKept[uKept] = pszText[uKept];
    awKept[uKept] = 0;
    const Orvan_WChar* p = awKept;
    // The test comes last so that an empty text still takes a ring line and shows as a blank one.
    // If the output object breaks after 40 characters, 100 characters become lines of 40, 40 and
    // 20. A split at the very end leaves p on the terminator, which stops the loop.
    do
    {
        const unsigned int uRest = Orvan_StringUtil::Length(p);
        const Orvan_WChar* pSplit = g_pxIO != nullptr ? g_pxIO->GetLineSplitPoint(p) : nullptr;
        const Orvan_WChar* pNext = nullptr;
        unsigned int uTake = uRest;
        if (pSplit != nullptr && pSplit > p && pSplit <= p + uRest)
        {
            uTake = static_cast<unsigned int>(pSplit - p);
            pNext = pSplit;
        }
        else if (pSplit != nullptr)
        {
            // Not even one character fits (or the answer lies outside the
            // text): keep whole lines rather than stall.
            pNext = p + (uRest < LINE_LENGTH - 1 ? uRest : LINE_LENGTH - 1);
        }
        if (uTake > LINE_LENGTH - 1)
            uTake = LINE_LENGTH - 1;
        Orvan_WChar* pwLine = OpenRingLine();
        std::memcpy(pwLine, p, uTake * sizeof(Orvan_WChar));
        pwLine[uTake] = 0;
        p = pNext;
    } while (p != nullptr && *p != 0);
}

// Gives back the observer it replaces, so that the caller can restore it later. Null turns
// observing off.
Orvan_CommandConsole::LineObserver Orvan_CommandConsole::SetLineObserver(LineObserver pfnObserver)
{
    Lock xLock;
    const LineObserver pfnBefore = g_pfnLineObserver;
    g_pfnLineObserver = pfnObserver;
    return pfnBefore;
}

// Line k of the output is entry (first + k) % NUM_LINES, for k below the count. The entries point
// into the ring itself, so their text can change with the next print; a reader that shares the
// console with other threads holds a Lock over this call and its reading.
void Orvan_CommandConsole::GetOutputBfrInfo(const Orvan_WChar* const** pppLines, unsigned int* puFirst,
                                            unsigned int* puCount)
{
    Lock xLock;
    for (unsigned int i = 0; i < NUM_LINES; ++i)
        g_apwszConsoleContents[i] = g_awConsoleBlock[i];
    if (pppLines != nullptr)
        *pppLines = g_apwszConsoleContents;
    if (puFirst != nullptr)
        *puFirst = g_uConsoleFirstLineUsed;
    if (puCount != nullptr)
        *puCount = g_uConsoleNumLinesUsed;
}

// The text is the typed line itself, not a copy: the pointer holds only until the line is next
// edited, cleared or replaced from the history.
void Orvan_CommandConsole::GetInputBfrInfo(const Orvan_WChar** ppszInput, unsigned int* puCursor)
{
    if (ppszInput != nullptr)
        *ppszInput = g_szConsoleInput.c_str();
    if (puCursor != nullptr)
        *puCursor = g_uConsoleInputCursorPosition;
}

Orvan_CommandConsole_IO* Orvan_CommandConsole::GetIO() { return g_pxIO; }

void Orvan_CommandConsole::Update()
{
    Lock xLock;
    if (g_pxIO == nullptr)
        return;
    // An output object that supplies input is read here and the toggle is then not looked at, so
    // such a console does not go up this way. Otherwise the project's hook is asked last, once the
    // toggle and the other conditions hold, and a false from it leaves the console where it is.
    if (g_bConsoleDown)
    {
        if (g_pxIO->CanSupplyInput())
        {
            g_pxIO->GetInput(KeyPressedCallback);
        }
        else if (Project_IsConsoleToggled() && g_pxIO->CanBeHidden() && Project_OnConsoleUp())
        {
            g_bConsoleDown = false;
            g_pxIO->SetDown(false, false);
            ClearInputLine();
        }
    }
    else if (g_bConsoleEnabled && Project_IsConsoleToggled() && Project_OnConsoleDown())
    {
        g_bConsoleDown = true;
        g_pxIO->SetDown(true, false);
        g_uNumTimedLines = 0;
    }

    const unsigned int uTimedBefore = g_uNumTimedLines;
    for (unsigned int i = 0; i < g_uNumTimedLines;)
    {
        g_afLineTimers[i] -= Orvan_Timers::s_fFrameTime;
        if (g_afLineTimers[i] <= 0.0f)
            g_afLineTimers[i] = g_afLineTimers[--g_uNumTimedLines];
        else
            ++i;
    }
    if (g_uNumTimedLines != uTimedBefore)
        g_pxIO->SetPartiallyDown(g_uNumTimedLines, false);

    g_pxIO->Update();
}

void Orvan_CommandConsole::Render()
{
    Orvan_CommandConsole_IO* pxIO = g_pxIO;
    if (pxIO != nullptr)
        pxIO->Render();
}

bool Orvan_CommandConsole::IsConsoleDown() { return g_bConsoleDown; }

namespace
{
bool ParseCommandBuffer(const Orvan_WChar* pszLine, bool bEcho, bool bAddToHistory, bool* pbResult,
                        void (*pfnOutput)(const Orvan_WChar*));

unsigned int InputLength() { return static_cast<unsigned int>(g_szConsoleInput.size()); }

// History entry i, 0 the newest.
void ShowHistoryEntry(int i)
{
    const unsigned int n = Orvan_CommandConsole::NUM_HISTORY_LINES;
    g_iConsoleCurInputHistoryEntry = i;
    // Entry -1 is the empty line past the newest. The others count back in time from the first
    // slot: with n slots and the newest in slot n - 1, entry 1 is in slot 0. The text is copied,
    // so editing it does not change the history.
    if (i < 0)
        g_szConsoleInput.clear();
    else
        g_szConsoleInput = g_aszConsoleInputHistory[(g_uConsoleFirstInputHistoryLine + static_cast<unsigned int>(i)) % n];
    g_uConsoleInputCursorPosition = InputLength();
}
} // namespace

// Takes one UTF-16 unit, so a character made of a surrogate pair needs two calls. Codes below 0x20
// and 0x7F are dropped; editing is done by key, in KeyPressedCallback.
void Orvan_CommandConsole::TypeCharacter(Orvan_WChar c)
{
    Lock xLock;
    if (!g_bConsoleDown || c < 0x20 || c == 0x7F)
        return;
    const unsigned int uLength = InputLength();
    if (uLength >= MOST_INPUT_CHARACTERS)
    {
        // Far past what a line may run: the line will be refused anyway.
        if (!g_bInputOverflowSaid)
            Printf(u"Console: the line typed holds at most %u characters; what is typed past them is not kept",
                   static_cast<unsigned int>(MOST_INPUT_CHARACTERS));
        g_bInputOverflowSaid = true;
        return;
    }
    // Held to the length, as insert needs a position inside the text or at its end. Typing b into
    // "ac" with the cursor at 1 gives "abc" and a cursor of 2.
    const unsigned int uCursor = g_uConsoleInputCursorPosition < uLength ? g_uConsoleInputCursorPosition : uLength;
    g_szConsoleInput.insert(g_szConsoleInput.begin() + uCursor, c);
    g_uConsoleInputCursorPosition = uCursor + 1;
}

// Edits the typed line under the lock. Only Return leaves the switch without returning, with a
// copy of the line, so that what runs no longer depends on the shared string.
void Orvan_CommandConsole::KeyPressedCallback(ORVAN_KEYID eKey)
{
    std::u16string szLine;
    {
        Lock xLock;
        if (!g_bConsoleDown)
            return;
        const unsigned int uLength = InputLength();
        unsigned int& ruCursor = g_uConsoleInputCursorPosition;
        if (ruCursor > uLength)
            ruCursor = uLength;
        switch (eKey)
        {
        case ORVAN_KEYID_CONSOLE_BACKSPACE:
            if (ruCursor == 0)
                return;
            // Backspace is a step left and then a delete: in "abc" with the cursor at 3, it moves
            // to 2 and the shared code below erases the c. At 0 it must stop before this, or the
            // unsigned cursor would wrap.
            --ruCursor;
            [[fallthrough]];
        case ORVAN_KEYID_CONSOLE_DELETE:
            if (ruCursor < uLength)
                g_szConsoleInput.erase(ruCursor, 1);
            return;
        case ORVAN_KEYID_CONSOLE_LEFT:
            ruCursor -= ruCursor > 0 ? 1 : 0;
            return;
        case ORVAN_KEYID_CONSOLE_RIGHT:
            ruCursor += ruCursor < uLength ? 1 : 0;
            return;
        case ORVAN_KEYID_CONSOLE_HOME:
            ruCursor = 0;
            return;
        case ORVAN_KEYID_CONSOLE_END:
            ruCursor = uLength;
            return;
        case ORVAN_KEYID_CONSOLE_HISTORY_BACK:
            // Stops at the oldest entry: with 3 lines kept, entry 2 is the last one shown. What
            // was being typed is replaced and not kept.
            if (g_iConsoleCurInputHistoryEntry + 1 < static_cast<int>(g_uConsoleNumInputHistoryLines))
                ShowHistoryEntry(g_iConsoleCurInputHistoryEntry + 1);
            return;
        case ORVAN_KEYID_CONSOLE_HISTORY_FORWARD:
            if (g_iConsoleCurInputHistoryEntry >= 0)
                ShowHistoryEntry(g_iConsoleCurInputHistoryEntry - 1);
            return;
        case ORVAN_KEYID_CONSOLE_RETURN:
            szLine = g_szConsoleInput;
            break;
        default:
            return;
        }
    }
    // The line runs outside the lock, as lines from the command line do; a
    // line that runs goes into the history from the input line.
    ParseCommandBuffer(szLine.c_str(), true, true, nullptr, nullptr);
    // A line that reached StoreInHistory is already cleared. This one is for the lines that return
    // before it, such as an empty one, a comment or one without a name.
    Lock xLock;
    ClearInputLine();
}

// This setter and the three after it reach only the output object of the moment: with none the
// value is lost, not kept for a later one. They test no range, unlike the FontScale and TextBorder
// commands.
void Orvan_CommandConsole::SetBorderX(float fBorder)
{
    Lock xLock;
    if (g_pxIO != nullptr)
        g_pxIO->SetBorderX(fBorder);
}

void Orvan_CommandConsole::SetFontScale(float fScale)
{
    Lock xLock;
    if (g_pxIO != nullptr)
        g_pxIO->SetTextScale(fScale);
}

void Orvan_CommandConsole::SetTexture(int iTexture)
{
    Lock xLock;
    if (g_pxIO != nullptr)
        g_pxIO->SetTexture(iTexture);
}

void Orvan_CommandConsole::SetBackgroundColour(unsigned int uColour)
{
    Lock xLock;
    if (g_pxIO != nullptr)
        g_pxIO->SetBackgroundColour(uColour);
}

// The command line.

namespace
{
bool IsBlank(Orvan_WChar c) { return c == u' ' || c == u'\t'; }

// Saves the typed line itself, not the text handed to the parser, and then clears it, so only
// lines typed at the console may come here. The first slot steps back round the ring, from 0 to n
// - 1, and once n lines are kept it lands on the oldest, which is overwritten.
void StoreInHistory()
{
    const unsigned int n = Orvan_CommandConsole::NUM_HISTORY_LINES;
    if (g_uConsoleNumInputHistoryLines == 0)
        g_uConsoleFirstInputHistoryLine = 0;
    else
        g_uConsoleFirstInputHistoryLine = (g_uConsoleFirstInputHistoryLine + n - 1) % n;
    if (g_uConsoleNumInputHistoryLines < n)
        ++g_uConsoleNumInputHistoryLines;
    g_aszConsoleInputHistory[g_uConsoleFirstInputHistoryLine] = g_szConsoleInput;
    ClearInputLine();
}

// Shows a variable's value; false when there is no such variable.
bool ShowVariable(const Orvan_WChar* pszName)
{
    typedef Orvan_CommandConsole_VarRepository::Var Var;
    // Covers the lookup and the reading of the value, because the pointer found leads into the
    // shared list.
    Orvan_CommandConsole::Lock xLock;
    const Var* pxVar = Orvan_CommandConsole_VarRepository::Find(Orvan_CommandConsole::GetNameKey(pszName));
    if (pxVar == nullptr)
        return false;
    const void* pValue = pxVar->m_xData.pValue;
    switch (pxVar->m_eType)
    {
    case Var::TYPE_BOOL:
        Orvan_CommandConsole::Printf(u"%s: %s", pxVar->m_pszName, *static_cast<const bool*>(pValue) ? u"true" : u"false");
        break;
    case Var::TYPE_FLOAT:
        Orvan_CommandConsole::Printf(u"%s: %.6f", pxVar->m_pszName,
                                     static_cast<double>(*static_cast<const f32*>(pValue)));
        break;
    case Var::TYPE_INT:
        if (pxVar->m_xData.bUnsigned)
            Orvan_CommandConsole::Printf(u"%s: %u", pxVar->m_pszName, *static_cast<const u32*>(pValue));
        else
            Orvan_CommandConsole::Printf(u"%s: %i", pxVar->m_pszName, *static_cast<const i32*>(pValue));
        break;
    // For a string, xMax.i serves as the size of the buffer in characters: 32 prints at most 31,
    // leaving out the place of the terminator.
    case Var::TYPE_STRING:
        // Never read past the owner's buffer, terminated or not.
        Orvan_CommandConsole::Printf(u"%s: %.*s", pxVar->m_pszName, pxVar->m_xData.xMax.i - 1,
                                     static_cast<const Orvan_WChar*>(pValue));
        break;
    default:
        break;
    }
    return true;
}

// The length of the longest variable name that the line begins with
// (ignoring case) and that a blank or the line's end follows; 0 for none.
// A name of several words ("AI.Max Attackers") is found whole this way.
unsigned int LongestVariableAt(const std::u16string& szLine)
{
    Orvan_CommandConsole::Lock xLock;
    unsigned int uLongest = 0;
    for (const Orvan_CommandConsole_VarRepository::Var* pxVar = Orvan_CommandConsole_VarRepository::s_pxRoot;
         pxVar != nullptr; pxVar = pxVar->m_pxNext)
    {
        const unsigned int uName = Orvan_StringUtil::Length(pxVar->m_pszName);
        // The length tests come first and keep the index inside the text. The test for white space
        // after the name stops a variable "Speed" from matching "SpeedLimit 5". For "AI.Max
        // Attackers 5" a variable "AI.Max Attackers" gives 16, even if another named "AI.Max"
        // exists.
        if (uName <= uLongest || uName > szLine.size() ||
            (uName < szLine.size() && !Orvan_StringUtil::IsWhiteSpace(szLine[uName])) ||
            !Orvan_CommandConsole_HasPrefix(szLine.c_str(), pxVar->m_pszName))
            continue;
        uLongest = uName;
    }
    return uLongest;
}

// The line's name and, after the blanks that follow it, its parameter; the
// line moves past its leading blanks. The name is the first word, or the
// longest variable name the line begins with when the first word names no
// command. False for a line that is empty or a comment, which nothing runs.
bool SplitLine(const Orvan_WChar*& rpszLine, std::u16string& rszName, std::u16string& rszParameter)
{
    const Orvan_WChar* pszLine = rpszLine;
    if (pszLine == nullptr)
        return false;
    while (IsBlank(*pszLine))
        ++pszLine;
    const std::u16string szLine(pszLine);
    if (szLine.empty())
        return false;
    // A comment needs at least one character after its two backslashes; the two alone go on as a
    // name.
    if (szLine.size() > 2 && szLine[0] == u'\\' && szLine[1] == u'\\')
        return false; // a comment
    rpszLine = pszLine;

    std::size_t uStart = 0;
    while (uStart < szLine.size() && Orvan_StringUtil::IsWhiteSpace(szLine[uStart]))
        ++uStart;
    std::size_t uEnd = uStart;
    while (uEnd < szLine.size() && !Orvan_StringUtil::IsWhiteSpace(szLine[uEnd]))
        ++uEnd;
    rszName.assign(szLine, uStart, uEnd - uStart);
    // A command named by the first word wins, and a single word needs no search. In "AI.Max
    // Attackers 5" the first word ends at 6; a variable of 16 characters moves the end to 16, and
    // the parameter is "5". Without that variable the name stays "AI.Max" and the parameter is
    // "Attackers 5".
    if (uEnd > uStart && uEnd < szLine.size() && Orvan_CommandConsole_CmdList::Find(rszName.c_str(), false) == nullptr)
    {
        const std::size_t uVariable = LongestVariableAt(szLine.substr(uStart));
        if (uStart + uVariable > uEnd)
        {
            uEnd = uStart + uVariable;
            rszName.assign(szLine, uStart, uEnd - uStart);
        }
    }
    std::size_t uParameter = uEnd;
    while (uParameter < szLine.size() && Orvan_StringUtil::IsWhiteSpace(szLine[uParameter]))
        ++uParameter;
    rszParameter.assign(szLine, uParameter);
    return true;
}

// The length of the line as UTF-8, counted up to just past the most a line
// may hold.
unsigned int LineBytes(const Orvan_WChar* pszLine)
{
    // Counting stops once the limit is passed, so for a long line the result says only that it is
    // too long, and a huge one costs no more time. A null line counts 0.
    unsigned int uBytes = 0;
    for (const Orvan_WChar* p = pszLine; p != nullptr && *p != 0 && uBytes <= Orvan_CommandConsole::MOST_LINE_BYTES; ++p)
    {
        const unsigned int c = *p;
        // A surrogate pair is one character of 4 bytes. Reading p[1] stays inside the text, since
        // at worst it is the terminator. Half a pair on its own counts 3, like the other units
        // from 0x800 up.
        if (c >= 0xD800 && c <= 0xDBFF && p[1] >= 0xDC00 && p[1] <= 0xDFFF)
        {
            uBytes += 4;
            ++p;
        }
        else
        {
            uBytes += c < 0x80 ? 1 : (c < 0x800 ? 2 : 3);
        }
    }
    return uBytes;
}

// The one line for a line too long to run, naming its start.
void RefuseLongLine(const Orvan_WChar* pszLine)
{
    // Counted in UTF-16 units. Control characters become spaces, so that the report stays on one
    // line.
    constexpr unsigned int SHOWN = 40;
    std::u16string szStart;
    for (const Orvan_WChar* p = pszLine; *p != 0 && szStart.size() < SHOWN; ++p)
        szStart.push_back(*p < u' ' ? u' ' : *p);
    // Not half a character.
    if (!szStart.empty() && szStart.back() >= 0xD800 && szStart.back() <= 0xDBFF)
        szStart.pop_back();
    Orvan_CommandConsole::Printf(u"Console: a line longer than %u bytes is not run (\"%s...\")",
                                 static_cast<unsigned int>(Orvan_CommandConsole::MOST_LINE_BYTES), szStart.c_str());
}

// Returns whether the line was understood, not whether it succeeded: the outcome of a command or
// an assignment goes to pbResult. Lines that are too long, empty, comments or without a name
// return false and leave pbResult unwritten, so a caller that reads it should give it a value
// first.
bool ParseCommandBuffer(const Orvan_WChar* pszLine, bool bEcho, bool bAddToHistory, bool* pbResult,
                        void (*pfnOutput)(const Orvan_WChar*))
{
    typedef Orvan_CommandConsole CC;
    if (LineBytes(pszLine) > CC::MOST_LINE_BYTES)
    {
        // Refused whole; a typed one stays in the history to be mended.
        g_pfnOutputOverride = pfnOutput;
        RefuseLongLine(pszLine);
        if (bAddToHistory)
            StoreInHistory();
        g_pfnOutputOverride = nullptr;
        return false;
    }
    // Name, then everything after the blanks that follow it.
    std::u16string szName, szParameter;
    if (!SplitLine(pszLine, szName, szParameter))
        return false;
    const unsigned int uName = static_cast<unsigned int>(szName.size());
    // White space after the value is no part of it: "TimeScale 2  " passes "2". The trimming has
    // to be done before the pointers below are taken from the strings.
    while (!szParameter.empty() && Orvan_StringUtil::IsWhiteSpace(szParameter.back()))
        szParameter.pop_back();
    const Orvan_WChar* const awName = szName.c_str();
    const Orvan_WChar* const awParameter = szParameter.c_str();

    // Set before the echo, so that pfnOutput gets the echoed line too. Each way out from here has
    // to take it off again, or later prints of this thread would still go there. Null selects the
    // console's own output.
    g_pfnOutputOverride = pfnOutput;
    if (bEcho)
        CC::Printf(u"> %s", pszLine);

    // SplitLine skips blanks and tabs and refuses what is then empty, so a name can be empty only
    // when the line consists of other white space.
    if (uName == 0)
    {
        CC::Printf(u"Syntax error: command \"%ls\" found.", pszLine);
        g_pfnOutputOverride = nullptr;
        return false;
    }

    // Commands come first, so a command hides a variable of the same name. If there is none, a
    // bare name shows the variable and a name with a parameter sets it.
    bool bFound = Orvan_CommandConsole_CmdList::Exec(awName, awParameter, false, pbResult);
    if (!bFound && awParameter[0] == 0)
    {
        bFound = ShowVariable(awName);
        if (pbResult != nullptr)
            *pbResult = bFound;
    }
    else if (!bFound)
    {
        bool bReadOnly = false;
        {
            // The lock ends with this block, before anything is printed or set, so only the copied
            // flag is used afterwards and not the pointer into the list.
            CC::Lock xLock;
            const Orvan_CommandConsole_VarRepository::Var* pxVar =
                Orvan_CommandConsole_VarRepository::Find(CC::GetNameKey(awName));
            bReadOnly = pxVar != nullptr && pxVar->m_bReadOnly;
        }
        if (bReadOnly)
        {
            CC::Printf(u"Variable '%s' is read-only.", awName);
            bFound = true;
        }
        else
        {
            bFound = Orvan_CommandConsole_VarRepository::SetValue(awName, awParameter, pbResult);
        }
        // Only a name that came with a value gets here, since a bare name has nothing to put off.
        // The pair waits until AddVarOfType registers the name, and counting it as found keeps the
        // message about an invalid name away.
        if (!bFound && Orvan_CommandConsole_Deferred::IsActive())
        {
            Orvan_CommandConsole_Deferred::Defer(awName, awParameter);
            CC::Printf(u"Variable '%s' is not registered yet: it takes '%s' when it is.", awName, awParameter);
            bFound = true;
        }
    }
    if (!bFound)
        CC::Printf(u"Invalid command or variable '%s'.", awName);

    // Kept even when the name was not known, so that a mistyped line can be called back and
    // corrected.
    if (bAddToHistory)
        StoreInHistory();
    g_pfnOutputOverride = nullptr;
    return bFound;
}
} // namespace

// Runs a line from code, without echo or history. With pfnOutput given, the lines this thread
// prints during the run go there instead of to the console, unless a catcher takes them first.
bool Orvan_CommandConsole::Execute(const Orvan_WChar* pszLine, bool* pbResult, void (*pfnOutput)(const Orvan_WChar*))
{
    return ParseCommandBuffer(pszLine, false, false, pbResult, pfnOutput);
}

// Answers without running the line. One that is empty or a comment counts as known, as it holds no
// name to object to. While deferring is active, a name with a value counts as known too, because
// running it would put the value off rather than fail.
bool Orvan_CommandConsole::KnowsNameOf(const Orvan_WChar* pszLine)
{
    std::u16string szName, szParameter;
    if (!SplitLine(pszLine, szName, szParameter) || szName.empty())
        return true;
    if (Orvan_CommandConsole_CmdList::Find(szName.c_str(), false) != nullptr)
        return true;
    if (!szParameter.empty() && Orvan_CommandConsole_Deferred::IsActive())
        return true;
    Lock xLock;
    return Orvan_CommandConsole_VarRepository::Find(GetNameKey(szName.c_str())) != nullptr;
}

// The built-in commands.

namespace
{
typedef Orvan_CommandConsole CC;

// Just below 0.3, so that 0.3 itself is taken.
const float MIN_FONT_SCALE = 0.2999999f;
const float MAX_FONT_SCALE = 2.0f;
const float MAX_BORDER = 10.0f;
const float MAX_TIME_SCALE = 3.0f;

// Empties whichever store DefaultExecuteOutputCallback fills: the output object's archive if it
// keeps one, else the ring.
bool ConsoleCmd_Clear(bool bHelp)
{
    if (bHelp)
    {
        CC::Printf(u"Clear");
        CC::Printf(u"    Clears the console.");
        return true;
    }
    CC::Lock xLock;
    if (g_pxIO != nullptr && g_pxIO->CanArchiveOutput())
        g_pxIO->ClearOutput();
    else
        ClearRing();
    return true;
}

// Looks for a command first and for a variable after it. The parameter is all of the line after
// the first word, so a variable name of several words is found whole.
bool ConsoleCmd_Help(const Orvan_WChar* pszName, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        CC::Printf(u"Help");
        CC::Printf(u"    Describes how to use the console.");
        return true;
    }
    if (bNoParameter)
    {
        static const char16_t* const s_apszGuide[] = {
            u"How to use the console:",
            u"",
            u"    Type 'listcmds' for a list of all available commands.",
            u"    Type 'listcmds <prefix>' for a list of commands beginning with <prefix>.",
            u"    Type 'help <command>' or '? <command>' for help with a specific command.",
            u"    Type '<command> [<parameter>]' to execute a command.",
            u"",
            u"    Type 'listvars' for a list of all available variables.",
            u"    Type 'listvars <prefix>' for a list of variables beginning with <prefix>.",
            u"    Type '<var name>' to view the value of a variable.",
            u"    Type '<var name> <value>' to set the value of a variable.",
            u"",
            u"    Type 'keys' for the keys and game controller buttons that play the game.",
        };
        for (const char16_t* pszLine : s_apszGuide)
            CC::Printf(u"%s", pszLine);
        return true;
    }
    // With the help flag set, the handler prints its own description instead of acting. A false
    // here means that no command has the name, and the variables are tried next.
    if (Orvan_CommandConsole_CmdList::Exec(pszName, u"", true, nullptr))
    {
        // And the values its parameter takes.
        std::u16string szAllowed;
        {
            // The text is copied under the lock, so that the printing below needs no pointer into
            // the command list.
            CC::Lock xLock;
            if (const Orvan_CommandConsole_CmdList::Node* pxNode = Orvan_CommandConsole_CmdList::Find(pszName, false))
                szAllowed = Orvan_CommandConsole_CmdList::AllowedLine(*pxNode);
        }
        if (!szAllowed.empty())
            CC::Printf(u"%s", szAllowed.c_str());
        return true;
    }

    typedef Orvan_CommandConsole_VarRepository::Var Var;
    CC::Lock xLock;
    const Var* pxVar = Orvan_CommandConsole_VarRepository::Find(CC::GetNameKey(pszName));
    if (pxVar == nullptr)
    {
        CC::Printf(u"Command '%s' not found.", pszName);
        return false;
    }
    // The help text is narrow, hence the char overload of Printf. Going through %s keeps a percent
    // sign in the text from being read as a conversion.
    if (pxVar->m_pszHelp != nullptr)
        CC::Printf("%s", pxVar->m_pszHelp);
    else
        CC::Printf("no help available for var %S", pszName);
    if (pxVar->m_bReadOnly)
        CC::Printf(u"var is read-only");
    else
        Orvan_CommandConsole_VarRepository::PrintAllowedRange(*pxVar);
    return true;
}

// ListCmds and ListVars: the usage, or the names of the list that begin with
// the prefix (ignoring case).
struct ListTexts
{
    // All four places have to be filled, because the help loop prints each of them.
    const char16_t* apszUsage[4];
    const char16_t* pszNone;
    const char16_t* pszHeader;
};

// Serves both lists, whose entries need only a name and a link to the next. The root comes by
// address, so that it is read under the lock below and not earlier, when the call is made.
template <typename E>
bool ListNames(E* const* ppxRoot, const Orvan_WChar* pszPrefix, bool bHelp, const ListTexts& rxTexts)
{
    if (bHelp)
    {
        for (const char16_t* pszLine : rxTexts.apszUsage)
            CC::Printf(u"%s", pszLine);
        return true;
    }
    CC::Lock xLock;
    if (*ppxRoot == nullptr)
    {
        CC::Printf(u"%s", rxTexts.pszNone);
        return true;
    }
    CC::Printf(u"%s", rxTexts.pszHeader);
    bool bAny = false;
    for (const E* pxEntry = *ppxRoot; pxEntry != nullptr; pxEntry = pxEntry->m_pxNext)
    {
        if (!Orvan_CommandConsole_HasPrefix(pxEntry->m_pszName, pszPrefix))
            continue;
        CC::Printf(u"    %s", pxEntry->m_pszName);
        bAny = true;
    }
    if (!bAny)
        CC::Printf(u"    [none found matching specified prefix]");
    return true;
}

bool ConsoleCmd_ListCmds(const Orvan_WChar* pszPrefix, bool, bool bHelp)
{
    static const ListTexts s_xTexts = {{u"ListCmds [<prefix>]", u"    Lists all available console commands. If the prefix",
                                        u"    parameter is specified then only commands beginning",
                                        u"    with that string are listed."},
                                       u"No commands available.",
                                       u"Available console commands:"};
    return ListNames(&Orvan_CommandConsole_CmdList::s_pxRoot, pszPrefix, bHelp, s_xTexts);
}

bool ConsoleCmd_ListVars(const Orvan_WChar* pszPrefix, bool, bool bHelp)
{
    static const ListTexts s_xTexts = {{u"ListVars [<prefix>]", u"    Lists all available variables. If the prefix",
                                        u"    parameter is specified then only variables beginning",
                                        u"    with that string are listed."},
                                       u"No variables available.",
                                       u"Available variables:"};
    return ListNames(&Orvan_CommandConsole_VarRepository::s_pxRoot, pszPrefix, bHelp, s_xTexts);
}

bool ConsoleCmd_FontScale(float fScale, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        CC::Printf(u"FontScale <float size>");
        CC::Printf(u"    changes the console font scale. Must be between %.1f and %.1f.",
                   static_cast<double>(MIN_FONT_SCALE), static_cast<double>(MAX_FONT_SCALE));
        return true;
    }
    CC::Lock xLock;
    if (g_pxIO == nullptr)
        return false;
    // Has to come before the range test: without a parameter the line has given no scale to judge.
    if (bNoParameter)
    {
        CC::Printf(u"    current font scale is %.1f.", static_cast<double>(g_pxIO->GetTextScale()));
        return true;
    }
    if (fScale >= MIN_FONT_SCALE && fScale <= MAX_FONT_SCALE)
    {
        g_pxIO->SetTextScale(fScale);
        return true;
    }
    CC::Printf(u"value must be between %.1f and %.1f.", static_cast<double>(MIN_FONT_SCALE),
               static_cast<double>(MAX_FONT_SCALE));
    return false;
}

bool ConsoleCmd_Timescale(float fScale, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        CC::Printf(u"TimeScale: sets game time scale");
        return true;
    }
    if (bNoParameter)
    {
        // A system pause shows as 0.00 while the stored scale stays as it is, so a scale set
        // during the pause shows in this query only after it.
        CC::Printf(u"Timescale = %.2f",
                   Orvan_Timers::s_bSystemPause ? 0.0 : static_cast<double>(Orvan_Timers::s_fGameTimeScale));
        return true;
    }
    // The console's reader has refused a value out of [0.0,3.0].
    Orvan_Timers::s_fGameTimeScale = fScale;
    CC::Printf(u"Timescale set to %.2f", static_cast<double>(Orvan_Timers::s_fGameTimeScale));
    return true;
}

// The built-ins are registered by EarlyInitialise alone and Reset does not add them again, so they
// are marked to stay until shutdown.
void AddBuiltIn(const Orvan_WChar* pszName, Orvan_CommandConsole_CmdList::CMDTYPE eType,
                const Orvan_CommandConsole_CmdList::CmdFn& xHandler, const CC::Parameter& xParameter = CC::Parameter())
{
    Orvan_CommandConsole_CmdList::Add(pszName, eType, xHandler, CC::REMOVE_AT_SHUTDOWN, 0, xParameter);
}

void RegisterBuiltInCommands()
{
    // The tag and the handler are paired by hand here, without the help of the AddCmd overloads,
    // so a change to a handler's signature needs the matching tag.
    typedef Orvan_CommandConsole_CmdList L;
    typedef L::CmdFn F;
    AddBuiltIn(u"Clear", L::CMD_HELP_ONLY, F(&ConsoleCmd_Clear));
    AddBuiltIn(u"Help", L::CMD_WIDE_TEXT, F(&ConsoleCmd_Help));
    AddBuiltIn(u"?", L::CMD_WIDE_TEXT, F(&ConsoleCmd_Help));
    AddBuiltIn(u"ListCmds", L::CMD_WIDE_TEXT, F(&ConsoleCmd_ListCmds));
    AddBuiltIn(u"ListVars", L::CMD_WIDE_TEXT, F(&ConsoleCmd_ListVars));
    // The reader reads 0.3 as the float nearest it, which the scale's
    // limit just below 0.3 lets through.
    AddBuiltIn(u"FontScale", L::CMD_FLOAT, F(&ConsoleCmd_FontScale), {.dMin = 0.3f, .dMax = MAX_FONT_SCALE});
    AddBuiltIn(u"TextBorder", L::CMD_FLOAT, F(&CC::ConsoleCmd_SetBorder), {.dMin = 0.0, .dMax = MAX_BORDER});
    AddBuiltIn(u"SetFont", L::CMD_INT, F(&CC::ConsoleCmd_SetFont));
    AddBuiltIn(u"TimeScale", L::CMD_FLOAT, F(&ConsoleCmd_Timescale), {.dMin = 0.0, .dMax = MAX_TIME_SCALE});
}
} // namespace

// Both ends of the range are allowed. The messages spell out 10.0, so they have to change together
// with MAX_BORDER.
bool Orvan_CommandConsole::ConsoleCmd_SetBorder(float fBorder, bool bNoParameter, bool bHelp)
{
    if (bHelp)
    {
        Printf(u"changes the horizontal border. value must be between 0.0 and 10.0");
        return true;
    }
    Lock xLock;
    if (g_pxIO == nullptr)
        return false;
    if (bNoParameter)
    {
        Printf(u"cur border is %.1f.", static_cast<double>(g_pxIO->GetBorderX()));
        return true;
    }
    if (fBorder >= 0.0f && fBorder <= MAX_BORDER)
    {
        g_pxIO->SetBorderX(fBorder);
        return true;
    }
    Printf(u"value must be between 0.0 and 10.0");
    return false;
}

bool Orvan_CommandConsole::ConsoleCmd_SetFont(int iHandle, bool bNoParameter, bool bHelp)
{
    // Without a handle there is nothing to set, so the usage is shown and the call counts as a
    // success.
    if (bHelp || bNoParameter)
    {
        Printf(u"sets font handle. out-of-range values will cause default font to be used");
        return true;
    }
    Lock xLock;
    // The handle is not checked here or limited at registration: the output object judges it, and
    // its answer is the command's result. Without an output object the command fails.
    return g_pxIO != nullptr && g_pxIO->SetFont(iHandle);
}

bool Orvan_CommandConsole::IsVerbose() { return Console::OS::IsVerbose(); }
