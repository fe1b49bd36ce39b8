#pragma once
// Entity records of the NPCs (class 0x8003), written by a live NPC of the
// settings so that every part below it (the actor, its brain) is the one
// the reader expects.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/entity/Orvan_Entity_Server.h"

#include <vector>

namespace NPCChunkWriter
{
struct NPC
{
    // 0 has no flinch sound after the actor's record.
    i32 iVersion = 1;
    u32 uFlinchSound = 0;
    Orvan_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 xOrientation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    u32 uBlueprint = 0;
    u32 uStateFlags = 0x80000000u;
    u32 uDefaultBehaviour = 0;
    // The mark of the physical object's link word that lets damage hurt it.
    bool bTakesDamage = false;
    // The brain's mode flags (0: it neither moves nor fires until a mode
    // message lets it) and guard zone (999: none).
    u32 uModeFlags = 0xA0000000u;
    u32 uGuardZone = 999;
    // Static message blocks sent on the entity's events.
    std::vector<Orvan_Entity_Server::Event> xEvents;
};
// The record; the NPC it is written from lives under the scratch GUID meanwhile.
std::vector<u8> NPCBuffer(const NPC& rxNPC, u32 uScratchGUID = 65000);

// The parachute NPC's record (class 0x802A): a version word, then the NPC's.
std::vector<u8> ParachuteBuffer(const NPC& rxNPC, u32 uScratchGUID = 65000);

// An NPC spawner (class 0x8017) with an empty server part.
struct Spawner
{
    // 0 has no flags word.
    i32 iVersion = 2;
    Orvan_Matrix_3x3 xOrientation{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    Orvan_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
    u32 uTemplate = 999;
    std::vector<u32> auGUIDs;
    f32 fIntervalMax = 5.0f;
    f32 fIntervalMin = 3.0f;
    u32 uFlags = 0x40000000u;
};
std::vector<u8> SpawnerBuffer(const Spawner& rxSpawner);
} // namespace NPCChunkWriter
