#pragma once
// Chunk buffers of the engine's physical objects and physics objects, in
// every layout their readers accept, for tests, fuzz seeds and the demo
// disc, built through the classes' own record descriptions.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/effects/Orvan_ServerEntity_AdvancedLight.h"
#include "engine/entity/Orvan_ServerEntity_Lift.h"
#include "game/objects/Dosk_ServerEntity_DamagerObject.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "game/objects/Dosk_ServerEntity_Interactive.h"
#include "game/objects/Dosk_ServerEntity_PickupObject.h"
#include "game/objects/Dosk_ServerEntity_SeeSaw.h"
#include "game/objects/Dosk_ServerEntity_Shover.h"
#include "game/objects/Dosk_ServerEntity_StateTrigger.h"
#include "game/objects/Dosk_ServerEntity_Trampoline.h"
#include "game/objects/Dosk_ServerEntity_Updraft.h"
#include "engine/physics/Orvan_OrientedVolume.h"
#include "tools/LevelLogicWriter.h"
#include "tools/NodeChunkWriter.h"

#include <utility>
#include <vector>

namespace ObjectChunkWriter
{
struct PhysicalObject
{
    i32 iVersion = 16;
    // The server part (from version 15) or the event block (below 15).
    std::vector<NodeChunkWriter::Event> xEvents;
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    Orvan_Quat xOrientation = {0.0f, 0.0f, 0.0f, 1.0f};
    f32 fHealth = 0.0f;
    u32 uShapeHash = 0;
    u32 uSkinHash = 0;
    u32 uAnimHash = 0;
    u32 uAnimExtra = 0;
    i32 iAnimFlags = 1;
    i32 iBBIndex = 0;
    u32 uLinkWord = 0;
    u32 uFlags = 0;
    f32 fAnimTime = 0.0f;
    i16 iTextureAnimSpeed = 100;
    u8 ucTextureAnimSequence = 0;
    f32 fAnimEndTime = 1.0f;
    // (waypoint, connection), from version 13.
    std::vector<std::pair<u16, u16>> xLinks;
};

// The server half's record of the version asked for.
std::vector<u8> PhysicalObjectBuffer(const PhysicalObject& rxObject);
// The client half's record: version 16 and the 76 bytes, or a version alone.
std::vector<u8> ClientPhysicalObjectBuffer(const PhysicalObject& rxObject);

struct PhysicsPart
{
    i32 iVersion = 5;
    // The type; versions 2 to 4 write it as their static word (static or
    // dynamic), older ones not at all.
    u32 uType = 2;
    i32 iCollisionProxy = 0;
    f32 fGravityScale = 1.0f;
    f32 fElasticity = 1.0f;
    f32 fFriction = 0.2f;
    f32 fDrag = 0.001f;
    f32 fInvMass = 1.0f;
    f32 fAngularDrag = 0.01f;
};
std::vector<u8> PhysicsPartBuffer(const PhysicsPart& rxPart);

// The game's physical object: its version, the engine's record, its own fields.
struct GamePhysicalObject
{
    i32 iObjectVersion = 19;
    PhysicalObject xObject;
    u32 uObjectFlags = 0;
    u32 uDamageImmunityMask = 0;
    f32 fMaxHealth = 0.0f;
    u32 uImpactSoundEvent = 0;
    u32 uParentGUID = 999;
    u32 uParentAttachID = 0;
    u32 uSavedPhysicsType = 2;
};

// The game's physics object (class 7): its version, the physics part, the
// game's physical object, then the opacity (from 2) and the physics flags
// (from 3).
struct GamePhysicsObject : GamePhysicalObject
{
    i32 iVersion = 5;
    PhysicsPart xPhysics;
    f32 fAlpha = 1.0f;
    u32 uPhysicsFlags = 0x02000000u;
};
std::vector<u8> GamePhysicsObjectBuffer(const GamePhysicsObject& rxObject);
// A projectile's save record (class 0x800F): its version word, then the
// physics object's record.
std::vector<u8> ProjectileBuffer(const GamePhysicsObject& rxObject, i32 iVersion = 2);

// A usable object (class 0x8004): its version, the physics object's record,
// then flags and priority (from 3) and its type (from 5).
struct UsableObject
{
    i32 iVersion = 5;
    GamePhysicsObject xPhysics;
    u32 uUsableFlags = 0;
    u32 uPriority = 1;
    i32 iType = 0;
};
std::vector<u8> UsableObjectBuffer(const UsableObject& rxObject);
// An interactive object (class 0x8013): its version, the usable object's
// record, then its own part.
struct Interactive
{
    i32 iVersion = 3;
    UsableObject xUsable;
    Dosk_ServerEntity_Interactive::InteractivePart xPart;
};
std::vector<u8> InteractiveBuffer(const Interactive& rxObject);
// A pickup (class 0x8005): its version, the usable object's record, then
// the tail its version holds (72 bytes in 5, 120 in 6 to 8, none otherwise).
struct Pickup
{
    i32 iVersion = 8;
    UsableObject xUsable;
    Dosk_ServerEntity_PickupObject::Tail xTail;
};
std::vector<u8> PickupBuffer(const Pickup& rxPickup);
// An interaction trigger (class 0x801A) with its trigger block.
std::vector<u8> InteractionTriggerBuffer(bool bActive, u16 uTriggerBlock, u32 uInteraction);

// The engine lift's own part, and the game's lift (class 21): its version,
// that part, the game's physical object, the opacity (from 1).
std::vector<u8> LiftPartBuffer(const Orvan_ServerEntity_Lift::Part& rxPart);
struct GameLift : GamePhysicalObject
{
    i32 iVersion = 1;
    Orvan_ServerEntity_Lift::Part xLift;
    f32 fOpacity = 1.0f;
};
std::vector<u8> GameLiftBuffer(const GameLift& rxLift);
// A trampoline (class 0x8012): its version, the game's physics object, its
// own part (one bounce height in version 0; target and flags from 3).
struct Trampoline
{
    i32 iVersion = 3;
    GamePhysicsObject xPhysicsObject;
    Dosk_ServerEntity_Trampoline::Own xOwn;
};
std::vector<u8> TrampolineBuffer(const Trampoline& rxTrampoline);
// A see-saw (class 0x801B): its version, the game's physical object, its
// own part as far as the version holds it.
struct SeeSaw : GamePhysicalObject
{
    i32 iVersion = 5;
    Dosk_ServerEntity_SeeSaw::Own xOwn;
};
std::vector<u8> SeeSawBuffer(const SeeSaw& rxSeeSaw);
// A shover (class 0x800E): its version, the game's physical object, its
// own part (versions 0 and 1; the exempt GUID from 1).
struct Shover : GamePhysicalObject
{
    i32 iVersion = 1;
    Dosk_ServerEntity_Shover::Own xOwn;
};
std::vector<u8> ShoverBuffer(const Shover& rxShover);
// An updraft (class 0x8010): its version, the game's physical object, its
// own part (version 0 only).
struct Updraft : GamePhysicalObject
{
    i32 iVersion = 0;
    Dosk_ServerEntity_Updraft::Own xOwn;
};
std::vector<u8> UpdraftBuffer(const Updraft& rxUpdraft);
// The game's destructible light (class 9): a version word, the engine
// light's part, the game physics object's record.
struct DestructibleLight
{
    u32 uVersion = 0;
    Orvan_ServerEntity_DestructibleLight::Settings xLight;
    GamePhysicsObject xPhysicsObject;
};
std::vector<u8> DestructibleLightBuffer(const DestructibleLight& rxLight);
// The game's advanced light (class 17): a version word, the engine advanced
// light's part with a first engine light part, then a whole destructible
// light's record.
struct AdvancedLight
{
    u32 uVersion = 0;
    Orvan_ServerEntity_AdvancedLight::Part xAdvanced;
    Orvan_ServerEntity_DestructibleLight::Settings xFirstLight;
    DestructibleLight xLight;
};
std::vector<u8> AdvancedLightBuffer(const AdvancedLight& rxLight);
// The game's volume trigger (class 20): the engine's volume trigger record,
// then the game version and (from 1) the occupant mode.
struct AdvancedVolumeTrigger
{
    bool bActive = true;
    LevelLogicWriter::Blocks xBlocks;
    u32 uKinds = 1;
    u32 uSettings = 0;
    u32 uTarget = 999;
    std::vector<LevelLogicWriter::Volume> xVolumes;
    i32 iGameVersion = 1;
    u32 uMode = 0xC0000000u;
};
std::vector<u8> AdvancedVolumeTriggerBuffer(const AdvancedVolumeTrigger& rxTrigger);
// The game's start point (class 0x8007): its version, the engine start
// point's record, then the character (from 7; as three words in 6).
struct StartPoint
{
    u32 uGameVersion = 7;
    i32 iEngineVersion = 1;
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    u32 uFlags = 0x80000000u;
    u16 uCharacterIndex = 0;
    u16 uCharacterClass = 0x8009;
    u32 uBlueprint = 0x1DB4F7A0u;
};
std::vector<u8> StartPointBuffer(const StartPoint& rxPoint);
// A state trigger (class 0x8029) with its trigger block.
struct StateTrigger
{
    i32 iVersion = 2;
    bool bActive = true;
    u16 uTriggerBlock = 0xFFFF;
    Dosk_ServerEntity_StateTrigger::State xState;
};
std::vector<u8> StateTriggerBuffer(const StateTrigger& rxTrigger);
// A transition trigger (class 0x8024) to the level named.
std::vector<u8> TransitionTriggerBuffer(bool bActive, const char* pszLevelName);
// A destructible object (class 0x8006): its version, the game physics
// object, then its own fields as far as the version holds them.
struct Destructible
{
    i32 iVersion = 13;
    GamePhysicsObject xPhysics;
    u32 uHitSound = 0;
    u32 uDestructionSound = 0;
    u32 uDestructionEffect = 0;
    u32 uDestructionEffectMarker = 0;
    f32 fExplosionRadius = 0.0f;
    f32 fExplosionDamage = 0.0f;
    std::vector<u32> xLinked;
    u32 uSettings = Dosk_ServerEntity_DestructibleObject::DEFAULT_SETTINGS;
    u32 uMobTask = 0;
    u32 uSpare = 0;
    std::vector<Dosk_ServerEntity_DestructibleObject::MobAttractor> xSlots;
};
std::vector<u8> DestructibleBuffer(const Destructible& rxObject);
// A damager object (class 0x801F): its version, the game physics object,
// its own fields (the linked death volume from 1).
struct Damager
{
    i32 iVersion = 1;
    GamePhysicsObject xPhysics;
    Dosk_ServerEntity_DamagerObject::Own xOwn;
};
std::vector<u8> DamagerBuffer(const Damager& rxDamager);
// An objective (class 0x8022): its version, the trigger parts, the order,
// the text (from 1) and the flags (from 2).
struct Objective
{
    i32 iVersion = 2;
    bool bActive = false;
    Orvan_ServerEntity_Trigger::Blocks xBlocks;
    i32 iOrder = -1;
    u32 uText = 0;
    u32 uFlags = 0;
};
std::vector<u8> ObjectiveBuffer(const Objective& rxObjective);
// A ring of the winged-flight game (class 0x8027): its version, the trigger
// parts, the centre, the score and, from version 1, the orientation.
struct PimmRing
{
    i32 iVersion = 1;
    bool bActive = true;
    Orvan_ServerEntity_Trigger::Blocks xBlocks;
    Orvan_Vector_3 xPosition{0.0f, 0.0f, 0.0f};
    i32 iScore = 10;
    Orvan_Matrix_3x3 xOrientation{1, 0, 0, 0, 1, 0, 0, 0, 1};
};
std::vector<u8> PimmRingBuffer(const PimmRing& rxRing);
// A respawn point (class 0x8015): the game's version word 0 and the engine
// start point's record.
std::vector<u8> RespawnBuffer(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, bool bEnabled);
// A death volume (class 0x8016) of the version asked for.
struct DeathVolume
{
    i32 iVersion = 4;
    std::vector<NodeChunkWriter::Event> xEvents;
    u32 uFlags = 0x80000000u;
    std::vector<u32> xRespawnGuids;
    Orvan_Vector_3 xPosition = {0.0f, 0.0f, 0.0f};
    std::vector<Orvan_OrientedVolume> xVolumes;
    u32 uType = 0;
    f32 fRadius = 0.0f;
    Orvan_Vector_3 xSegmentStart = {0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 xSegmentEnd = {0.0f, 0.0f, 0.0f};
};
std::vector<u8> DeathVolumeBuffer(const DeathVolume& rxVolume);
// The game's damage volume (class 22): its version, the engine's record
// (newest), the game flags, the contact damage (from 1) and the linked
// death volume (from 2).
struct GameDamageVolume
{
    i32 iGameVersion = 2;
    Orvan_Bounding_Box xBox = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    f32 fRate = 0.0f;
    u32 uFlags = 0x40000000u;
    u32 uTarget = 1;
    u32 uDamageTypes = 0;
    u32 uGameFlags = 0;
    f32 fContactDamage = 0.0f;
    u32 uLinkedDeathVolume = 999;
};
std::vector<u8> GameDamageVolumeBuffer(const GameDamageVolume& rxVolume);
} // namespace ObjectChunkWriter
