/*
 * Gives tests concrete entities whose doings can be read back after the event. Logged wraps a
 * class, notes what arrives in logs shared by the whole program, and then calls the wrapped class,
 * so the game's own rules still run. The Plain classes beneath it add just enough state to be used
 * without a level. Level blocks join the same text log through BlockRecorder, once LoadBlocks has
 * set them up. Fixture puts the project hooks and the message system on top of the engine fixture,
 * and compares entities by the bytes of their save records.
 */
#pragma once
// Support of the game-object tests: game physical objects and actors with
// box bodies that log what reaches them (impulses, damage, death) into one
// log with the level blocks that fire, so that the order shows.
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_StaticMessage_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/core/Dosk_ProjectHooks.h"
#include "game/objects/Dosk_Damage_System.h"
#include "game/objects/Dosk_ServerEntity_PhysicalObject.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"
#include "tests/engine/entity/PhysicalObjectTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace GameObjectTest
{
// Inline, so that all test sources including this header share one log. Entries are "impulse",
// "dead" and "block N", in the order in which they happened.
inline std::vector<std::string> g_asLog;
inline std::vector<Dosk_Msg_Damage> g_axDamage;
// The GUID of the receiver with a copy of the message. Entries are made before the class applies
// its rules, so damage that it then ignores is listed too.
inline std::vector<std::pair<u32, Dosk_Msg_Damage>> g_axDamaged;

// What a game physical object or actor of the tests does besides its class's rules.
template <class Base> class Logged : public Base
{
public:
    // The first two are virtual bases, which the class of the finished object has to construct. A
    // further wrapper must therefore repeat them with the same GUID.
    explicit Logged(u32 uGUID) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Base(uGUID) {}
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        // HasData guards the reads below, which reach 16 bytes into the payload. An impulse that
        // is too short is not logged but still goes on to Base.
        if (pxMessage && pxMessage->uType == Dosk_ServerEntity_PhysicalObject::MSG_IMPULSE &&
            pxMessage->HasData(Dosk_ServerEntity_PhysicalObject::IMPULSE_BYTES))
        {
            const u8* p = pxMessage->GetData();
            m_xImpulse = Orvan_Vector_3(Orvan_BE_ReadF32(p), Orvan_BE_ReadF32(p + 4), Orvan_BE_ReadF32(p + 8));
            m_uImpulseFlags = Orvan_BE_ReadU32(p + 12);
            g_asLog.push_back("impulse");
        }
        return Base::HandleMessage(pxMessage);
    }
    void TakeDamageByMessage(const Dosk_Msg_Damage* pxDamage) override
    {
        // A null message has nothing to copy, yet it is still passed on to Base.
        if (pxDamage)
            g_axDamaged.push_back({this->GetGUID(), *pxDamage});
        Base::TakeDamageByMessage(pxDamage);
    }
    void MakeDeadByMessage(const Dosk_Msg_Damage* pxDamage) override
    {
        // Logged before Base acts, so a block that fires because of the death stands after "dead"
        // in the log.
        g_asLog.push_back("dead");
        Base::MakeDeadByMessage(pxDamage);
    }
    // The physics object has to exist before it can take a shape. Only the shape's address is
    // handed over, so use one that lives as long as the body.
    void GiveBody(const Orvan_Collision_Object& rxShape, ORVAN_PHYSICS_OBJECT_TYPE eType)
    {
        this->SetPhysicsObject(Orvan_Physics_Object::Create(eType));
        this->m_pxPhysicsObject->SetCollisionObject(&rxShape);
    }
    // Allocates room for exactly these pairs and fills it in the given order; the two numbers of a
    // pair go into the entry's first and second field.
    void SetEvents(const std::vector<std::pair<u16, u16>>& xEvents)
    {
        this->m_axEvents.Allocate(static_cast<u32>(xEvents.size()));
        for (size_t i = 0; i < xEvents.size(); ++i)
            this->m_axEvents[static_cast<u32>(i)] = {xEvents[i].first, xEvents[i].second};
    }

    // Holds the latest impulse only; a second one overwrites it.
    Orvan_Vector_3 m_xImpulse = {0, 0, 0};
    u32 m_uImpulseFlags = 0;
};

// Stands in for a client half: keeps copies of the messages it is sent.
class ClientEar : public Orvan_Entity_Client
{
public:
    explicit ClientEar(u32 uGUID) : Orvan_Entity_Client(uGUID) {}
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        // Messages without payload are not kept, though they are reported as taken like the
        // others.
        if (pxMessage && pxMessage->pData)
            m_axHeard.push_back({pxMessage->uType, std::vector<u8>(pxMessage->GetData(),
                                                                   pxMessage->GetData() + pxMessage->uDataSize)});
        return true;
    }
    // Requests of the type whose first word is the hash.
    int Heard(u16 uType, u32 uHash) const
    {
        // Payloads under 4 bytes have no first word and are skipped before the read.
        int n = 0;
        for (const auto& x : m_axHeard)
            if (x.first == uType && x.second.size() >= 4 && Orvan_BE_ReadU32(x.second.data()) == uHash)
                ++n;
        return n;
    }
    int Sounds(u32 uHash) const { return Heard(Dosk_ServerEntity_PhysicalObject::MSG_SOUND, uHash); }
    std::vector<std::pair<u16, std::vector<u8>>> m_axHeard;
};

