/*
 * Reads console commands, console variables and conditions from GUI records and carries them out
 * against the command console and its variable repository. Each record starts with a version that
 * must be 0, and a reader returns 0 as soon as its record or a nested one is refused. Commands are
 * kept in a list and run by button mask, while conditions are kept in another list and combined
 * into one yes or no. Both lists own their arrays, so copying goes through Copy, which duplicates
 * the entries.
 */
#include "engine/gui/Orvan_GUIMenu_ConsoleBindings.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "engine/files/Orvan_FileProblem.h"
#include "engine/gui/Orvan_GUIMenu_Audio.h"
#include "engine/gui/Orvan_GUIMenu_Reader.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <string>

namespace
{
using Repo = Orvan_CommandConsole_VarRepository;
constexpr u32 MAX_STRING_BYTES = 512;
constexpr u32 MAX_CONDITIONS = 256;

bool ReadVersion(Orvan_Chunk_Stream& rxStream, const char* pszWhat)
{
    // Starts at a value other than 0, so a read that leaves it untouched is refused instead of
    // passing as version 0.
    u32 uVersion = 0xFFFFFFFF;
    rxStream >> uVersion;
    if (uVersion == 0)
        return true;
    Orvan_GUIMenu_Reader::Fail(pszWhat, uVersion);
    return false;
}

// Kind 0 and kinds above 5 compare nothing and count as met. The variable's value is a and the
// record's is b, so kind 2 with a variable of 3 and a stored 2 asks 3 > 2 and holds.
template <typename T> bool Compare(T a, T b, u32 uKind)
{
    switch (uKind)
    {
    case 1:
        return a == b;
    case 2:
        return a > b;
    case 3:
        return a >= b;
    case 4:
        return a < b;
    case 5:
        return a <= b;
    default:
        return true;
    }
}
} // namespace

// ---------------------------------------------------------------------------
// Console command

u32 Orvan_GUIMenu_ConsoleCmd::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    if (!ReadVersion(rxStream, "a console command record of an unknown version"))
        return 0;
    Orvan_GUIMenu_Reader::ReadString(rxStream, m_xCommand, MAX_STRING_BYTES);
    Orvan_GUIMenu_Reader::ReadString(rxStream, m_xParameters, MAX_STRING_BYTES);
    // The file name is what later makes Execute check the command's name with the console; without
    // one the check is skipped.
    m_xFile.Set(*Orvan_GUIMenu_Reader::GetFileName() ? Orvan_GUIMenu_Reader::GetFileName() : nullptr);
    return 1;
}

// Clearing the file marks the command as not read from disc, so Execute hands its line to the
// console without looking the name up first.
void Orvan_GUIMenu_ConsoleCmd::Set(const char* pszCommand, const char* pszParameters)
{
    m_xCommand.Set(pszCommand);
    m_xParameters.Set(pszParameters);
    m_xFile.Clear();
}

bool Orvan_GUIMenu_ConsoleCmd::Execute(const char* pszParameters, void (*pfnOutput)(const Orvan_WChar*)) const
{
    if (IsEmpty())
        return false;
    // Null means the stored parameters; an empty string is a real replacement and runs the command
    // with none.
    const char* pszUse = pszParameters ? pszParameters : m_xParameters.GetText();
    if (!pszUse)
        pszUse = "";
    // The data only ever enters the line as arguments; a line that does not
    // fit is refused rather than cut into another command.
    Orvan_WChar awcLine[256];
    const int iLength = Orvan_PrintfToBfr(awcLine, u"%S %S", 256, false, m_xCommand.GetText(), pszUse);
    // The longest line that runs has 254 characters. The test also keeps the terminator below
    // inside the array, as a negative length would write before it.
    if (iLength < 0 || iLength >= 255)
    {
        Orvan_CommandConsole::Printf("GUI: the command line for \"%s\" is too long", m_xCommand.GetText());
        return false;
    }
    awcLine[iLength] = 0;
    if (m_xFile.GetLength() != 0 && !Orvan_CommandConsole::KnowsNameOf(awcLine))
    {
        const char* pszCommand = m_xCommand.GetText();
        const std::string szProblem = std::string("a page runs \"") + (pszCommand ? pszCommand : "") +
                                      "\", which is no console command or variable";
        Orvan_FileProblem::ReportBad(m_xFile.GetText(), szProblem.c_str());
        return false;
    }
    bool bOk = false;
    Orvan_CommandConsole::Execute(awcLine, &bOk, pfnOutput);
    return bOk;
}

