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
    for (DeferredValue& x : g_axDeferred)
    {
        if (x.uKey == uKey)
        {
            x.xValue = pszValue;
            return;
        }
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
        auto it = g_axDeferred.begin();
        while (it != g_axDeferred.end() && it->uKey != uKey)
            ++it;
        if (it == g_axDeferred.end())
            it = std::find_if(g_axDeferred.begin(), g_axDeferred.end(),
                              [&](DeferredValue& x) { return TakeLongerName(x, pszName); });
        if (it == g_axDeferred.end())
            return;
        xFound = *it;
        g_axDeferred.erase(it);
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
