#include "tools/DemoDiscLevel1.h"
#include "tools/DemoDiscLevel1Arena.h"
#include "tools/DemoDiscLevel1Buddy.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "console/tpl/Console_TPL.h"
#include "engine/effects/Orvan_ServerEntity_DestructibleLight.h"
#include "engine/entity/Orvan_ServerEntity_ConsoleVar.h"
#include "engine/entity/Orvan_ServerEntity_CountedTrigger.h"
#include "engine/entity/Orvan_ServerEntity_Lift.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "engine/entity/Orvan_ServerNode_LiftNode.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/particles/Orvan_PFX_Templates.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_Player_Ladder_Moves.h"
#include "game/actors/Dosk_Player_Ledge_Moves.h"
#include "game/actors/Dosk_Player_Pole_Moves.h"
#include "game/objects/Dosk_ServerEntity_AdvancedVolumeTrigger.h"
#include "game/objects/Dosk_ServerEntity_DeathVolume.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"
#include "game/objects/Dosk_ServerEntity_PickupObject.h"
#include "game/objects/Dosk_ServerEntity_Respawn.h"
#include "game/objects/Dosk_ServerEntity_Trampoline.h"
#include "tools/AssetFileWriter.h"
#include "tools/AttractorWriter.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoCharacter.h"
#include "tools/DemoDisc.h"
#include "tools/DemoDiscCutscene.h"
#include "tools/DemoDiscLevel1Dialogue.h"
#include "tools/DemoDiscFrontEndParts.h"
#include "tools/DemoDiscLevelKit.h"
#include "tools/DemoDiscLevel1Sound.h"
#include "tools/DemoDiscLevel2.h"
#include "tools/DemoDiscWorld.h"
#include "tools/EntityChunkWriter.h"
#include "tools/LevelChunkWriter.h"
#include "tools/LevelLogicWriter.h"
#include "tools/LocalisedTextWriter.h"
#include "tools/LightingChunkWriter.h"
#include "tools/NodeChunkWriter.h"
#include "tools/ObjectChunkWriter.h"
#include "tools/PfxChunkWriter.h"
#include "tools/SoundChunkWriter.h"
#include "tools/TPLWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

const char* const DEMO_LEVEL1_FILE = "envs\\01_FAR.vela";
// U+E801 is the A button's face.
const char16_t* const DEMO_LEVEL1_JUMP_TUTORIAL_TEXT = u"Press \uE801 to jump, and again in the air to jump higher";

