#pragma once
// The game's sixteen episodes by their names: the level-file code that names
// an episode's level, movie and text files, the code of its dialogue events
// and the title word of its trophy texts. Every part of the game that names
// an episode reads it from here.
#include "engine/core/Orvan_Types.h"

class Dosk_Episodes
{
public:
    static constexpr u32 COUNT = 16;

    struct Names
    {
        // Two digits (the episode's number), an underscore and capitals.
        const char* pszCode;
        // "eps_" and the code's letters in lower case.
        const char* pszDialogueCode;
        // The episode's title in capitals.
        const char* pszTitle;
    };
    static constexpr Names NAMES[COUNT] = {
        {"01_FAR", "eps_far", "FARM"},     {"02_TOW", "eps_tow", "TOWN"},      {"03_SUB", "eps_sub", "SUBMARINE"},
        {"04_FAC", "eps_fac", "FACTORY"},  {"05_MUS", "eps_mus", "MUSEUM"},    {"06_ZOO", "eps_zoo", "ZOO"},
        {"07_CAS", "eps_cas", "CASTLE"},   {"08_LAB", "eps_lab", "LAB"},       {"09_BAY", "eps_bay", "BAY"},
        {"10_CIT", "eps_cit", "CITY"},     {"11_FOR", "eps_for", "FOREST"},    {"12_MIN", "eps_min", "MINE"},
        {"13_DAM", "eps_dam", "DAM"},      {"14_MOT", "eps_mot", "MOTEL"},     {"15_ARC", "eps_arc", "ARCADE"},
        {"16_FIN", "eps_fin", "FINALE"},
    };

    // The level-file codes in use, by episode index: those of NAMES (tests
    // put in their own; an unset code matches nothing).
    static inline const char* s_apcCodes[COUNT] = {
        NAMES[0].pszCode,  NAMES[1].pszCode,  NAMES[2].pszCode,  NAMES[3].pszCode,  NAMES[4].pszCode,  NAMES[5].pszCode,
        NAMES[6].pszCode,  NAMES[7].pszCode,  NAMES[8].pszCode,  NAMES[9].pszCode,  NAMES[10].pszCode, NAMES[11].pszCode,
        NAMES[12].pszCode, NAMES[13].pszCode, NAMES[14].pszCode, NAMES[15].pszCode,
    };

    // The code in use of an episode; "" beyond the sixteen or when unset.
    static const char* GetCode(u32 uEpisode)
    {
        const char* psz = uEpisode < COUNT ? s_apcCodes[uEpisode] : nullptr;
        return psz ? psz : "";
    }
    static const char* GetTitle(u32 uEpisode) { return uEpisode < COUNT ? NAMES[uEpisode].pszTitle : ""; }
};
