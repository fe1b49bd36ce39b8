#pragma once
// Names the episode or hub of a level file: its number for the mini-game
// dialog and the text id of its title for the save slots.
#include "engine/core/Orvan_Types.h"

class Dosk_Episode_Descriptions
{
public:
    static constexpr unsigned int SHORT_NAME_LENGTH = 8;

    // The name after the last '\' up to the first '.', at most eight
    // characters, in capitals.
    static void GetShortName(const char* pszPath, char (&acOut)[SHORT_NAME_LENGTH + 1]);
    // The episode (0 to 15) whose code the short name holds; 16 for none.
    static unsigned int GetEpisodeNumber(const char* pszPath);
    // The text id (front-end text) of the hub's or the episode's title; 0
    // for any other level.
    static u32 GetEpisodeDisplayName(const char* pszPath);
    // Every place a level can be named by: the hubs, then the episodes. The
    // text id of one by number; 0 from GetPlaceCount() on.
    static unsigned int GetPlaceCount();
    static u32 GetPlaceDisplayName(unsigned int uPlace);
    // The key of an episode's title text ("MENU_EPISODE_NAME_" and the
    // part of its code after the underscore); empty beyond 15.
    static void GetEpisodeTitleKey(unsigned int uEpisode, char* pszOut, unsigned int uSize);
};