namespace
{
using EntityChunkWriter::Message;

const char* const CRATE_SKIN = "props\\demo\\crate";
const char* const LIFT_SKIN = "props\\demo\\lift";
const char* const TRAMPOLINE_SKIN = "props\\demo\\trampoline";
const char* const BARREL_SKIN = "props\\demo\\barrel";
const char* const BARREL_BURST = "demo_barrel_burst";
const char* const BARREL_BREAK_SOUND = "demo_barrel_break";
const char* const CHIP_TEXTURE = "demo_chip.bmp";
const char* const GLOW_TEXTURE = "demo_glow.bmp";

// Tags of the outline pass: each surface of the world its own, so that
// edges between them are outlined; props take theirs from 224 on.
enum : u8
{
    TAG_STEP = DEMO_DISC_TAG_SLOPES,
    TAG_HIGH_STEP = DEMO_DISC_TAG_GARDEN_WALL,
    TAG_WALLS = DEMO_DISC_TAG_WALL,
    TAG_LEDGE_WALL = 96,
    TAG_TOWER = 98,
    TAG_LADDER = 100,
    TAG_POLE = 102,
    TAG_ROOST = 104,
    TAG_RAMP = 106,
    TAG_DECK = 108,
    TAG_TERRACE = 110,
    TAG_BELT = 112,
    TAG_GOAL_PAD = 114,
    TAG_PERCH = 116,
    TAG_CRATE = 236,
    TAG_PUSHABLE_CRATE = 224,
    TAG_LIFT = 226,
    TAG_TRAMPOLINE = 228,
    TAG_BARREL = 238,
};

using namespace DemoLevelKit;

// The ground around the pit and the walls around the yard, higher than the
// character jumps from the tops of the climbs.
void AddYard(Level& rxLevel)
{
    const float WALL = 7.0f;
    const float x0 = DEMO_LEVEL1_PIT_X[0], x1 = DEMO_LEVEL1_PIT_X[1];
    const float z0 = DEMO_LEVEL1_PIT_Z[0], z1 = DEMO_LEVEL1_PIT_Z[1];
    for (const DemoDiscBox& b : {Box({-16, 0, -10}, {x0, 1, 52}, DEMO_DISC_TAG_FLOOR),
                                 Box({x0, 0, -10}, {x1, 1, z0}, DEMO_DISC_TAG_FLOOR),
                                 Box({x0, 0, z1}, {x1, 1, 52}, DEMO_DISC_TAG_FLOOR),
                                 Box({x1, 0, -10}, {16, 1, 52}, DEMO_DISC_TAG_FLOOR),
                                 Box({16, -WALL, -11}, {17, 1, 53}, TAG_WALLS, DEMO_DISC_BRICK),
                                 Box({-17, -WALL, -11}, {-16, 1, 53}, TAG_WALLS, DEMO_DISC_BRICK),
                                 Box({-16, -WALL, 52}, {16, 1, 53}, TAG_WALLS, DEMO_DISC_BRICK),
                                 Box({-16, -WALL, -11}, {16, 1, -10}, TAG_WALLS, DEMO_DISC_BRICK)})
        rxLevel.xBoxes.push_back(b);
}

// The start area: the two steps (the lower one decked with planks), the crate that falls at the start (a push
// of nothing wakes it before its first update, else it would be fixed in
// the air where it sleeps) and the crate the character pushes.
void AddStartArea(Level& rxLevel)
{
    rxLevel.xBoxes.push_back(Box({DEMO_LEVEL1_STEP_X[0], DEMO_LEVEL1_STEP_TOP, DEMO_LEVEL1_STEPS_Z[0]},
                                 {DEMO_LEVEL1_STEP_X[1], 0, DEMO_LEVEL1_STEPS_Z[1]}, TAG_STEP, DEMO_DISC_BRICK,
                                 DEMO_DISC_WOOD));
    rxLevel.xBoxes.push_back(Box({DEMO_LEVEL1_HIGH_STEP_X[0], DEMO_LEVEL1_HIGH_STEP_TOP, DEMO_LEVEL1_STEPS_Z[0]},
                                 {DEMO_LEVEL1_HIGH_STEP_X[1], 0, DEMO_LEVEL1_STEPS_Z[1]}, TAG_HIGH_STEP,
                                 DEMO_DISC_BRICK));

    Message xWake;
    xWake.uType = Dosk_ServerEntity_PhysicalObject::MSG_IMPULSE;
    xWake.uDestination = DEMO_LEVEL1_CRATE;
    xWake.xPayload = LevelLogicWriter::Bytes().F32(0).F32(0).F32(0).U32(0);
    const u16 uWake = rxLevel.Block({xWake});
    rxLevel.Add(DEMO_LEVEL1_CRATE_WAKER, 1, EntityChunkWriter::TimeTriggerBuffer(true, 65535, uWake, 0.0f, 0));
    // A dull crate: it lands, rocks and sleeps, then settles.
    ObjectChunkWriter::GamePhysicsObject xCrate =
        PropObject(At(DEMO_LEVEL1_CRATE_START), CRATE_SKIN, ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    xCrate.uObjectFlags = Dosk_ServerEntity_PhysicalObject::FLAG_CAN_BE_PICKED_UP;
    xCrate.xPhysics.fElasticity = 0.2f;
    xCrate.xPhysics.fFriction = 0.6f;
    rxLevel.Add(DEMO_LEVEL1_CRATE, 7, ObjectChunkWriter::GamePhysicsObjectBuffer(xCrate));
    // Not one the hand can pick up, so it stays a body that actors push.
    ObjectChunkWriter::GamePhysicsObject xPushable =
        PropObject(At(DEMO_LEVEL1_PUSHABLE_CRATE_AT), "props\\demo\\pushable_crate", ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    xPushable.xPhysics.fElasticity = 0.1f;
    xPushable.xPhysics.fFriction = 0.3f;
    rxLevel.Add(DEMO_LEVEL1_PUSHABLE_CRATE, 7, ObjectChunkWriter::GamePhysicsObjectBuffer(xPushable));
}

// The pit's floor kills; the character comes back before it.
void AddPit(Level& rxLevel)
{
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
    rxLevel.Add(DEMO_LEVEL1_DEATH_VOLUME, Dosk_ServerEntity_DeathVolume::CLASS_ID,
                ObjectChunkWriter::DeathVolumeBuffer(xPit));
    rxLevel.Add(DEMO_LEVEL1_RESPAWN, Dosk_ServerEntity_Respawn::CLASS_ID,
                ObjectChunkWriter::RespawnBuffer(At(DEMO_LEVEL1_RESPAWN_AT), {1, 0, 0, 0, 1, 0, 0, 0, 1}, true));
}

// The climbing corner: a wall with its ledge, a tower with its ladder, a
// pole beside a roost. The attractors lie along what is climbed, their
// normals pointing to the side the climber comes from.
void AddClimbingCorner(Level& rxLevel)
{
    const float fLedgeX = DEMO_LEVEL1_LEDGE_WALL_X[1];
    rxLevel.xBoxes.push_back(Box({DEMO_LEVEL1_LEDGE_WALL_X[0], DEMO_LEVEL1_LEDGE_WALL_TOP, DEMO_LEVEL1_LEDGE_WALL_Z[0]},
                                 {fLedgeX, 0, DEMO_LEVEL1_LEDGE_WALL_Z[1]}, TAG_LEDGE_WALL, DEMO_DISC_BRICK));
    rxLevel.Attractor(Dosk_Move_Ledge::TYPE, {fLedgeX, DEMO_LEVEL1_LEDGE_WALL_TOP, DEMO_LEVEL1_LEDGE_WALL_Z[1] - 0.5f},
                      {fLedgeX, DEMO_LEVEL1_LEDGE_WALL_TOP, DEMO_LEVEL1_LEDGE_WALL_Z[0] + 0.5f}, {1, 0, 0}, 0.5f);

    const float fFace = DEMO_LEVEL1_TOWER_X[1], z = DEMO_LEVEL1_LADDER_Z, fTop = DEMO_LEVEL1_TOWER_TOP;
    rxLevel.xBoxes.push_back(Box({DEMO_LEVEL1_TOWER_X[0], fTop, DEMO_LEVEL1_TOWER_Z[0]},
                                 {fFace, 0, DEMO_LEVEL1_TOWER_Z[1]}, TAG_TOWER, DEMO_DISC_BRICK));
    // The ladder stands a little off the face (so that the climber's body
    // keeps clear of the wall's top edge going over it): two rails, a rung
    // every half metre and a bracket at the top, of planks, only drawn.
    const float fOff = 0.35f;
    auto Drawn = [](DemoDiscBox b) {
        b.bSolid = false;
        return b;
    };
    auto Planks = [&](const Orvan_Vector_3& xMin, const Orvan_Vector_3& xMax) {
        rxLevel.xBoxes.push_back(Drawn(Box(xMin, xMax, TAG_LADDER, DEMO_DISC_WOOD, DEMO_DISC_WOOD)));
    };
    for (float fSide : {-0.45f, 0.35f})
    {
        Planks({fFace + fOff - 0.06f, fTop - 0.3f, z + fSide}, {fFace + fOff + 0.06f, 0, z + fSide + 0.1f});
        Planks({fFace, fTop - 0.05f, z + fSide}, {fFace + fOff - 0.06f, fTop + 0.05f, z + fSide + 0.1f});
    }
    for (float y = -0.25f; y > fTop; y -= 0.5f)
        Planks({fFace + fOff - 0.05f, y - 0.06f, z - 0.35f}, {fFace + fOff + 0.05f, y, z + 0.35f});
    rxLevel.Attractor(Dosk_Move_Ladder::TYPE, {fFace + fOff, 0, z}, {fFace + fOff, fTop, z}, {1, 0, 0}, 0.5f);

    const Orvan_Vector_3 xPole = At(DEMO_LEVEL1_POLE_AT);
    rxLevel.xBoxes.push_back(Drawn(Box({xPole.x - 0.08f, DEMO_LEVEL1_POLE_TOP, xPole.z - 0.08f},
                                       {xPole.x + 0.08f, 0, xPole.z + 0.08f}, TAG_POLE, DEMO_DISC_METAL,
                                       DEMO_DISC_METAL)));
    rxLevel.Attractor(Dosk_Move_Pole::TYPE, xPole, {xPole.x, DEMO_LEVEL1_POLE_TOP, xPole.z}, {1, 0, 0}, 0.3f);
    rxLevel.xBoxes.push_back(Box({DEMO_LEVEL1_ROOST_X[0], DEMO_LEVEL1_ROOST_TOP, DEMO_LEVEL1_ROOST_Z[0]},
                                 {DEMO_LEVEL1_ROOST_X[1], 0, DEMO_LEVEL1_ROOST_Z[1]}, TAG_ROOST, DEMO_DISC_BRICK,
                                 DEMO_DISC_WOOD));
}

// Crossing the line at z 22 makes the respawn point beyond it the players'
// and saves the checkpoint (the game server's message 0x8007: the respawn
// points of the first and second player: the hero's and, beside it, Pimm's).
void AddCheckpoint(Level& rxLevel)
{
    Message xCheckpoint;
    xCheckpoint.uType = 0x8007;
    xCheckpoint.uDestination = 0;
    xCheckpoint.xPayload = LevelLogicWriter::Bytes().U32(DEMO_LEVEL1_CHECKPOINT_RESPAWN).U32(DEMO_BUDDY_CHECKPOINT_RESPAWN);
    ObjectChunkWriter::AdvancedVolumeTrigger xLine;
    xLine.xBlocks.uTrigger = rxLevel.Block({xCheckpoint});
    xLine.uMode = Dosk_ServerEntity_AdvancedVolumeTrigger::MODE_PLAYERS;
    const float z = DEMO_LEVEL1_CHECKPOINT_Z;
    xLine.xVolumes = {{{-16, 16, -6, 0.5f, z, z + 0.5f}, {0, 0, 0, 1}}};
    rxLevel.Add(DEMO_LEVEL1_CHECKPOINT, Dosk_ServerEntity_AdvancedVolumeTrigger::CLASS_ID,
                ObjectChunkWriter::AdvancedVolumeTriggerBuffer(xLine));
    rxLevel.Add(DEMO_LEVEL1_CHECKPOINT_RESPAWN, Dosk_ServerEntity_Respawn::CLASS_ID,
                ObjectChunkWriter::RespawnBuffer(At(DEMO_LEVEL1_CHECKPOINT_AT), {1, 0, 0, 0, 1, 0, 0, 0, 1}, true));
    rxLevel.Add(DEMO_BUDDY_CHECKPOINT_RESPAWN, Dosk_ServerEntity_Respawn::CLASS_ID,
                ObjectChunkWriter::RespawnBuffer(At(DEMO_BUDDY_CHECKPOINT_AT), {1, 0, 0, 0, 1, 0, 0, 0, 1}, true));
}

// The playground: a ramp of planks up to a deck, a trampoline, the lift to
// the terrace and the conveyor belt.
void AddPlayground(Level& rxLevel)
{
    DemoDiscBox xRamp = Box({DEMO_LEVEL1_RAMP_X[0], DEMO_LEVEL1_DECK_TOP, DEMO_LEVEL1_RAMP_Z[0]},
                            {DEMO_LEVEL1_RAMP_X[1], 0, DEMO_LEVEL1_RAMP_Z[1]}, TAG_RAMP, DEMO_DISC_WOOD, DEMO_DISC_WOOD);
    xRamp.eRamp = DEMO_DISC_RISING_TO_PLUS_Z;
    rxLevel.xBoxes.push_back(xRamp);
    rxLevel.xBoxes.push_back(Box({DEMO_LEVEL1_RAMP_X[0], DEMO_LEVEL1_DECK_TOP, DEMO_LEVEL1_DECK_Z[0]},
                                 {DEMO_LEVEL1_RAMP_X[1], 0, DEMO_LEVEL1_DECK_Z[1]}, TAG_DECK, DEMO_DISC_WOOD,
                                 DEMO_DISC_WOOD));
    rxLevel.xBoxes.push_back(Box({DEMO_LEVEL1_TERRACE_X[0], DEMO_LEVEL1_TERRACE_TOP, DEMO_LEVEL1_TERRACE_Z[0]},
                                 {DEMO_LEVEL1_TERRACE_X[1], 0, DEMO_LEVEL1_TERRACE_Z[1]}, TAG_TERRACE, DEMO_DISC_BRICK,
                                 DEMO_DISC_METAL));

    ObjectChunkWriter::Trampoline xTrampoline;
    xTrampoline.xPhysicsObject = PropObject(At(DEMO_LEVEL1_TRAMPOLINE_AT), TRAMPOLINE_SKIN,
                                            ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    xTrampoline.xOwn.xBounce = {0.0f, 5.0f, 0.0f};
    xTrampoline.xOwn.xTarget = {0.5f * (DEMO_LEVEL1_PERCH_X[0] + DEMO_LEVEL1_PERCH_X[1]), DEMO_LEVEL1_PERCH_TOP,
                                0.5f * (DEMO_LEVEL1_PERCH_Z[0] + DEMO_LEVEL1_PERCH_Z[1])};
    xTrampoline.xOwn.uFlags = Dosk_ServerEntity_Trampoline::FLAG_AIM;
    rxLevel.xBoxes.push_back(Box({DEMO_LEVEL1_PERCH_X[0], DEMO_LEVEL1_PERCH_TOP, DEMO_LEVEL1_PERCH_Z[0]},
                                 {DEMO_LEVEL1_PERCH_X[1], 0, DEMO_LEVEL1_PERCH_Z[1]}, TAG_PERCH, DEMO_DISC_BRICK,
                                 DEMO_DISC_WOOD));
    rxLevel.Add(DEMO_LEVEL1_TRAMPOLINE, Dosk_ServerEntity_Trampoline::CLASS_ID,
                ObjectChunkWriter::TrampolineBuffer(xTrampoline));

    // The lift shuttles for ever: it stops at each end, and a repeating
    // timer starts it again (turning back at the end it stands at) once it
    // has waited there.
    Message xStart;
    xStart.uType = Orvan_ServerEntity_Lift::MSG_START;
    xStart.uDestination = DEMO_LEVEL1_LIFT;
    const u16 uStart = rxLevel.Block({xStart});
    const Orvan_Vector_3 xFrom = At(DEMO_LEVEL1_LIFT_FROM), xTo = At(DEMO_LEVEL1_LIFT_TO);
    for (u32 uNode : {DEMO_LEVEL1_LIFT_BOTTOM, DEMO_LEVEL1_LIFT_TOP})
    {
        NodeChunkWriter::LiftNode x;
        x.xOrientedNode.xNode.xPosition = uNode == DEMO_LEVEL1_LIFT_BOTTOM ? xFrom : xTo;
        if (uNode == DEMO_LEVEL1_LIFT_BOTTOM)
            x.xOrientedNode.xNode.xLinks = {DEMO_LEVEL1_LIFT_SPLINE};
        x.uFlags = Orvan_ServerNode_LiftNode::FLAG_STOP_HERE;
        rxLevel.Add(uNode, Orvan_ServerNode_LiftNode::CLASSIFICATION, NodeChunkWriter::LiftNodeBuffer(x));
    }
    rxLevel.Add(DEMO_LEVEL1_LIFT_SPLINE, 64,
                NodeChunkWriter::LiftSplineBuffer(NodeChunkWriter::StraightLiftTrack(
                    DEMO_LEVEL1_LIFT_BOTTOM, DEMO_LEVEL1_LIFT_TOP, xFrom, xTo, DEMO_LEVEL1_LIFT_SECONDS)));
    ObjectChunkWriter::GameLift xLift;
    xLift.xObject.xPosition = xFrom;
    xLift.xObject.fHealth = 10.0f;
    xLift.fMaxHealth = 10.0f;
    xLift.xObject.uSkinHash = Orvan_GetHashID(LIFT_SKIN);
    xLift.xObject.iBBIndex = SKIN_BOX;
    xLift.xLift.uFlags = Orvan_ServerEntity_Lift::FLAG_ACTIVE | Orvan_ServerEntity_Lift::FLAG_PING_PONG;
    xLift.xLift.uSpline = DEMO_LEVEL1_LIFT_SPLINE;
    rxLevel.Add(DEMO_LEVEL1_LIFT, Orvan_ServerEntity_Lift::CLASSIFICATION, ObjectChunkWriter::GameLiftBuffer(xLift));
    rxLevel.Add(DEMO_LEVEL1_LIFT_STARTER, 1,
                EntityChunkWriter::TimeTriggerBuffer(true, 65535, uStart,
                                                     DEMO_LEVEL1_LIFT_SECONDS + DEMO_LEVEL1_LIFT_WAIT_SECONDS,
                                                     Orvan_ServerEntity_TimeTrigger::SETTING_REPEATING));

    // The belt: metal plates drawn on the ground, its field a little above.
    DemoDiscBox xBelt = Box({DEMO_LEVEL1_BELT_X[0], -0.02f, DEMO_LEVEL1_BELT_Z[0]},
                            {DEMO_LEVEL1_BELT_X[1], 0, DEMO_LEVEL1_BELT_Z[1]}, TAG_BELT, DEMO_DISC_METAL, DEMO_DISC_METAL);
    xBelt.bSolid = false;
    rxLevel.xBoxes.push_back(xBelt);
    LevelLogicWriter::Volume xField;
    const float fHalfX = 0.5f * (DEMO_LEVEL1_BELT_X[1] - DEMO_LEVEL1_BELT_X[0]);
    const float fHalfZ = 0.5f * (DEMO_LEVEL1_BELT_Z[1] - DEMO_LEVEL1_BELT_Z[0]);
    const Orvan_Vector_3 xCentre(DEMO_LEVEL1_BELT_X[0] + fHalfX, 0.0f, DEMO_LEVEL1_BELT_Z[0] + fHalfZ);
    const float afBox[6] = {-fHalfX, fHalfX, -1.0f, 0.2f, -fHalfZ, fHalfZ};
    std::copy(afBox, afBox + 6, xField.afBox);
    rxLevel.Add(DEMO_LEVEL1_CONVEYOR, 72,
                LevelLogicWriter::ConveyorBuffer(1, true, xCentre, {0.0f, 0.0f, -DEMO_LEVEL1_BELT_SPEED},
                                                 {0.0f, 0.0f, 0.0f}, {xField}));
}

// The goal pad (drawn on the ground) leads on when a player steps on it:
// it triggers the transition, which keeps the characters' state (the
// second level is another part of the same episode) and loads the second
// level.
void AddGoal(Level& rxLevel)
{
    AddTransitionPad(rxLevel, DEMO_LEVEL1_GOAL, DEMO_LEVEL1_TRANSITION, DEMO_LEVEL1_GOAL_X, DEMO_LEVEL1_GOAL_Z,
                     TAG_GOAL_PAD, DEMO_LEVEL2_NAME);
}

// A texture of its own kind for effects: white, its shape in a separate
// alpha image (the file's second), from which tagged particles take their
// alpha; its own TEXT chunk, so that it is material 0 of what follows.
void AddAlphaTexture(ChunkFileWriter& rxWriter, const char* pszName, u64 (*pfnAlpha)(u32, u32, void*))
{
    TPLWriterImage xImage;
    xImage.width = 16;
    xImage.height = 16;
    xImage.format = Console::TPL::Format_I8;
    xImage.minFilter = 0;
    xImage.texels.assign(16 * 16, 0xFF);
    TPLWriterImage xAlpha = xImage;
    xAlpha.texels = TPLWriter_Tile(xAlpha.format, 16, 16, pfnAlpha, nullptr);
    std::vector<u8> xName(pszName, pszName + std::strlen(pszName) + 1);
    xName.resize((xName.size() + 3) & ~size_t(3), 0);
    rxWriter.AddChunk(Orvan_ChunkID("TEXT"), 2, 0, {1}, xName);
    LevelChunkWriter::AddResource(rxWriter, 2, 0, std::string("graphics\\") + pszName, TPLWriter_Write({xImage, xAlpha}));
}

// The barrel breaks at the first blow: its destruction effect throws chips
// of wood about (particles that fall), its sound cracks, and its destruction
// counts one on a counter that the console variable "Demo.BarrelsBroken"
// follows. The counter is saved with a checkpoint (a variable's value is
// not), so a checkpoint taken after the break keeps the count.
void AddBarrel(Level& rxLevel)
{
    Message xBroken;
    xBroken.uType = 5;
    xBroken.uDestination = DEMO_LEVEL1_BARREL_COUNTER;
    ObjectChunkWriter::Destructible xBarrel;
    xBarrel.xPhysics = PropObject(At(DEMO_LEVEL1_BARREL_AT), BARREL_SKIN, ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    // Event 3: destroyed. The link word's mark: it takes damage.
    xBarrel.xPhysics.xObject.xEvents = {{3, rxLevel.Block({xBroken})}};
    xBarrel.xPhysics.xObject.uLinkWord = Dosk_ServerEntity_PhysicalObject::TAKES_DAMAGE;
    xBarrel.uDestructionSound = Orvan_GetHashID(BARREL_BREAK_SOUND);
    xBarrel.uDestructionEffect = Orvan_GetHashID(BARREL_BURST);
    xBarrel.uSettings = Dosk_ServerEntity_DestructibleObject::SETTING_TARGETABLE |
                        Dosk_ServerEntity_DestructibleObject::SETTING_ONE_BLOW |
                        Dosk_ServerEntity_DestructibleObject::SETTING_DIES_IN_DEATH_VOLUMES;
    rxLevel.Add(DEMO_LEVEL1_BARREL, Dosk_ServerEntity_DestructibleObject::CLASS_ID,
                ObjectChunkWriter::DestructibleBuffer(xBarrel));
    rxLevel.Add(DEMO_LEVEL1_BARREL_COUNTER, Orvan_ServerEntity_CountedTrigger::CLASS_ID,
                LevelLogicWriter::CountedTriggerBuffer(true, {}, 0, {}));
    rxLevel.Add(DEMO_LEVEL1_BARREL_VAR, Orvan_ServerEntity_ConsoleVar::CLASS_ID,
                LevelLogicWriter::ConsoleVarBuffer(1, DEMO_LEVEL1_BARREL_VAR_NAME, DEMO_LEVEL1_BARREL_COUNTER, 0), 0);
}

// A crack of splintering wood: a burst of grain over a low knock.
std::vector<i16> Crack()
{
    const u32 uRate = 32000, uSamples = uRate * 2 / 5;
    std::vector<i16> x(uSamples);
    u32 uNoise = 777;
    for (u32 i = 0; i < uSamples; ++i)
    {
        const double t = double(i) / uRate;
        uNoise = uNoise * 1103515245u + 12345u;
        const double dGrain = static_cast<double>((uNoise >> 16) & 0x7FFF) / 16384.0 - 1.0;
        const double dKnock = std::sin(6.283185307 * 95.0 * t) * std::exp(-t / 0.08);
        x[i] = static_cast<i16>(std::lround(std::min(1.0, t / 0.001) * (9000.0 * dGrain * std::exp(-t / 0.05) +
                                                                       8000.0 * dKnock)));
    }
    return x;
}

// The barrel's model, its chips' effect and its sound.
void AddBarrelMedia(ChunkFileWriter& rxWriter, bool bTrueColour)
{
    // Staves of a warm brown round two darker hoops.
    DemoCharacter_AddBoxProp(rxWriter, BARREL_SKIN, "demo_barrel.bmp", {118, 114},
                             {{{-0.4f, -1.2f, -0.4f}, {0.4f, 0.0f, 0.4f}, 0},
                              {{-0.45f, -1.0f, -0.45f}, {0.45f, -0.9f, 0.45f}, 1},
                              {{-0.45f, -0.3f, -0.45f}, {0.45f, -0.2f, 0.45f}, 1}},
                             TAG_BARREL, bTrueColour);
    // Square chips.
    AddAlphaTexture(rxWriter, CHIP_TEXTURE, [](u32 x, u32 y, void*) -> u64 {
        return x >= 2 && x < 14 && y >= 4 && y < 12 ? 0xFFu : 0x00u;
    });
    using namespace PfxChunkWriter;
    const u32 uParticle = Orvan_GetHashID("demo_chip"), uSource = Orvan_GetHashID("demo_chips");
    ParticleTemplate xChip;
    xChip.xName = "demo_chip";
    // A plank's brown, in true colour: effects played by objects are drawn
    // as they are, not through the outline pass.
    xChip.xColour = Constant(Orvan_RGBA(0.46f, 0.35f, 0.25f, 1.0f));
    xChip.xSize = Constant(0.16f);
    xChip.xRotation = {10002, 0, {0.0f, 6.0f}};
    xChip.uTranslucencyMode = 1;
    xChip.fLifetime = 1.1f;
    xChip.fLifetimeVariation = 0.3f;
    xChip.xTexture = CHIP_TEXTURE;
    AddParticleTemplate(rxWriter, uParticle, xChip);
    SourceTemplate xChips;
    xChips.xName = "demo_chips";
    xChips.uParticleTemplate = uParticle;
    xChips.xSpeed = Constant(4.0f);
    xChips.xSpeedVariation = Constant(1.5f);
    xChips.xDirection = Constant(Orvan_Vector_3(0.0f, -1.0f, 0.0f));
    xChips.xDirectionSpread = Constant(Orvan_Vector_3(0.9f, 0.3f, 0.9f));
    xChips.xEmissionRate = Constant(1000.0f);
    xChips.xAcceleration = Constant(1.0f);
    xChips.xAcceleration3 = {0.0f, 9.8f, 0.0f};
    xChips.uFlags = Orvan_PFX_Source_Template::FLAG_BURST | Orvan_PFX_Source_Template::FLAG_ACCELERATION;
    xChips.uParticleCount = 20;
    AddSourceTemplate(rxWriter, uSource, xChips);
    EffectTemplate xBurst;
    xBurst.xName = BARREL_BURST;
    xBurst.xSources.resize(1);
    xBurst.xSources[0].uSourceTemplate = uSource;
    xBurst.xSources[0].xOffset = {0.0f, -0.6f, 0.0f};
    xBurst.fDuration = 1.5f;
    AddEffectTemplate(rxWriter, Orvan_GetHashID(BARREL_BURST), xBurst);

    using namespace SoundChunkWriter;
    const std::string xSound = std::string("sounds\\fx\\") + BARREL_BREAK_SOUND;
    Sound xCrack;
    xCrack.xAdpcm = EncodeAdpcm(Crack());
    AddSound(rxWriter, xSound, 0x7FFFFFFF, xCrack);
    Sample xSample;
    xSample.xName = std::string(BARREL_BREAK_SOUND) + "_sample";
    xSample.uSoundHash = Orvan_GetHashID(xSound.c_str());
    AddSample(rxWriter, xSample);
    Event xEvent;
    xEvent.xName = BARREL_BREAK_SOUND;
    xEvent.xChannel = "SFX";
    xEvent.fInnerRadius = 10.0f;
    xEvent.xChildren = {{Orvan_GetHashID(xSample.xName.c_str()), 0}};
    AddEvent(rxWriter, xEvent);
}

// Light: the yard's ambient and two static lights that the models take
// (a warm one by the climbing corner, a cool one over the playground); light
// samples for the models' soft light, warmer towards -x; and a lamp over the
// goal pad, whose photon lights what comes near and whose corona glows.
void AddLights(Level& rxLevel, ChunkFileWriter& rxWriter)
{
    AddStaticLights(rxWriter, 40.0f,
                    {{{-10.0f, -6.0f, 24.0f}, {255.0f, 200.0f, 140.0f}}, {{10.0f, -6.0f, 34.0f}, {140.0f, 180.0f, 255.0f}}});
    AddLightSamples(rxWriter, 24.0f, {210, 210, 210}, {235, 205, 175}, {175, 195, 235});

    AddAlphaTexture(rxWriter, GLOW_TEXTURE, [](u32 x, u32 y, void*) -> u64 {
        const float dx = (static_cast<float>(x) - 7.5f) / 8.0f, dy = (static_cast<float>(y) - 7.5f) / 8.0f;
        return static_cast<u64>(std::lround(std::clamp(1.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f) * 255.0f));
    });
    ObjectChunkWriter::DestructibleLight xLamp;
    xLamp.xLight.fRange = 8.0f;
    xLamp.xLight.afColour[0] = 255.0f;
    xLamp.xLight.afColour[1] = 220.0f;
    xLamp.xLight.afColour[2] = 160.0f;
    xLamp.xLight.fCoronaSize = 0.8f;
    xLamp.xLight.uCoronaTexture = Orvan_GetHashID(GLOW_TEXTURE);
    xLamp.xPhysicsObject = PropObject(At(DEMO_LEVEL1_LAMP_AT), "", ORVAN_PHYSICS_OBJECT_TYPE_STATIC);
    xLamp.xPhysicsObject.xObject.uSkinHash = 0;
    rxLevel.Add(DEMO_LEVEL1_LAMP, Orvan_ServerEntity_DestructibleLight::CLASSIFICATION,
                ObjectChunkWriter::DestructibleLightBuffer(xLamp));
}

// The key of this level's tutorial text.
const char* const JUMP_TUTORIAL_KEY = "LEVEL1_TUTORIAL_JUMP";

// Before the steps, the tutorial notice of the jump: the trigger tells the
// game's client (message 0x802F: the text's id, the player).
void AddTutorials(Level& rxLevel)
{
    Message xNotice;
    xNotice.uType = 0x802F;
    xNotice.uDestination = 1; // the game's client
    xNotice.xPayload = LevelLogicWriter::Bytes().U32(Orvan_GetHashID(JUMP_TUTORIAL_KEY)).U32(0);
    ObjectChunkWriter::AdvancedVolumeTrigger xTrigger;
    xTrigger.xBlocks.uTrigger = rxLevel.Block({xNotice});
    xTrigger.uMode = Dosk_ServerEntity_AdvancedVolumeTrigger::MODE_PLAYERS;
    xTrigger.xVolumes = {{{-6, 1, -4, 0.5f, DEMO_LEVEL1_JUMP_TUTORIAL_Z[0], DEMO_LEVEL1_JUMP_TUTORIAL_Z[1]}, {0, 0, 0, 1}}};
    rxLevel.Add(DEMO_LEVEL1_JUMP_TUTORIAL, Dosk_ServerEntity_AdvancedVolumeTrigger::CLASS_ID,
                ObjectChunkWriter::AdvancedVolumeTriggerBuffer(xTrigger));
}

// The enemies' and the buddy's blueprints beside the player's.
void AddActorBlueprints(std::vector<EntityChunkWriter::BlueprintGroup>& rxGroups)
{
    DemoLevel1Arena_AddBlueprints(rxGroups);
    DemoLevel1Buddy_AddBlueprints(rxGroups);
}

// The props' models: crates, pickups, the lift's platform, the trampoline.
void AddPropModels(ChunkFileWriter& rxWriter, bool bTrueColour)
{
    DemoCharacter_AddProp(rxWriter, CRATE_SKIN, "demo_crate.bmp", 116, 0.5f, TAG_CRATE, bTrueColour);
    AddPickupModels(rxWriter, bTrueColour);
    // The crate to push: low and wide, so that it slides rather than tips;
    // planks with a darker frame at its corners.
    const float h = 0.8f, w = 0.8f, e = 0.1f;
    DemoCharacter_AddBoxProp(rxWriter, "props\\demo\\pushable_crate", "demo_pushable_crate.bmp", {119, 114},
                             {{{-w, -2 * h, -w}, {w, 0.0f, w}, 0},
                              {{-w - 0.02f, -2 * h, -w - 0.02f}, {-w + e, 0.0f, -w + e}, 1},
                              {{w - e, -2 * h, -w - 0.02f}, {w + 0.02f, 0.0f, -w + e}, 1},
                              {{-w - 0.02f, -2 * h, w - e}, {-w + e, 0.0f, w + 0.02f}, 1},
                              {{w - e, -2 * h, w - e}, {w + 0.02f, 0.0f, w + 0.02f}, 1}},
                             TAG_PUSHABLE_CRATE, bTrueColour);
    // The lift: a steel platform two metres square with a darker rim (its
    // collision box holds all its boxes: nothing stands up from it).
    DemoCharacter_AddBoxProp(rxWriter, LIFT_SKIN, "demo_lift.bmp", {21, 17},
                             {{{-0.9f, -0.25f, -0.9f}, {0.9f, 0.0f, 0.9f}, 0},
                              {{-1.0f, -0.24f, -1.0f}, {1.0f, -0.01f, 1.0f}, 1}},
                             TAG_LIFT, bTrueColour);
    // The trampoline: a blue mat on a red frame.
    DemoCharacter_AddBoxProp(rxWriter, TRAMPOLINE_SKIN, "demo_trampoline.bmp", {22, 196},
                             {{{-1.0f, -0.4f, -1.0f}, {1.0f, -0.3f, 1.0f}, 0},
                              {{-1.1f, -0.35f, -1.1f}, {1.1f, 0.0f, 1.1f}, 1}},
                             TAG_TRAMPOLINE, bTrueColour);
}
} // namespace

const std::vector<DemoLevel1Pickup>& DemoLevel1_Pickups()
{
    static const std::vector<DemoLevel1Pickup> s_xPickups = {
        {DOSK_PICKUP_FOOD, {3.0f, -0.5f, 4.0f}},
        {DOSK_PICKUP_COLLECTABLE_DORB, {0.0f, -0.5f, 5.0f}},
        {DOSK_PICKUP_COLLECTABLE_DORB, {-2.5f, -1.5f, 9.5f}},
        {DOSK_PICKUP_COLLECTABLE_DORB, {-6.0f, -2.5f, 9.5f}},
        {DOSK_PICKUP_POWER_SMALL, {0.0f, -0.5f, 26.0f}},
        {DOSK_PICKUP_POWER_SMALL, {0.0f, -0.5f, 32.0f}},
        {DOSK_PICKUP_COLLECTABLE_DORB, {0.0f, -0.5f, 36.0f}},
        // Rewards at the top of each climb and ride: the episode's fifth
        // collectable on the wall, power orbs on the others.
        {DOSK_PICKUP_COLLECTABLE_DORB, {-13.5f, -3.5f, 16.0f}},
        {DOSK_PICKUP_POWER_SMALL, {-14.0f, -4.5f, 25.0f}},
        {DOSK_PICKUP_POWER_SMALL, {-10.0f, -4.5f, 36.0f}},
        {DOSK_PICKUP_POWER_SMALL, {12.5f, -2.0f, 31.0f}},
        {DOSK_PICKUP_POWER_SMALL, {5.5f, -4.5f, 31.5f}},
        {DOSK_PICKUP_POWER_SMALL, {13.0f, -4.5f, 43.0f}},
    };
    return s_xPickups;
}

std::vector<u8> DemoLevel1_Make(bool bTrueColour)
{
    Level xLevel;
    AddYard(xLevel);
    AddStartArea(xLevel);
    AddPit(xLevel);
    AddClimbingCorner(xLevel);
    AddCheckpoint(xLevel);
    AddPlayground(xLevel);
    AddGoal(xLevel);
    AddBarrel(xLevel);
    AddTutorials(xLevel);
    AddPickups(xLevel, DemoLevel1_Pickups(), DEMO_LEVEL1_FIRST_PICKUP);
    DemoLevel1Arena_AddBoxes(xLevel.xBoxes);

    ChunkFileWriter xWriter;
    Begin(xWriter, At(DEMO_LEVEL1_START));
    DemoDisc_AddBoxWorld(xWriter, "level1", xLevel.xBoxes, bTrueColour);
    AttractorWriter::AddAttractors(xWriter, xLevel.xAttractors);
    LevelChunkWriter::Navigation xGraph = DemoLevel1Buddy_Navigation(xLevel.xBoxes);
    DemoLevel1Arena_RaiseOntoPlatform(xGraph);
    LevelChunkWriter::AddNavigation(xWriter, xGraph);
    for (DemoArenaEntity& e : DemoLevel1Arena_Add(xWriter, xLevel.xBlocks, bTrueColour))
        xLevel.Add(e.uGUID, e.uClass, e.xBuffer, e.uFlags);
    const DemoArenaEntity xMeeting = DemoLevel1Buddy_Meeting(xLevel.xBlocks);
    xLevel.Add(xMeeting.uGUID, xMeeting.uClass, xMeeting.xBuffer, xMeeting.uFlags);
    EntityChunkWriter::AddStaticMessages(xWriter, 0, xLevel.xBlocks);
    AddPlayer(xWriter, bTrueColour, DEMO_LEVEL1_START_POINT, At(DEMO_LEVEL1_START), AddActorBlueprints);
    DemoLevel1Buddy_Add(xWriter, bTrueColour);
    AddPropModels(xWriter, bTrueColour);
    AddBarrelMedia(xWriter, bTrueColour);
    AddLights(xLevel, xWriter);
    DemoDisc_AddSurfaceSounds(xWriter);
    DemoDisc_AddWinSound(xWriter);
    xLevel.WriteEntities(xWriter);
    DemoLevel1_AddSoundAndStory(xWriter, bTrueColour);
    // The fountain beside the goal pad, outlined bubble by bubble.
    if (!bTrueColour)
        DemoDisc_AddFountain(xWriter, DEMO_LEVEL1_FOUNTAIN, DEMO_LEVEL1_FOUNTAIN_AT);
    return Finish(xWriter);
}

std::vector<u8> DemoLevel1_MakeTexts(bool bFrench)
{
    // The menus' texts too: the pause and episode-complete pages and the HUD
    // read them in a level started without the front end.
    ChunkFileWriter x;
    DemoDiscFrontEnd::AddTexts(x, bFrench);
    LocalisedTextWriter_AddPage(
        x, 1, DemoDiscFrontEnd::TEXT_PAGE_OBJECTIVES,
        {{Orvan_GetHashID(JUMP_TUTORIAL_KEY),
          bFrench ? u"Appuyez sur \uE801 pour sauter, et encore en l'air pour sauter plus haut"
                  : DEMO_LEVEL1_JUMP_TUTORIAL_TEXT}});
    DemoDiscCutscene_AddLanguagePages(x, bFrench);
    DemoDiscLevel1Dialogue_AddLanguagePages(x, bFrench);
    return x.FinishPlainFile();
}

bool DemoLevel1_Write(const std::string& xRoot, bool bTrueColour)
{
    return WriteLevel(xRoot, DEMO_LEVEL1_FILE, DemoLevel1_Make(bTrueColour), DemoLevel1_MakeTexts(false),
                      DemoLevel1_MakeTexts(true));
}
