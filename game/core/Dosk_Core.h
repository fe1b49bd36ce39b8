#pragma once
// The game's top level: its part of the engine's start-up and shutdown, and
// the main loop's state machine (boot into the front end, play a level, quit,
// reload a level, go through a transition to another level).
#include "engine/core/Orvan_Types.h"

enum DOSK_GAMESTATE_ID : u32
{
    DOSK_GAMESTATE_BOOT = 0,
    DOSK_GAMESTATE_INGAME = 1,
    DOSK_GAMESTATE_QUIT = 2,
    DOSK_GAMESTATE_RELOAD = 3,
    DOSK_GAMESTATE_TRANSITION = 4,
};

class Dosk_Core
{
public:
    static void EarlyInitialise();
    static void LateInitialise();
    static void Shutdown();
    // One step of the state machine; 0 once the game has quit, else 1.
    static int MainLoop();
    // Taken over at the start of the next step.
    static void RequestState(DOSK_GAMESTATE_ID eState) { s_ePendingGameState = eState; }

    // Console parts.
    static const char* Platform_GetLevelExtension();
    // The engine language to use: the console's, or the first the disc has.
    static unsigned int Platform_GetLanguage();
    static void Platform_EarlyInitialise();
    static void Platform_LateInitialise();
    // The engine language for a console language (English for one the game
    // has no text for).
    static unsigned int Platform_MapSystemLanguage(unsigned int uSystemLanguage);
    // The disc-error screen's text for an error code in the console's
    // language; empty for codes above 3.
    static const char* PlatformProject_GetDiscErrorString(unsigned int uError);

    static DOSK_GAMESTATE_ID s_eGameState;
    static DOSK_GAMESTATE_ID s_ePendingGameState;
    static bool s_bReadyToQuit;
    // "Game.ShowWhatRuns": log what starts and what has the focus.
    static bool s_bShowWhatRuns;

    // Called with each step's name just before it runs (tests and tracing);
    // null for none.
    static void (*s_pfnStepHook)(const char* szStep);
    // Whether a profile load or save is pending; the save flow's answer
    // unless a test puts its own.
    static bool (*s_pfnIsLoadAndSaveBusy)();

private:
    static void CheckForStateChange();
    static void ExecuteState_Boot();
    static void ExecuteState_InGame();
    static void ExecuteState_Transition();
};

// The language of the strap-reminder screen (English, French or Spanish),
// read through the console variable "Menu.Vela.StrapLang".
extern u32 g_uStrapLanguage;
