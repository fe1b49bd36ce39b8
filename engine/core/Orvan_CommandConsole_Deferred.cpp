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

bool HasBlank(const Orvan_WChar* psz)
{
    for (; *psz != 0; ++psz)
        if (Orvan_StringUtil::IsWhiteSpace(*psz))
            return true;
    return false;
}

// The line kept (as its first word and the rest, "AI.Max" "Attackers 5")
// read for the name registered: its value when the line is the name and a
// value, else false. The name is the line's first word or a longer start
// that a blank follows. A value of several words is a text variable's
// alone: for a number or a switch the line names a longer variable still
// to come ("AI.Max Attackers"), and waits for it.
bool ValueFor(const DeferredValue& x, u32 uKey, const Orvan_WChar* pszName, bool bText, std::u16string& rszValue)
{
    if (x.uKey == uKey)
        rszValue = x.xValue;
    else
    {
        const std::u16string szLine = x.xName + u' ' + x.xValue;
        const std::size_t uName = std::char_traits<Orvan_WChar>::length(pszName);
        if (uName <= x.xName.size() || uName >= szLine.size() || !Orvan_StringUtil::IsWhiteSpace(szLine[uName]) ||
            !Orvan_CommandConsole_HasPrefix(szLine.c_str(), pszName))
            return false;
        std::size_t uValue = uName;
        while (uValue < szLine.size() && Orvan_StringUtil::IsWhiteSpace(szLine[uValue]))
            ++uValue;
        rszValue.assign(szLine, uValue);
    }
    return bText || !HasBlank(rszValue.c_str());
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
    typedef Orvan_CommandConsole_VarRepository Repo;
    const u32 uKey = Orvan_CommandConsole::GetNameKey(pszName);
    bool bText = false;
    {
        Orvan_CommandConsole::Lock xLock;
        const Repo::Var* pxVar = Repo::Find(uKey);
        bText = pxVar != nullptr && pxVar->m_eType == Repo::Var::TYPE_STRING;
    }
    std::u16string szValue;
    {
        Orvan_MutexLock xLock(DeferredMutex());
        // Of the lines that are the name and a value, the last given wins
        // and every one it beat goes; lines for longer names stay.
        bool bFound = false;
        std::u16string szEach;
        std::vector<DeferredValue> axLeft;
        for (DeferredValue& x : g_axDeferred)
        {
            if (ValueFor(x, uKey, pszName, bText, szEach))
            {
                szValue.swap(szEach);
                bFound = true;
            }
            else
                axLeft.push_back(std::move(x));
        }
        g_axDeferred.swap(axLeft);
        if (!bFound)
            return;
    }
    bool bSet = false;
    if (!Repo::SetValue(pszName, szValue.c_str(), &bSet))
        Orvan_CommandConsole::Printf(u"Variable '%s' was registered read-only: '%s' not set.", pszName, szValue.c_str());
    else if (bSet)
        Orvan_CommandConsole::Printf(u"Variable '%s' registered: set to '%s'.", pszName, szValue.c_str());
    else
        Orvan_CommandConsole::Printf(u"Variable '%s' registered: '%s' refused.", pszName, szValue.c_str());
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
    {
        // A line its first word's variable did not take waited for a
        // longer name.
        bool bFirstWord = false;
        {
            Orvan_CommandConsole::Lock xLock;
            bFirstWord = Orvan_CommandConsole_VarRepository::Find(x.uKey) != nullptr;
        }
        if (bFirstWord)
            Orvan_CommandConsole::Printf(u"No variable named by '%s %s' was registered: nothing set.", x.xName.c_str(),
                                         x.xValue.c_str());
        else
            Orvan_CommandConsole::Printf(u"Variable '%s' was never registered: '%s' not set.", x.xName.c_str(),
                                         x.xValue.c_str());
    }
}
