#include "tools/DemoDiscLevel1.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/objects/Dosk_ServerEntity_AdvancedVolumeTrigger.h"
#include "game/objects/Dosk_ServerEntity_DeathVolume.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"
#include "game/objects/Dosk_ServerEntity_PickupObject.h"
#include "game/objects/Dosk_ServerEntity_Respawn.h"
#include "tools/AssetFileWriter.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoCharacter.h"
#include "tools/DemoDisc.h"
#include "tools/DemoDiscWorld.h"
#include "tools/EntityChunkWriter.h"
#include "tools/LevelChunkWriter.h"
#include "tools/LevelLogicWriter.h"
#include "tools/ObjectChunkWriter.h"

const char* const DEMO_LEVEL1_FILE = "envs\\01_FAR.wii";

namespace
{
const char* const PLAYER_BLUEPRINT = "demo_hero";
const char* const CRATE_SKIN = "props\\demo\\crate";
const char* const PICKUP_SKINS[3] = {"props\\demo\\food", "props\\demo\\collectable", "props\\demo\\orb"};

Orvan_Vector_3 At(const float (&a)[3]) { return {a[0], a[1], a[2]}; }

// The course: the ground around the pit, two steps up on the left, and low
// walls along the sides.
std::vector<DemoDiscBox> Boxes()
{
    const float fPitX = DEMO_LEVEL1_PIT_X[0];
    return {
        {{-8, 0, -4}, {fPitX, 1, 46}, false, DEMO_DISC_TAG_FLOOR},
        {{fPitX, 0, -4}, {8, 1, DEMO_LEVEL1_PIT_Z[0]}, false, DEMO_DISC_TAG_FLOOR},
        {{fPitX, 0, DEMO_LEVEL1_PIT_Z[1]}, {8, 1, 46}, false, DEMO_DISC_TAG_FLOOR},
        {{DEMO_LEVEL1_STEP_X[0], DEMO_LEVEL1_STEP_TOP, DEMO_LEVEL1_STEPS_Z[0]},
         {DEMO_LEVEL1_STEP_X[1], 0, DEMO_LEVEL1_STEPS_Z[1]},
         true,
         DEMO_DISC_TAG_SLOPES},
        {{DEMO_LEVEL1_HIGH_STEP_X[0], DEMO_LEVEL1_HIGH_STEP_TOP, DEMO_LEVEL1_STEPS_Z[0]},
         {DEMO_LEVEL1_HIGH_STEP_X[1], 0, DEMO_LEVEL1_STEPS_Z[1]},
         true,
         DEMO_DISC_TAG_GARDEN_WALL},
        {{8, -2, -4}, {9, 1, 46}, true, DEMO_DISC_TAG_WALL},
        {{-9, -2, -4}, {-8, 1, 46}, true, DEMO_DISC_TAG_WALL},
        {{-8, -2, 46}, {8, 1, 47}, true, DEMO_DISC_TAG_WALL},
    };
}

void AddPickups(ChunkFileWriter& rxWriter)
{
    u32 uGUID = DEMO_LEVEL1_FIRST_PICKUP;
    for (const DemoLevel1Pickup& p : DemoLevel1_Pickups())
    {
        ObjectChunkWriter::Pickup x;
        ObjectChunkWriter::GamePhysicsObject& o = x.xUsable.xPhysics;
        o.xObject.xPosition = At(p.afAt);
        o.xObject.fHealth = 10.0f;
        o.fMaxHealth = 10.0f;
        const int iSkin = p.uType == DOSK_PICKUP_FOOD ? 0 : (p.uType >= DOSK_PICKUP_POWER_SMALL ? 2 : 1);
        o.xObject.uSkinHash = Orvan_GetHashID(PICKUP_SKINS[iSkin]);
        o.xPhysics.uType = ORVAN_PHYSICS_OBJECT_TYPE_STATIC;
        x.xUsable.uUsableFlags = Dosk_ServerEntity_UsableObject::FLAG_ACTIVE;
        x.xTail.uType = p.uType;
        x.xTail.iAmount = p.uType == DOSK_PICKUP_FOOD ? 100 : 1;
        x.xTail.fUseRadius = 1.0f;
        x.xTail.xPosition = At(p.afAt);
        EntityChunkWriter::AddEntity(rxWriter, 0, uGUID++, Dosk_ServerEntity_PickupObject::CLASS_ID,
                                     ObjectChunkWriter::PickupBuffer(x));
    }
}

// The goal's trigger wins the level (block 0). The crate stands asleep on
// the ground until something pushes it.
void AddLogic(ChunkFileWriter& rxWriter)
{
    using EntityChunkWriter::Message;
    Message xWon;
    xWon.uType = DEMO_DISC_LEVEL_WON_MESSAGE;
    xWon.uDestination = 0;
    EntityChunkWriter::AddStaticMessages(rxWriter, 0, {{xWon}});

    ObjectChunkWriter::AdvancedVolumeTrigger xGoal;
    xGoal.xBlocks.uTrigger = 0;
    xGoal.uMode = Dosk_ServerEntity_AdvancedVolumeTrigger::MODE_PLAYERS;
    xGoal.xVolumes = {{{-8, 8, -4, 0.5f, DEMO_LEVEL1_GOAL_Z, 46}, {0, 0, 0, 1}}};
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_LEVEL1_GOAL, Dosk_ServerEntity_AdvancedVolumeTrigger::CLASS_ID,
                                 ObjectChunkWriter::AdvancedVolumeTriggerBuffer(xGoal));

