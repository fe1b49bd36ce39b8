#include "tools/DemoDisc.h"

#include "console/tpl/Console_TPL.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/entity/Orvan_ServerEntity_ConsoleVar.h"
#include "engine/entity/Orvan_ServerEntity_CountedTrigger.h"
#include "engine/entity/Orvan_ServerEntity_Lift.h"
#include "engine/entity/Orvan_ServerNode_LiftNode.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/entity/Orvan_ServerEntity_TimeTrigger.h"
#include "engine/particles/Orvan_PFX_Templates.h"
#include "engine/particles/Orvan_ServerEntity_PFX_Effect.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"
#include "tools/AssetFileWriter.h"
#include "tools/ChunkFileWriter.h"
#include "tools/DemoDiscLevel1.h"
#include "tools/DemoDiscLevel2.h"
#include "tools/DemoDiscLevel1Sound.h"
#include "tools/DemoDiscSaveAssets.h"
#include "tools/DemoDiscWorld.h"
#include "tools/EntityChunkWriter.h"
#include "tools/HierarchyWriter.h"
#include "tools/LevelChunkWriter.h"
#include "tools/LevelLogicWriter.h"
#include "tools/MeshWriter.h"
#include "tools/NodeChunkWriter.h"
#include "tools/ObjectChunkWriter.h"
#include "tools/PfxChunkWriter.h"
#include "tools/PhysicsEnvironmentWriter.h"
#include "tools/SoundChunkWriter.h"
#include "tools/TPLWriter.h"
#include "tools/FontWriter.h"
#include "tools/DemoDiscFrontEnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// The brick room: a test room beside the demo's episodes, loaded by name.
const char* const DEMO_DISC_LEVEL = "envs\\testroom.vela";
const char* const DEMO_DISC_ENTITY_LEVEL = "envs\\triggers.vela";
const char* const DEMO_DISC_PLAYER_BLUEPRINT = "demo_player";
const char* const DEMO_DISC_PLAYER_TABLE = "demo_player_table";
const char* const DEMO_DISC_RUN_ANIMATION = "demo_run";
const char* const DEMO_DISC_CONSOLE_VAR_NAME = "FrontEnd.Counter";
const char* const DEMO_DISC_LIFT_VAR_NAME = "FrontEnd.LiftArrivals";
const char* const DEMO_DISC_MODEL_SKIN = "chars\\demo\\blob";
const char* const DEMO_DISC_MODEL_ANIMATION = "chars\\demo\\blob_wave";
const char* const DEMO_DISC_MODEL_TEXTURE = "demo_blob.bmp";
const char* const DEMO_DISC_BUBBLE_TEXTURE = "demo_bubble.bmp";
const char* const DEMO_DISC_FOUNTAIN_EFFECT = "demo_fountain";
const char* const DEMO_DISC_CORE_SOUND_FILE = "Sounds\\GmSnd.orvBE";
const char* const DEMO_DISC_CHIME_SOUND = "sounds\\fx\\chime";
const char* const DEMO_DISC_CHIME_SAMPLE = "chime";
const char* const DEMO_DISC_WIN_EVENT = "frontend_win";

// Two partials a fifth apart that die away.
static std::vector<i16> Chime()
{
    const u32 uRate = 32000;
    const u32 uSamples = static_cast<u32>(DEMO_DISC_CHIME_SECONDS * uRate);
    std::vector<i16> x(uSamples);
    for (u32 i = 0; i < uSamples; ++i)
    {
        const double t = double(i) / uRate;
        const double dEnvelope = std::exp(-5.0 * t) * std::min(1.0, t / 0.005);
        x[i] = static_cast<i16>(std::lround(
            dEnvelope * (9000.0 * std::sin(6.283185307 * 880.0 * t) + 5000.0 * std::sin(6.283185307 * 1320.0 * t))));
    }
    return x;
}

