/*
 * Turns plain object descriptions into chunk bytes. Most builders copy the caller's const
 * description into a class's own record, then hand Orvan_EntityRecord::Build a callback that runs
 * that class's description over the codec, so the byte layout mostly stays with the classes.
 * Helpers fill the records that several objects share, and larger records nest them: engine
 * physical object, game physical object, game physics object, then lights, trampolines or
 * damagers. Where no single description covers the whole record, the callback writes the pieces
 * itself, and its order of calls is the order of bytes. The callbacks capture locals by reference,
 * which holds because Build has its bytes before those locals go away.
 */
#include "tools/ObjectChunkWriter.h"

#include "engine/entity/Orvan_ClientEntity_PhysicalObject.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"
#include "engine/entity/Orvan_ServerEntity_PhysicsObject.h"
#include "game/objects/Dosk_ServerEntity_Lift.h"
#include "engine/core/Orvan_String.h"
#include "game/objects/Dosk_ServerEntity_DamageVolume.h"
#include "game/objects/Dosk_ServerEntity_DeathVolume.h"
#include "game/objects/Dosk_ServerEntity_AdvancedLight.h"
#include "game/objects/Dosk_ServerEntity_AdvancedVolumeTrigger.h"
#include "game/objects/Dosk_ServerEntity_InteractionTrigger.h"
#include "game/objects/Dosk_ServerEntity_Objective.h"
#include "game/objects/Dosk_ServerEntity_PhysicsObject.h"
#include "game/objects/Dosk_ServerEntity_StartPoint.h"
#include "game/objects/Dosk_ServerEntity_TransitionTrigger.h"
#include "game/objects/Dosk_ServerEntity_UsableObject.h"
#include "tools/EntityChunkWriter.h"

namespace ObjectChunkWriter
{
namespace
{
typedef Orvan_ServerEntity_PhysicalObject PO;

// Fills the engine record that the server and client buffers share, and that ToGame nests inside
// the game's object. Each field is copied as given, whatever the version; which of them reach the
// buffer is left to the description that runs afterwards.
void ToRecord(const PhysicalObject& x, PO::Record& r)
{
    r.iVersion = x.iVersion;
    // The record's arrays are sized before they are filled, and each loop runs to the record's own
    // size. An empty vector gives a zero count and no pass through the loop.
    r.axEvents.Allocate(static_cast<u32>(x.xEvents.size()));
    for (u32 i = 0; i < r.axEvents.Size(); ++i)
        r.axEvents[i] = {x.xEvents[i].uEventId, x.xEvents[i].uBlock};
    r.xPosition = x.xPosition;
    r.xOrientation = x.xOrientation;
    r.fHealth = x.fHealth;
    r.uShapeHash = x.uShapeHash;
    r.uSkinHash = x.uSkinHash;
    r.uAnimHash = x.uAnimHash;
    r.uAnimExtra = x.uAnimExtra;
    r.iAnimFlags = x.iAnimFlags;
    r.iBBIndex = x.iBBIndex;
    r.uLinkWord = x.uLinkWord;
    r.uFlags = x.uFlags;
    r.fAnimTime = x.fAnimTime;
    r.iTextureAnimSpeed = x.iTextureAnimSpeed;
    r.ucTextureAnimSequence = x.ucTextureAnimSequence;
    r.fAnimEndTime = x.fAnimEndTime;
    r.axLinks.Allocate(static_cast<u32>(x.xLinks.size()));
    // Both halves of a pair are u16, so a swapped waypoint and connection would still compile;
    // first must stay the waypoint.
    for (u32 i = 0; i < r.axLinks.Size(); ++i)
        r.axLinks[i] = {x.xLinks[i].first, x.xLinks[i].second};
}
} // namespace

std::vector<u8> PhysicalObjectBuffer(const PhysicalObject& rxObject)
{
    PO::Record r;
    ToRecord(rxObject, r);
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { PO::DescribePhysicalObject(c, r); });
}

