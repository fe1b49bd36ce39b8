#pragma once
// The first level's dialogue in play, outside its cutscene: a line the hero
// says, subtitled, on reaching the fountain's corner (a volume that fires a
// dialogue trigger once), and the hero's reaction lines (eating, being
// knocked down, beating an enemy), which the game names from the speaker,
// the level and the action ("Dorb_eps_far_react_eatfood"). GUIDs 560 to 579.
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoDiscLevel1Sound.h"

enum : u32
{
    DEMO_DIALOGUE_TRIGGER = 560,  // the dialogue trigger
    DEMO_DIALOGUE_VOLUME = 561,   // the volume that fires it
    DEMO_DIALOGUE_VAR = 562,      // "Demo.Dialogue", set once its line has been said
};
// The volume: x from, x to, z from, z to (the yard's far right corner, right
// of the fountain, off the straight way to the goal).
constexpr float DEMO_DIALOGUE_VOLUME_BOX[4] = {4.0f, 9.0f, 46.0f, 52.0f};
constexpr const char* DEMO_DIALOGUE_VAR_NAME = "Demo.Dialogue";
// The lines' names, by which the dialogue log and the sounds know them.
constexpr const char* DEMO_DIALOGUE_FOUNTAIN_LINE = "demo_fountain_1";
constexpr const char* DEMO_DIALOGUE_EAT_LINE = "demo_hero_eat_1";

void DemoDiscLevel1Dialogue_AddToLevel1(ChunkFileWriter& rxWriter, DemoLevelSet1& rxSet);
// Into the level's language files: the lines, subtitled or not, and the
// events that play them.
void DemoDiscLevel1Dialogue_AddLanguagePages(ChunkFileWriter& rxWriter, bool bFrench);
