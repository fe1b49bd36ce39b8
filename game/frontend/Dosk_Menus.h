#pragma once
// The game's menus. Only what the game core needs so far.

class Dosk_Menus
{
public:
    // The level file (without extension) that follows a finished level.
    // Until the episode tables exist: the front end.
    static const char* GetLevelToGotoNext(const char* pszLevelFile);

    // The developer menus are open to the player.
    static bool s_bDevMode;
};
