#pragma once
// The command console's public face. Every subsystem registers its tuning
// values as console variables and its actions as console commands here, by
// wide name; names are case-insensitive, and commands and variables share one
// name space. Printf is the engine's line printer.
#include "engine/core/Orvan_Types.h"

class Orvan_CommandConsole
{
public:
    // When an entry goes away.
    enum REMOVE : u32
    {
        REMOVE_AT_SHUTDOWN = 0, // lives until shutdown
        REMOVE_AT_RESET = 1     // dropped with the level's data
    };

    static void EarlyInitialise();
    static void LateInitialise();
    static void Reset();
    static void Shutdown();

    // Commands: the handler's signature selects its type.
    static bool AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(bool), REMOVE eRemove, unsigned int uFlags);
    static bool AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(bool, bool, bool), REMOVE eRemove,
                       unsigned int uFlags);
    static bool AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(unsigned int, bool, bool), REMOVE eRemove,
                       unsigned int uFlags);
    static bool AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(const char*, bool, bool), REMOVE eRemove,
                       unsigned int uFlags);
    static bool AddCmd(const Orvan_WChar* pszName, bool (*pfnHandler)(const Orvan_WChar*, bool, bool), REMOVE eRemove,
                       unsigned int uFlags);

    // Variables point at their owner's storage.
    static bool AddVar(const Orvan_WChar* pszName, bool* pbValue, REMOVE eRemove, unsigned int uFlags);
    static bool AddVar(const Orvan_WChar* pszName, int* piValue, int iMin, int iMax, REMOVE eRemove, unsigned int uFlags);
    // Stored as an integer variable: the limits compare as signed numbers.
    static bool AddVar(const Orvan_WChar* pszName, unsigned int* puValue, unsigned int uMin, unsigned int uMax,
                       REMOVE eRemove, unsigned int uFlags);
    static bool AddVar(const Orvan_WChar* pszName, float* pfValue, float fMin, float fMax, REMOVE eRemove,
                       unsigned int uFlags);

    static bool RemoveCmd(const Orvan_WChar* pszName);
    static bool RemoveVar(const Orvan_WChar* pszName);
    static bool MakeVarReadOnly(const Orvan_WChar* pszName);

    // The key of a name: the name hash of its narrow form (first 127 characters).
    static u32 GetNameKey(const Orvan_WChar* pszName);

    // Supplied by the game: whether an entry with non-zero flags may be used.
    static bool Project_CheckRestrictions(unsigned int uFlags, bool bIsCommand);

    // One message line, cut to 127 characters, trailing white space removed.
    // Formats are always the caller's own constants.
    static void Printf(const Orvan_WChar* pszFormat, ...);
    static void Printf(const char* pszFormat, ...);
    static void DefaultExecuteOutputCallback(const Orvan_WChar* pszText);
    // The ring of the last 64 lines: line i of the ring is ppLines[i];
    // the oldest is at *puFirst. Null arguments are skipped.
    static void GetOutputBfrInfo(const Orvan_WChar* const** pppLines, unsigned int* puFirst, unsigned int* puCount);

    // Held while the registry or the output ring is used: the level-loading
    // thread registers variables while the main thread reads them.
    class Lock
    {
    public:
        Lock();
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
    };

    enum
    {
        LINE_LENGTH = 128,
        NUM_LINES = 64
    };
};