void Orvan_GUIMenu_ConsoleCmd::Copy(const Orvan_GUIMenu_ConsoleCmd* pxOther)
{
    if (!pxOther || pxOther == this)
        return;
    m_xCommand = pxOther->m_xCommand;
    m_xParameters = pxOther->m_xParameters;
    m_xFile = pxOther->m_xFile;
}

// ---------------------------------------------------------------------------
// Console variable

u32 Orvan_GUIMenu_ConsoleVar::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    if (!ReadVersion(rxStream, "a console variable record of an unknown version"))
        return 0;
    Orvan_String xName;
    Orvan_GUIMenu_Reader::ReadString(rxStream, xName, MAX_STRING_BYTES);
    SetName(xName.GetText());
    return 1;
}

// Keeps m_uHash in step with the name: the getters look variables up by hash, the setters by name,
// so a name changed without this call would read one variable and write another. The name is
// stored first because IsBlank looks at the stored one.
void Orvan_GUIMenu_ConsoleVar::SetName(const char* pszName)
{
    m_xName.Set(pszName);
    m_uHash = IsBlank() ? 0 : Orvan_GetHashID(m_xName.GetText());
}

void Orvan_GUIMenu_ConsoleVar::Copy(const Orvan_GUIMenu_ConsoleVar* pxOther)
{
    if (!pxOther || pxOther == this)
        return;
    m_xName = pxOther->m_xName;
    m_uHash = pxOther->m_uHash;
}

void Orvan_GUIMenu_ConsoleVar::GetBoolValue(bool& rbValue) const
{
    if (!IsBlank())
        rbValue = Repo::GetBoolValue(m_uHash);
}

void Orvan_GUIMenu_ConsoleVar::GetIntValue(int& riValue) const
{
    if (!IsBlank())
        riValue = Repo::GetIntValue(m_uHash);
}

void Orvan_GUIMenu_ConsoleVar::GetFloatValue(float& rfValue) const
{
    if (!IsBlank())
        rfValue = Repo::GetFloatValue(m_uHash);
}

// Writes at most uCount + 1 characters: with uCount 4, "HELLO" becomes "HELL" and the terminator
// lands at index 4. A null value from the repository gives an empty string, but with a blank name
// the buffer is not touched, so the caller must have filled it.
void Orvan_GUIMenu_ConsoleVar::GetStringValue(Orvan_WChar* pszBuffer, u32 uCount) const
{
    if (IsBlank() || !pszBuffer)
        return;
    const Orvan_WChar* pszValue = Repo::GetUnicodeStringValue(m_uHash);
    u32 i = 0;
    for (; pszValue && i < uCount && pszValue[i]; ++i)
        pszBuffer[i] = pszValue[i];
    pszBuffer[i] = 0;
}

u32 Orvan_GUIMenu_ConsoleVar::GetStringBufferSize() const
{
    if (IsBlank())
        return 0;
    const Repo::Var* pxVar = Repo::Find(m_uHash);
    return pxVar && pxVar->m_eType == Repo::Var::TYPE_STRING ? pxVar->m_xData.xMax.u : 0;
}

void Orvan_GUIMenu_ConsoleVar::SetBoolValue(bool bValue) const
{
    if (!IsBlank())
        Repo::SetBoolValue(m_xName.GetText(), bValue);
}

void Orvan_GUIMenu_ConsoleVar::SetIntValue(int iValue) const
{
    if (!IsBlank())
        Repo::SetIntValue(m_xName.GetText(), iValue);
}

void Orvan_GUIMenu_ConsoleVar::SetFloatValue(float fValue) const
{
    if (!IsBlank())
        Repo::SetFloatValue(m_xName.GetText(), fValue);
}