// Starts from the same filled record as PhysicalObjectBuffer and differs only in the description
// run over it, so one PhysicalObject can yield both halves of an entity.
std::vector<u8> ClientPhysicalObjectBuffer(const PhysicalObject& rxObject)
{
    PO::Record r;
    ToRecord(rxObject, r);
    return Orvan_EntityRecord::Build(
        [&](Orvan_RecordCodec& c) { Orvan_ClientEntity_PhysicalObject::DescribeClientRecord(c, r); });
}

// Shared by the bare physics part buffer and by ToGameRecord, so a field added to the part has to
// be copied only here.
static void ToPart(const PhysicsPart& rxPart, Orvan_ServerEntity_PhysicsObject::PhysicsPart& p)
{
    p.iVersion = rxPart.iVersion;
    p.uType = rxPart.uType;
    p.iCollisionProxy = rxPart.iCollisionProxy;
    p.fGravityScale = rxPart.fGravityScale;
    p.fElasticity = rxPart.fElasticity;
    p.fFriction = rxPart.fFriction;
    p.fDrag = rxPart.fDrag;
    p.fInvMass = rxPart.fInvMass;
    p.fAngularDrag = rxPart.fAngularDrag;
}

std::vector<u8> PhysicsPartBuffer(const PhysicsPart& rxPart)
{
    Orvan_ServerEntity_PhysicsObject::PhysicsPart p;
    ToPart(rxPart, p);
    return Orvan_EntityRecord::Build(
        [&](Orvan_RecordCodec& c) { Orvan_ServerEntity_PhysicsObject::DescribePhysicsPart(c, p); });
}

// Takes the base type, so lifts, see-saws, shovers, updrafts and physics objects can all pass
// themselves. The version comes from iObjectVersion, as the derived structs use iVersion for their
// own outer record.
static void ToGame(const GamePhysicalObject& x, Dosk_ServerEntity_PhysicalObject::Record& r)
{
    r.iVersion = x.iObjectVersion;
    // The engine record has a version of its own: by default the game's object is 19 and the
    // engine's record inside it is 16.
    ToRecord(x.xObject, r.xEngine);
    // Filled by position, so this list must keep the member order of xGame. Several neighbours are
    // u32 and would swap without a compile error.
    r.xGame = {x.uObjectFlags, x.uDamageImmunityMask, x.fMaxHealth, x.uImpactSoundEvent,
               x.uParentGUID,  x.uParentAttachID,     x.uSavedPhysicsType};
}

std::vector<u8> LiftPartBuffer(const Orvan_ServerEntity_Lift::Part& rxPart)
{
    // The description is given a copy, which leaves the caller's const part out of its reach.
    Orvan_ServerEntity_Lift::Part p = rxPart;
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { Orvan_ServerEntity_Lift::DescribeLiftPart(c, p); });
}

std::vector<u8> GameLiftBuffer(const GameLift& x)
{
    Dosk_ServerEntity_Lift::Record r;
    r.iVersion = x.iVersion;
    r.xLift = x.xLift;
    // Only the GamePhysicalObject base of the lift is read here; the lift's own version, part and
    // opacity are set around it.
    ToGame(x, r.xObject);
    r.fOpacity = x.fOpacity;
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { Dosk_ServerEntity_Lift::DescribeGameLift(c, r); });
}

// Four versions meet in this record and can be set apart from each other. With the defaults they
// are 5 for the record, 5 for the physics part, 19 for the game's object and 16 for the engine's
// object within it.
static void ToGameRecord(const GamePhysicsObject& x, Dosk_ServerEntity_PhysicsObject::Record& r)
{
    r.iVersion = x.iVersion;
    ToPart(x.xPhysics, r.xPhysics);
    ToGame(x, r.xObject);
    r.fAlpha = x.fAlpha;
    r.uPhysicsFlags = x.uPhysicsFlags;
}

std::vector<u8> GamePhysicsObjectBuffer(const GamePhysicsObject& x)
{
    Dosk_ServerEntity_PhysicsObject::Record r;
    ToGameRecord(x, r);
    return Orvan_EntityRecord::Build(
        [&](Orvan_RecordCodec& c) { Dosk_ServerEntity_PhysicsObject::DescribeGamePhysicsObject(c, r); });
}

