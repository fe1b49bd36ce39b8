#pragma once
// What the game keeps across levels for the whole run: the current and
// pending level names, the local players, the game type, the network flags,
// the two player profiles and the transition record.
#include "engine/core/Orvan_Types.h"
#include "game/core/Dosk_TransitionData.h"
#include "game/frontend/Dosk_PlayerProfile.h"

class Dosk_Settings
{
public:
    enum
    {
        LEVEL_NAME_SIZE = 64,
        NUM_PROFILES = 2,
    };

    // Both profiles to their defaults.
    static void Initialise();
    // Longer names are cut to 63 characters. Null is taken as empty.
    static void SetLevelName(const char* pszName);
    static void SetPendingLevelName(const char* pszName);
    static void SetNumberOfLocalPlayers(unsigned int uCount) { s_uNumberOfLocalPlayers = uCount; }
    // Profile 0 or 1; null for any other index.
    static Dosk_PlayerProfile* GetPlayerProfile(unsigned int uIndex);
    // The mini-game levels: game types 5 to 8.
    static bool IsVelaMoment() { return s_eGameType >= 5 && s_eGameType <= 8; }
    // The level in play is the front end's (the front end is a level too).
    static bool IsFrontEnd();

    static char s_acLevelName[LEVEL_NAME_SIZE];
    static char s_szPendingLevelName[LEVEL_NAME_SIZE];
    static u32 s_uNumberOfLocalPlayers;
    // 0 normal play; 3 every death fails the level; 5 to 8 the mini-games.
    static u32 s_eGameType;
    static bool s_bIsServer;
    static bool s_bExternalNetwork;
    static bool s_bOnline;
    static Dosk_PlayerProfile s_axPlayerProfile[NUM_PROFILES];
    static Dosk_TransitionData s_xTransitionData;
};
