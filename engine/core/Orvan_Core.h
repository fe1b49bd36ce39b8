#pragma once
// The engine's sequencer: the one order in which every system starts, drops
// its level data between levels, and shuts down.

class Orvan_Chunk_Header;
struct Orvan_Message;
class Orvan_ProtoSaveBlock;

class Orvan_Core
{
public:
    static void EarlyInitialise();
    static void LateInitialise();
    static void Reset();
    static void Shutdown();

    // The console halves.
    static void PlatformInitialise();
    static void PlatformShutdown();
    static void PlatformReset();
    static void PlatformProject_EarlyInitialise();
    static void PlatformProject_LateInitialise();
    static bool Platform_IsMainThread();

    // One step of a table: its name as the table gives it, and the call.
    struct Step
    {
        const char* szName;
        void (*pfnCall)();
    };
    enum Table
    {
        TABLE_EARLY_INITIALISE,
        TABLE_LATE_INITIALISE,
        TABLE_RESET,
        TABLE_SHUTDOWN,
        TABLE_COUNT
    };
    static const Step* GetTable(Table eTable, unsigned int& ruCount);

    // Called with each step's name just before the step runs (tests and
    // tracing); null for none.
    typedef void (*StepHook)(Table eTable, const char* szStep);
    static StepHook s_pfnStepHook;

    // The AI library sits above the engine: the program installs its systems'
    // lifecycle calls here before start-up. A null entry is skipped.
    struct AISystems
    {
        void (*pfnNavigationInitialise)();
        void (*pfnNavigationReset)();
        void (*pfnNavigationShutdown)();
        void (*pfnAIInitialise)();
        void (*pfnAIReset)();
        void (*pfnAIShutdown)();
    };
    static AISystems s_xAISystems;

    // The game sits above the engine: it installs its part of the engine's
    // operations here at start-up, and the engine's Project_ functions call
    // it. A null entry leaves the engine's own default (in brackets).
    struct ProjectHooks
    {
        // Checkpoints: the game's header and chunks in a save (true), one of
        // its chunks read back from a save (false: not the game's), its reset
        // before a checkpoint loads (nothing).
        bool (*pfnAddSaveHeader)(Orvan_ProtoSaveBlock& rxBlock);
        bool (*pfnSaveToBuffer)(Orvan_ProtoSaveBlock& rxBlock);
        bool (*pfnLoadFromBuffer)(const Orvan_Chunk_Header* pxHeader, const char*& rpcPosition, const char* pcEnd);
        void (*pfnResetBeforeLoad)();
        // A client half made from a message before the engine's own ways
        // (false: not the game's).
        bool (*pfnClientCreateEntity)(const Orvan_Message* pxMessage);
        // The disc-error screen's text for an error code (empty).
        const char* (*pfnGetDiscErrorString)(unsigned int uError);
        // The game's part of the rumble system's start-up and shutdown (nothing).
        void (*pfnRumbleInitialise)();
        void (*pfnRumbleShutdown)();
    };
    static ProjectHooks s_xProjectHooks;
};

// The build's time and date: "HH:MM:SS, Mmm DD YYYY", the day padded with a
// blank to two characters.
extern const char* const Orvan_BuildTimeAndDate;
