// The ENTI reader over arbitrary bodies for every engine class id and a few
// of the game's: the input is the chunk's flags byte, a byte that picks the
// class (or the engine halves that only the game's classes make, with the
// game's physics objects and lifts), then the body. No read may leave the
// body, and a body that a built class refuses creates no half.
#include "ai/core/Rulk_System.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/entity/Orvan_ClientEntity_CameraVolume.h"
#include "engine/entity/Orvan_ClientEntity_PhysicsObject.h"
#include "engine/entity/Orvan_ServerEntity_AdvancedVolumeTrigger.h"
#include "engine/entity/Orvan_ServerEntity_CameraVolume.h"
#include "engine/entity/Orvan_ServerEntity_DamageVolume.h"
#include "engine/entity/Orvan_ServerEntity_Lift.h"
#include "engine/entity/Orvan_ServerEntity_PhysicsObject.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "fuzz/driver/DoskFuzz.h"
#include "game/core/Dosk_ClientEntity_CameraVolume.h"
#include "game/core/Dosk_EntityFactories.h"
#include "fuzz/driver/DoskFuzzEntities.h"
#include "game/objects/Dosk_ServerEntity_DeathVolume.h"
#include "game/objects/Dosk_ServerEntity_Lift.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"
#include "game/objects/Dosk_ServerEntity_Projectile.h"
#include "tools/EntityChunkWriter.h"
#include "tools/GamesceneChunkWriter.h"
#include "tools/LevelLogicWriter.h"
#include "tools/NPCChunkWriter.h"
#include "tools/ObjectChunkWriter.h"
#include "tools/SoundChunkWriter.h"

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

namespace
{
// Builds at most one entity chunk from an input, or runs the same body through a row of readers
// directly, then gives whatever was made one frame and a reset. The second byte chooses between
// the two, and its range is laid out by this table and the count below it. The seeds cross each
// written body with each choice, so a reader also meets records meant for other classes. SetUp has
// to come before entities are read and before the NPC seeds are written, and its work is done once
// per process.
const u16 s_auGameIds[] = {0x8001, 0x8003, 0x8004, 0x8005, 0x8006, 0x8007, 0x8009, 0x800C, 0x800E, 0x800F,
                           0x8010, 0x8011, 0x8012, 0x8013, 0x8015, 0x8016, 0x8017, 0x801A, 0x801B, 0x801D,
                           0x801F, 0x8020, 0x8021, 0x8022, 0x8023, 0x8024, 0x8026, 0x8027, 0x8028, 0x8029,
                           0x802A, 0x802B};
// Engine ids, then the game's, then one for the engine halves alone.
constexpr unsigned CLASS_CHOICES = Orvan_Chunk_Entity::LAST_ENGINE_CLASS_ID + 1 + std::size(s_auGameIds) + 1;

// The inherited constructors let ReadEngineBase build it from a GUID alone, and the empty Update
// leaves only the reading of the record to exercise.
class DamageVolume : public Orvan_ServerEntity_DamageVolume
{
public:
    using Orvan_ServerEntity_DamageVolume::Orvan_ServerEntity_DamageVolume;
    void Update() override {}
};

class PhysicalObject : public Orvan_ServerEntity_PhysicalObject
{
public:
    // Orvan_Entity_Server is a virtual base, so the most derived class has to construct it; a GUID
    // handed on by the class in between would not reach it.
    explicit PhysicalObject(u32 uGUID) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0)
    {
        SetBlockWaypointLinksFlag(true);
    }
};

// Its physics part, then its physical object's record, as the game's classes read them.
class PhysicsObject : public Orvan_ServerEntity_PhysicsObject
{
public:
    // Both the server entity and the physical object are virtual bases here, so this constructor
    // initialises them itself, although it derives directly from the physics object alone.
    explicit PhysicsObject(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, -1),
          Orvan_ServerEntity_PhysicsObject(uGUID)
    {
    }
    void DescribeRecord(Orvan_RecordCodec& rxRecord) override
    {
        // Both calls advance the same codec, so their order is the order of the bytes: swapped,
        // each part would be read from the other's data. The seeds that join a physics part and an
        // object are written in this order too.
        Orvan_ServerEntity_PhysicsObject::DescribeRecord(rxRecord);
        Orvan_ServerEntity_PhysicalObject::DescribeRecord(rxRecord);
    }
};

