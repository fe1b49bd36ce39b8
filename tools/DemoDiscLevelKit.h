#pragma once
// What the demo's levels are built of alike: the gathering of a level's
// boxes, attractors, static messages and entities; props standing on their
// places; the player's character with its blueprint and start point; the
// pickups; a pad on the ground whose trigger fires when a player steps on
// it; and the level file's frame around the chunks.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "tools/AttractorWriter.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoDiscWorld.h"
#include "tools/EntityChunkWriter.h"
#include "tools/ObjectChunkWriter.h"

#include <array>
#include <string>
#include <vector>

namespace DemoLevelKit
{
inline Orvan_Vector_3 At(const float (&a)[3]) { return {a[0], a[1], a[2]}; }

// What the areas add, gathered so that the level's static messages (one
// chunk of blocks) and its attractors (one chunk) can be written once.
struct Level
{
    std::vector<DemoDiscBox> xBoxes;
    AttractorWriter::Level xAttractors;
    std::vector<EntityChunkWriter::Block> xBlocks;
    struct Entity
    {
        u32 uFlags;
        u32 uGUID;
        u16 uClass;
        std::vector<u8> xBuffer;
    };
    std::vector<Entity> xEntities;

    // The block's index, for the triggers and events that send it.
    u16 Block(const EntityChunkWriter::Block& xBlock);
    // Server halves only (flags 2), or both (0).
    void Add(u32 uGUID, u16 uClass, const std::vector<u8>& xBuffer, u32 uFlags = 2);
    void Attractor(u32 uType, const Orvan_Vector_3& xStart, const Orvan_Vector_3& xEnd, const Orvan_Vector_3& xNormal,
                   float fRadius);
    // The entities, in the order they were added.
    void WriteEntities(ChunkFileWriter& rxWriter) const;
};

DemoDiscBox Box(const Orvan_Vector_3& xMin, const Orvan_Vector_3& xMax, u8 ucTag,
                DemoDiscSurface eSides = DEMO_DISC_STONE, DemoDiscSurface eTop = DEMO_DISC_STONE);

// No box of the game's table: the body takes its skin's collision box.
constexpr i32 SKIN_BOX = -1;

// A physics object of the game standing on its place with a prop's skin.
ObjectChunkWriter::GamePhysicsObject PropObject(const Orvan_Vector_3& xAt, const char* pszSkin, u32 uPhysicsType);

// A pad drawn on the ground (metal plates, x and z its extent) whose
// volume trigger sends the block when a player steps on it.
void AddPad(Level& rxLevel, u32 uGUID, const float (&afX)[2], const float (&afZ)[2], u8 ucTag,
            const EntityChunkWriter::Block& xBlock);

// A pad that leads to another level: stepping on it sends xBefore, then
// triggers the transition trigger uTransitionGUID, which loads the level
// named.
void AddTransitionPad(Level& rxLevel, u32 uPadGUID, u32 uTransitionGUID, const float (&afX)[2], const float (&afZ)[2],
                      u8 ucTag, const char* pszLevelName, const EntityChunkWriter::Block& xBefore = {});

// The player's character: its figure and blob shadow, its blueprint (in the
// group of actors' blueprints, beside the level's own) and the start point
// where Dorb's type starts, facing +z.
extern const char* const PLAYER_BLUEPRINT;
// pfnMore adds the level's other blueprints (none when null).
typedef void (*BlueprintAdder)(std::vector<EntityChunkWriter::BlueprintGroup>& rxGroups);
void AddPlayer(ChunkFileWriter& rxWriter, bool bTrueColour, u32 uStartGUID, const Orvan_Vector_3& xStart,
               BlueprintAdder pfnMore = nullptr);

// Pickups and their models: food an apple red, collectables a gold, orbs a
// violet; one GUID each from the first, and the collectables numbered in
// order from the first (the episode's own numbers, 1 to 5 in the first).
struct Pickup
{
    u32 uType; // DOSK_PICKUPS
    float afAt[3];
};
constexpr u8 TAG_PICKUPS = 230; // to 234
void AddPickupModels(ChunkFileWriter& rxWriter, bool bTrueColour);
void AddPickups(Level& rxLevel, const std::vector<Pickup>& xPickups, u32 uFirstGUID, i32 iFirstCollectable = 1);

// Light: the ambient (each channel) and static lights that the models
// take, of 14 units' range; and light samples for the models' soft light,
// split at x 0: one at the middle, one towards -x and one towards +x, all
// at z fZ, lit from above.
struct StaticLight
{
    Orvan_Vector_3 xAt;
    float afColour[3];
};
void AddStaticLights(ChunkFileWriter& rxWriter, float fAmbient, const std::vector<StaticLight>& xLights);
void AddLightSamples(ChunkFileWriter& rxWriter, float fZ, const std::array<u8, 3>& xMiddle,
                     const std::array<u8, 3>& xMinusX, const std::array<u8, 3>& xPlusX);

// The level file's first chunks (with a language file), to the start
// position; and the finished file around everything written since.
void Begin(ChunkFileWriter& rxWriter, const Orvan_Vector_3& xStart);
std::vector<u8> Finish(ChunkFileWriter& rxWriter);

// Writes a level ("envs\\NAME.vela") and its language files beside it
// (".enBE", ".frBE") under the disc's root. False on failure.
bool WriteLevel(const std::string& xRoot, const char* pszFile, const std::vector<u8>& xLevel,
                const std::vector<u8>& xEnglish, const std::vector<u8>& xFrench);
} // namespace DemoLevelKit
