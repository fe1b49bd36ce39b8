#pragma once
// How GUI pages reach the game: console commands they execute, console
// variables they read and write, and conditions on variables that hide
// objects. Each class reads its own record from a GUI file.
#include "engine/core/Orvan_String.h"
#include "engine/core/Orvan_Types.h"

class Orvan_Chunk_Stream;

class Orvan_GUIMenu_ConsoleCmd
{
public:
    // 1, or 0 for a record of another version.
    u32 ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    // Runs "name parameters" as if typed; pszParameters (narrow) replaces the
    // stored parameters when given. False without a name, or when the
    // console refused or did not know the line. A name the console does not
    // know, in a command read from a disc file, is not run: the file's one
    // line of the run names it, however often the command is asked for.
    bool Execute(const char* pszParameters, void (*pfnOutput)(const Orvan_WChar*)) const;
    void Copy(const Orvan_GUIMenu_ConsoleCmd* pxOther);
    bool IsEmpty() const { return m_xCommand.GetLength() == 0; }
    void Set(const char* pszCommand, const char* pszParameters);

    Orvan_String m_xCommand;
    Orvan_String m_xParameters;
    // The disc file the command was read from; empty for one made otherwise.
    Orvan_String m_xFile;
};

class Orvan_GUIMenu_ConsoleVar
{
public:
    u32 ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    bool IsBlank() const { return m_xName.GetLength() == 0; }
    void Copy(const Orvan_GUIMenu_ConsoleVar* pxOther);
    void SetName(const char* pszName);

    // With a blank name the out-value is left as it was.
    void GetBoolValue(bool& rbValue) const;
    void GetIntValue(int& riValue) const;
    void GetFloatValue(float& rfValue) const;
    // At most uCount characters and the terminator (the buffer holds one more).
    void GetStringValue(Orvan_WChar* pszBuffer, u32 uCount) const;
    u32 GetStringBufferSize() const;
    void SetBoolValue(bool bValue) const;
    void SetIntValue(int iValue) const;
    void SetFloatValue(float fValue) const;
    void SetStringValue(const Orvan_WChar* pszValue) const;

    Orvan_String m_xName;
    u32 m_uHash = 0;
};

class Orvan_GUIMenu_ConditionVar
{
public:
    u32 ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    // A missing variable, a string variable or a value that does not parse
    // counts as met, so a missing game variable never hides an object.
    bool IsConditionMet() const;
    void Copy(const Orvan_GUIMenu_ConditionVar* pxOther);

    Orvan_GUIMenu_ConsoleVar m_xVar;
    Orvan_String m_xValue;
    u32 m_uComparison = 0;
};

class Orvan_GUIMenu_ConditionVarManager
{
public:
    Orvan_GUIMenu_ConditionVarManager() = default;
    ~Orvan_GUIMenu_ConditionVarManager();
    Orvan_GUIMenu_ConditionVarManager(const Orvan_GUIMenu_ConditionVarManager&) = delete;
    Orvan_GUIMenu_ConditionVarManager& operator=(const Orvan_GUIMenu_ConditionVarManager&) = delete;

    u32 ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    bool IsConditionMet() const;
    // Count, combination and every condition; not the forced-false flag.
    void Copy(const Orvan_GUIMenu_ConditionVarManager* pxOther);
    // Takes a condition read on its own (older records); blank ones are dropped.
    void AddCondition(const Orvan_GUIMenu_ConditionVar& xCondition);
    void Clear();

    u32 m_uCount = 0;
    Orvan_GUIMenu_ConditionVar* m_pxConditions = nullptr;
    u32 m_uCombination = 0;
    bool m_bForcedFalse = false;
};

struct Orvan_GUIMenu_ActionButtonCommand
{
    u32 uButtonMask = 16;
    Orvan_GUIMenu_ConsoleCmd xCommand;
};

class Orvan_GUIMenu_CommandManager
{
public:
    Orvan_GUIMenu_CommandManager() = default;
    ~Orvan_GUIMenu_CommandManager();
    Orvan_GUIMenu_CommandManager(const Orvan_GUIMenu_CommandManager&) = delete;
    Orvan_GUIMenu_CommandManager& operator=(const Orvan_GUIMenu_CommandManager&) = delete;

    u32 ReadFromChunkStream(Orvan_Chunk_Stream& rxStream);
    // Makes the array its size and copies every entry.
    void Copy(const Orvan_GUIMenu_CommandManager* pxOther);
    // Runs every command whose mask shares a bit with uMask; with bPlaySound
    // the accept sound when one succeeded, else the refused sound when one
    // failed. Returns the number that ran.
    u32 Execute(u32 uMask, bool bPlaySound) const;
    // The same with the value printed as every command's parameters.
    u32 Execute(u32 uMask, int iValue, bool bPlaySound) const;
    // Lowers the count only (the array is never grown).
    void SetActionButtonCount(u32 uCount);
    Orvan_GUIMenu_ActionButtonCommand* GetActionButtonCommandData(u32 uIndex);
    // Replaces the commands with one (older button records).
    void SetSingle(const Orvan_GUIMenu_ConsoleCmd& xCommand, u32 uMask);
    u32 GetCount() const { return m_uCount; }

private:
    u32 Run(u32 uMask, const char* pszParameters, bool bPlaySound) const;
    void Allocate(u32 uCount);

    Orvan_GUIMenu_ActionButtonCommand* m_pxCommands = nullptr;
    u32 m_uCount = 0;
    u32 m_uCapacity = 0;
};
