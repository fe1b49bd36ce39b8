#include "tools/DemoDiscLevel1Arena.h"

#include "engine/core/Orvan_GetHashID.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_ServerEntity_AdvancedVolumeTrigger.h"
#include "tools/DemoCharacter.h"
#include "tools/LevelChunkWriter.h"
#include "tools/NPCChunkWriter.h"
#include "tools/ObjectChunkWriter.h"


namespace
{
using namespace EntityChunkWriter;

constexpr u32 ACTOR_GROUP = 0x3471FB4B;
const char* const GRUNT_BLUEPRINT = "demo_grunt";
const char* const FISTS = "demo_grunt_fists";
constexpr u32 MELEE_SKIN = 0x5AB9E8A1;
// The game's grunt manager behaviour.
constexpr i32 GRUNT_MANAGER = 1011;
// Enemies take allegiance 3 and are hostile to the players' (0).
constexpr i32 ENEMY_ALLEGIANCE = 3, HOSTILE = 2;
// The reactions to allegiances 0 (the players') and 3 (the enemies').
constexpr u32 REACTION_TO_PLAYERS = 0x77F3CC88, REACTION_TO_ENEMIES = 0x0FD75C3B;
constexpr u32 CAN_DIE = 0x20AD2830, KNOCKDOWNABLE = 0x9CA1609C;

using namespace EntityChunkWriter::BlueprintValues;

// A stocky figure in a violet shirt and dark trousers, a head shorter than
// the hero, walking slower than it runs.
DemoCharacterLook GruntLook()
{
    DemoCharacterLook x;
    x.xSkin = "chars\\demo\\grunt";
    x.xTable = "demo_grunt_table";
    x.xTexture = "demo_grunt.bmp";
    x.ucSkin = 121;
    x.ucHair = 113;
    x.ucShirt = 38;
    x.ucTrousers = 114;
    x.ucShoes = 21;
    x.fScale = 0.9f;
    x.fGirth = 1.3f;
    x.ucFirstTag = 160;
    x.fWalkSpeed = 2.0f;
    x.fRunSpeed = 4.5f;
    x.bEnemy = true;
    return x;
}

Orvan_Vector_3 At(const float (&a)[3]) { return {a[0], a[1], a[2]}; }
} // namespace

void DemoLevel1Arena_AddBlueprints(std::vector<BlueprintGroup>& rxGroups)
{
    const DemoCharacterLook xGrunt = GruntLook();
    Blueprint xFists;
    xFists.uNameHash = Orvan_GetHashID(FISTS);
    // Damage, seconds between blows, reach and the closest it strikes from.
    xFists.xParameters = {P(0x83F9A197, Float(10.0f)), P(0x82BBC319, Float(1.2f)), P(0xCD779731, Float(1.8f)),
                          P(0xE9BEC203, Float(0.0f))};
    rxGroups.push_back({Dosk_ServerActor_NPC::WEAPON_BLUEPRINT_GROUP, {xFists}});

    Blueprint x;
    x.uNameHash = Orvan_GetHashID(GRUNT_BLUEPRINT);
    x.xParameters = {P("skin", Hash(xGrunt.xSkin.c_str())),
                     P(0xA3C980FF, Hash(xGrunt.xTable.c_str())),
                     P("health", Float(DEMO_ARENA_GRUNT_HEALTH)),
                     P("allegiance", Int(ENEMY_ALLEGIANCE)),
                     P(REACTION_TO_PLAYERS, Int(HOSTILE)),
                     P(0x7724374A, Int(GRUNT_MANAGER)),
                     P(CAN_DIE, Bool(true)),
                     P(KNOCKDOWNABLE, Bool(true)),
                     // Melee weapon, and the skin in hand that makes it one:
                     // a melee kind the game knows, of which the disc holds
                     // no model (the grunt fights with its fists).
                     P(0xC63FB99C, Hash(FISTS)),
                     P(0xE53C0501, {3, MELEE_SKIN}),
                     // Power orbs, three to five of them.
                     P(0xDC1A3870, Int(1)),
                     P(0xC508FE5C, Int(3)),
                     P(0xC508FD6E, Int(5))};
    for (BlueprintGroup& g : rxGroups)
    {
        if (g.uTypeHash != ACTOR_GROUP)
            continue;
        // The players' characters fight the enemies' allegiance, and
        // beaten they fall down (to be revived, or to fail the level)
        // rather than leave the game.
        for (Blueprint& b : g.xBlueprints)
        {
            b.xParameters.push_back(P(REACTION_TO_ENEMIES, Int(HOSTILE)));
            b.xParameters.push_back(P(KNOCKDOWNABLE, Bool(true)));
        }
        g.xBlueprints.push_back(x);
        return;
    }
    rxGroups.push_back({ACTOR_GROUP, {x}});
}

std::vector<DemoArenaEntity> DemoLevel1Arena_Add(ChunkFileWriter& rxWriter, std::vector<Block>& rxBlocks,
                                                 bool bTrueColour)
{
    std::vector<DemoArenaEntity> xEntities;
    DemoCharacter_Add(rxWriter, GruntLook(), bTrueColour);

    // The enemies run over the yard's waypoint graph (the level writes it).
    // Asleep until a player comes round the corner.
    NPCChunkWriter::NPC xGrunt;
    xGrunt.xPosition = At(DEMO_ARENA_GRUNT_AT);
    // Facing the way into the corner.
    Orvan_Euler_3(0.0f, DEMO_ARENA_GRUNT_HEADING, 0.0f).ToMatrix(xGrunt.xOrientation);
    xGrunt.uBlueprint = Orvan_GetHashID(GRUNT_BLUEPRINT);
    xGrunt.uStateFlags = 0;
    xGrunt.uDefaultBehaviour = GRUNT_MANAGER;
    xGrunt.bTakesDamage = true;
    xEntities.push_back({2, DEMO_ARENA_GRUNT, 0x8003, NPCChunkWriter::NPCBuffer(xGrunt)});

    Message xWake;
    xWake.uType = Dosk_ServerEntity_Actor::MSG_ACTIVATE;
    xWake.uDestination = DEMO_ARENA_GRUNT;
    rxBlocks.push_back({xWake});
    ObjectChunkWriter::AdvancedVolumeTrigger xWaker;
    xWaker.xBlocks.uTrigger = static_cast<u16>(rxBlocks.size() - 1);
    xWaker.uMode = Dosk_ServerEntity_AdvancedVolumeTrigger::MODE_PLAYERS;
    xWaker.xVolumes = {{{DEMO_ARENA_WAKER_X[0], DEMO_ARENA_WAKER_X[1], -6.0f, 0.5f, DEMO_ARENA_Z[0], DEMO_ARENA_Z[1]},
                        {0, 0, 0, 1}}};
    xEntities.push_back({2, DEMO_ARENA_WAKER, Dosk_ServerEntity_AdvancedVolumeTrigger::CLASS_ID,
                         ObjectChunkWriter::AdvancedVolumeTriggerBuffer(xWaker)});
    return xEntities;
}
