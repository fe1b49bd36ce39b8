/*
 * Registers console variables and reads and writes their values by name or by hash. Each variable
 * is held twice: in a name-ordered list that owns the record, and in a hash tree that finds it
 * quickly; both must change together, under the console's lock. The value itself stays in the
 * registrant's memory, reached through m_xData.pValue. The typed setters turn their argument into
 * text and pass it to SetValue, so code and typed input go through the same permission, range and
 * change-flag handling.
 */
#include "engine/core/Orvan_CommandConsole_VarRepository.h"

#include "engine/core/Orvan_CommandConsole_CmdList.h"
#include "engine/core/Orvan_CommandConsole_List.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/entity/Orvan_ClientEntity_ConsoleVar.h"

#include <cstring>
#include <new>
#include <string>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

typedef Orvan_CommandConsole_VarRepository::Var Var;

// Head of the list. The tree only points at its records, so an entry must leave the tree before
// its record is freed.
Var* Orvan_CommandConsole_VarRepository::s_pxRoot = nullptr;
Orvan_TemplateHashTree<Var*> Orvan_CommandConsole_VarRepository::s_xVarTree;

namespace
{
// Frees the record with its name and help text. The storage behind pValue is the registrant's and
// is left alone.
void FreeVar(Var* pxVar)
{
    delete[] pxVar->m_pszName;
    delete[] pxVar->m_pszHelp;
    delete pxVar;
}

// Unlinks a variable, drops its tree entry and frees it.
void RemoveVarAt(Var** ppxLink)
{
    Var* pxVar = *ppxLink;
    *ppxLink = pxVar->m_pxNext;
    // The key is worked out from the name, so this must come before FreeVar. The link already
    // points at the next entry by now, which lets Orvan_CommandConsole_RemoveLevelEntries carry on
    // from the same link.
    Orvan_CommandConsole_VarRepository::s_xVarTree.Remove(Orvan_CommandConsole::GetNameKey(pxVar->m_pszName));
    FreeVar(pxVar);
}

const char* TypeName(Var::TYPE eType)
{
    switch (eType)
    {
    case Var::TYPE_BOOL:
        return "boolean";
    case Var::TYPE_INT:
        return "integer";
    case Var::TYPE_FLOAT:
        return "floating point";
    case Var::TYPE_STRING:
        return "string";
    default:
        return "Var::Invalid";
    }
}

// One line: why the text was refused and, unless the variable's type is
// broken, the values it takes.
void PrintError(const Var& xVar, const Orvan_WChar* pszName, const char* pszReason, bool bWithAllowed)
{
    const std::u16string szAllowed =
        bWithAllowed ? u" " + Orvan_CommandConsole_VarRepository::AllowedLine(xVar) : std::u16string();
    // A string that is too long has already been stored in its cut form, so its message says
    // truncated. The other types kept their old value.
    if (xVar.m_eType == Var::TYPE_STRING)
        Orvan_CommandConsole::Printf(u"Truncated setting of %S variable '%s' because value specified was %S.%s",
                                     TypeName(xVar.m_eType), pszName, pszReason, szAllowed.c_str());
    else
        Orvan_CommandConsole::Printf(u"Could not set %S variable '%s' because value specified was %S.%s",
                                     TypeName(xVar.m_eType), pszName, pszReason, szAllowed.c_str());
}

template <typename V>
void Store(const Var& xVar, V xValue)
{
    // V must be the exact type behind pValue, as nothing checks the cast: bool, f32, u32 or i32,
    // picked by the caller from the variable's type and bUnsigned. An equal value returns early,
    // so the change flag is raised only by a real change.
    V* pStored = static_cast<V*>(xVar.m_xData.pValue);
    if (*pStored == xValue)
        return;
    *pStored = xValue;
    if (xVar.m_pbChanged != nullptr)
        *xVar.m_pbChanged = true;
}

// Returns the reason of a refusal, or null when the text was taken.
const char* WriteFromText(Var& xVar, const Orvan_WChar* pszText, bool* pbWithAllowed)
{
    typedef Orvan_CommandConsole_Value Value;
    *pbWithAllowed = true;
    switch (xVar.m_eType)
    {
    case Var::TYPE_BOOL:
    case Var::TYPE_FLOAT:
    case Var::TYPE_INT:
    {
        Value::Number xValue{};
        switch (Value::Read(pszText, Orvan_CommandConsole_VarRepository::RangeOf(xVar), &xValue))
        {
        case Value::TAKEN:
            break;
        case Value::NEGATIVE:
        case Value::OUT_OF_RANGE:
            return "outside permitted range";
        case Value::MORE_WORDS:
            return "more than one word";
        // Covers EMPTY and NOT_A_VALUE, so setting a number or boolean to an empty text is refused
        // as invalid.
        default:
            return "invalid";
        }
        if (xVar.m_eType == Var::TYPE_BOOL)
            Store(xVar, xValue.u != 0);
        else if (xVar.m_eType == Var::TYPE_FLOAT)
            Store(xVar, xValue.f);
        else if (xVar.m_xData.bUnsigned)
            Store(xVar, xValue.u);
        else
            Store(xVar, xValue.i);
        return nullptr;
    }
    case Var::TYPE_STRING:
    {
        unsigned int uLength = 0;
        const Orvan_WChar* pszValue = Orvan_StringUtil::StripQuotes(pszText, &uLength);
        const unsigned int uCapacity = xVar.m_xData.xMax.u; // at least 1, checked when added
        const char* pszReason = nullptr;
        // The capacity counts the terminator. With a capacity of 8, a text of 10 characters is cut
        // to 7 and the terminator goes to index 7.
        if (uLength + 1 > uCapacity)
        {
            // Too long: the cut text is still stored.
            uLength = uCapacity - 1;
            pszReason = "too long";
        }
        Orvan_WChar* pwStored = static_cast<Orvan_WChar*>(xVar.m_xData.pValue);
        // The terminator is part of the comparison: with "abc" stored and "ab" given the
        // characters match, but index 2 is not 0, so the value counts as changed.
        const bool bSame = std::memcmp(pwStored, pszValue, uLength * sizeof(Orvan_WChar)) == 0 && pwStored[uLength] == 0;
        if (!bSame)
        {
            // memmove, because the text may lie in this same buffer, for example when a pointer
            // from GetUnicodeStringValue is passed back to a setter.
            std::memmove(pwStored, pszValue, uLength * sizeof(Orvan_WChar));
            pwStored[uLength] = 0;
            if (xVar.m_pbChanged != nullptr)
                *xVar.m_pbChanged = true;
        }
        return pszReason;
    }
    case Var::TYPE_INVALID:
        *pbWithAllowed = false;
        return "Trying to set data to an invalid Var Type.";
    default:
        return nullptr;
    }
}
} // namespace

