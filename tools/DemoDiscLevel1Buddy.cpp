#include "tools/DemoDiscLevel1Buddy.h"

#include "ai/core/Rulk_Project_Brain.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_ServerEntity_AdvancedVolumeTrigger.h"
#include "tools/DemoCharacter.h"
#include "tools/DemoDiscLevel1Arena.h"
#include "tools/DemoDiscLevel1.h"
#include "tools/DemoDiscLevelKit.h"
#include "tools/NavigationWriter.h"
#include "tools/NPCChunkWriter.h"
#include "tools/ObjectChunkWriter.h"

#include <cmath>

namespace
{
using namespace EntityChunkWriter;
using DemoLevelKit::At;

constexpr u32 ACTOR_GROUP = 0x3471FB4B;
const char* const BLUEPRINT = "demo_buddy";
const char* const FISTS = "demo_buddy_fists";
const char* const HERO_BLUEPRINT = "demo_hero_buddy";
// The game's buddy behaviour: the AI drives a playable character.
constexpr i32 BUDDY_BEHAVIOUR = 1006;
constexpr u16 CLASS_PIMM = 0x8009;
constexpr i32 CHARACTER_PIMM = 2, CHARACTER_DORB = 1;
// A melee kind of weapon the game knows, of which the disc holds no model:
// the buddy fights with its fists.
constexpr u32 MELEE_SKIN = 0x5AB9E8A1;
// Route searches may take jump links, as a player jumps.
constexpr u32 TAKES_JUMP_LINKS = 0xF4FAC67E;

using namespace EntityChunkWriter::BlueprintValues;

// Slimmer and a little shorter than the hero, ginger, in a green shirt and
// teal trousers; it runs a little faster, so that it keeps up.
DemoCharacterLook BuddyLook()
{
    DemoCharacterLook x;
    x.xSkin = "chars\\demo\\buddy";
    x.xTable = "demo_buddy_table";
    x.xTexture = "demo_buddy.bmp";
    x.ucSkin = 139;
    x.ucHair = 166;
    x.ucShirt = 86;
    x.ucTrousers = 53;
    x.ucShoes = 113;
    x.fScale = 0.9f;
    x.fGirth = 0.85f;
    x.ucFirstTag = 184;
    x.fRunSpeed = 6.5f;
    return x;
}

BlueprintGroup& GroupOf(std::vector<BlueprintGroup>& rxGroups, u32 uType)
{
    for (BlueprintGroup& g : rxGroups)
        if (g.uTypeHash == uType)
            return g;
    rxGroups.push_back({uType, {}});
    return rxGroups.back();
}
} // namespace

void DemoLevel1Buddy_AddBlueprints(std::vector<BlueprintGroup>& rxGroups)
{
    const DemoCharacterLook xLook = BuddyLook();
    Blueprint xFists;
    xFists.uNameHash = Orvan_GetHashID(FISTS);
    // Damage, seconds between blows, reach and the closest it strikes from.
    xFists.xParameters = {P(0x83F9A197, Float(5.0f)), P(0x82BBC319, Float(3.0f)), P(0xCD779731, Float(1.8f)),
                          P(0xE9BEC203, Float(0.0f))};
    GroupOf(rxGroups, Dosk_ServerActor_NPC::WEAPON_BLUEPRINT_GROUP).xBlueprints.push_back(xFists);

    // One blueprint for both halves of the buddy's character: the player
    // character reads its skin, type and table; the AI's buddy its
    // behaviour and fists. The hero's AI half has its own, in the hero's look.
    const DemoCharacterLook xHero;
    const struct
    {
        const char* pszName;
        const DemoCharacterLook* pxLook;
        i32 iCharacter;
    } axCharacters[] = {{BLUEPRINT, &xLook, CHARACTER_PIMM}, {HERO_BLUEPRINT, &xHero, CHARACTER_DORB}};
    for (const auto& c : axCharacters)
    {
        Blueprint x;
        x.uNameHash = Orvan_GetHashID(c.pszName);
        x.xParameters = {P("skin", Hash(c.pxLook->xSkin.c_str())),
                         P("character type", Int(c.iCharacter)),
                         P(0xA3C980FF, Hash(c.pxLook->xTable.c_str())),
                         P("health", Float(DEMO_BUDDY_HEALTH)),
                         P(0x7724374A, Int(BUDDY_BEHAVIOUR)),
                         P(0xC63FB99C, Hash(FISTS)),
                         P(0xE53C0501, {3, MELEE_SKIN}),
                         // It follows a fight up the slinger's platform.
                         P(TAKES_JUMP_LINKS, Int(1))};
        DemoLevel1Arena_OnThePlayersSide(x);
        GroupOf(rxGroups, ACTOR_GROUP).xBlueprints.push_back(x);
    }
}

