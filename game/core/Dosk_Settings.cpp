/*
 * Holds the run-wide settings as static members that other code reads directly, with small setters
 * for the level names. Initialise gives the profiles their defaults; the other members start from
 * the values below.
 */
#include "game/core/Dosk_Settings.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_PrintfToBfr.h"
#include "engine/core/Orvan_StringUtil.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

char Dosk_Settings::s_acLevelName[LEVEL_NAME_SIZE] = "";
char Dosk_Settings::s_szPendingLevelName[LEVEL_NAME_SIZE] = "";
u32 Dosk_Settings::s_uNumberOfLocalPlayers = 1;
u32 Dosk_Settings::s_eGameType = 0;
bool Dosk_Settings::s_bIsServer = true;
bool Dosk_Settings::s_bExternalNetwork = false;
bool Dosk_Settings::s_bOnline = false;
Dosk_PlayerProfile Dosk_Settings::s_axPlayerProfile[NUM_PROFILES];
// Zero-initialised: a cleared record at program start.
Dosk_TransitionData Dosk_Settings::s_xTransitionData;

void Dosk_Settings::Initialise()
{
    for (unsigned int i = 0; i < NUM_PROFILES; ++i)
    {
        // Each profile is told its own index, the same one GetPlayerProfile takes.
        s_axPlayerProfile[i].SetToDefault(i, false);
    }
}

void Dosk_Settings::SetLevelName(const char* pszName)
{
    Orvan_PrintfToBfr(s_acLevelName, "%s", LEVEL_NAME_SIZE, true, pszName ? pszName : "");
}

// Looks at the current name, not the pending one, and matches only its beginning, so whatever
// follows the prefix makes no difference.
bool Dosk_Settings::IsFrontEnd() { return Orvan_StringUtil::StartsWith(s_acLevelName, "envs\\frontend", true); }

void Dosk_Settings::SetPendingLevelName(const char* pszName)
{
    Orvan_PrintfToBfr(s_szPendingLevelName, "%s", LEVEL_NAME_SIZE, true, pszName ? pszName : "");
}

Dosk_PlayerProfile* Dosk_Settings::GetPlayerProfile(unsigned int uIndex)
{
    // The index is unsigned, so a -1 passed in becomes a huge number and gives null too.
    return uIndex < NUM_PROFILES ? &s_axPlayerProfile[uIndex] : nullptr;
}