void Orvan_GUIMenu_ConsoleVar::SetStringValue(const Orvan_WChar* pszValue) const
{
    if (!IsBlank())
        Repo::SetUnicodeStringValue(m_xName.GetText(), pszValue);
}

// ---------------------------------------------------------------------------
// Condition

u32 Orvan_GUIMenu_ConditionVar::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    if (!ReadVersion(rxStream, "a condition record of an unknown version"))
        return 0;
    if (!m_xVar.ReadFromChunkStream(rxStream))
        return 0;
    Orvan_GUIMenu_Reader::ReadString(rxStream, m_xValue, MAX_STRING_BYTES);
    rxStream >> m_uComparison;
    return 1;
}

bool Orvan_GUIMenu_ConditionVar::IsConditionMet() const
{
    if (m_xVar.IsBlank())
        return true;
    const Repo::Var* pxVar = Repo::Find(m_xVar.m_uHash);
    if (!pxVar)
        pxVar = Repo::Find(m_xVar.m_uHash);
    if (!pxVar)
        return true;
    const char* pszText = m_xValue.GetText() ? m_xValue.GetText() : "";
    switch (pxVar->m_eType)
    {
    case Repo::Var::TYPE_BOOL:
    {
        bool b = false;
        if (!Orvan_StringUtil::GetBoolValue(pszText, &b))
            return true;
        // Both sides become 0 or 1, which gives the ordering kinds a meaning: true is greater than
        // false under kind 2.
        return Compare<int>(Repo::GetBoolValue(m_xVar.m_uHash) ? 1 : 0, b ? 1 : 0, m_uComparison);
    }
    case Repo::Var::TYPE_INT:
    {
        int i = 0;
        if (!Orvan_StringUtil::GetIntValue(pszText, &i, false))
            return true;
        return Compare<int>(Repo::GetIntValue(m_xVar.m_uHash), i, m_uComparison);
    }
    case Repo::Var::TYPE_FLOAT:
    {
        float f = 0.0f;
        if (!Orvan_StringUtil::GetFloatValue(pszText, &f))
            return true;
        return Compare<float>(Repo::GetFloatValue(m_xVar.m_uHash), f, m_uComparison);
    }
    default:
        return true;
    }
}

void Orvan_GUIMenu_ConditionVar::Copy(const Orvan_GUIMenu_ConditionVar* pxOther)
{
    if (!pxOther || pxOther == this)
        return;
    m_xVar.Copy(&pxOther->m_xVar);
    m_xValue = pxOther->m_xValue;
    m_uComparison = pxOther->m_uComparison;
}

// ---------------------------------------------------------------------------
// Condition manager

Orvan_GUIMenu_ConditionVarManager::~Orvan_GUIMenu_ConditionVarManager()
{
    Clear();
}

// Leaves m_uCombination and m_bForcedFalse as they are; the reader depends on this, as it has
// already stored the new combination when it calls here.
void Orvan_GUIMenu_ConditionVarManager::Clear()
{
    delete[] m_pxConditions;
    m_pxConditions = nullptr;
    m_uCount = 0;
}

u32 Orvan_GUIMenu_ConditionVarManager::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    if (!ReadVersion(rxStream, "a condition list of an unknown version"))
        return 0;
    u32 uCount = 0;
    rxStream >> m_uCombination >> uCount;
    // A condition record is at least 20 bytes (three versions, two strings, a kind).
    if (!Orvan_GUIMenu_Reader::CountFits(rxStream, uCount, 20, MAX_CONDITIONS, "too many conditions"))
        return 0;
    Clear();
    if (uCount == 0)
        return 1;
    m_pxConditions = new (std::nothrow) Orvan_GUIMenu_ConditionVar[uCount];
    if (!m_pxConditions)
    {
        Orvan_GUIMenu_Reader::Fail("no memory for conditions", uCount);
        return 0;
    }
    for (u32 i = 0; i < uCount; ++i)
    {
        if (!m_pxConditions[i].ReadFromChunkStream(rxStream))
            return 0;
        // The count follows the records that were read in full: if the third of five fails, two
        // stay in force although the call returns 0.
        m_uCount = i + 1;
    }
    return 1;
}