bool Orvan_CommandConsole_VarRepository::Add(const Orvan_WChar* pszName, Var::TYPE eType, const Var::Data& xData,
                                             Orvan_CommandConsole::REMOVE eRemove, bool bNoHandOver)
{
    if (pszName == nullptr || pszName[0] == 0 || xData.pValue == nullptr)
        return false;
    // A string variable needs room for its terminator at least.
    if (eType == Var::TYPE_STRING && xData.xMax.i < 1)
        return false;
    // Held from the name check to the linking, so that two callers cannot both find the name free.
    Orvan_CommandConsole::Lock xLock;
    const u32 uKey = Orvan_CommandConsole::GetNameKey(pszName);
    if (uKey == 0) // stands for no name: lookups never find it
        return false;
    if (Find(uKey) != nullptr)
    {
        // A level entity's variable of this name may hand itself over to code.
        return !bNoHandOver && Orvan_ClientEntity_ConsoleVar::TransferConsoleVarToCode(pszName, eType, xData, eRemove);
    }
    // Commands and variables share one set of names, so an existing command blocks the variable.
    if (Orvan_CommandConsole_CmdList::Find(uKey) != nullptr)
        return false;

    // The record owns a copy of the name, so the caller's string may go away after the call.
    Orvan_WChar* pszCopy = Orvan_StringUtil::Duplicate(pszName);
    Var* pxVar = pszCopy != nullptr ? new (std::nothrow) Var{pszCopy, nullptr, 0, nullptr, eType, eRemove, xData, nullptr}
                                    : nullptr;
    // The tree entry is made before the list is touched. If any allocation fails, only the record
    // and the name copy have to be released, and the list is unchanged.
    Var** ppxSlot = pxVar != nullptr ? s_xVarTree.Insert(uKey) : nullptr;
    if (ppxSlot == nullptr)
    {
        delete pxVar;
        delete[] pszCopy;
        return false;
    }
    *ppxSlot = pxVar;
    Orvan_CommandConsole_LinkOrdered(&s_pxRoot, pxVar);
    return true;
}

bool Orvan_CommandConsole_VarRepository::Remove(const Orvan_WChar* pszName)
{
    if (pszName == nullptr)
        return false;
    Orvan_CommandConsole::Lock xLock;
    // The tree could find the variable but not the link that leads to it, which unlinking needs,
    // so the list is searched. The variable goes whatever its m_eRemove says, and pointers got
    // earlier from Find become invalid.
    Var** ppxLink = Orvan_CommandConsole_FindLink(&s_pxRoot, pszName);
    if (ppxLink == nullptr)
        return false;
    RemoveVarAt(ppxLink);
    return true;
}