void DemoLevel1Buddy_Add(ChunkFileWriter& rxWriter, bool bTrueColour)
{
    DemoCharacter_Add(rxWriter, BuddyLook(), bTrueColour);

    // Its player character: the second character (GUID 2001), inactive
    // until a player takes it.
    ObjectChunkWriter::StartPoint xStart;
    xStart.xPosition = At(DEMO_BUDDY_START);
    xStart.uCharacterIndex = static_cast<u16>(DEMO_BUDDY_CHARACTER_GUID - 2000);
    xStart.uCharacterClass = CLASS_PIMM;
    xStart.uBlueprint = Orvan_GetHashID(BLUEPRINT);
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_BUDDY_START_POINT, 0x8007, ObjectChunkWriter::StartPointBuffer(xStart));

    // The AI's halves of the two characters: the buddy's, active (woken with
    // the players at the level's start) with its brain held still until the
    // meeting, and the hero's, asleep where the hero starts until the player
    // hands the hero over.
    const struct
    {
        u32 uGUID;
        const char* pszBlueprint;
        const float* pfAt;
        bool bActive;
    } axBuddies[] = {{DEMO_BUDDY_NPC, BLUEPRINT, DEMO_BUDDY_START, true},
                     {DEMO_BUDDY_HERO_NPC, HERO_BLUEPRINT, DEMO_LEVEL1_START, false}};
    for (const auto& b : axBuddies)
    {
        NPCChunkWriter::NPC x;
        x.xPosition = {b.pfAt[0], b.pfAt[1], b.pfAt[2]};
        x.uBlueprint = Orvan_GetHashID(b.pszBlueprint);
        x.uStateFlags = b.bActive ? 0x80000000u : 0u;
        x.uDefaultBehaviour = BUDDY_BEHAVIOUR;
        if (b.uGUID == DEMO_BUDDY_NPC)
        {
            Orvan_Euler_3(0.0f, DEMO_BUDDY_HEADING, 0.0f).ToMatrix(x.xOrientation);
            // Held: it may not move until the meeting's message lets it
            // (which sets only whether it moves and fires), but it keeps
            // the follow option it has from then on.
            x.uModeFlags = Rulk_Project_Brain::MODE_FOLLOW_OPTION;
        }
        x.bTakesDamage = true;
        EntityChunkWriter::AddEntity(rxWriter, 2, b.uGUID, Dosk_ServerActor_NPC::CLASSIFICATION,
                                     NPCChunkWriter::NPCBuffer(x));
    }
}

DemoArenaEntity DemoLevel1Buddy_Meeting(std::vector<Block>& rxBlocks)
{
    // The brain's modes of an NPC not held (of which the message sets
    // whether it moves and fires).
    std::vector<u8> xFree(4);
    Orvan_BE_WriteU32(xFree.data(), NPCChunkWriter::NPC{}.uModeFlags);
    ObjectChunkWriter::AdvancedVolumeTrigger x;
    x.xBlocks.uTrigger = AddBlock(rxBlocks, {To(DEMO_BUDDY_NPC, Rulk_Project_Brain::MSG_MODE, xFree)});
    x.uMode = Dosk_ServerEntity_AdvancedVolumeTrigger::MODE_PLAYERS;
    x.xVolumes = {{{DEMO_BUDDY_MEETING_X[0], DEMO_BUDDY_MEETING_X[1], -6.0f, 0.5f, DEMO_BUDDY_MEETING_Z[0],
                    DEMO_BUDDY_MEETING_Z[1]},
                   {0, 0, 0, 1}}};
    return {2, DEMO_BUDDY_MEETING, Dosk_ServerEntity_AdvancedVolumeTrigger::CLASS_ID,
            ObjectChunkWriter::AdvancedVolumeTriggerBuffer(x)};
}

LevelChunkWriter::Navigation DemoLevel1Buddy_Navigation(const std::vector<DemoDiscBox>& xBoxes)
{
    // Half a body's width kept from walls; props kept further, for their
    // size and as they are pushed about.
    constexpr float MARGIN = 0.6f;
    struct Prop
    {
        const float* pfAt;
        float fRadius;
    };
    const Prop axProps[] = {{DEMO_LEVEL1_CRATE_START, 1.5f},    {DEMO_LEVEL1_PUSHABLE_CRATE_AT, 1.8f},
                            {DEMO_LEVEL1_BARREL_AT, 1.2f},      {DEMO_LEVEL1_TRAMPOLINE_AT, 1.8f},
                            {DEMO_LEVEL1_LIFT_FROM, 1.6f},      {DEMO_LEVEL1_FOUNTAIN_AT, 1.5f},
                            {DEMO_LEVEL1_POLE_AT, 0.8f}};
    const auto bOpen = [&](const Orvan_Vector_3& p) {
        // The fight's platform is climbed, by jumps.
        if (DemoLevel1Arena_OnPlatform(p))
            return true;
        for (const DemoDiscBox& b : xBoxes)
        {
            // What stands up from the ground (y points down); flat pads and
            // the belt are walked over.
            if (!b.bSolid || b.xMin.y > -0.1f)
                continue;
            if (p.x > b.xMin.x - MARGIN && p.x < b.xMax.x + MARGIN && p.z > b.xMin.z - MARGIN &&
                p.z < b.xMax.z + MARGIN)
                return false;
        }
        if (p.x > DEMO_LEVEL1_PIT_X[0] - MARGIN && p.x < DEMO_LEVEL1_PIT_X[1] + MARGIN &&
            p.z > DEMO_LEVEL1_PIT_Z[0] - MARGIN && p.z < DEMO_LEVEL1_PIT_Z[1] + MARGIN)
            return false;
        for (const Prop& rxProp : axProps)
            if (std::hypot(p.x - rxProp.pfAt[0], p.z - rxProp.pfAt[2]) < rxProp.fRadius)
                return false;
        return true;
    };
    // x -15 to 15, z -9 to 51: the yard inside its walls.
    return NavigationWriter::GroundGrid(16, 31, 2.0f, {-15.0f, 0.0f, -9.0f}, bOpen);
}