// The engine halves that only the game's classes make, over the body.
template <class T> void ReadEngineBase(u32 uGUID, const char* pcBody, u32 uBody)
{
    T* pxEntity = new T(uGUID);
    // The reader gets a copy of the pointer to move along, and the entity is deleted whatever the
    // reader made of the body.
    const char* p = pcBody;
    pxEntity->InitialiseFromChunkBuffer(p, pcBody + uBody);
    delete pxEntity;
}

// Each class starts again at the first byte of the same body, which is why a new codec is made for
// each one. The early entities are deleted as soon as they are read, which lets 6007 serve twice,
// first for a camera volume and later for a lift. The last three results are not deleted here:
// they stay for the frame and the reset that the entry point runs afterwards.
void ReadEngineBases(const char* pcBody, u32 uBody)
{
    ReadEngineBase<Orvan_ServerEntity_AdvancedVolumeTrigger>(6000, pcBody, uBody);
    Orvan_RecordCodec xRecord = Orvan_RecordCodec::Reader(pcBody, pcBody + uBody);
    // Deleting a null pointer does nothing, so the result of Create needs no check of its own.
    delete Orvan_EntityRecord::Create<Orvan_ClientEntity_CameraVolume>(6001, xRecord);
    Orvan_RecordCodec xGameRecord = Orvan_RecordCodec::Reader(pcBody, pcBody + uBody);
    delete Orvan_EntityRecord::Create<Dosk_ClientEntity_CameraVolume>(6007, xGameRecord);
    ReadEngineBase<Orvan_ServerEntity_CameraVolume>(6002, pcBody, uBody);
    ReadEngineBase<DamageVolume>(6003, pcBody, uBody);
    ReadEngineBase<PhysicalObject>(6004, pcBody, uBody);
    ReadEngineBase<PhysicsObject>(6005, pcBody, uBody);
    // The client object's constructor takes no GUID, so the number is left here for it to pick up.
    // It is set back to NO_GUID right after, or 6006 would still be waiting for the next client
    // entity.
    Orvan_Entity_System::NextClientGuid = 6006;
    Orvan_ClientEntity_PhysicsObject* pxClient = new Orvan_ClientEntity_PhysicsObject();
    Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
    Orvan_RecordCodec xClientRecord = Orvan_RecordCodec::Reader(pcBody, pcBody + uBody);
    pxClient->DescribeRecord(xClientRecord);
    delete pxClient;
    ReadEngineBase<Orvan_ServerEntity_Lift>(6007, pcBody, uBody);
    // The game's records around those parts; what they make runs a frame.
    Orvan_RecordCodec xLift = Orvan_RecordCodec::Reader(pcBody, pcBody + uBody);
    // The result is dropped on purpose of lifetime: an entity made here is reached again through
    // the entity system, by Update and then Reset.
    Dosk_ServerEntity_Lift::CreateFromChunkBuffer(6008, xLift);
    Orvan_RecordCodec xPhysics = Orvan_RecordCodec::Reader(pcBody, pcBody + uBody);
    Dosk_ServerEntity_PhysicsObject::CreateFromChunkBuffer(6009, xPhysics);
    // A projectile's save record (no level places one).
    Orvan_RecordCodec xShot = Orvan_RecordCodec::Reader(pcBody, pcBody + uBody);
    Orvan_EntityRecord::Create<Dosk_ServerEntity_Projectile>(6010, xShot);
}