class PlainObject : public Dosk_ServerEntity_PhysicalObject
{
public:
    explicit PlainObject(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_PhysicalObject(uGUID)
    {
        SetClassification(100);
    }
    // No client half is wanted.
    void MakeClientUpdateMessage() override {}
};
typedef Logged<PlainObject> Object;

class PlainActor : public Dosk_ServerEntity_Actor
{
public:
    explicit PlainActor(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Actor(uGUID)
    {
        SetClassification(101);
        // Assigned rather than added, so active is the only state flag left. Without it the
        // volumes would pass the actor over as inactive.
        m_uStateFlags = STATE_ACTIVE;
    }
};
typedef Logged<PlainActor> Actor;

class PlainPlayer : public Dosk_ServerEntity_Player
{
public:
    explicit PlainPlayer(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0),
          Dosk_ServerEntity_Player(uGUID, CLASS_DORB)
    {
        m_uStateFlags = STATE_ACTIVE;
    }
};
typedef Logged<PlainPlayer> Player;

class PlainNPC : public Dosk_ServerActor_NPC
{
public:
    explicit PlainNPC(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_NPC(uGUID)
    {
        SetClassification(103);
        m_uStateFlags = STATE_ACTIVE;
    }
};
typedef Logged<PlainNPC> NPC;

// Notes the level blocks that reach it ("block N" for message type 0x7000 + N).
class BlockRecorder : public Orvan_Entity_Server
{
public:
    // No game class lies underneath: all messages are taken, and only the block types leave a
    // trace.
    explicit BlockRecorder(u32 uGUID) : Orvan_Entity_Server(uGUID) { SetClassification(102); }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        // Room for 256 blocks, 0 to 255; a block with a higher number would go unrecorded.
        if (pxMessage && pxMessage->uType >= 0x7000 && pxMessage->uType < 0x7100)
            g_asLog.push_back("block " + std::to_string(pxMessage->uType - 0x7000));
        return true;
    }
};

class Fixture : public ObjectTest::Fixture
{
protected:
    static constexpr u32 RECORDER = 9000;

    void SetUp() override
    {
        // The engine fixture comes first because the hooks and the message system build on it;
        // TearDown goes the other way round.
        ObjectTest::Fixture::SetUp();
        Dosk_ProjectHooks::Install();
        Orvan_StaticMessage_System::Initialise();
        // The logs are global and still hold what the previous test left.
        g_asLog.clear();
        g_axDamaged.clear();
    }
    void TearDown() override
    {
        Orvan_StaticMessage_System::Shutdown();
        ObjectTest::Fixture::TearDown();
    }
    // Blocks 0 to n - 1, each telling the recorder its number.
    void LoadBlocks(u16 uCount)
    {
        // The pointer is not kept: the blocks reach the recorder through its GUID.
        new BlockRecorder(RECORDER);
        std::vector<EntityChunkWriter::Block> xBlocks;
        for (u16 i = 0; i < uCount; ++i)
        {
            EntityChunkWriter::Message xMessage;
            // Block 3, for example, sends type 0x7003, which the recorder writes down as "block
            // 3".
            xMessage.uType = static_cast<u16>(0x7000 + i);
            xMessage.uDestination = RECORDER;
            xBlocks.push_back({xMessage});
        }
        // A failed ASSERT leaves only this helper; the calling test carries on.
        ASSERT_EQ(LevelTest::LoadStaticMessages(6, 0, 0, xBlocks), 1);
    }
    static Dosk_Msg_Damage Damage(float fDamage, u32 uType, u32 uFlags, Orvan_Vector_3 xDirection = {0, 0, 0},
                                  u32 uAttacker = 999)
    {
        Dosk_Msg_Damage x;
        x.fDamage = fDamage;
        x.uType = uType;
        x.uFlags = uFlags;
        x.xDirection = xDirection;
        x.uAttacker = uAttacker;
        return x;
    }
    // A message of the type, without payload, from the entity to itself.
    static bool SendTo(Orvan_Entity_Server& rxTo, u16 uType)
    {
        Orvan_Message* pxMessage = Make(uType, rxTo.GetGUID(), rxTo.GetGUID());
        // Handed over directly rather than sent, so the effect is complete on return and the
        // message can be destroyed at once.
        const bool bTaken = rxTo.HandleMessage(pxMessage);
        Orvan_Network::DestroyMessage(pxMessage);
        return bTaken;
    }
    // The entity's save record.
    static std::vector<u8> Saved(const Orvan_Entity_Server& rxEntity)
    {
        Orvan_Chunk_Memory_Stream xStream;
        rxEntity.WriteToChunkStream(xStream);
        const u8* p = static_cast<const u8*>(xStream.GetBuffer());
        // Copied out while the stream still exists. After writing, the position is the length of
        // the record.
        return std::vector<u8>(p, p + xStream.GetPosition());
    }
    // The save record of a copy restored from the entity's.
    static std::vector<u8> Restored(const Orvan_Entity_Server& rxEntity, Orvan_Entity_Server& rxCopy)
    {
        // Kept in a local because the reader is given only a pointer to these bytes.
        const std::vector<u8> xSaved = Saved(rxEntity);
        Orvan_Chunk_Memory_Stream xReader(static_cast<const void*>(xSaved.data()), static_cast<u32>(xSaved.size()));
        rxCopy.ReadFromChunkStream(xReader);
        // A field lost in reading is written back with the copy's own value and so shows as a
        // difference. One that neither reading nor writing handles would not show.
        return Saved(rxCopy);
    }
    // The damage messages that reached the GUID.
    static std::vector<Dosk_Msg_Damage> DamageTo(u32 uGUID)
    {
        // Keeps the order of arrival, so the last element is the newest hit.
        std::vector<Dosk_Msg_Damage> x;
        for (const auto& rxEntry : g_axDamaged)
            if (rxEntry.first == uGUID)
                x.push_back(rxEntry.second);
        return x;
    }
};
} // namespace GameObjectTest
