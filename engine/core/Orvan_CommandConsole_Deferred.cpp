#include "engine/core/Orvan_CommandConsole_Deferred.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_List.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Mutex.h"

#include <algorithm>
#include <string>
#include <vector>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
struct DeferredValue
{
    u32 uKey = 0;
    std::u16string xName;
    std::u16string xValue;
};

// Lines run on the main thread; variables are also registered on the
// level-loading thread.
Orvan_Mutex& DeferredMutex()
{
    static Orvan_Mutex s_xMutex;
    return s_xMutex;
}
std::vector<DeferredValue> g_axDeferred;
bool g_bActive = false;

// A line kept for a name of several words ("AI.Max Attackers 5" kept as
// "AI.Max" and "Attackers 5"): when the name registered is the line's
// start, the entry takes the whole name and the rest as its value.
bool TakeLongerName(DeferredValue& rx, const Orvan_WChar* pszName)
{
    const std::u16string szLine = rx.xName + u' ' + rx.xValue;
    const std::size_t uName = std::char_traits<Orvan_WChar>::length(pszName);
    if (uName <= rx.xName.size() || uName >= szLine.size() || !Orvan_StringUtil::IsWhiteSpace(szLine[uName]) ||
        !Orvan_CommandConsole_HasPrefix(szLine.c_str(), pszName))
        return false;
    std::size_t uValue = uName;
    while (uValue < szLine.size() && Orvan_StringUtil::IsWhiteSpace(szLine[uValue]))
        ++uValue;
    rx.xName.assign(szLine, 0, uName);
    rx.xValue.assign(szLine, uValue);
    return true;
}
bool HasBlank(const Orvan_WChar* psz)
{
    for (; *psz != 0; ++psz)
        if (Orvan_StringUtil::IsWhiteSpace(*psz))
            return true;
    return false;
}
} // namespace

void Orvan_CommandConsole_Deferred::SetActive(bool bActive) { g_bActive = bActive; }

bool Orvan_CommandConsole_Deferred::IsActive() { return g_bActive; }

unsigned int Orvan_CommandConsole_Deferred::GetCount()
{
    Orvan_MutexLock xLock(DeferredMutex());
    return static_cast<unsigned int>(g_axDeferred.size());
}

void Orvan_CommandConsole_Deferred::Defer(const Orvan_WChar* pszName, const Orvan_WChar* pszValue)
{
    if (pszName == nullptr || pszValue == nullptr)
        return;
    const u32 uKey = Orvan_CommandConsole::GetNameKey(pszName);
    Orvan_MutexLock xLock(DeferredMutex());
    // A value of one word for the same name replaces the earlier one. One
    // of several words may hold the rest of a longer name ("AI.Max"
    // "Attackers 5" beside "AI.Max" "Defenders 3"): it is kept beside the
    // others, and the registration takes the last that fits.
    if (!HasBlank(pszValue))
        for (DeferredValue& x : g_axDeferred)
            if (x.uKey == uKey && !HasBlank(x.xValue.c_str()))
            {
                x.xValue = pszValue;
                return;
            }
    g_axDeferred.push_back({uKey, pszName, pszValue});
}

void Orvan_CommandConsole_Deferred::Apply(const Orvan_WChar* pszName)
{
    if (pszName == nullptr)
        return;
    const u32 uKey = Orvan_CommandConsole::GetNameKey(pszName);
    DeferredValue xFound;
    {
        Orvan_MutexLock xLock(DeferredMutex());
        // The name itself, else a line that begins with it; the last
        // given wins and every one it beat goes.
        auto xTaken = [&](DeferredValue& x) { return x.uKey == uKey; };
        if (std::none_of(g_axDeferred.begin(), g_axDeferred.end(), xTaken))
            for (DeferredValue& x : g_axDeferred)
                if (TakeLongerName(x, pszName))
                    x.uKey = uKey;
        const auto itLast = std::find_if(g_axDeferred.rbegin(), g_axDeferred.rend(), xTaken);
        if (itLast == g_axDeferred.rend())
            return;
        xFound = *itLast;
        g_axDeferred.erase(std::remove_if(g_axDeferred.begin(), g_axDeferred.end(), xTaken), g_axDeferred.end());
    }
    bool bSet = false;
    if (!Orvan_CommandConsole_VarRepository::SetValue(xFound.xName.c_str(), xFound.xValue.c_str(), &bSet))
        Orvan_CommandConsole::Printf(u"Variable '%s' was registered read-only: '%s' not set.", xFound.xName.c_str(),
                                     xFound.xValue.c_str());
    else if (bSet)
        Orvan_CommandConsole::Printf(u"Variable '%s' registered: set to '%s'.", xFound.xName.c_str(),
                                     xFound.xValue.c_str());
    else
        Orvan_CommandConsole::Printf(u"Variable '%s' registered: '%s' refused.", xFound.xName.c_str(),
                                     xFound.xValue.c_str());
}

void Orvan_CommandConsole_Deferred::ReportAndClear()
{
    std::vector<DeferredValue> axLeft;
    {
        Orvan_MutexLock xLock(DeferredMutex());
        axLeft.swap(g_axDeferred);
        g_bActive = false;
    }
    for (const DeferredValue& x : axLeft)
        Orvan_CommandConsole::Printf(u"Variable '%s' was never registered: '%s' not set.", x.xName.c_str(),
                                     x.xValue.c_str());
}