std::vector<u8> DemoDisc_MakeCoreSounds()
{
    using namespace SoundChunkWriter;
    ChunkFileWriter xWriter;
    Mixer xMixer;
    for (const char* pszName : {"SFX", "Music", "Speech"})
        xMixer.xChannels.push_back({pszName, "", {}});
    Preset xDefault;
    xDefault.xName = "default";
    for (const char* pszName : {"SFX", "Music", "Speech"})
        xDefault.xEntries.push_back({pszName, {}});
    xMixer.xPresets.push_back(xDefault);
    AddMixer(xWriter, xMixer);
    Sound xChime;
    xChime.xAdpcm = EncodeAdpcm(Chime());
    AddSound(xWriter, DEMO_DISC_CHIME_SOUND, 0x7FFFFFFF, xChime);
    Sample xSample;
    xSample.xName = DEMO_DISC_CHIME_SAMPLE;
    xSample.uSoundHash = Orvan_GetHashID(DEMO_DISC_CHIME_SOUND);
    AddSample(xWriter, xSample);
    return xWriter.FinishPlainFile();
}

void DemoDisc_AddWinSound(ChunkFileWriter& rxWriter)
{
    using namespace SoundChunkWriter;
    Event xWin;
    xWin.xName = DEMO_DISC_WIN_EVENT;
    xWin.iPlaybackType = 4;
    xWin.iSpatialMode = 3;
    xWin.xChannel = "SFX";
    xWin.xChildren = {{Orvan_GetHashID(DEMO_DISC_CHIME_SAMPLE), 0}};
    AddEvent(rxWriter, xWin);
    AddMapping(rxWriter, DEMO_DISC_LEVEL_END_EVENT_HASH, Orvan_GetHashID(DEMO_DISC_WIN_EVENT));
}