void SetUp()
{
    DoskFuzz_SetUpEntities();
    // SetUp is called for each input and again while the seeds are written, so this flag keeps the
    // systems below from being started twice. DoskFuzz_SetUpEntities has a flag of its own.
    static bool s_bPhysics = false;
    if (!s_bPhysics)
    {
        s_bPhysics = true;
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_Physics_System::Initialise();
        // As the game runs: its own classes and the AI library's gamescene
        // classes answer before the engine's table.
        Dosk_EntityFactories::Register();
        Rulk_System::Initialise();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Two bytes are the least that hold the flags and the class, which leaves an empty body valid.
    // The upper limit is inclusive: 65536 bytes give a body of 65534.
    if (size < 2 || size > 0x10000)
        return 0;
    SetUp();
    // The body in a block of its own size, so that any read past it is caught.
    const u32 uBody = static_cast<u32>(size - 2);
    // malloc(0) may return null, so an empty body still gets a block of one byte, while uBody
    // stays 0 and the copy is skipped.
    char* pcCopy = static_cast<char*>(std::malloc(uBody ? uBody : 1));
    if (uBody)
        std::memcpy(pcCopy, data + 2, uBody);
    // The remainder maps all 256 byte values onto a choice. With L as the last engine id and 32
    // game ids there are L + 34 choices: 0 to L are engine classes, L + 1 to L + 32 are the
    // game's, and L + 33 takes the branch below.
    const unsigned uChoice = data[1] % CLASS_CHOICES;
    if (uChoice + 1 == CLASS_CHOICES)
    {
        ReadEngineBases(pcCopy, uBody);
    }
    else
    {
        // Engine choices are the class id itself; later ones index the table. L + 1 gives entry 0,
        // which is 0x8001, and L + 32 gives entry 31, which is 0x802B.
        const u16 uClass = uChoice <= Orvan_Chunk_Entity::LAST_ENGINE_CLASS_ID
                               ? static_cast<u16>(uChoice)
                               : s_auGameIds[uChoice - Orvan_Chunk_Entity::LAST_ENGINE_CLASS_ID - 1];
        Orvan_Chunk_Entity xChunk;
        xChunk.m_uID = Orvan_Chunk_Entity::ID;
        // The chunk's size covers its header as well as the body, while Process is handed the body
        // alone. A wrong sum here would let the reader run past the copied block or stop short of
        // its end.
        xChunk.m_uSize = Orvan_Chunk_Entity::HEADER_LENGTH + uBody;
        // Only the two low bits are kept, so 0xFE and 2 give the same chunk.
        xChunk.m_uFlags = data[0] & 3;
        // The number follows from the class: class 7 gives 5007 and 0x8001 gives 37769. Several
        // seeds name numbers in this range, so a record can refer to its own entity when it is run
        // as the matching class.
        xChunk.m_auExtra[0] = 5000u + uClass;
        // The class sits in the upper half of the word, 0x8001 becoming 0x80010000. It is widened
        // first because a u16 would be promoted to a signed int, which cannot hold that value.
        xChunk.m_auExtra[1] = static_cast<u32>(uClass) << 16;
        xChunk.Process(pcCopy);
    }
    // The body is freed before the frame below, so an entity that kept a pointer into it would
    // touch freed memory in Update.
    std::free(pcCopy);
    // Whatever was made runs a frame, then goes.
    Orvan_Entity_System::Update();
    // The reset clears the entities of this input, because the next one uses the same numbers
    // again.
    Orvan_Entity_System::Reset();
    return 0;
}

// Writes each record once with the fixture writers and lets Add spread it over the classes. Most
// loops make a new writer struct per version, so fields not set here keep that struct's defaults.
std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    // Each body for every class.
    auto Add = [&seeds](u8 ucFlags, const std::vector<u8>& xBody) {
        // The choice is stored in one byte, and the entry point's remainder gives it back
        // unchanged as long as CLASS_CHOICES is no more than 256. A body of 12 bytes becomes a
        // seed of 14.
        for (unsigned uChoice = 0; uChoice < CLASS_CHOICES; ++uChoice)
        {
            std::vector<uint8_t> seed = {ucFlags, static_cast<uint8_t>(uChoice)};
            seed.insert(seed.end(), xBody.begin(), xBody.end());
            seeds.push_back(seed);
        }
    };
    const std::vector<u8> xTrigger = EntityChunkWriter::TriggerBuffer(true, 1, 2, 3, 4, 5);
    const std::vector<u8> xTime = EntityChunkWriter::TimeTriggerBuffer(true, 1, 3, 1.0f, 1);
    Add(0, xTrigger);
    Add(2, xTime);
    Add(1, EntityChunkWriter::ActivatablePart(false));
    Add(0, {0, 0, 0, 3, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    // With no body at all, these seeds are two bytes long, the shortest input that the entry point
    // accepts.
    Add(3, {});
    // A version-1 trigger part two bytes short of its active flag.
    Add(2, {0, 0, 0, 1, 0, 1, 0, 2, 0, 3, 0, 4, 9, 9, 0, 0});
    // The level-logic classes' newest records.
    using namespace LevelLogicWriter;
    const Volume xBox = {{0, 1, 0, 1, 0, 1}, {0, 0.5f, 0, 0.5f}};
    Add(0, ClientVolumeTriggerBuffer(true, {1, 2, 3, 4, 5}, 0x60000000, {xBox, xBox}));
    Add(2, CameraVolumeBuffer(true, {xBox}, 60));
    // The game's camera volumes: the engine's part, then the camera data (a
    // spiral with two volumes to blend from, and a fixed angle).
    for (i32 iType : {3, 0})
    {
        Dosk_CameraVolumeData xData;
        xData.m_xShared.iType = iType;
        xData.m_xShared.iInterpolateFromCount = 2;
        std::vector<u8> xGame = CameraVolumeBuffer(true, {xBox}, 60);
        // DescribeBlock is run here by a codec that writes, so the seed's bytes come from the
        // game's own description of the block and not from a layout repeated by hand.
        const std::vector<u8> xBlock =
            Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { xData.DescribeBlock(c); });
        xGame.insert(xGame.end(), xBlock.begin(), xBlock.end());
        Add(2, xGame);
    }
    Add(2, CountedTriggerBuffer(true, {}, 1, {{1, 2, 3, 0xC000}}));
    // 5001 and 5002 are the numbers the entry point gives to classes 1 and 2. Run as another
    // class, the record points at something its own chunk does not make.
    Add(2, LogicTriggerBuffer(true, 2, 1, 2, 1, {{5001, 0x80000000u}, {5002, 0}}));
    Add(2, ProxyTriggerBuffer(1, 1, {5001, 5002}));
    Add(2, TimelineTriggerBuffer(true, 0, {{1, 0.5f, 3, 0x8000}}, 1));
    Add(2, TemplateBuffer(true, {{1, 2}}, {{1, 3}}));
    // The sound classes' records.
    Add(2, SoundChunkWriter::MusicTriggerBuffer(true, 1, 0.5f, false, 0.75f));
    Add(2, SoundChunkWriter::MetaMusicTriggerBuffer(true, 0x1234, 0x3F));
    Add(2, SoundChunkWriter::SoundControllerBuffer(false, 100000));
    Add(2, SoundChunkWriter::AmbienceControllerBuffer(3));
    Add(2, SplitterBuffer(true, 0xF, {{1, 0x8000, 2}, {2, 0x8000, 1}}, 0.5f, 1.0f));
    const f32 afBox[6] = {0, 1, 0, 1, 0, 1};
    Add(2, DamageVolumeBuffer(afBox, 1.0f, 0x40000000, 1, 1));
    Add(0, ConsoleVarBuffer(1, "fuzzed", 5001, 1));
    // Physical objects of several versions, and physics parts with them.
    for (i32 iVersion : {9, 11, 13, 16})
    {
        ObjectChunkWriter::PhysicalObject x;
        x.iVersion = iVersion;
        x.xEvents = {{3, 1}};
        x.xPosition = {1, 2, 3};
        x.uFlags = 0x200;
        x.xLinks = {{0, 0}, {1, 2}};
        Add(2, ObjectChunkWriter::PhysicalObjectBuffer(x));
        ObjectChunkWriter::PhysicsPart p;
        // The remainder gives the physics parts versions of their own: 9, 11, 13 and 16 become 3,
        // 5, 1 and 4.
        p.iVersion = iVersion % 6;
        std::vector<u8> xBoth = ObjectChunkWriter::PhysicsPartBuffer(p);
        const std::vector<u8> xObject = ObjectChunkWriter::PhysicalObjectBuffer(x);
        // The object goes behind the physics part, as PhysicsObject::DescribeRecord reads them.
        xBoth.insert(xBoth.end(), xObject.begin(), xObject.end());
        Add(2, xBoth);
    }
    Add(2, ObjectChunkWriter::ClientPhysicalObjectBuffer({}));
    // Lifts, the game's lift and physics object.
    Orvan_ServerEntity_Lift::Part xLift;
    // The lift starts active and moving, so that the one frame it gets has motion to work on.
    xLift.uFlags = Orvan_ServerEntity_Lift::FLAG_ACTIVE | Orvan_ServerEntity_Lift::FLAG_MOVING;
    xLift.uSpline = 5064;
    xLift.uTargetNode = 5063;
    xLift.iCollisionProxy = 1;
    xLift.uStartSound = 1;
    Add(2, ObjectChunkWriter::LiftPartBuffer(xLift));
    ObjectChunkWriter::GameLift xGameLift;
    xGameLift.xLift = xLift;
    xGameLift.xObject.iBBIndex = 2;
    Add(2, ObjectChunkWriter::GameLiftBuffer(xGameLift));
    // Teleporters, conveyors, attractor controllers, look-at and clock triggers.
    Add(2, TeleporterBuffer({}));
    Add(2, TeleportDestinationBuffer({}));
    Add(2, ConveyorBuffer(1, true, {1, 2, 3}, {0, 0, 2}, {0, 0, 0}, {xBox, xBox}));
    Add(2, ConveyorBuffer(0, true, {1, 2, 3}, {2, 0, 0}, {0, 0, 0}, {xBox}));
    Add(2, AttractorControllerBuffer(0x80000001u, {1, 2, 3}));
    Orvan_ServerEntity_LookAtTrigger::Block xLook;
    xLook.fMaxDistance = 10;
    xLook.fHoldTime = 1;
    xLook.iLookersNeeded = 1;
    Add(2, LookAtTriggerBuffer(true, {}, xLook));
    Orvan_ServerEntity_ClockTrigger::Block xClock;
    xClock.uSettings = 0x1F;
    xClock.ucChimeOn = 1;
    xClock.uHourHand = 5007;
    Add(2, ClockTriggerBuffer(true, {}, xClock));
    // Only the version changes; the settings, chime and hour hand above stay, so the two clock
    // records can be compared field by field.
    xClock.iVersion = 0;
    Add(2, ClockTriggerBuffer(true, {}, xClock));
    // The game's physics objects, start points and level-flow triggers.
    for (i32 iVersion : {0, 2, 5})
    {
        ObjectChunkWriter::GamePhysicsObject x;
        x.iVersion = iVersion;
        // The inner object has its own version: 16 for game versions 0 and 2, and 19 for 5.
        x.iObjectVersion = iVersion == 5 ? 19 : 16;
        x.uObjectFlags = 0x40000000u;
        Add(2, ObjectChunkWriter::GamePhysicsObjectBuffer(x));
    }
    // Projectiles' save records around physics objects of several versions.
    for (i32 iVersion : {0, 2, 5})
    {
        ObjectChunkWriter::GamePhysicsObject x;
        x.iVersion = iVersion;
        x.uObjectFlags = 0x10000000u;
        Add(2, ObjectChunkWriter::ProjectileBuffer(x, 2));
    }
    for (u32 uGameVersion : {5u, 6u, 7u})
    {
        ObjectChunkWriter::StartPoint x;
        x.uGameVersion = uGameVersion;
        Add(2, ObjectChunkWriter::StartPointBuffer(x));
    }
    for (i32 iVersion : {0, 1, 2})
    {
        ObjectChunkWriter::StateTrigger x;
        x.iVersion = iVersion;
        Add(2, ObjectChunkWriter::StateTriggerBuffer(x));
    }
    Add(2, ObjectChunkWriter::TransitionTriggerBuffer(true, "envs\\04_Hills"));
    for (i32 iVersion : {2, 3, 5})
    {
        ObjectChunkWriter::UsableObject x;
        x.iVersion = iVersion;
        x.uUsableFlags = 0xA0000000u;
        Add(2, ObjectChunkWriter::UsableObjectBuffer(x));
    }
    for (i32 iVersion : {0, 1, 3})
    {
        ObjectChunkWriter::Interactive x;
        x.iVersion = iVersion;
        x.xUsable.uUsableFlags = 0x80000000u;
        x.xPart.auInteractionAnims[1] = 0x1234;
        Add(2, ObjectChunkWriter::InteractiveBuffer(x));
    }
    Add(2, ObjectChunkWriter::InteractionTriggerBuffer(true, 1, 5));
    // Shovers and updrafts of every version their readers know, and one after.
    for (i32 iVersion : {0, 1, 2})
    {
        ObjectChunkWriter::Shover x;
        x.iVersion = iVersion;
        // This adds to the flags the writer starts with, while the trampolines further down
        // replace theirs with a single flag.
        x.xOwn.uFlags |= Dosk_ServerEntity_Shover::FLAG_CONTINUOUS;
        Add(2, ObjectChunkWriter::ShoverBuffer(x));
        ObjectChunkWriter::Updraft y;
        y.iVersion = iVersion;
        // An updraft of no height is the edge case for code that divides by the height or tests
        // against it.
        y.xOwn.fHeight = 0.0f;
        Add(2, ObjectChunkWriter::UpdraftBuffer(y));
    }
    // Trampolines and see-saws of every version.
    for (i32 iVersion : {0, 1, 2, 3})
    {
        ObjectChunkWriter::Trampoline x;
        x.iVersion = iVersion;
        x.xOwn.uFlags = Dosk_ServerEntity_Trampoline::FLAG_AIM;
        Add(2, ObjectChunkWriter::TrampolineBuffer(x));
    }
    for (i32 iVersion : {0, 1, 2, 3, 4, 5})
    {
        ObjectChunkWriter::SeeSaw x;
        x.iVersion = iVersion;
        x.xOwn.xCentreOfMass = {1, -1, 0};
        x.xOwn.fMovingThreshold = 0.5f;
        Add(2, ObjectChunkWriter::SeeSawBuffer(x));
    }
    // Destructibles, damagers, death and damage volumes, respawn points and
    // objectives of every version their readers know.
    for (i32 iVersion : {0, 2, 3, 6, 7, 12, 13})
    {
        ObjectChunkWriter::Destructible x;
        x.iVersion = iVersion;
        x.uMobTask = 3;
        x.xLinked = {5001, 5002};
        Dosk_ServerEntity_DestructibleObject::MobAttractor xSlot;
        xSlot.xPosition = {1, 0, 0};
        // Two equal slots are written, so the reader has to go round its list more than once and
        // meets the same position twice.
        x.xSlots = {xSlot, xSlot};
        x.uSettings |= Dosk_ServerEntity_DestructibleObject::SETTING_SELF_DESTRUCT |
                       Dosk_ServerEntity_DestructibleObject::SETTING_BURNING;
        Add(2, ObjectChunkWriter::DestructibleBuffer(x));
    }
    for (i32 iVersion : {0, 1})
    {
        ObjectChunkWriter::Damager x;
        x.iVersion = iVersion;
        x.xOwn.uLinkedDeathVolume = 5016;
        Add(2, ObjectChunkWriter::DamagerBuffer(x));
    }
    for (i32 iVersion : {0, 1, 2, 4})
    {
        ObjectChunkWriter::DeathVolume x;
        x.iVersion = iVersion;
        x.xRespawnGuids = {5015, 2050};
        x.xVolumes = {Orvan_OrientedVolume()};
        // The conditional is worked out before the assignment: version 4 gains the capsule flag,
        // and the other versions OR in 0 and keep their flags.
        x.uFlags |= iVersion == 4 ? Dosk_ServerEntity_DeathVolume::FLAG_CAPSULE : 0;
        Add(2, ObjectChunkWriter::DeathVolumeBuffer(x));
    }
    for (i32 iVersion : {0, 1, 2})
    {
        ObjectChunkWriter::GameDamageVolume x;
        x.iGameVersion = iVersion;
        x.uTarget = 3;
        x.fRate = 1;
        x.uDamageTypes = 0xFFFF;
        x.uLinkedDeathVolume = 5016;
        Add(2, ObjectChunkWriter::GameDamageVolumeBuffer(x));
    }
    for (i32 iVersion : {4, 5, 6, 8, 9})
    {
        ObjectChunkWriter::Pickup x;
        x.iVersion = iVersion;
        x.xUsable.uUsableFlags = 0x80000000u;
        x.xTail.uFlags = 0xC0000000u;
        // Version 8 carries type 24 and the others type 20.
        x.xTail.uType = iVersion == 8 ? 24 : 20;
        x.xTail.fArcHeight = 2;
        x.xTail.xArcEnd = {3, 0, 4};
        Add(2, ObjectChunkWriter::PickupBuffer(x));
    }
    Add(2, ObjectChunkWriter::RespawnBuffer({1, 2, 3}, Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), true));
    for (i32 iVersion : {0, 1, 2})
    {
        ObjectChunkWriter::Objective x;
        x.iVersion = iVersion;
        x.iOrder = 2;
        x.uFlags = 0x80000000u;
        Add(2, ObjectChunkWriter::ObjectiveBuffer(x));
    }
    // Volume triggers of both game versions, and lights of every version.
    for (i32 iVersion : {0, 1})
    {
        ObjectChunkWriter::AdvancedVolumeTrigger x;
        x.iGameVersion = iVersion;
        x.uKinds = 0xFF;
        x.uTarget = 5001;
        x.xVolumes = {xBox, xBox};
        Add(2, ObjectChunkWriter::AdvancedVolumeTriggerBuffer(x));
    }
    for (i32 iVersion : {3, 4, 5})
    {
        ObjectChunkWriter::DestructibleLight x;
        x.xLight.iVersion = iVersion;
        x.xLight.uFlags = 0xF0000000u;
        Add(2, ObjectChunkWriter::DestructibleLightBuffer(x));
        ObjectChunkWriter::AdvancedLight y;
        // The advanced part is numbered one behind the light it goes with: light versions 3, 4 and
        // 5 pair with 2, 3 and 4.
        y.xAdvanced.iVersion = iVersion - 1;
        y.xAdvanced.uParentGUID = 5001;
        y.xAdvanced.afSettings[Orvan_ServerEntity_AdvancedLight::HOLD_1_MIN] = 0.5f;
        y.xFirstLight.iVersion = iVersion;
        // The light written just above is copied in, so both seeds share its version and flags.
        y.xLight = x;
        Add(2, ObjectChunkWriter::AdvancedLightBuffer(y));
    }
    // NPCs of both versions, written by a live NPC.
    SetUp();
    // The replay driver asks for the seeds before it runs an input, so without the SetUp call
    // above the NPC writer would find no entity or AI system started.
    for (i32 iVersion : {0, 1})
    {
        NPCChunkWriter::NPC x;
        x.iVersion = iVersion;
        x.uFlinchSound = 0x1234;
        x.xPosition = {1, 2, 3};
        x.uDefaultBehaviour = 1006;
        Add(2, NPCChunkWriter::NPCBuffer(x));
        // The same NPC is written a second time in the parachute form, so the two seeds differ by
        // the writer alone.
        Add(2, NPCChunkWriter::ParachuteBuffer(x));
    }
    // NPC spawners of every version.
    for (i32 iVersion : {0, 1, 2})
    {
        NPCChunkWriter::Spawner x;
        x.iVersion = iVersion;
        x.uTemplate = 5003;
        // The list repeats the template's own number and includes 999, which lies below the range
        // that the entry point hands out.
        x.auGUIDs = {5003, 999, 5004};
        Add(2, NPCChunkWriter::SpawnerBuffer(x));
    }
    // The gamescene's nodes, attractors, cover points, guard zones and links,
    // the AI library's and the game's.
    {
        using namespace GamesceneChunkWriter;
        Orvan_ServerNode_GamesceneNode::Record xNode;
        Add(2, GamesceneNodeBuffer(xNode));
        Orvan_ServerNode_GamesceneAttractor::Record xAttractor;
        xAttractor.fRadius = 2.0f;
        Add(2, AttractorBuffer(xAttractor));
        Orvan_ServerNode_Coverpoint::Record xCover;
        xCover.uFlags |= 0x60000000u;
        Add(2, CoverpointBuffer(xCover));
        Orvan_ServerNode_GuardZone::Record xZone;
        xZone.auGuardPoints = ArrayOf<u32>({5001, 5002});
        // The zone is given guard points and a volume together, so both lists have something to
        // read.
        xZone.bUsesVolumes = true;
        xZone.axVolumes = ArrayOf<Orvan_OrientedVolume>({Orvan_OrientedVolume()});
        Add(2, GuardZoneBuffer(xZone));
        // The link runs four units along the first axis and names two nodes by number; the chunk
        // that carries it makes neither of them.
        Orvan_ServerNode_GamesceneSpline::Record xLink = StraightLink({0, 0, 0}, {4, 0, 0}, 5055, 5058, 2.0f);
        Add(2, LinkBuffer(xLink));
        Dosk_ServerNode_GuardZone::Record xGameZone;
        Add(2, GameGuardZoneBuffer(xGameZone));
        Dosk_ServerNode_OrientedNode::Record xOriented;
        Add(2, GameOrientedNodeBuffer(xOriented));
    }
    return seeds;
}