bool Orvan_CommandConsole_VarRepository::MakeReadOnly(const Orvan_WChar* pszName)
{
    if (pszName == nullptr)
        return false;
    Orvan_CommandConsole::Lock xLock;
    Var* pxVar = Find(Orvan_CommandConsole::GetNameKey(pszName));
    if (pxVar == nullptr)
        return false;
    // From now on SetValue answers false for this variable, as it does for an unknown name. Code
    // that holds the storage can still write to it directly.
    pxVar->m_bReadOnly = 1;
    return true;
}

Var* Orvan_CommandConsole_VarRepository::Find(unsigned int uHash)
{
    if (uHash == 0)
        return nullptr;
    // Taken again by callers that already hold it, so the lock has to be re-entrant. It ends with
    // this call: a caller that goes on to use the record must hold its own, as the getters below
    // do.
    Orvan_CommandConsole::Lock xLock;
    Var** ppxVar = s_xVarTree.GetDataByHash(uHash, true);
    return ppxVar != nullptr ? *ppxVar : nullptr;
}

Var* Orvan_CommandConsole_VarRepository::Find(const char* pszName)
{
    if (pszName == nullptr)
        return nullptr;
    const std::u16string szName = Orvan_Widened(pszName);
    if (szName.empty())
        return nullptr;
    return Find(Orvan_CommandConsole::GetNameKey(szName.c_str()));
}

bool Orvan_CommandConsole_VarRepository::GetBoolValue(unsigned int uHash)
{
    Orvan_CommandConsole::Lock xLock;
    const Var* pxVar = Find(uHash);
    // No conversion takes place: an unknown hash and a variable of another type both read as
    // false.
    return pxVar != nullptr && pxVar->m_eType == Var::TYPE_BOOL && *static_cast<const bool*>(pxVar->m_xData.pValue);
}

int Orvan_CommandConsole_VarRepository::GetIntValue(unsigned int uHash)
{
    Orvan_CommandConsole::Lock xLock;
    const Var* pxVar = Find(uHash);
    // Unsigned variables are TYPE_INT too and are read here as signed, so a stored 4294967295
    // comes back as -1.
    return (pxVar != nullptr && pxVar->m_eType == Var::TYPE_INT) ? *static_cast<const i32*>(pxVar->m_xData.pValue) : 0;
}

float Orvan_CommandConsole_VarRepository::GetFloatValue(unsigned int uHash)
{
    Orvan_CommandConsole::Lock xLock;
    const Var* pxVar = Find(uHash);
    return (pxVar != nullptr && pxVar->m_eType == Var::TYPE_FLOAT) ? *static_cast<const f32*>(pxVar->m_xData.pValue)
                                                                   : 0.0f;
}

const Orvan_WChar* Orvan_CommandConsole_VarRepository::GetUnicodeStringValue(unsigned int uHash)
{
    Orvan_CommandConsole::Lock xLock;
    const Var* pxVar = Find(uHash);
    // Hands out the live storage, not a copy. The lock is released on return, so a later SetValue
    // may change the text under the caller.
    return (pxVar != nullptr && pxVar->m_eType == Var::TYPE_STRING)
               ? static_cast<const Orvan_WChar*>(pxVar->m_xData.pValue)
               : nullptr;
}

namespace
{
bool SetFromText(const char* pszName, const Orvan_WChar* pszText)
{
    if (pszName == nullptr)
        return false;
    // The whole name: one cut short could be another variable's.
    const std::u16string szName = Orvan_Widened(pszName);
    bool bSuccess = false;
    // SetValue returns whether the name was handled, and bSuccess whether the text was taken; both
    // are needed. A string that had to be cut therefore gives false, although its shortened text
    // is stored.
    return Orvan_CommandConsole_VarRepository::SetValue(szName.c_str(), pszText, &bSuccess) && bSuccess;
}

// Room for any float in "%f" form (the largest has 39 integer digits).
const int VALUE_ROOM = 64;
} // namespace

bool Orvan_CommandConsole_VarRepository::SetBoolValue(const char* pszName, bool bValue)
{
    Orvan_WChar awValue[VALUE_ROOM];
    // Writes "1" or "0", which an integer or float variable accepts as well if its range allows
    // it: the variable's type decides, not the setter's.
    Orvan_PrintfToBfr(awValue, u"%d", VALUE_ROOM, true, bValue ? 1 : 0);
    return SetFromText(pszName, awValue);
}

bool Orvan_CommandConsole_VarRepository::SetIntValue(const char* pszName, int iValue)
{
    Orvan_WChar awValue[VALUE_ROOM];
    // A number outside the variable's range is refused, not clamped, and so is a negative one for
    // an unsigned variable.
    Orvan_PrintfToBfr(awValue, u"%d", VALUE_ROOM, true, iValue);
    return SetFromText(pszName, awValue);
}