// A body, a neck and a head standing up (world y points down), and an
// animation that sways the neck and nods the head over two seconds.
static void AddModel(ChunkFileWriter& rxWriter, bool bTrueColour)
{
    using namespace HierarchyWriter;
    Skin xSkin;
    xSkin.xName = DEMO_DISC_MODEL_SKIN;
    xSkin.uSmoothRecords = 1; // drawn as a smooth skin
    xSkin.xParents = {0, 0, 1};
    xSkin.xFrames = {{{0, -0.5f, 0}, {0, 0, 0, 1}}, {{0, -0.5f, 0}, {0, 0, 0, 1}}, {{0, -0.3f, 0}, {0, 0, 0, 1}}};
    AddSkin(rxWriter, xSkin);
    AddMarkers(rxWriter, DEMO_DISC_MODEL_SKIN, {{{0, -0.2f, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 2, "hat"}});
    AddSectionBoxes(rxWriter, DEMO_DISC_MODEL_SKIN,
                    {{{-0.4f, 0.4f, -0.5f, 0.5f, -0.3f, 0.3f}},
                     {{-0.1f, 0.1f, -0.3f, 0.0f, -0.1f, 0.1f}},
                     {{-0.2f, 0.2f, -0.4f, 0.0f, -0.2f, 0.2f}}});
    AddSounds(rxWriter, 4, DEMO_DISC_MODEL_SKIN, false, {{1, 0.8f, 2.0f, 15.0f, 1.0f, 0, "blob_step"}});
    Anim xWave;
    xWave.xName = DEMO_DISC_MODEL_ANIMATION;
    xWave.uBones = 3;
    xWave.fDuration = 2.0f;
    const float s = 0.19509032f; // sin of 22.5 degrees
    const float c = 0.98078528f;
    Track xStill;
    xStill.xKeys = {{{0, 0, 0, 1}, 0.0f}};
    xStill.bStatic = true;
    xStill.xPositions = {{0, -0.5f, 0}};
    Track xSway;
    xSway.xKeys = {{{0, 0, 0, 1}, 0.0f}, {{0, 0, s, c}, 0.25f}, {{0, 0, 0, 1}, 0.5f}, {{0, 0, -s, c}, 0.75f}, {{0, 0, 0, 1}, 1.0f}};
    xSway.bStatic = true;
    xSway.xPositions = {{0, -0.5f, 0}};
    Track xNod;
    xNod.xKeys = {{{0, 0, 0, 1}, 0.0f}, {{s, 0, 0, c}, 0.5f}, {{0, 0, 0, 1}, 1.0f}};
    xNod.bStatic = true;
    xNod.xPositions = {{0, -0.3f, 0}};
    xWave.xTracks = {xStill, xSway, xNod};
    xWave.xSoundKeys = {{0.5f, 1}};
    AddAnim(rxWriter, xWave);

    // The run: the body still, its movement bone carried along +z at the
    // run speed, looped by whoever plays it.
    Anim xRun;
    xRun.xName = DEMO_DISC_RUN_ANIMATION;
    xRun.uBones = 3;
    xRun.uFlags = ANIM_MOVEMENT_BONE;
    xRun.fDuration = 1.0f;
    Track xMove;
    xMove.xKeys = {{{0, 0, 0, 1}, 0.0f}, {{0, 0, 0, 1}, 1.0f}};
    xMove.xPositions = {{0, 0, 0}, {0, 0, DEMO_DISC_RUN_SPEED}};
    xRun.xTracks = {xStill, xStill, xStill, xMove};
    AddAnim(rxWriter, xRun);

    // The character's table: one page; idle (column 0) is the sway, walking
    // (11) and running (12) the run.
    TableState xTable;
    xTable.uRows = 1;
    xTable.uColumns = 13;
    xTable.uTableHash = Orvan_GetHashID(DEMO_DISC_PLAYER_TABLE);
    xTable.xCells.assign(13, 0);
    xTable.xCells[0] = Orvan_GetHashID(DEMO_DISC_MODEL_ANIMATION);
    xTable.xCells[11] = xTable.xCells[12] = Orvan_GetHashID(DEMO_DISC_RUN_ANIMATION);
    xTable.xFlags.assign(13, 0);
    AddTableState(rxWriter, xTable);
    // Its texture (material 0 of the level, its data embedded) and its mesh, skinned over
    // the three bones, and a static object that shows
    // it playing the animation in front of the start camera.
    const size_t uTextureName = std::strlen(DEMO_DISC_MODEL_TEXTURE) + 1;
    std::vector<u8> xTextureName((uTextureName + 3) & ~size_t(3), 0);
    std::memcpy(xTextureName.data(), DEMO_DISC_MODEL_TEXTURE, uTextureName);
    rxWriter.AddChunk(Orvan_ChunkID("TEXT"), 2, 0, {1}, xTextureName);
    LevelChunkWriter::AddResource(rxWriter, 2, 0, std::string("graphics\\") + DEMO_DISC_MODEL_TEXTURE,
                                  bTrueColour ? MeshWriter::CheckTexture() : MeshWriter::CheckIndexTexture());
    MeshWriter::SmoothSkin xBlobSkin = MeshWriter::DemoBlob(Orvan_GetHashID(DEMO_DISC_MODEL_SKIN));
    if (!bTrueColour)
        MeshWriter::SetVertexColours(xBlobSkin, u32{DEMO_DISC_TAG_MODEL} << 16 | u32{DEMO_DISC_OUTLINED} << 8 | 0xFF);
    LevelChunkWriter::AddResource(rxWriter, 0, 3, "blob", MeshWriter::SmoothSkinResource(xBlobSkin), 3);
    ObjectChunkWriter::GamePhysicsObject xBlob;
    xBlob.xObject.xPosition = {DEMO_DISC_MODEL_PLACE[0], DEMO_DISC_MODEL_PLACE[1], DEMO_DISC_MODEL_PLACE[2]};
    xBlob.xObject.uSkinHash = Orvan_GetHashID(DEMO_DISC_MODEL_SKIN);
    xBlob.xObject.uAnimHash = Orvan_GetHashID(DEMO_DISC_MODEL_ANIMATION);
    xBlob.xObject.fHealth = 10.0f;
    xBlob.fMaxHealth = 10.0f;
    xBlob.xPhysics.uType = ORVAN_PHYSICS_OBJECT_TYPE_STATIC;
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_DISC_MODEL, 7, ObjectChunkWriter::GamePhysicsObjectBuffer(xBlob));
}

