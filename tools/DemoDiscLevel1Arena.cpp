#include "tools/DemoDiscLevel1Arena.h"

#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/npc/Dosk_ServerEntity_NPCSpawner.h"
#include "game/objects/Dosk_ServerEntity_AdvancedVolumeTrigger.h"
#include "tools/DemoCharacter.h"
#include "tools/DemoDiscLevelKit.h"
#include "tools/GamesceneChunkWriter.h"
#include "tools/LevelChunkWriter.h"
#include "tools/NPCChunkWriter.h"
#include "tools/NameWithHash.h"
#include "tools/ObjectChunkWriter.h"


namespace
{
using namespace EntityChunkWriter;
using DemoLevelKit::At;

constexpr u32 ACTOR_GROUP = 0x3471FB4B;
const char* const GRUNT_BLUEPRINT = "demo_grunt";
const char* const FISTS = "demo_grunt_fists";
const char* const GUARD_BLUEPRINT = "demo_guard";
const char* const GUARD_FISTS = "demo_guard_fists";
const char* const SLINGER_BLUEPRINT = "demo_slinger";
const char* const SLING = "demo_slinger_sling";
constexpr u32 MELEE_SKIN = 0x5AB9E8A1;
// A ranged weapon the game knows that the hand holds no model of: the
// slinger throws what it conjures, a shot of projectile kind 29 whose model
// the game asks for by this same hash.
constexpr u32 RANGED_SKIN = 0xA076BE63;
constexpr u32 TAG_SHOT = 182, TAG_PLATFORM = 186;
// Route searches may take jump links.
constexpr u32 TAKES_JUMP_LINKS = 0xF4FAC67E;
// How far out of its guard zone an enemy may go.
constexpr u32 GUARD_ZONE_TOLERANCE = 0x3569B0EA;
// The chance in a hundred that an enemy blocks a blow it sees coming.
constexpr u32 BLOCK_CHANCE = 0xE7FE3C13;
// Weapon blueprints: damage, seconds between blows, reach and the closest
// it strikes from.
constexpr u32 WEAPON_DAMAGE = 0x83F9A197, WEAPON_TIME = 0x82BBC319, WEAPON_MAX_RANGE = 0xCD779731,
              WEAPON_MIN_RANGE = 0xE9BEC203;
// The enemies' melee and ranged weapons, and the skins in hand.
constexpr u32 MELEE_WEAPON = 0xC63FB99C, RANGED_WEAPON = 0x0A08479F, MELEE_HELD = 0xE53C0501, RANGED_HELD = 0x5068AD28;
// Power orbs: kind, least and most.
constexpr u32 ORB_KIND = 0xDC1A3870, ORB_MIN = 0xC508FE5C, ORB_MAX = 0xC508FD6E;
// The brain's modes: moving, firing.
constexpr u32 AWAKE = Rulk_Project_Brain::MODE_MAY_MOVE | Rulk_Project_Brain::MODE_MAY_FIRE;
// Waypoint and link flags of a jump.
constexpr u16 JUMP_WAYPOINT = 0x100, JUMP_LINK = 0x10;
// The entity events of a death and of a blow taken.
constexpr u16 EVENT_DEATH = 3;
constexpr u16 EVENT_DAMAGED = Dosk_ServerEntity_PhysicalObject::EVENT_DAMAGED;
// The game's grunt manager behaviour.
constexpr i32 GRUNT_MANAGER = 1011;
// Enemies take allegiance 3 and are hostile to the players' (0).
constexpr i32 PLAYERS_ALLEGIANCE = 0, ENEMY_ALLEGIANCE = 3, HOSTILE = 2;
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

// A lanky figure in a green shirt and olive trousers under a dark blue
// hood, taller and thinner than the grunts, that walks rather than runs.
DemoCharacterLook SlingerLook()
{
    DemoCharacterLook x;
    x.xSkin = "chars\\demo\\slinger";
    x.xTable = "demo_slinger_table";
    x.xTexture = "demo_slinger.bmp";
    x.ucSkin = 133;
    x.ucHair = 17;
    x.ucShirt = 85;
    x.ucTrousers = 68;
    x.ucShoes = 2;
    x.fScale = 1.05f;
    x.fGirth = 0.8f;
    x.ucFirstTag = 176;
    x.fWalkSpeed = 2.0f;
    x.fRunSpeed = 3.5f;
    x.bEnemy = true;
    return x;
}

Orvan_Matrix_3x3 Heading(float fRadians)
{
    Orvan_Matrix_3x3 m;
    Orvan_Euler_3(0.0f, fRadians, 0.0f).ToMatrix(m);
    return m;
}

// An enemy standing asleep: its brain neither moves nor fires until the
// waker's mode message. The record keeps its state flags (active, and a
// target the players' lock-on and blows may pick); awake or not, it can die.
NPCChunkWriter::NPC Enemy(const char* pszBlueprint, const float (&afAt)[3], float fHeading)
{
    NPCChunkWriter::NPC x;
    x.uStateFlags = Dosk_ServerEntity_Actor::STATE_ACTIVE | Dosk_ServerEntity_Actor::STATE_CAN_DIE |
                    Dosk_ServerEntity_Actor::STATE_TARGETABLE;
    x.xPosition = At(afAt);
    x.xOrientation = Heading(fHeading);
    x.uBlueprint = Orvan_GetHashID(pszBlueprint);
    x.uDefaultBehaviour = GRUNT_MANAGER;
    x.bTakesDamage = true;
    x.uModeFlags = 0;
    return x;
}

} // namespace