// iVersion is the projectile's own word and leaves x.iVersion alone: with the defaults the buffer
// opens with version 2, and the nested physics object's record still carries version 5.
std::vector<u8> ProjectileBuffer(const GamePhysicsObject& x, i32 iVersion)
{
    Dosk_ServerEntity_PhysicsObject::Record r;
    ToGameRecord(x, r);
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        c.Version(iVersion);
        Dosk_ServerEntity_PhysicsObject::DescribeGamePhysicsObject(c, r);
    });
}

std::vector<u8> TrampolineBuffer(const Trampoline& x)
{
    Dosk_ServerEntity_Trampoline::Record r;
    r.iVersion = x.iVersion;
    // The trampoline holds its physics object as a member, not as a base, so it goes through
    // ToGameRecord where the see-saw, shover and updraft use ToGame.
    ToGameRecord(x.xPhysicsObject, r.xPhysicsObject);
    r.xOwn = x.xOwn;
    return Orvan_EntityRecord::Build(
        [&](Orvan_RecordCodec& c) { Dosk_ServerEntity_Trampoline::DescribeTrampoline(c, r); });
}

std::vector<u8> SeeSawBuffer(const SeeSaw& x)
{
    Dosk_ServerEntity_SeeSaw::Record r;
    r.iVersion = x.iVersion;
    ToGame(x, r.xObject);
    r.xOwn = x.xOwn;
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { Dosk_ServerEntity_SeeSaw::DescribeSeeSaw(c, r); });
}

std::vector<u8> ShoverBuffer(const Shover& x)
{
    Dosk_ServerEntity_Shover::Record r;
    r.iVersion = x.iVersion;
    ToGame(x, r.xObject);
    r.xOwn = x.xOwn;
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { Dosk_ServerEntity_Shover::DescribeShover(c, r); });
}

std::vector<u8> UpdraftBuffer(const Updraft& x)
{
    Dosk_ServerEntity_Updraft::Record r;
    r.iVersion = x.iVersion;
    ToGame(x, r.xObject);
    r.xOwn = x.xOwn;
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { Dosk_ServerEntity_Updraft::DescribeUpdraft(c, r); });
}

// Separate from DestructibleLightBuffer because an advanced light nests a complete destructible
// light record, its version word included.
static void ToLightRecord(const DestructibleLight& x, Dosk_ServerEntity_DestructibleLight::Record& r)
{
    r.uVersion = x.uVersion;
    r.xLight = x.xLight;
    ToGameRecord(x.xPhysicsObject, r.xPhysicsObject);
}

std::vector<u8> DestructibleLightBuffer(const DestructibleLight& x)
{
    Dosk_ServerEntity_DestructibleLight::Record r;
    ToLightRecord(x, r);
    return Orvan_EntityRecord::Build(
        [&](Orvan_RecordCodec& c) { Dosk_ServerEntity_DestructibleLight::DescribeGameLight(c, r); });
}

std::vector<u8> AdvancedLightBuffer(const AdvancedLight& x)
{
    Dosk_ServerEntity_AdvancedLight::Record r;
    r.uVersion = x.uVersion;
    r.xAdvanced = x.xAdvanced;
    // An advanced light carries two sets of engine light settings: this one, and the one inside
    // x.xLight that ToLightRecord copies. Changing one does not change the other.
    r.xFirstLight = x.xFirstLight;
    ToLightRecord(x.xLight, r.xLight);
    return Orvan_EntityRecord::Build(
        [&](Orvan_RecordCodec& c) { Dosk_ServerEntity_AdvancedLight::DescribeGameAdvancedLight(c, r); });
}

