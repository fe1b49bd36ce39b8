#include "engine/core/Orvan_CommandConsole.h"

#include "engine/core/Orvan_CommandConsole_CmdList.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"

#include <cstdarg>
#include <cstring>
#include <mutex>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
std::recursive_mutex& ConsoleMutex()
{
    static std::recursive_mutex s_xMutex;
    return s_xMutex;
}

// The output ring: the last 64 lines, oldest at g_uConsoleFirstLineUsed.
Orvan_WChar g_awConsoleBlock[Orvan_CommandConsole::NUM_LINES][Orvan_CommandConsole::LINE_LENGTH];
const Orvan_WChar* g_apwszConsoleContents[Orvan_CommandConsole::NUM_LINES];
unsigned int g_uConsoleNumLinesUsed = 0;
unsigned int g_uConsoleFirstLineUsed = 0;
unsigned int g_uConsoleLastLineUsed = 0;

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

void ClearRing()
{
    g_uConsoleNumLinesUsed = 0;
    g_uConsoleFirstLineUsed = 0;
    g_uConsoleLastLineUsed = 0;
}
} // namespace

Orvan_CommandConsole::Lock::Lock() { ConsoleMutex().lock(); }
Orvan_CommandConsole::Lock::~Lock() { ConsoleMutex().unlock(); }

void Orvan_CommandConsole::EarlyInitialise()
{
    Lock xLock;
    ClearRing();
    // Nothing may be registered before this point.
    Orvan_CommandConsole_VarRepository::Shutdown();
    Orvan_CommandConsole_CmdList::Shutdown();
}

void Orvan_CommandConsole::LateInitialise() {}

void Orvan_CommandConsole::Reset()
{
    Lock xLock;
    Orvan_CommandConsole_VarRepository::Reset();
    Orvan_CommandConsole_CmdList::Reset();
}

void Orvan_CommandConsole::Shutdown()
{
    Lock xLock;
    Orvan_CommandConsole_VarRepository::Shutdown();
    Orvan_CommandConsole_CmdList::Shutdown();
    ClearRing();
}

u32 Orvan_CommandConsole::GetNameKey(const Orvan_WChar* pszName)
{
    char acNarrow[LINE_LENGTH];
    Orvan_PrintfToBfr(acNarrow, "%S", LINE_LENGTH, true, pszName);
    return Orvan_GetHashID(acNarrow);
}

bool Orvan_CommandConsole::AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(bool), REMOVE eRemove,
                                  unsigned int uFlags)
{
    return Orvan_CommandConsole_CmdList::Add(pszName, Orvan_CommandConsole_CmdList::CMD_HELP_ONLY,
                                             Orvan_CommandConsole_CmdList::CmdFn(pfnHandler), eRemove, uFlags);
}

bool Orvan_CommandConsole::AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(bool, bool, bool), REMOVE eRemove,
                                  unsigned int uFlags)
{
    return Orvan_CommandConsole_CmdList::Add(pszName, Orvan_CommandConsole_CmdList::CMD_BOOL,
                                             Orvan_CommandConsole_CmdList::CmdFn(pfnHandler), eRemove, uFlags);
}

bool Orvan_CommandConsole::AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(unsigned int, bool, bool),
                                  REMOVE eRemove, unsigned int uFlags)
{
    return Orvan_CommandConsole_CmdList::Add(pszName, Orvan_CommandConsole_CmdList::CMD_UINT,
                                             Orvan_CommandConsole_CmdList::CmdFn(pfnHandler), eRemove, uFlags);
}

bool Orvan_CommandConsole::AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(const char*, bool, bool),
                                  REMOVE eRemove, unsigned int uFlags)
{
    return Orvan_CommandConsole_CmdList::Add(pszName, Orvan_CommandConsole_CmdList::CMD_TEXT,
                                             Orvan_CommandConsole_CmdList::CmdFn(pfnHandler), eRemove, uFlags);
}

bool Orvan_CommandConsole::AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(const Orvan_WChar*, bool, bool),
                                  REMOVE eRemove, unsigned int uFlags)
{
    return Orvan_CommandConsole_CmdList::Add(pszName, Orvan_CommandConsole_CmdList::CMD_WIDE_TEXT,
                                             Orvan_CommandConsole_CmdList::CmdFn(pfnHandler), eRemove, uFlags);
}

namespace
{
typedef Orvan_CommandConsole_VarRepository::Var Var;

bool AddVarOfType(const Orvan_WChar* pszName, Var::TYPE eType, void* pValue, Var::Limit xMin, Var::Limit xMax,
                  Orvan_CommandConsole::REMOVE eRemove, unsigned int uFlags)
{
    Var::Data xData;
    xData.pValue = pValue;
    xData.xMin = xMin;
    xData.xMax = xMax;
    xData.uFlags = uFlags;
    return Orvan_CommandConsole_VarRepository::Add(pszName, eType, xData, eRemove, false);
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
    return AddVarOfType(pszName, Var::TYPE_INT, puValue, IntLimit(static_cast<i32>(uMin)),
                        IntLimit(static_cast<i32>(uMax)), eRemove, uFlags);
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

void Orvan_CommandConsole::Printf(const Orvan_WChar* pszFormat, ...)
{
    Orvan_WChar awLine[LINE_LENGTH];
    va_list xArgs;
    va_start(xArgs, pszFormat);
    const int iCount = Orvan_PrintfToBfr(awLine, pszFormat, xArgs, LINE_LENGTH, true);
    va_end(xArgs);
    unsigned int uLength = iCount > 0 ? static_cast<unsigned int>(iCount) : 0;
    awLine[uLength] = 0;
    while (uLength > 0 && Orvan_StringUtil::IsWhiteSpace(awLine[uLength - 1]))
        awLine[--uLength] = 0;
    DefaultExecuteOutputCallback(awLine);
}

void Orvan_CommandConsole::Printf(const char* pszFormat, ...)
{
    char acLine[LINE_LENGTH];
    va_list xArgs;
    va_start(xArgs, pszFormat);
    Orvan_PrintfToBfr(acLine, pszFormat, xArgs, LINE_LENGTH, true);
    va_end(xArgs);
    Printf(u"%S", acLine);
}

void Orvan_CommandConsole::DefaultExecuteOutputCallback(const Orvan_WChar* pszText)
{
    Lock xLock;
    Orvan_WChar* pwLine = OpenRingLine();
    unsigned int uLength = 0;
    while (pszText != nullptr && uLength < LINE_LENGTH - 1 && pszText[uLength] != 0)
    {
        pwLine[uLength] = pszText[uLength];
        ++uLength;
    }
    pwLine[uLength] = 0;
}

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