// A fountain of bubbles beside the model, for the outline pass: a placed
// effect of the game's kind whose template asks for an outline around each
// particle. Its particles are drawn as tags of one palette colour, cut out
// by a round texture.
void DemoDisc_AddFountain(ChunkFileWriter& rxWriter, u32 uGUID, const float (&afAt)[3])
{
    // White, with the round cut-out in a separate alpha image (the file's
    // second), from which tagged particles take their alpha.
    TPLWriterImage xImage;
    xImage.width = 16;
    xImage.height = 16;
    xImage.format = Console::TPL::Format_I8;
    xImage.minFilter = 0;
    xImage.texels.assign(16 * 16, 0xFF);
    TPLWriterImage xAlpha = xImage;
    xAlpha.texels = TPLWriter_Tile(
        xAlpha.format, 16, 16,
        [](u32 x, u32 y, void*) -> u64 {
            const int dx = 2 * static_cast<int>(x) - 15, dy = 2 * static_cast<int>(y) - 15;
            return dx * dx + dy * dy <= 15 * 15 ? 0xFFu : 0x00u;
        },
        nullptr);
    std::vector<u8> xName(DEMO_DISC_BUBBLE_TEXTURE, DEMO_DISC_BUBBLE_TEXTURE + std::strlen(DEMO_DISC_BUBBLE_TEXTURE) + 1);
    xName.resize((xName.size() + 3) & ~size_t(3), 0);
    rxWriter.AddChunk(Orvan_ChunkID("TEXT"), 2, 0, {1}, xName);
    LevelChunkWriter::AddResource(rxWriter, 2, 0, std::string("graphics\\") + DEMO_DISC_BUBBLE_TEXTURE,
                                  TPLWriter_Write({xImage, xAlpha}));

    using namespace PfxChunkWriter;
    const u32 uParticle = Orvan_GetHashID("demo_bubble"), uSource = Orvan_GetHashID("demo_bubbles");
    ParticleTemplate xParticle;
    xParticle.xName = "demo_bubble";
    // Red carries the colour index: the palette's teal (entry 56).
    xParticle.xColour = Constant(Orvan_RGBA(56.5f / 255.0f, 1.0f, 1.0f, 1.0f));
    xParticle.xSize = Constant(0.13f);
    xParticle.uTranslucencyMode = 0;
    xParticle.fLifetime = 1.2f;
    xParticle.xTexture = DEMO_DISC_BUBBLE_TEXTURE;
    AddParticleTemplate(rxWriter, uParticle, xParticle);
    SourceTemplate xSource;
    xSource.xName = "demo_bubbles";
    xSource.uParticleTemplate = uParticle;
    xSource.xSpeed = Constant(2.2f);
    xSource.xDirection = Constant(Orvan_Vector_3(0.0f, -1.0f, 0.0f));
    xSource.xDirectionSpread = Constant(Orvan_Vector_3(0.35f, 0.0f, 0.35f));
    xSource.xEmissionRate = Constant(12.0f);
    xSource.xAcceleration = Constant(1.0f);
    xSource.xAcceleration3 = {0.0f, 3.0f, 0.0f};
    xSource.uFlags = Orvan_PFX_Source_Template::FLAG_ACCELERATION;
    xSource.uParticleCount = 24;
    AddSourceTemplate(rxWriter, uSource, xSource);
    EffectTemplate xEffect;
    xEffect.xName = "demo_fountain";
    xEffect.xSources.resize(1);
    xEffect.xSources[0].uSourceTemplate = uSource;
    xEffect.uFlags = Orvan_PFX_Effect_Template::FLAG_LOOPING | Orvan_PFX_Effect_Template::FLAG_PREFILL |
                     Orvan_PFX_Effect_Template::FLAG_OUTLINE_PER_PARTICLE;
    AddEffectTemplate(rxWriter, Orvan_GetHashID(DEMO_DISC_FOUNTAIN_EFFECT), xEffect);

    EffectEntity xEntity;
    xEntity.xPosition = {afAt[0], afAt[1], afAt[2]};
    xEntity.uTemplateHash = Orvan_GetHashID(DEMO_DISC_FOUNTAIN_EFFECT);
    xEntity.uFlags = Orvan_PFX_EffectEntityRecord::FLAG_ACTIVE;
    EntityChunkWriter::AddEntity(rxWriter, 0, uGUID, 33, EffectEntityRecord(xEntity));
}