// Joins two finished buffers: the engine's trigger bytes from LevelLogicWriter, then the game's
// part.
std::vector<u8> AdvancedVolumeTriggerBuffer(const AdvancedVolumeTrigger& x)
{
    std::vector<u8> xBytes =
        LevelLogicWriter::VolumeTriggerBuffer(x.bActive, x.xBlocks, x.uKinds, x.uSettings, x.uTarget, x.xVolumes);
    const std::vector<u8> xGame = Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        // Copies made for the description, since x is const. The game version belongs to this tail
        // and plays no part in the engine bytes before it.
        i32 iVersion = x.iGameVersion;
        u32 uMode = x.uMode;
        Dosk_ServerEntity_AdvancedVolumeTrigger::DescribeGamePart(c, iVersion, uMode);
    });
    // The game part must follow the engine record, so it is appended at the end.
    xBytes.insert(xBytes.end(), xGame.begin(), xGame.end());
    return xBytes;
}

// Writes into the caller's codec instead of building a buffer, so that interactive objects and
// pickups can place a usable object's record in the middle of their own.
static void DescribeUsable(Orvan_RecordCodec& c, const UsableObject& x)
{
    Dosk_ServerEntity_PhysicsObject::Record r;
    ToGameRecord(x.xPhysics, r);
    // Positional: flags, priority, type. The first two are both u32, so their order is not checked
    // by the compiler.
    Dosk_ServerEntity_UsableObject::UsablePart xPart = {x.uUsableFlags, x.uPriority, x.iType};
    c.Version(x.iVersion);
    Dosk_ServerEntity_PhysicsObject::DescribeGamePhysicsObject(c, r);
    // The part has no version word of its own here; it is told the usable object's version, the
    // one written ahead of the physics object.
    Dosk_ServerEntity_UsableObject::DescribeUsablePart(c, x.iVersion, xPart);
}

std::vector<u8> UsableObjectBuffer(const UsableObject& x)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { DescribeUsable(c, x); });
}

std::vector<u8> InteractiveBuffer(const Interactive& x)
{
    Dosk_ServerEntity_Interactive::InteractivePart xPart = x.xPart;
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        c.Version(x.iVersion);
        // The nested record brings its own version words. With the defaults the buffer starts with
        // 3 for the interactive object, then 5 for the usable object, then the physics object's
        // record.
        DescribeUsable(c, x.xUsable);
        Dosk_ServerEntity_Interactive::DescribeInteractivePart(c, x.iVersion, xPart);
    });
}

std::vector<u8> PickupBuffer(const Pickup& x)
{
    Dosk_ServerEntity_PickupObject::Tail xTail = x.xTail;
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        c.Version(x.iVersion);
        DescribeUsable(c, x.xUsable);
        // The tail follows the pickup's version, not the usable object's; a test that varies
        // x.xUsable.iVersion leaves the tail's layout as it was.
        Dosk_ServerEntity_PickupObject::DescribeTail(c, x.iVersion, xTail);
    });
}

std::vector<u8> InteractionTriggerBuffer(bool bActive, u16 uTriggerBlock, u32 uInteraction)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        // The version is the class's constant, so this builder makes only the one layout, unlike
        // those that take a version from their description.
        c.Version(Dosk_ServerEntity_InteractionTrigger::CHUNK_VERSION);
        Orvan_ServerEntity_Trigger::Blocks xBlocks;
        // Only the trigger block is set; the other blocks keep the defaults of Blocks.
        xBlocks.uTrigger = uTriggerBlock;
        EntityChunkWriter::DescribeTrigger(c, bActive, xBlocks);
        c.U32(uInteraction);
    });
}

std::vector<u8> StartPointBuffer(const StartPoint& x)
{
    Dosk_ServerEntity_StartPoint::Record r;
    r.uGameVersion = x.uGameVersion;
    // The engine start point keeps its own version beside the game's. Its events and orientation
    // are not part of StartPoint, so they stay at the record's defaults.
    r.xEngine.iVersion = x.iEngineVersion;
    r.xEngine.xPosition = x.xPosition;
    r.xEngine.uFlags = x.uFlags;
    r.uCharacterIndex = x.uCharacterIndex;
    r.uCharacterClass = x.uCharacterClass;
    r.uBlueprint = x.uBlueprint;
    return Orvan_EntityRecord::Build(
        [&](Orvan_RecordCodec& c) { Dosk_ServerEntity_StartPoint::DescribeGameStartPoint(c, r); });
}