// Builds an array one longer and swaps it in, since the array has no spare room. The old one is
// freed after the copies, so xCondition may itself be an entry of this list. Without memory the
// list stays as it was and the condition is dropped.
void Orvan_GUIMenu_ConditionVarManager::AddCondition(const Orvan_GUIMenu_ConditionVar& xCondition)
{
    if (xCondition.m_xVar.IsBlank())
        return;
    Orvan_GUIMenu_ConditionVar* pxNew = new (std::nothrow) Orvan_GUIMenu_ConditionVar[m_uCount + 1];
    if (!pxNew)
        return;
    for (u32 i = 0; i < m_uCount; ++i)
        pxNew[i].Copy(&m_pxConditions[i]);
    pxNew[m_uCount].Copy(&xCondition);
    delete[] m_pxConditions;
    m_pxConditions = pxNew;
    ++m_uCount;
}

// The forced flag outranks everything else. An empty list is met whatever the combination, which
// the loops alone would not give: with combination 1 or 2 they would end in false.
bool Orvan_GUIMenu_ConditionVarManager::IsConditionMet() const
{
    if (m_bForcedFalse)
        return false;
    if (m_uCount == 0)
        return true;
    switch (m_uCombination)
    {
    case 0:
        for (u32 i = 0; i < m_uCount; ++i)
            if (!m_pxConditions[i].IsConditionMet())
                return false;
        return true;
    case 1:
        for (u32 i = 0; i < m_uCount; ++i)
            if (m_pxConditions[i].IsConditionMet())
                return true;
        return false;
    // Met when an odd number of conditions hold: one or three do it, two do not. Blank ones are
    // left out because they count as met and would flip the result.
    case 2:
    {
        u32 uMet = 0;
        for (u32 i = 0; i < m_uCount; ++i)
            if (!m_pxConditions[i].m_xVar.IsBlank() && m_pxConditions[i].IsConditionMet())
                ++uMet;
        return (uMet & 1) != 0;
    }
    default:
        return true;
    }
}

// m_uCount is set last, once the entries are there. If the array cannot be had, the copy ends up
// with no conditions and so counts as met unless it is forced false.
void Orvan_GUIMenu_ConditionVarManager::Copy(const Orvan_GUIMenu_ConditionVarManager* pxOther)
{
    if (!pxOther || pxOther == this)
        return;
    Clear();
    m_uCombination = pxOther->m_uCombination;
    if (pxOther->m_uCount == 0)
        return;
    m_pxConditions = new (std::nothrow) Orvan_GUIMenu_ConditionVar[pxOther->m_uCount];
    if (!m_pxConditions)
        return;
    for (u32 i = 0; i < pxOther->m_uCount; ++i)
        m_pxConditions[i].Copy(&pxOther->m_pxConditions[i]);
    m_uCount = pxOther->m_uCount;
}

// ---------------------------------------------------------------------------
// Command list

Orvan_GUIMenu_CommandManager::~Orvan_GUIMenu_CommandManager()
{
    delete[] m_pxCommands;
}

// Drops the old entries and leaves the count at 0, so callers have to fill the entries and set
// m_uCount themselves. The capacity is set only when the array was had, which keeps it 0 with a
// null pointer.
void Orvan_GUIMenu_CommandManager::Allocate(u32 uCount)
{
    delete[] m_pxCommands;
    m_pxCommands = nullptr;
    m_uCount = 0;
    m_uCapacity = 0;
    if (uCount == 0)
        return;
    m_pxCommands = new (std::nothrow) Orvan_GUIMenu_ActionButtonCommand[uCount];
    if (m_pxCommands)
        m_uCapacity = uCount;
}

