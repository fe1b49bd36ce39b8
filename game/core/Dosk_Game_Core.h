#pragma once
// The game core's level loading. Only its console hooks so far.
#include "engine/core/Orvan_Types.h"

class Dosk_Game_Core
{
public:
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
    // The engine language for the console's system language (English for a
    // language the game has no text for).
    static u32 Platform_GetLanguage();
};