std::vector<u8> StateTriggerBuffer(const StateTrigger& x)
{
    Dosk_ServerEntity_StateTrigger::State xState = x.xState;
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        c.Version(x.iVersion);
        Orvan_ServerEntity_Trigger::Blocks xBlocks;
        xBlocks.uTrigger = x.uTriggerBlock;
        EntityChunkWriter::DescribeTrigger(c, x.bActive, xBlocks);
        // The state is described last and by the trigger's own version, the same one that opens
        // the buffer.
        Dosk_ServerEntity_StateTrigger::DescribeState(c, x.iVersion, xState);
    });
}

std::vector<u8> TransitionTriggerBuffer(bool bActive, const char* pszLevelName)
{
    Orvan_String xName(pszLevelName);
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        c.Version(Dosk_ServerEntity_TransitionTrigger::CHUNK_VERSION);
        // No block can be chosen for a transition trigger: it gets a default set of blocks.
        EntityChunkWriter::DescribeTrigger(c, bActive, Orvan_ServerEntity_Trigger::Blocks());
        Dosk_ServerEntity_TransitionTrigger::DescribeLevelName(c, xName);
    });
}
// Fills two records, the physics object's and the object's own fields, then writes them behind one
// version word.
std::vector<u8> DestructibleBuffer(const Destructible& x)
{
    typedef Dosk_ServerEntity_DestructibleObject D;
    Dosk_ServerEntity_PhysicsObject::Record xPhysics;
    ToGameRecord(x.xPhysics, xPhysics);
    D::Own o;
    o.uHitSound = x.uHitSound;
    o.uDestructionSound = x.uDestructionSound;
    o.uDestructionEffect = x.uDestructionEffect;
    o.uDestructionEffectMarker = x.uDestructionEffectMarker;
    o.fExplosionRadius = x.fExplosionRadius;
    o.fExplosionDamage = x.fExplosionDamage;
    // Linked GUIDs and slots vary in number, so each array is sized from its vector first; the two
    // lengths are independent.
    o.auLinked.Allocate(static_cast<u32>(x.xLinked.size()));
    for (u32 i = 0; i < o.auLinked.Size(); ++i)
        o.auLinked[i] = x.xLinked[i];
    o.uSettings = x.uSettings;
    o.uMobTask = x.uMobTask;
    o.uSpare = x.uSpare;
    o.axSlots.Allocate(static_cast<u32>(x.xSlots.size()));
    for (u32 i = 0; i < o.axSlots.Size(); ++i)
        o.axSlots[i] = x.xSlots[i];
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        c.Version(x.iVersion);
        Dosk_ServerEntity_PhysicsObject::DescribeGamePhysicsObject(c, xPhysics);
        // All own fields are filled above for any version; x.iVersion is passed so that the
        // description can pick those the layout holds.
        D::DescribeOwn(c, x.iVersion, o);
    });
}

std::vector<u8> DamagerBuffer(const Damager& x)
{
    Dosk_ServerEntity_DamagerObject::Record r;
    r.iVersion = x.iVersion;
    ToGameRecord(x.xPhysics, r.xPhysicsObject);
    r.xOwn = x.xOwn;
    return Orvan_EntityRecord::Build(
        [&](Orvan_RecordCodec& c) { Dosk_ServerEntity_DamagerObject::DescribeDamager(c, r); });
}

std::vector<u8> ObjectiveBuffer(const Objective& x)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        c.Version(x.iVersion);
        EntityChunkWriter::DescribeTrigger(c, x.bActive, x.xBlocks);
        // Local copies, as x is const. uText and uFlags are both u32 and passed by position, so
        // their order matters.
        i32 iOrder = x.iOrder;
        u32 uText = x.uText, uFlags = x.uFlags;
        Dosk_ServerEntity_Objective::DescribeObjective(c, x.iVersion, iOrder, uText, uFlags);
    });
}