// The front end's logic: time trigger 100 repeats, and each time it runs out
// it raises counted trigger 102. When the count reaches its threshold the
// counter's block sets the console variable that entity 103 owns to the
// count, tells the game server the level is won and destroys the timer.
static void AddFrontEndLogic(ChunkFileWriter& rxWriter)
{
    using EntityChunkWriter::Message;
    Message xCount;
    xCount.uType = 5;
    xCount.uDestination = DEMO_DISC_COUNTER;
    Message xSetVar;
    xSetVar.uType = 0x58;
    xSetVar.uDestination = DEMO_DISC_CONSOLE_VAR;
    xSetVar.xPayload = LevelLogicWriter::Bytes().U32(0).F32(static_cast<f32>(DEMO_DISC_COUNTER_THRESHOLD));
    Message xWon;
    xWon.uType = DEMO_DISC_LEVEL_WON_MESSAGE;
    xWon.uDestination = 0;
    Message xDestroy;
    xDestroy.uType = 2;
    xDestroy.uDestination = DEMO_DISC_FIRST_TIMER;
    // The crate starts asleep: a push of nothing wakes it before its first update.
    Message xWake;
    xWake.uType = Dosk_ServerEntity_PhysicalObject::MSG_IMPULSE;
    xWake.uDestination = DEMO_DISC_CRATE;
    xWake.xPayload = LevelLogicWriter::Bytes().F32(0).F32(0).F32(0).U32(0);
    // The lift's arrival at the end node.
    Message xArrived;
    xArrived.uType = 0x58;
    xArrived.uDestination = DEMO_DISC_LIFT_VAR;
    xArrived.xPayload = LevelLogicWriter::Bytes().U32(0).F32(1.0f);
    EntityChunkWriter::AddStaticMessages(rxWriter, 0, {{xCount}, {xSetVar, xWon, xDestroy}, {xWake}, {xArrived}});
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_DISC_FIRST_TIMER, 1,
                                 EntityChunkWriter::TimeTriggerBuffer(true, 65535, 0, DEMO_DISC_TICK_SECONDS,
                                                                      Orvan_ServerEntity_TimeTrigger::SETTING_REPEATING));
    LevelLogicWriter::CountEntry xEntry;
    xEntry.iThreshold = DEMO_DISC_COUNTER_THRESHOLD;
    xEntry.uBlock = 1;
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_DISC_COUNTER, Orvan_ServerEntity_CountedTrigger::CLASS_ID,
                                 LevelLogicWriter::CountedTriggerBuffer(true, {}, 0, {xEntry}));
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_DISC_CRATE_WAKER, 1,
                                 EntityChunkWriter::TimeTriggerBuffer(true, 65535, 2, 0.0f, 0));
    // Both halves: the client half owns the variable.
    EntityChunkWriter::AddEntity(rxWriter, 0, DEMO_DISC_CONSOLE_VAR, Orvan_ServerEntity_ConsoleVar::CLASS_ID,
                                 LevelLogicWriter::ConsoleVarBuffer(1, DEMO_DISC_CONSOLE_VAR_NAME, 999, 0));
    EntityChunkWriter::AddEntity(rxWriter, 0, DEMO_DISC_LIFT_VAR, Orvan_ServerEntity_ConsoleVar::CLASS_ID,
                                 LevelLogicWriter::ConsoleVarBuffer(1, DEMO_DISC_LIFT_VAR_NAME, 999, 0));
}