bool Orvan_CommandConsole_VarRepository::SetFloatValue(const char* pszName, float fValue)
{
    Orvan_WChar awValue[VALUE_ROOM];
    Orvan_PrintfToBfr(awValue, u"%f", VALUE_ROOM, true, static_cast<double>(fValue));
    return SetFromText(pszName, awValue);
}

bool Orvan_CommandConsole_VarRepository::SetUnicodeStringValue(const char* pszName, const Orvan_WChar* pszValue)
{
    return SetFromText(pszName, pszValue);
}

// Returns false for a null, unknown or read-only name and leaves *pbSuccess untouched. True means
// only that the name was handled; the outcome is in *pbSuccess.
bool Orvan_CommandConsole_VarRepository::SetValue(const Orvan_WChar* pszName, const Orvan_WChar* pszText,
                                                  bool* pbSuccess)
{
    if (pszName == nullptr)
        return false;
    if (pszText == nullptr)
        pszText = u"";
    Orvan_CommandConsole::Lock xLock;
    Var* pxVar = Find(Orvan_CommandConsole::GetNameKey(pszName));
    if (pxVar == nullptr || pxVar->m_bReadOnly)
        return false;
    // A variable without flags skips the check. A refusal still returns true, so the caller does
    // not take the name for an unknown one.
    if (pxVar->m_xData.uFlags != 0 && !Orvan_CommandConsole::Project_CheckRestrictions(pxVar->m_xData.uFlags, false))
    {
        if (pbSuccess != nullptr)
            *pbSuccess = false;
        return true;
    }
    bool bWithAllowed = false;
    const char* pszReason = WriteFromText(*pxVar, pszText, &bWithAllowed);
    if (pszReason != nullptr)
        PrintError(*pxVar, pszName, pszReason, bWithAllowed);
    if (pbSuccess != nullptr)
        *pbSuccess = pszReason == nullptr;
    return true;
}

Orvan_CommandConsole_Value::Range Orvan_CommandConsole_VarRepository::RangeOf(const Var& xVar)
{
    typedef Orvan_CommandConsole_Value Value;
    const Var::Data& x = xVar.m_xData;
    switch (xVar.m_eType)
    {
    case Var::TYPE_BOOL:
        return Value::BoolRange();
    case Var::TYPE_FLOAT:
        return Value::FloatRange(x.xMin.f, x.xMax.f);
    default:
        // Meant for TYPE_INT; callers must not ask for the range of a string or an invalid type.
        // bUnsigned selects which union members hold the limits, matching the choice of Store in
        // WriteFromText.
        return x.bUnsigned ? Value::UIntRange(x.xMin.u, x.xMax.u) : Value::IntRange(x.xMin.i, x.xMax.i);
    }
}

std::u16string Orvan_CommandConsole_VarRepository::AllowedLine(const Var& xVar)
{
    switch (xVar.m_eType)
    {
    case Var::TYPE_BOOL:
    case Var::TYPE_INT:
    case Var::TYPE_FLOAT:
        return Orvan_CommandConsole_Value::AllowedLine(xVar.m_pszName, RangeOf(xVar));
    case Var::TYPE_STRING:
    {
        // xMax counts the terminator, so a capacity of 32 is announced as 31 characters.
        const std::string szLength = std::to_string(xVar.m_xData.xMax.i - 1);
        return u"Allowed length of " + std::u16string(xVar.m_pszName) + u": " + std::u16string(szLength.begin(), szLength.end()) +
               u" characters";
    }
    default:
        return std::u16string();
    }
}

void Orvan_CommandConsole_VarRepository::PrintAllowedRange(const Var& xVar)
{
    const std::u16string szLine = AllowedLine(xVar);
    // Passed as an argument and not as the format, so a percent sign in a variable's name is
    // printed as it stands.
    if (!szLine.empty())
        Orvan_CommandConsole::Printf(u"%s", szLine.c_str());
}

void Orvan_CommandConsole_VarRepository::Reset()
{
    Orvan_CommandConsole::Lock xLock;
    // Takes out only the entries marked REMOVE_AT_RESET; RemoveVarAt keeps list and tree in step
    // for each one.
    Orvan_CommandConsole_RemoveLevelEntries(&s_pxRoot, RemoveVarAt);
}

void Orvan_CommandConsole_VarRepository::Shutdown()
{
    Orvan_CommandConsole::Lock xLock;
    // The tree is emptied first, so it never points at freed records. That is also why FreeVar is
    // enough here, without a tree removal for each variable.
    s_xVarTree.Reset();
    Orvan_CommandConsole_FreeAll(&s_pxRoot, FreeVar);
}
