/*
 * Supplies the Wii side of the game core: the steps around loading, the load screen override, the
 * disc error texts and the language. The home button is held off by the before-load step and given
 * back by the after-load step, once the load call for the Wii menu file has returned.
 */
#include "console/sc/Console_SC.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_LocalisedText.h"
#include "engine/platform/Orvan_PlatformFileAccessUtils.h"
#include "engine/platform/Orvan_Wii_HomeButtonMenu.h"
#include "game/core/Dosk_Game_Core.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_Game_Core::Platform_InitialiseBeforeLoad()
{
    Orvan_Wii_HomeButtonMenu::Allow(false);
    Orvan_PlatformFileAccessUtils::s_bAllowHomeButton = false;
}

void Dosk_Game_Core::Platform_InitialiseAfterLoad()
{
    Orvan_ChunkLoading_System::LoadOrvanFile("GUIMenu\\wii.guiBE", nullptr);
    Orvan_Wii_HomeButtonMenu::Allow(true);
    Orvan_PlatformFileAccessUtils::s_bAllowHomeButton = true;
}

bool Dosk_Game_Core::Platform_DoLoad(void (*)(const void*), const void*)
{
    return false;
}

void Dosk_Game_Core::Platform_Shutdown() {}

u32 Dosk_Game_Core::Platform_GetLoadScreenOverrideHash(bool bFirstLoad)
{
    // Goes with the file name below: both are set on the first load, and later calls give 0 and
    // nullptr.
    return bFirstLoad ? 0x3E97279Au : 0u;
}

const char* Dosk_Game_Core::Platform_GetLoadScreenOverrideFile(bool bFirstLoad)
{
    return bFirstLoad ? "GUIMenu\\LoadPage_Nintendo.guiBE" : nullptr;
}

// The results are string literals, so they last for the whole run and must not be freed. An
// unlisted error gives an empty string, never null.
const char* Orvan_PlatformFileAccessUtils::PlatformProject_GetDiscErrorString(ORVAN_WII_DISC_ERROR eError)
{
    // English only until the game's language table exists.
    switch (eError)
    {
    case ORVAN_WII_DISC_ERROR_FATAL:
        return "An error has occurred. Press the Eject Button,\nremove the Game Disc, and turn the power off.\n"
               "Please read the Wii Operations Manual for more information.";
    case ORVAN_WII_DISC_ERROR_NO_DISC:
    case ORVAN_WII_DISC_ERROR_WRONG_DISC:
        // The space after \x99 ends the escape; a hex digit in its place would be read as part of
        // it.
        return "Please insert The Doskins\x99 Game Disc.";
    case ORVAN_WII_DISC_ERROR_CANNOT_READ:
        return "The Game Disc could not be read.\nPlease read the Wii Operations Manual\nfor more information.";
    default:
        return "";
    }
}

u32 Dosk_Game_Core::Platform_GetLanguage()
{
    // Matches by name, so the console's numbers and the game's need not agree. A language without
    // a case falls back to English.
    switch (Console::SC::GetLanguage())
    {
    case Console::SC::LANGUAGE_JAPANESE:
        return ORVAN_LANGUAGE_JAPANESE;
    case Console::SC::LANGUAGE_GERMAN:
        return ORVAN_LANGUAGE_GERMAN;
    case Console::SC::LANGUAGE_FRENCH:
        return ORVAN_LANGUAGE_FRENCH;
    case Console::SC::LANGUAGE_SPANISH:
        return ORVAN_LANGUAGE_SPANISH;
    case Console::SC::LANGUAGE_ITALIAN:
        return ORVAN_LANGUAGE_ITALIAN;
    case Console::SC::LANGUAGE_DUTCH:
        return ORVAN_LANGUAGE_DUTCH;
    default:
        return ORVAN_LANGUAGE_ENGLISH;
    }
}
