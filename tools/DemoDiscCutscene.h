#pragma once
// The first level's story: a cutscene started by a trigger volume, with
// dialogue lines spoken and subtitled in the level's languages.
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoDiscLevel1Sound.h"

#include <string>
#include <vector>

enum : u32
{
    DEMO_STORY_CUTSCENE = DEMO_STORY_FIRST,    // its controller
    DEMO_STORY_CUTSCENE_VOLUME = DEMO_STORY_FIRST + 1,
    DEMO_STORY_CUTSCENE_VAR = DEMO_STORY_FIRST + 2,
};
// The volume that starts it: x from, x to, z from, z to (the yard's left
// corner behind the start, six units and more to the start's left).
constexpr float DEMO_STORY_CUTSCENE_VOLUME_BOX[4] = {-16.0f, -6.0f, -10.0f, 1.0f};
// The steps of the cutscene: 1 to 3 as its lines start, 4 at its end.
constexpr const char* DEMO_STORY_CUTSCENE_VAR_NAME = "Demo.Cutscene";

void DemoDiscCutscene_AddToLevel1(ChunkFileWriter& rxWriter, DemoLevelSet1& rxSet, bool bTrueColour);
// Into the level's language file ("envs\01_FAR.enBE", ".frBE"): the
// cutscene's subtitles and the dialogue lines.
void DemoDiscCutscene_AddLanguagePages(ChunkFileWriter& xWriter, bool bFrench);