u32 Orvan_GUIMenu_CommandManager::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    if (!ReadVersion(rxStream, "a command list of an unknown version"))
        return 0;
    u32 uCount = 0;
    rxStream >> uCount;
    // An entry is at least 16 bytes (mask, version, two strings).
    if (!Orvan_GUIMenu_Reader::CountFits(rxStream, uCount, 16, Orvan_GUIMenu_Reader::MAX_ENTRIES,
                                         "too many commands"))
        return 0;
    Allocate(uCount);
    if (uCount != 0 && !m_pxCommands)
    {
        Orvan_GUIMenu_Reader::Fail("no memory for commands", uCount);
        return 0;
    }
    for (u32 i = 0; i < uCount; ++i)
    {
        rxStream >> m_pxCommands[i].uButtonMask;
        if (!m_pxCommands[i].xCommand.ReadFromChunkStream(rxStream))
            return 0;
        m_uCount = i + 1;
    }
    return 1;
}

// xCommand must not be an entry of this same manager, because Allocate frees those before the copy
// is made.
void Orvan_GUIMenu_CommandManager::SetSingle(const Orvan_GUIMenu_ConsoleCmd& xCommand, u32 uMask)
{
    Allocate(1);
    if (!m_pxCommands)
        return;
    m_pxCommands[0].uButtonMask = uMask;
    m_pxCommands[0].xCommand.Copy(&xCommand);
    m_uCount = 1;
}

void Orvan_GUIMenu_CommandManager::Copy(const Orvan_GUIMenu_CommandManager* pxOther)
{
    if (!pxOther || pxOther == this)
        return;
    Allocate(pxOther->m_uCount);
    if (!m_pxCommands)
        return;
    for (u32 i = 0; i < pxOther->m_uCount; ++i)
    {
        m_pxCommands[i].uButtonMask = pxOther->m_pxCommands[i].uButtonMask;
        m_pxCommands[i].xCommand.Copy(&pxOther->m_pxCommands[i].xCommand);
    }
    m_uCount = pxOther->m_uCount;
}

// Null parameters let every command use its own stored ones. The results are gathered before any
// sound, so one call asks for one sound at most: with two successes and one failure it is the
// accept sound, and 3 is returned. If nothing matched the mask there is no sound.
u32 Orvan_GUIMenu_CommandManager::Run(u32 uMask, const char* pszParameters, bool bPlaySound) const
{
    u32 uSucceeded = 0;
    u32 uFailed = 0;
    for (u32 i = 0; i < m_uCount; ++i)
    {
        const Orvan_GUIMenu_ActionButtonCommand& rx = m_pxCommands[i];
        if ((rx.uButtonMask & uMask) == 0 || rx.xCommand.IsEmpty())
            continue;
        if (rx.xCommand.Execute(pszParameters, nullptr))
            ++uSucceeded;
        else
            ++uFailed;
    }
    if (bPlaySound)
    {
        if (uSucceeded)
            Orvan_GUIMenu_Audio::Play(GUIAUDIO_ACCEPT);
        else if (uFailed)
            Orvan_GUIMenu_Audio::Play(GUIAUDIO_REFUSED);
    }
    return uSucceeded + uFailed;
}

u32 Orvan_GUIMenu_CommandManager::Execute(u32 uMask, bool bPlaySound) const
{
    return Run(uMask, nullptr, bPlaySound);
}

u32 Orvan_GUIMenu_CommandManager::Execute(u32 uMask, int iValue, bool bPlaySound) const
{
    // Twelve characters hold the longest value, "-2147483648", which has 11 and the terminator.
    char acValue[12];
    Orvan_PrintfToBfr(acValue, "%d", sizeof acValue, true, iValue);
    return Run(uMask, acValue, bPlaySound);
}

// Can also raise the count again up to the capacity, as after lowering 3 to 1, because the entries
// stay in the array. A count of 4 or more, or above the capacity, is ignored.
void Orvan_GUIMenu_CommandManager::SetActionButtonCount(u32 uCount)
{
    if (uCount < 4 && uCount <= m_uCapacity)
        m_uCount = uCount;
}

Orvan_GUIMenu_ActionButtonCommand* Orvan_GUIMenu_CommandManager::GetActionButtonCommandData(u32 uIndex)
{
    return uIndex < m_uCount ? &m_pxCommands[uIndex] : nullptr;
}
