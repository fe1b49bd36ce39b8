#pragma once
// The fight of the demo's first level: the back right corner of the yard
// behind the start (x 4 to 16, z -10 to 2) is the enemies' ground, covered
// by a waypoint graph. Enemies of our own (their own figures and animation
// tables) wait there, standing asleep: a grunt facing the way in, a second
// grunt that guards the back of the corner, and a slinger on a low platform
// at its front right. A player coming round deep into the corner wakes
// them, and the game's behaviours take over: the first grunt sees the
// player and tells the guard, and both run to the player along the graph
// and punch; the slinger keeps its distance and throws shots. They block,
// flinch, fall and die with power orbs arcing out of them. When the first
// grunt falls a spawner brings a third onto the platform, from which it
// jumps down along the graph's jump links.
#include "engine/core/Orvan_Types.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoDiscWorld.h"
#include "tools/LevelChunkWriter.h"
#include "tools/EntityChunkWriter.h"

#include <vector>

// GUIDs of the fight (400 to 499).
enum : u32
{
    DEMO_ARENA_GRUNT = 400,
    DEMO_ARENA_WAKER = 401,
    DEMO_ARENA_GUARD = 402,
    DEMO_ARENA_GUARD_ZONE = 403,
    DEMO_ARENA_GUARD_POINTS = 404, // and 405
    DEMO_ARENA_SLINGER = 406,
    DEMO_ARENA_SPAWNER = 407,
    DEMO_ARENA_REINFORCEMENT = 408,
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
// A grunt's blow, and the guard's.
constexpr float DEMO_ARENA_GRUNT_DAMAGE = 10.0f;
constexpr float DEMO_ARENA_GUARD_DAMAGE = 6.0f;
// The guard starts at the first of its two points, facing the back wall.
constexpr float DEMO_ARENA_GUARD_POINT_AT[2][3] = {{12.5f, 0.0f, -9.0f}, {9.5f, 0.0f, -9.0f}};
// The low platform at the corner's front right (x, z; its top y).
constexpr float DEMO_ARENA_PLATFORM_X[2] = {12.0f, 16.0f};
constexpr float DEMO_ARENA_PLATFORM_Z[2] = {-2.0f, 2.0f};
constexpr float DEMO_ARENA_PLATFORM_TOP = -0.6f;
// The slinger stands on it; the spawner brings its grunt in beside it.
constexpr float DEMO_ARENA_SLINGER_AT[3] = {15.0f, -0.6f, -0.6f};
constexpr float DEMO_ARENA_SPAWN_AT[3] = {13.5f, -0.6f, 1.2f};
constexpr float DEMO_ARENA_SLINGER_HEALTH = 45.0f;
// A shot's damage.
constexpr float DEMO_ARENA_SHOT_DAMAGE = 5.0f;

// Adds the fight's boxes (the platform) to the level's world.
void DemoLevel1Arena_AddBoxes(std::vector<DemoDiscBox>& rxBoxes);
// Whether a point of the ground (x, z) lies under the platform's top.
bool DemoLevel1Arena_OnPlatform(const Orvan_Vector_3& p);
// Lifts the yard graph's waypoints over the platform onto its top; the
// links that climb on or off it become jumps, their ends jump waypoints.
void DemoLevel1Arena_RaiseOntoPlatform(LevelChunkWriter::Navigation& rxGraph);
// Adds the fight's blueprints (its enemies and their weapons) to the
// level's groups, so that one blueprint chunk holds them all; the
// characters already there are the players' (DemoLevel1Arena_OnThePlayersSide).
void DemoLevel1Arena_AddBlueprints(std::vector<EntityChunkWriter::BlueprintGroup>& rxGroups);
// A playable character's side in the fight, whoever runs it (a player or
// the AI): the players' allegiance, so that the enemies see it and feel its
// blows; hostile to the enemies'; and beaten it falls down (to be revived,
// or to fail the level) rather than leave the game.
void DemoLevel1Arena_OnThePlayersSide(EntityChunkWriter::Blueprint& rxCharacter);
// Writes the fight's figures, the slinger's shot and the waypoint graph
// into the level; the static messages it sends go to rxBlocks (the level
// writes them once) and its entities are returned, for the level to write
// after its blueprints.
struct DemoArenaEntity
{
    u32 uFlags;
    u32 uGUID;
    u16 uClass;
    std::vector<u8> xBuffer;
};
std::vector<DemoArenaEntity> DemoLevel1Arena_Add(ChunkFileWriter& rxWriter,
                                                 std::vector<EntityChunkWriter::Block>& rxBlocks, bool bTrueColour);
