#pragma once
// The fight of the demo's first level: the back right corner of the yard
// behind the start (x 4 to 16, z -10 to 2) is the enemies' ground, covered
// by a waypoint graph. A grunt of our own (its own figure and animation
// table) stands there asleep; a player coming round deep into the corner
// wakes it, and the game's grunt behaviours take over: it sees the player,
// runs to it along the graph and punches, flinches when hit, and dies with
// power orbs arcing out of it.
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"
#include "tools/EntityChunkWriter.h"

#include <vector>

// GUIDs of the fight (400 to 499).
enum : u32
{
    DEMO_ARENA_GRUNT = 400,
    DEMO_ARENA_WAKER = 401,
};

constexpr float DEMO_ARENA_GRUNT_AT[3] = {10.0f, 0.0f, -6.0f};
// Radians about y from +z.
constexpr float DEMO_ARENA_GRUNT_HEADING = -0.8f;
// The enemies' ground (x, z).
constexpr float DEMO_ARENA_X[2] = {4.0f, 16.0f};
constexpr float DEMO_ARENA_Z[2] = {-10.0f, 2.0f};
// Crossing into its deeper part (x above 8) wakes the enemies: the way
// from the start to the movie's viewpoint by the back wall passes the
// corner's near side and leaves them asleep.
constexpr float DEMO_ARENA_WAKER_X[2] = {8.0f, 16.0f};
constexpr float DEMO_ARENA_GRUNT_HEALTH = 100.0f;

// Adds the fight's blueprints (its enemies and their weapons) to the
// level's groups, so that one blueprint chunk holds them all.
void DemoLevel1Arena_AddBlueprints(std::vector<EntityChunkWriter::BlueprintGroup>& rxGroups);
// Writes the fight's figures and waypoint graph into the level; the static
// messages it sends go to rxBlocks (the level writes them once) and its
// entities are returned, for the level to write after its blueprints.
struct DemoArenaEntity
{
    u32 uFlags;
    u32 uGUID;
    u16 uClass;
    std::vector<u8> xBuffer;
};
std::vector<DemoArenaEntity> DemoLevel1Arena_Add(ChunkFileWriter& rxWriter,
                                                 std::vector<EntityChunkWriter::Block>& rxBlocks, bool bTrueColour);
