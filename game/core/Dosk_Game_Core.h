#pragma once
// One level's life: its start, its frames and its end. Only the least of each
// so far, and the game core's console hooks.
#include "engine/core/Orvan_Types.h"

class Dosk_Game_Core
{
public:
    // Builds the level named in the settings; returns once it is ready to run.
    // Until the loading thread exists the level file is loaded here.
    static void Initialise();
    // One frame of the level.
    static void Update();
    // Takes the level down.
    static void Shutdown();
    // Stops the loading thread at program end.
    static void ShutdownLoadingThread();

    // Requests to leave the level for the front end or for the next level;
    // cleared by the next level start.
    static bool s_bRequestExit;
    static bool s_bRequestContinue;
    // Seconds played and player deaths in the level.
    static f32 s_fLevelTimer;
    static u32 s_uNumDeaths;

    // Around a level load: the HOME button menu is forbidden during the load.
    static void Platform_InitialiseBeforeLoad();
    static void Platform_InitialiseAfterLoad();
    // Never runs the load itself: false tells the caller to use its loading
    // thread.
    static bool Platform_DoLoad(void (*pfnLoad)(const void*), const void* pArgument);
    static void Platform_Shutdown();
    // The console's own load page for the first load since start-up.
    static u32 Platform_GetLoadScreenOverrideHash(bool bFirstLoad);
    static const char* Platform_GetLoadScreenOverrideFile(bool bFirstLoad);
};