bool DemoLevel1Arena_OnPlatform(const Orvan_Vector_3& p)
{
    return p.x > DEMO_ARENA_PLATFORM_X[0] && p.x < DEMO_ARENA_PLATFORM_X[1] && p.z > DEMO_ARENA_PLATFORM_Z[0] &&
           p.z < DEMO_ARENA_PLATFORM_Z[1];
}

void DemoLevel1Arena_RaiseOntoPlatform(LevelChunkWriter::Navigation& rxGraph)
{
    for (LevelChunkWriter::Waypoint& w : rxGraph.xWaypoints)
        if (DemoLevel1Arena_OnPlatform(w.xPosition))
        {
            w.xPosition.y = DEMO_ARENA_PLATFORM_TOP;
            w.fRadius = 1.0f;
        }
    u32 uFirst = 0;
    for (LevelChunkWriter::Waypoint& w : rxGraph.xWaypoints)
    {
        const bool bUp = DemoLevel1Arena_OnPlatform(w.xPosition);
        for (u32 c = uFirst; c < uFirst + w.ucConnectionCount; ++c)
        {
            LevelChunkWriter::Connection& rxLink = rxGraph.xConnections[c];
            LevelChunkWriter::Waypoint& rxOther = rxGraph.xWaypoints[rxLink.uTarget];
            if (DemoLevel1Arena_OnPlatform(rxOther.xPosition) == bUp)
                continue;
            rxLink.uFlags |= JUMP_LINK;
            w.uWord |= JUMP_WAYPOINT;
            rxOther.uWord |= JUMP_WAYPOINT;
        }
        uFirst += w.ucConnectionCount;
    }
}

void DemoLevel1Arena_AddBoxes(std::vector<DemoDiscBox>& rxBoxes)
{
    DemoDiscBox b;
    b.xMin = {DEMO_ARENA_PLATFORM_X[0], DEMO_ARENA_PLATFORM_TOP, DEMO_ARENA_PLATFORM_Z[0]};
    b.xMax = {DEMO_ARENA_PLATFORM_X[1], 0.0f, DEMO_ARENA_PLATFORM_Z[1]};
    b.ucTag = TAG_PLATFORM;
    b.eSides = DEMO_DISC_BRICK;
    b.eTop = DEMO_DISC_WOOD;
    rxBoxes.push_back(b);
}