    ObjectChunkWriter::GamePhysicsObject xCrate;
    xCrate.xObject.xPosition = At(DEMO_LEVEL1_CRATE_START);
    xCrate.xObject.fHealth = 10.0f;
    xCrate.fMaxHealth = 10.0f;
    xCrate.xObject.uSkinHash = Orvan_GetHashID(CRATE_SKIN);
    xCrate.uObjectFlags = Dosk_ServerEntity_PhysicalObject::FLAG_CAN_BE_PICKED_UP;
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_LEVEL1_CRATE, 7, ObjectChunkWriter::GamePhysicsObjectBuffer(xCrate));

    // The pit's floor kills; the character comes back before it.
    ObjectChunkWriter::DeathVolume xPit;
    xPit.uFlags = Dosk_ServerEntity_DeathVolume::FLAG_ACTIVE | Dosk_ServerEntity_DeathVolume::FLAG_PLAYERS;
    xPit.xRespawnGuids = {DEMO_LEVEL1_RESPAWN};
    xPit.xPosition = {0.5f * (DEMO_LEVEL1_PIT_X[0] + DEMO_LEVEL1_PIT_X[1]), 4.0f,
                      0.5f * (DEMO_LEVEL1_PIT_Z[0] + DEMO_LEVEL1_PIT_Z[1])};
    Orvan_OrientedVolume xBox;
    const float fHalfX = 0.5f * (DEMO_LEVEL1_PIT_X[1] - DEMO_LEVEL1_PIT_X[0]);
    const float fHalfZ = 0.5f * (DEMO_LEVEL1_PIT_Z[1] - DEMO_LEVEL1_PIT_Z[0]);
    xBox.m_xBox = {-fHalfX, fHalfX, -3, 3, -fHalfZ, fHalfZ};
    xPit.xVolumes = {xBox};
    xPit.uType = 1;
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_LEVEL1_DEATH_VOLUME, Dosk_ServerEntity_DeathVolume::CLASS_ID,
                                 ObjectChunkWriter::DeathVolumeBuffer(xPit));
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_LEVEL1_RESPAWN, Dosk_ServerEntity_Respawn::CLASS_ID,
                                 ObjectChunkWriter::RespawnBuffer(At(DEMO_LEVEL1_RESPAWN_AT),
                                                                  {1, 0, 0, 0, 1, 0, 0, 0, 1}, true));
}