// The lift, its two nodes and the straight spline between them (with a
// control point beyond each end); arriving at the end node sends block 3.
static void AddLift(ChunkFileWriter& rxWriter)
{
    const Orvan_Vector_3 xStart(DEMO_DISC_LIFT_START[0], DEMO_DISC_LIFT_START[1], DEMO_DISC_LIFT_START[2]);
    const Orvan_Vector_3 xEnd(DEMO_DISC_LIFT_END[0], DEMO_DISC_LIFT_END[1], DEMO_DISC_LIFT_END[2]);
    NodeChunkWriter::LiftNode xFrom;
    xFrom.xOrientedNode.xNode.xPosition = xStart;
    xFrom.xOrientedNode.xNode.xLinks = {DEMO_DISC_LIFT_SPLINE};
    NodeChunkWriter::LiftNode xTo;
    xTo.xOrientedNode.xNode.xPosition = xEnd;
    xTo.xOrientedNode.xNode.xEvents = {{Orvan_ServerNode_LiftNode::EVENT_ARRIVAL, 3}};
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_DISC_LIFT_START_NODE, 63, NodeChunkWriter::LiftNodeBuffer(xFrom));
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_DISC_LIFT_END_NODE, 63, NodeChunkWriter::LiftNodeBuffer(xTo));
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_DISC_LIFT_SPLINE, 64,
                                 NodeChunkWriter::LiftSplineBuffer(NodeChunkWriter::StraightLiftTrack(
                                     DEMO_DISC_LIFT_START_NODE, DEMO_DISC_LIFT_END_NODE, xStart, xEnd,
                                     DEMO_DISC_LIFT_SECONDS)));
    ObjectChunkWriter::GameLift xLift;
    xLift.xObject.xPosition = xStart;
    xLift.xObject.fHealth = 10.0f;
    xLift.fMaxHealth = 10.0f;
    xLift.xLift.uFlags = Orvan_ServerEntity_Lift::FLAG_ACTIVE | Orvan_ServerEntity_Lift::FLAG_MOVING;
    xLift.xLift.uSpline = DEMO_DISC_LIFT_SPLINE;
    EntityChunkWriter::AddEntity(rxWriter, 2, DEMO_DISC_LIFT, 21, ObjectChunkWriter::GameLiftBuffer(xLift));
}

// The blueprint's character type of a character class: Dorb 1, Pimm 2,
// Yela 3, Trune 4.
static u32 CharacterType(u16 uCharacterClass)
{
    switch (uCharacterClass)
    {
    case 0x8009: return 2;
    case 0x800B: return 3;
    case 0x800D: return 4;
    default: return 1;
    }
}