std::vector<u8> PimmRingBuffer(const PimmRing& x)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        c.Version(x.iVersion);
        EntityChunkWriter::DescribeTrigger(c, x.bActive, x.xBlocks);
        Orvan_Vector_3 xPosition = x.xPosition;
        i32 iScore = x.iScore;
        Orvan_Matrix_3x3 xOrientation = x.xOrientation;
        // The ring's fields are written one by one here, without a class description, so this
        // order is itself the layout.
        c.Vector(xPosition).I32(iScore);
        // A version 0 ring ends after the score, and its xOrientation is ignored.
        if (x.iVersion >= 1)
            c.Matrix(xOrientation);
    });
}

// Only position, orientation and the enabled flag can be chosen; the engine record's version and
// events stay at their defaults.
std::vector<u8> RespawnBuffer(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, bool bEnabled)
{
    Orvan_ServerEntity_StartPoint::Record r;
    r.xPosition = xPosition;
    r.xOrientation = xOrientation;
    // The whole flag word is replaced: a disabled point has no flag set at all.
    r.uFlags = bEnabled ? Orvan_ServerEntity_StartPoint::FLAG_ENABLED : 0;
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        u32 uGameVersion = 0;
        c.U32(uGameVersion);
        Orvan_ServerEntity_StartPoint::DescribeStartPoint(c, r);
    });
}

// Events go into the server part and everything else into the body, so they are gathered in
// separate records and described in that order after the version.
std::vector<u8> DeathVolumeBuffer(const DeathVolume& x)
{
    Orvan_RecordArray<Orvan_Entity_Server::Event> axEvents;
    axEvents.Allocate(static_cast<u32>(x.xEvents.size()));
    for (u32 i = 0; i < axEvents.Size(); ++i)
        axEvents[i] = {x.xEvents[i].uEventId, x.xEvents[i].uBlock};
    Dosk_ServerEntity_DeathVolume::Body b;
    b.uFlags = x.uFlags;
    // With no GUIDs given the array has size zero; the volumes below work the same way.
    b.auRespawnGuids.Allocate(static_cast<u32>(x.xRespawnGuids.size()));
    for (u32 i = 0; i < b.auRespawnGuids.Size(); ++i)
        b.auRespawnGuids[i] = x.xRespawnGuids[i];
    b.xPosition = x.xPosition;
    b.axVolumes.Allocate(static_cast<u32>(x.xVolumes.size()));
    for (u32 i = 0; i < b.axVolumes.Size(); ++i)
        b.axVolumes[i] = x.xVolumes[i];
    b.uType = x.uType;
    b.fRadius = x.fRadius;
    b.xSegmentStart = x.xSegmentStart;
    b.xSegmentEnd = x.xSegmentEnd;
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        c.Version(x.iVersion);
        Orvan_Entity_Server::DescribeServerPart(c, axEvents);
        // The shape fields are all copied whatever uType says; the body's description is given the
        // version to lay them out.
        Dosk_ServerEntity_DeathVolume::DescribeBody(c, x.iVersion, b);
    });
}

std::vector<u8> GameDamageVolumeBuffer(const GameDamageVolume& x)
{
    return Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) {
        c.Version(x.iGameVersion);
        // The damage volume is built without events, so the engine's part gets an empty array.
        Orvan_RecordArray<Orvan_Entity_Server::Event> axNone;
        Orvan_Bounding_Box xBox = x.xBox;
        f32 fRate = x.fRate;
        u32 uFlags = x.uFlags, uTarget = x.uTarget, uTypes = x.uDamageTypes;
        // The last three arguments are all u32: flags, target, damage types. A swap would compile
        // and only show in the bytes.
        Orvan_ServerEntity_DamageVolume::DescribePart(c, axNone, xBox, fRate, uFlags, uTarget, uTypes);
        Dosk_ServerEntity_DamageVolume::Own o;
        o.uGameFlags = x.uGameFlags;
        o.fContactDamage = x.fContactDamage;
        o.uLinkedDeathVolume = x.uLinkedDeathVolume;
        // The own part comes after the engine's and depends on the game version: at version 0
        // neither the contact damage nor the linked death volume belongs to the layout.
        Dosk_ServerEntity_DamageVolume::DescribeOwn(c, x.iGameVersion, o);
    });
}
} // namespace ObjectChunkWriter