void AddPlayer(ChunkFileWriter& rxWriter, bool bTrueColour)
{
    const DemoCharacterLook xLook;
    DemoCharacter_Add(rxWriter, xLook, bTrueColour);
    DemoCharacter_AddBlobShadow(rxWriter);
    EntityChunkWriter::Blueprint xPlayer;
    xPlayer.uNameHash = Orvan_GetHashID(PLAYER_BLUEPRINT);
    xPlayer.xParameters = {{Orvan_GetHashID("skin"), 0, {{3, Orvan_GetHashID(xLook.xSkin.c_str())}}},
                           {Orvan_GetHashID("character type"), 0, {{0, 1}}},
                           // 0xA3C980FF: the actors' animation table.
                           {0xA3C980FFu, 0, {{3, Orvan_GetHashID(xLook.xTable.c_str())}}}};
    // 0x3471FB4B: the group of the actors' blueprints.
    EntityChunkWriter::AddBlueprints(rxWriter, {{0x3471FB4Bu, {xPlayer}}});
    ObjectChunkWriter::StartPoint xStart;
    xStart.xPosition = At(DEMO_LEVEL1_START);
    xStart.uCharacterClass = 0x800A; // Dorb
    xStart.uBlueprint = Orvan_GetHashID(PLAYER_BLUEPRINT);
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_LEVEL1_START_POINT, 0x8007, ObjectChunkWriter::StartPointBuffer(xStart));
}

void AddPickupModels(ChunkFileWriter& rxWriter, bool bTrueColour)
{
    // Food an apple red, collectables a gold, orbs a violet.
    const u8 aucColours[3] = {200, 101, 38};
    const float afSizes[3] = {0.2f, 0.18f, 0.15f};
    DemoCharacter_AddProp(rxWriter, CRATE_SKIN, "demo_crate.bmp", 116, 0.5f, 236, bTrueColour);
    for (int i = 0; i < 3; ++i)
        DemoCharacter_AddProp(rxWriter, PICKUP_SKINS[i], std::string("demo_pickup_") + char('0' + i) + ".bmp",
                              aucColours[i], afSizes[i], static_cast<u8>(230 + 2 * i), bTrueColour);
}
} // namespace

const std::vector<DemoLevel1Pickup>& DemoLevel1_Pickups()
{
    static const std::vector<DemoLevel1Pickup> s_xPickups = {
        {DOSK_PICKUP_FOOD, {3.0f, -0.5f, 4.0f}},
        {DOSK_PICKUP_COLLECTABLE_DORB, {0.0f, -0.5f, 5.0f}},
        {DOSK_PICKUP_COLLECTABLE_DORB, {-2.5f, -1.5f, 9.5f}},
        {DOSK_PICKUP_COLLECTABLE_DORB, {-6.0f, -2.5f, 9.5f}},
        {DOSK_PICKUP_POWER_SMALL, {0.0f, -0.5f, 22.0f}},
        {DOSK_PICKUP_POWER_SMALL, {0.0f, -0.5f, 28.0f}},
        {DOSK_PICKUP_COLLECTABLE_DORB, {0.0f, -0.5f, 34.0f}},
    };
    return s_xPickups;
}

std::vector<u8> DemoLevel1_Make(bool bTrueColour)
{
    ChunkFileWriter xWriter;
    LevelChunkWriter::AddFileInfo(xWriter, false, 0);
    xWriter.AddChunk(Orvan_ChunkID("PADD"), 0, 0, {}, std::vector<u8>(48, 0));
    xWriter.AddChunk(Orvan_ChunkID("ENGU"), 0, 0, {}, {});
    LevelChunkWriter::AddStartPosition(xWriter, 1, {1, 0, 0, 0, 1, 0, 0, 0, 1}, At(DEMO_LEVEL1_START));
    LevelChunkWriter::AddResourceFileList(xWriter, std::vector<u8>(8, 0));
    DemoDisc_AddBoxWorld(xWriter, "level1", Boxes(), bTrueColour);
    AddLogic(xWriter);
    AddPlayer(xWriter, bTrueColour);
    AddPickupModels(xWriter, bTrueColour);
    AddPickups(xWriter);
    std::vector<u8> xContent = xWriter.Finish();
    // FNFO's body (the file size) follows its header.
    Orvan_BE_WriteU32(&xContent[16], static_cast<u32>(xContent.size() + 8));
    return AssetFileWriter::MakePlainFile(xContent);
}

bool DemoLevel1_Write(const std::string& xRoot, bool bTrueColour)
{
    std::string xPath = xRoot + "/" + DEMO_LEVEL1_FILE;
    for (char& c : xPath)
        if (c == '\\')
            c = '/';
    return ChunkFileWriter_WriteHostFile(xPath, DemoLevel1_Make(bTrueColour));
}