void DemoLevel1Arena_OnThePlayersSide(Blueprint& rxCharacter)
{
    rxCharacter.xParameters.push_back(P("allegiance", Int(PLAYERS_ALLEGIANCE)));
    rxCharacter.xParameters.push_back(P(REACTION_TO_ENEMIES, Int(HOSTILE)));
    rxCharacter.xParameters.push_back(P(KNOCKDOWNABLE, Bool(true)));
}

void DemoLevel1Arena_AddBlueprints(std::vector<BlueprintGroup>& rxGroups)
{
    Blueprint xFists;
    xFists.uNameHash = Orvan_GetHashID(FISTS);
    xFists.xParameters = {P(WEAPON_DAMAGE, Float(DEMO_ARENA_GRUNT_DAMAGE)), P(WEAPON_TIME, Float(1.2f)),
                          P(WEAPON_MAX_RANGE, Float(1.8f)), P(WEAPON_MIN_RANGE, Float(0.0f))};
    // The guard's blows are lighter.
    Blueprint xGuardFists = xFists;
    xGuardFists.uNameHash = Orvan_GetHashID(GUARD_FISTS);
    xGuardFists.xParameters[0] = P(WEAPON_DAMAGE, Float(DEMO_ARENA_GUARD_DAMAGE));
    // The sling throws from 3 to 14 metres, a shot every 1.2 seconds.
    Blueprint xSling;
    xSling.uNameHash = Orvan_GetHashID(SLING);
    xSling.xParameters = {P(WEAPON_DAMAGE, Float(DEMO_ARENA_SHOT_DAMAGE)), P(WEAPON_TIME, Float(1.2f)),
                          P(WEAPON_MAX_RANGE, Float(14.0f)), P(WEAPON_MIN_RANGE, Float(3.0f))};
    rxGroups.push_back({Dosk_ServerActor_NPC::WEAPON_BLUEPRINT_GROUP, {xFists, xGuardFists, xSling}});

    // What every enemy of the corner shares: its figure, the enemies'
    // allegiance, the grunt manager, death with power orbs, knock-downs,
    // a block now and then, and routes over jump links.
    const auto EnemyBlueprint = [](const char* pszName, const DemoCharacterLook& xLook, float fHealth, i32 iOrbsMin,
                                   i32 iOrbsMax) {
        Blueprint x;
        x.uNameHash = Orvan_GetHashID(pszName);
        x.xParameters = {P("skin", Hash(xLook.xSkin.c_str())),
                         P(0xA3C980FF, Hash(xLook.xTable.c_str())),
                         P("health", Float(fHealth)),
                         P("allegiance", Int(ENEMY_ALLEGIANCE)),
                         P(REACTION_TO_PLAYERS, Int(HOSTILE)),
                         P(0x7724374A, Int(GRUNT_MANAGER)),
                         P(CAN_DIE, Bool(true)),
                         P(KNOCKDOWNABLE, Bool(true)),
                         P(BLOCK_CHANCE, Float(15.0f)),
                         P(TAKES_JUMP_LINKS, Int(1)),
                         P(GUARD_ZONE_TOLERANCE, Float(12.0f)),
                         P(ORB_KIND, Int(1)),
                         P(ORB_MIN, Int(iOrbsMin)),
                         P(ORB_MAX, Int(iOrbsMax))};
        return x;
    };
    // Melee weapon, and the skin in hand that makes it one: a melee kind the
    // game knows, of which the disc holds no model (the grunts fight with
    // their fists).
    const auto Grunt = [&](const char* pszName, const char* pszFists) {
        Blueprint x = EnemyBlueprint(pszName, GruntLook(), DEMO_ARENA_GRUNT_HEALTH, 3, 5);
        x.xParameters.push_back(P(MELEE_WEAPON, Hash(pszFists)));
        x.xParameters.push_back(P(MELEE_HELD, {3, MELEE_SKIN}));
        return x;
    };
    const Blueprint xGrunt = Grunt(GRUNT_BLUEPRINT, FISTS), xGuard = Grunt(GUARD_BLUEPRINT, GUARD_FISTS);
    // Ranged only: it keeps its distance.
    Blueprint xSlinger = EnemyBlueprint(SLINGER_BLUEPRINT, SlingerLook(), DEMO_ARENA_SLINGER_HEALTH, 2, 3);
    xSlinger.xParameters.push_back(P(RANGED_WEAPON, Hash(SLING)));
    xSlinger.xParameters.push_back(P(RANGED_HELD, {3, RANGED_SKIN}));
    for (BlueprintGroup& g : rxGroups)
    {
        if (g.uTypeHash != ACTOR_GROUP)
            continue;
        for (Blueprint& b : g.xBlueprints)
            DemoLevel1Arena_OnThePlayersSide(b);
        g.xBlueprints.insert(g.xBlueprints.end(), {xGrunt, xGuard, xSlinger});
        return;
    }
    rxGroups.push_back({ACTOR_GROUP, {xGrunt, xGuard, xSlinger}});
}

