#pragma once
// The first level's story: a cutscene started by a trigger volume, with
// dialogue lines spoken and subtitled in the level's languages.
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoDiscLevel1Sound.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

enum : u32
{
    DEMO_STORY_CUTSCENE = DEMO_STORY_FIRST,    // its controller
    DEMO_STORY_CUTSCENE_VOLUME = DEMO_STORY_FIRST + 1,
    DEMO_STORY_CUTSCENE_VAR = DEMO_STORY_FIRST + 2,
    // The elder: no entity, the cutscene's actor carries the GUID that his
    // lines name as their speaker.
    DEMO_STORY_ELDER = DEMO_STORY_FIRST + 3,
    DEMO_STORY_LINES = DEMO_STORY_FIRST + 4, // and on: the dialogue trigger of each line
};
// The volume that starts it: x from, x to, z from, z to (the yard's left
// corner behind the start, six units and more to the start's left).
constexpr float DEMO_STORY_CUTSCENE_VOLUME_BOX[4] = {-16.0f, -6.0f, -10.0f, 1.0f};
// The steps of the cutscene: 1 to 3 as its lines start, 4 at its end.
constexpr const char* DEMO_STORY_CUTSCENE_VAR_NAME = "Demo.Cutscene";

// Where the two meet: the elder by the back wall, the hero walking up to him.
constexpr float DEMO_STORY_ELDER_AT[3] = {-11.0f, 0.0f, -5.0f};
constexpr float DEMO_STORY_HERO_FROM[3] = {-6.5f, 0.0f, -1.0f};
constexpr float DEMO_STORY_HERO_TO[3] = {-9.3f, 0.0f, -3.3f};

// A turn about the vertical axis (y points down) that faces +z towards the
// direction (dx, dz). Half-angle forms of the direction's cosine rather than
// the sine and cosine of its angle: each step is one rounded IEEE operation,
// so a compiler that folds it (an optimised build) writes the same bytes as
// a program that computes it, where a library's sinf and the compiler's
// folded value may differ in their last bits.
constexpr std::array<f32, 4> DemoDisc_Facing(float dx, float dz)
{
    const float fLength = std::sqrt(dx * dx + dz * dz);
    if (!(fLength > 0.0f))
        return {0.0f, 0.0f, 0.0f, 1.0f};
    const float fCos = dz / fLength;
    const float fSin = dx / fLength;
    // Each half from the side where it does not cancel.
    if (fCos >= 0.0f)
    {
        const float fW = std::sqrt(0.5f * (1.0f + fCos));
        return {0.0f, fSin / (2.0f * fW), 0.0f, fW};
    }
    const float fHalf = std::sqrt(0.5f * (1.0f - fCos));
    const float fY = fSin < 0.0f ? -fHalf : fHalf;
    return {0.0f, fY, 0.0f, fSin / (2.0f * fY)};
}

void DemoDiscCutscene_AddToLevel1(ChunkFileWriter& rxWriter, DemoLevelSet1& rxSet, bool bTrueColour);
// Into the level's language file ("envs\01_FAR.enBE", ".frBE"): the
// cutscene's subtitles and the dialogue lines.
void DemoDiscCutscene_AddLanguagePages(ChunkFileWriter& xWriter, bool bFrench);