std::vector<u8> DemoDisc_MakeLevel(u16 uCharacterClass, bool bTrueColour)
{
    ChunkFileWriter xWriter;
    // File information: no language companion; the size is patched below.
    LevelChunkWriter::AddFileInfo(xWriter, false, 0);
    // Padding, as the exporter aligns data with it.
    xWriter.AddChunk(Orvan_ChunkID("PADD"), 0, 0, {}, std::vector<u8>(48, 0));
    xWriter.AddChunk(Orvan_ChunkID("ENGU"), 0, 0, {}, {});
    LevelChunkWriter::AddStartPosition(xWriter, 1, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0});
    LevelChunkWriter::AddResourceFileList(xWriter, std::vector<u8>(8, 0));
    // Two waypoints linked both ways.
    LevelChunkWriter::Navigation xNavigation;
    xNavigation.xWaypoints = {{{0, 0, 0}, 2.0f, 1, 0, 0, 0}, {{4, 0, 0}, 2.0f, 1, 0, 0, 0}};
    xNavigation.xConnections = {{1, 0, 4.0f}, {0, 0, 4.0f}};
    xNavigation.xRootBox = {-2, 6, -2, 2, -2, 2};
    LevelChunkWriter::AddNavigation(xWriter, xNavigation);
    PhysicsEnvironmentWriter::AddPhysicsEnvironment(xWriter,
                                                    PhysicsEnvironmentWriter::Build(PhysicsEnvironmentWriter::DemoWorld()));
    AddFrontEndLogic(xWriter);
    // A crate the hand power can move, so that it settles where it falls,
    // blocking the waypoint link under it.
    ObjectChunkWriter::GamePhysicsObject xCrate;
    xCrate.xObject.xPosition = {DEMO_DISC_CRATE_START[0], DEMO_DISC_CRATE_START[1], DEMO_DISC_CRATE_START[2]};
    xCrate.xObject.fHealth = 10.0f;
    xCrate.xObject.uFlags = Orvan_ServerEntity_PhysicalObject::FLAG_BLOCK_WAYPOINT_LINKS;
    xCrate.fMaxHealth = 10.0f;
    xCrate.uObjectFlags = Dosk_ServerEntity_PhysicalObject::FLAG_CAN_BE_PICKED_UP;
    EntityChunkWriter::AddEntity(xWriter, 2, DEMO_DISC_CRATE, 7, ObjectChunkWriter::GamePhysicsObjectBuffer(xCrate));
    AddLift(xWriter);
    // The character's blueprint: Dorb's type, wearing the demo model.
    EntityChunkWriter::Blueprint xPlayer;
    xPlayer.uNameHash = Orvan_GetHashID(DEMO_DISC_PLAYER_BLUEPRINT);
    xPlayer.xParameters = {{Orvan_GetHashID("skin"), 0, {{3, Orvan_GetHashID(DEMO_DISC_MODEL_SKIN)}}},
                           {Orvan_GetHashID("character type"), 0, {{0, CharacterType(uCharacterClass)}}},
                           // 0xA3C980FF: the actors' animation table.
                           {0xA3C980FFu, 0, {{3, Orvan_GetHashID(DEMO_DISC_PLAYER_TABLE)}}}};
    // 0x3471FB4B: the group of the actors' blueprints.
    EntityChunkWriter::AddBlueprints(xWriter, {{0x3471FB4Bu, {xPlayer}}});
    ObjectChunkWriter::StartPoint xStart;
    xStart.xPosition = {DEMO_DISC_PLAYER_START[0], DEMO_DISC_PLAYER_START[1], DEMO_DISC_PLAYER_START[2]};
    xStart.uCharacterClass = uCharacterClass;
    xStart.uBlueprint = Orvan_GetHashID(DEMO_DISC_PLAYER_BLUEPRINT);
    EntityChunkWriter::AddEntity(xWriter, 2, DEMO_DISC_START_POINT, 0x8007, ObjectChunkWriter::StartPointBuffer(xStart));
    AddModel(xWriter, bTrueColour);
    DemoDisc_AddWorld(xWriter, bTrueColour);
    DemoDisc_AddWinSound(xWriter);
    if (!bTrueColour)
        DemoDisc_AddFountain(xWriter, DEMO_DISC_FOUNTAIN, DEMO_DISC_FOUNTAIN_PLACE);
    std::vector<u8> xContent = xWriter.Finish();
    // FNFO's body (the file size) follows its header.
    Orvan_BE_WriteU32(&xContent[16], static_cast<u32>(xContent.size() + 8));
    return AssetFileWriter::MakePlainFile(xContent);
}

std::vector<u8> DemoDisc_MakeEntityLevel()
{
    using EntityChunkWriter::Message;
    ChunkFileWriter xWriter;
    Message xActivate;
    xActivate.uType = 3;
    xActivate.uDestination = DEMO_DISC_SECOND_TIMER;
    EntityChunkWriter::AddStaticMessages(xWriter, 0, {{xActivate}});
    Message xTell;
    xTell.uType = 0x8001;
    xTell.uDestination = DEMO_DISC_LISTENER;
    xTell.xPayload = {0, 0, 0, static_cast<u8>(DEMO_DISC_SECOND_TIMER)};
    Message xDestroy;
    xDestroy.uType = 2;
    xDestroy.uDestination = DEMO_DISC_FIRST_TIMER;
    xDestroy.fDelay = 0.5f;
    EntityChunkWriter::AddStaticMessages(xWriter, 1, {{xTell, xDestroy}});
    // Server halves only (flags 2), class 1.
    EntityChunkWriter::AddEntity(xWriter, 2, DEMO_DISC_FIRST_TIMER, 1,
                                 EntityChunkWriter::TimeTriggerBuffer(true, 65535, 0, 0.5f, 0));
    EntityChunkWriter::AddEntity(xWriter, 2, DEMO_DISC_SECOND_TIMER, 1,
                                 EntityChunkWriter::TimeTriggerBuffer(false, 65535, 30000, 0.25f, 0));
    xWriter.AddChunk(Orvan_ChunkID("ENTT"), 0, 0, {0, 0, 0, 0}, {1, 2, 3, 4});
    return xWriter.FinishPlainFile();
}