std::vector<DemoArenaEntity> DemoLevel1Arena_Add(ChunkFileWriter& rxWriter, std::vector<Block>& rxBlocks,
                                                 bool bTrueColour)
{
    std::vector<DemoArenaEntity> xEntities;
    DemoCharacter_Add(rxWriter, GruntLook(), bTrueColour);
    DemoCharacter_Add(rxWriter, SlingerLook(), bTrueColour);
    // The slinger's shot: a small bright yellow ball, named for the hash its
    // projectile kind asks for.
    DemoCharacter_AddProp(rxWriter, NameWithHash("props\\demo\\shot_", RANGED_SKIN), "demo_shot.bmp", 101, 0.06f,
                          TAG_SHOT, bTrueColour);

    // A sleeper that takes a blow feels who struck it and wakes to fight.
    std::vector<u8> xAwake(4);
    Orvan_BE_WriteU32(xAwake.data(), AWAKE);
    const auto AddNPC = [&](u32 uGUID, NPCChunkWriter::NPC x) {
        if (x.uModeFlags == 0)
            x.xEvents.push_back({EVENT_DAMAGED, AddBlock(rxBlocks, {To(uGUID, Rulk_Project_Brain::MSG_MODE, xAwake)})});
        xEntities.push_back({2, uGUID, Dosk_ServerActor_NPC::CLASSIFICATION, NPCChunkWriter::NPCBuffer(x)});
    };
    // The first grunt faces the way into the corner; when it falls the
    // spawner brings in the third.
    NPCChunkWriter::NPC xGrunt = Enemy(GRUNT_BLUEPRINT, DEMO_ARENA_GRUNT_AT, DEMO_ARENA_GRUNT_HEADING);
    xGrunt.xEvents = {
        {EVENT_DEATH, AddBlock(rxBlocks, {To(DEMO_ARENA_SPAWNER, Dosk_ServerEntity_NPCSpawner::MSG_ACTIVATE)})}};
    AddNPC(DEMO_ARENA_GRUNT, xGrunt);

    // The guard walks between its two points at the back of the corner,
    // facing the wall at first. It sees and hears only over its zone, the
    // back of the corner, but follows a foe it is told of anywhere in the
    // corner.
    NPCChunkWriter::NPC xGuard = Enemy(GUARD_BLUEPRINT, DEMO_ARENA_GUARD_POINT_AT[0], 3.1f);
    xGuard.uGuardZone = DEMO_ARENA_GUARD_ZONE;
    AddNPC(DEMO_ARENA_GUARD, xGuard);
    Dosk_ServerNode_GuardZone::Record xZone;
    xZone.xZone.xNode = GamesceneChunkWriter::NodePart({11.0f, 0.0f, -8.5f});
    xZone.xZone.auGuardPoints =
        GamesceneChunkWriter::ArrayOf(std::vector<u32>{DEMO_ARENA_GUARD_POINTS, DEMO_ARENA_GUARD_POINTS + 1});
    xZone.xZone.fRadius = 2.8f;
    xEntities.push_back({2, DEMO_ARENA_GUARD_ZONE, Dosk_ServerNode_GuardZone::CLASS_ID,
                         GamesceneChunkWriter::GameGuardZoneBuffer(xZone)});
    for (u32 i = 0; i < 2; ++i)
    {
        Dosk_ServerNode_OrientedNode::Record xPoint;
        xPoint.xOrientedNode.xNode = GamesceneChunkWriter::NodePart(At(DEMO_ARENA_GUARD_POINT_AT[i]));
        xPoint.auFollowOn = GamesceneChunkWriter::ArrayOf(std::vector<u32>{DEMO_ARENA_GUARD_POINTS + 1 - i});
        xEntities.push_back({2, DEMO_ARENA_GUARD_POINTS + i, Dosk_ServerNode_OrientedNode::CLASS_ID,
                             GamesceneChunkWriter::GameOrientedNodeBuffer(xPoint)});
    }

    // The slinger on the platform, facing the way in.
    AddNPC(DEMO_ARENA_SLINGER, Enemy(SLINGER_BLUEPRINT, DEMO_ARENA_SLINGER_AT, -1.9f));

    // The spawner's grunt waits out of the level (inactive, unseen) until
    // the spawner, woken by the first grunt's death, brings it onto the
    // platform awake; its own death puts the spawner back to sleep.
    NPCChunkWriter::NPC xReinforcement = Enemy(GRUNT_BLUEPRINT, DEMO_ARENA_SPAWN_AT, -1.6f);
    xReinforcement.uStateFlags &= ~Dosk_ServerEntity_Actor::STATE_ACTIVE;
    xReinforcement.uModeFlags = AWAKE;
    xReinforcement.xEvents = {
        {EVENT_DEATH, AddBlock(rxBlocks, {To(DEMO_ARENA_SPAWNER, Dosk_ServerEntity_NPCSpawner::MSG_DEACTIVATE)})}};
    AddNPC(DEMO_ARENA_REINFORCEMENT, xReinforcement);
    NPCChunkWriter::Spawner xSpawner;
    xSpawner.xPosition = At(DEMO_ARENA_SPAWN_AT);
    xSpawner.xOrientation = Heading(-1.6f);
    xSpawner.auGUIDs = {DEMO_ARENA_REINFORCEMENT};
    xSpawner.uFlags = 0;
    xEntities.push_back(
        {2, DEMO_ARENA_SPAWNER, Dosk_ServerEntity_NPCSpawner::CLASS_ID, NPCChunkWriter::SpawnerBuffer(xSpawner)});

    // Coming round the corner wakes them.
    Block xWake;
    for (u32 uGUID : {DEMO_ARENA_GRUNT, DEMO_ARENA_GUARD, DEMO_ARENA_SLINGER})
        xWake.push_back(To(uGUID, Rulk_Project_Brain::MSG_MODE, xAwake));
    ObjectChunkWriter::AdvancedVolumeTrigger xWaker;
    xWaker.xBlocks.uTrigger = AddBlock(rxBlocks, xWake);
    xWaker.uMode = Dosk_ServerEntity_AdvancedVolumeTrigger::MODE_PLAYERS;
    xWaker.xVolumes = {{{DEMO_ARENA_WAKER_X[0], DEMO_ARENA_WAKER_X[1], -6.0f, 0.5f, DEMO_ARENA_Z[0], DEMO_ARENA_Z[1]},
                        {0, 0, 0, 1}}};
    xEntities.push_back({2, DEMO_ARENA_WAKER, Dosk_ServerEntity_AdvancedVolumeTrigger::CLASS_ID,
                         ObjectChunkWriter::AdvancedVolumeTriggerBuffer(xWaker)});
    return xEntities;
}
