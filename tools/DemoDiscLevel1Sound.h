#pragma once
// What the first level adds for its sound and its story, beside the yard of
// tools/DemoDiscLevel1.cpp: the music (the interactive track, started as the
// level starts), the ambience, the placed emitters, the reverb, and the
// cutscene, dialogue, movie and transition triggers. Their static messages
// are the level's set 1 (blocks from 30000), so the yard's set 0 stays its
// own. GUIDs 500 to 599.
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"
#include "tools/EntityChunkWriter.h"

#include <string>
#include <vector>

enum : u32
{
    DEMO_SOUND_MUSIC_START = 500,    // the music trigger that starts the track
    DEMO_SOUND_MUSIC_STARTER = 501,  // the time trigger that fires it at the start
    DEMO_SOUND_BIRDS = 502,          // emitters
    DEMO_SOUND_FOUNTAIN = 503,
    DEMO_SOUND_MUSIC_FIGHT = 504,    // the music trigger that goes to the fight layer
    DEMO_SOUND_MUSIC_CALM = 505,     // and back
    DEMO_SOUND_FIGHT_ZONE = 506,     // the volume where the music fights
    DEMO_STORY_FIRST = 520,          // the story's entities (tools/DemoDiscCutscene.cpp)
};

// Static messages of set 1 for the level's added entities.
struct DemoLevelSet1
{
    std::vector<EntityChunkWriter::Block> xBlocks;
    // The block's number (30000 and on), for the triggers that send it.
    u16 Block(const EntityChunkWriter::Block& xBlock)
    {
        xBlocks.push_back(xBlock);
        return static_cast<u16>(30000 + xBlocks.size() - 1);
    }
};

// The music goes to its fight layer while a player is in this part of the
// yard (x from, x to, z from, z to: right of and behind the start), and
// back to its calm state on leaving; enemies that attack send the same two
// triggers.
constexpr float DEMO_SOUND_FIGHT_ZONE_BOX[4] = {5.0f, 16.0f, -10.0f, -3.0f};

// Where the birds sing in the first level.
constexpr float DEMO_LEVEL1_BIRDS_AT[3] = {-6.0f, -5.0f, 6.0f};

// Adds the music, ambience, emitters, reverb and the story into the level.
void DemoLevel1_AddSoundAndStory(ChunkFileWriter& rxWriter, bool bTrueColour);
// Writes the streams they play (music, ambience, the movie) under the disc's root.
bool DemoLevel1_WriteSoundAndStoryFiles(const std::string& xRoot);