bool DemoDisc_WriteFile(const std::string& xRoot, const std::string& xName, const std::vector<u8>& xBytes)
{
    std::string xPath = xRoot + "/" + xName;
    for (char& c : xPath)
        if (c == '\\')
            c = '/';
    if (xBytes.empty() || !ChunkFileWriter_WriteHostFile(xPath, xBytes))
    {
        std::fprintf(stderr, "make_demo_disc: cannot write %s\n", xPath.c_str());
        return false;
    }
    return true;
}

static bool WriteDiscFile(const std::string& xRoot, const char* pszName, const std::vector<u8>& xBytes)
{
    return DemoDisc_WriteFile(xRoot, pszName, xBytes);
}

// The tools font that the engine loads at start-up (the console's text and
// the game's debug text), drawn from the built-in font's stand-in.
static bool WriteToolsFont(const std::string& xRoot)
{
    std::vector<u8> xSheet;
    std::vector<FontWriter::Page> xPages;
    f32 fHeight = 0.0f;
    if (!FontWriter::MakeBuiltInFont("fonts\\tools_font.tga", xSheet, xPages, fHeight))
    {
        std::fprintf(stderr, "make_demo_disc: no tools font (the built-in font cannot be drawn)\n");
        return true;
    }
    ChunkFileWriter xFile;
    FontWriter::Write(xFile, "tools_font.fnt", fHeight, xPages);
    return WriteDiscFile(xRoot, "graphics/fonts/tools_font.tpl", xSheet) &&
           WriteDiscFile(xRoot, "graphics/tools_fonts.orvBE", xFile.FinishPlainFile());
}

// The game's gradient, which the outline pass looks a world vertex colour's
// green and blue up in: texel (g, b) is (0, g, b), so that the vertex colour
// carries its tag straight through.
static std::vector<u8> MakeGradient()
{
    TPLWriterImage xImage;
    xImage.width = 256;
    xImage.height = 256;
    xImage.format = Console::TPL::Format_RGBA8;
    xImage.minFilter = 0; // point sampled
    xImage.texels = TPLWriter_Tile(
        xImage.format, 256, 256, [](u32 x, u32 y, void*) -> u64 { return 0xFF000000u | x << 8 | y; }, nullptr);
    return TPLWriter_Write({xImage});
}

// Everything but the front end: the levels, the sounds, the tools font.
static bool WriteLevels(const std::string& xRoot, bool bTrueColour)
{
    if (!bTrueColour && !WriteDiscFile(xRoot, "graphics/gradientgb.tpl", MakeGradient()))
        return false;
    if (!WriteDiscFile(xRoot, DEMO_DISC_LEVEL, DemoDisc_MakeLevel(0x800A, bTrueColour)) ||
        !WriteDiscFile(xRoot, DEMO_DISC_ENTITY_LEVEL, DemoDisc_MakeEntityLevel()) ||
        !WriteDiscFile(xRoot, DEMO_DISC_CORE_SOUND_FILE, DemoDisc_MakeCoreSounds()) ||
        // The white texture that untextured 2D drawing modulates.
        !WriteDiscFile(xRoot, "graphics/white_pixel.tpl", TPLWriter_Write({TPLWriter_SolidRGB5A3(4, 4, 0xFFFF)})) ||
        !WriteToolsFont(xRoot))
        return false;
    return DemoDisc_WriteSaveAssets(xRoot) && DemoLevel1_Write(xRoot, bTrueColour) &&
           DemoLevel1_WriteSoundAndStoryFiles(xRoot) && DemoLevel2_Write(xRoot, bTrueColour);
}

bool DemoDisc_Write(const std::string& xRoot, bool bTrueColour)
{
    return WriteLevels(xRoot, bTrueColour) && DemoDisc_WriteFrontEnd(xRoot);
}

bool DemoDisc_WriteWithLevelFirst(const std::string& xRoot, bool bTrueColour)
{
    return WriteLevels(xRoot, bTrueColour) &&
           WriteDiscFile(xRoot, DEMO_DISC_FRONT_END_LEVEL, DemoDisc_MakeLevel(0x800A, bTrueColour));
}
