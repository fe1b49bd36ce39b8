#pragma once
// The first level's buddy: a second playable character, Pimm, in a look of
// its own (a lighter, slimmer figure in a green shirt). Like every playable
// character of a level it exists twice: as its player character (made by
// its start point beside the hero's, and waiting inactive) and as the AI's
// buddy of the same character type, awake from the start, that follows the
// hero, fights what threatens it, and that the player can switch to (the
// switch control) or a second player takes over (a second remote's 2
// button), the screen then split between the two.
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoDiscLevel1Arena.h"
#include "tools/DemoDiscWorld.h"
#include "tools/EntityChunkWriter.h"
#include "tools/LevelChunkWriter.h"

#include <vector>

// GUIDs of the buddy (450 to 479).
enum : u32
{
    DEMO_BUDDY_START_POINT = 450,
    DEMO_BUDDY_NPC = 451,
    // The hero's own AI half, asleep until the player switches.
    DEMO_BUDDY_HERO_NPC = 452,
    DEMO_BUDDY_MEETING = 453,
    // Pimm's respawn point at the checkpoint, beside the hero's.
    DEMO_BUDDY_CHECKPOINT_RESPAWN = 454,
};
constexpr float DEMO_BUDDY_CHECKPOINT_AT[3] = {-1.5f, 0.0f, 23.0f};

// He waits, standing still and facing the start, off the ways the hero
// runs from it, on its left beyond the crate, his brain held from moving:
// out of play, no one's target, and no blow lands on him. A player who comes
// up to him (the meeting volume) wakes him, and he follows from then on.
constexpr float DEMO_BUDDY_START[3] = {-11.0f, 0.0f, 6.5f};
constexpr float DEMO_BUDDY_HEADING = 1.57f; // radians about y from +z: towards +x
constexpr float DEMO_BUDDY_MEETING_X[2] = {-14.0f, -7.5f};
constexpr float DEMO_BUDDY_MEETING_Z[2] = {4.0f, 9.0f};
// The player character made by the buddy's start point.
constexpr u32 DEMO_BUDDY_CHARACTER_GUID = 2001;
constexpr float DEMO_BUDDY_HEALTH = 100.0f;

// Adds the buddy's blueprint (the player character's and the AI buddy's)
// and its fists to the level's groups.
void DemoLevel1Buddy_AddBlueprints(std::vector<EntityChunkWriter::BlueprintGroup>& rxGroups);
// Writes the buddy's figure, its start point and the AI's buddy; after the
// blueprints.
void DemoLevel1Buddy_Add(ChunkFileWriter& rxWriter, bool bTrueColour);
// The meeting volume that wakes the buddy; the static message it sends goes
// to rxBlocks (the level writes them once).
DemoArenaEntity DemoLevel1Buddy_Meeting(std::vector<EntityChunkWriter::Block>& rxBlocks);

// The yard's waypoint graph, over which the buddy follows the hero and the
// enemies run: a waypoint every two metres on the open ground, none on or
// beside what stands up from it (the boxes given, the props), nor over the
// pit.
LevelChunkWriter::Navigation DemoLevel1Buddy_Navigation(const std::vector<DemoDiscBox>& xBoxes);
