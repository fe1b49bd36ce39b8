// The Hollack: both halves made under its own class id; it floats where it
// was put and dies as a plain object, leaving a power orb when its blueprint
// says so.
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/npc/Dosk_ClientActor_Hollack.h"
#include "game/npc/Dosk_NPC_Message.h"
#include "game/npc/Dosk_ServerActor_Hollack.h"
#include "tests/game/actors/ActorTestSupport.h"

#include <memory>

namespace
{
// Exercises the server and client halves of one NPC separately. The server tests construct the
// actor straight from a GUID and read its state back, using a subclass that counts orb drops and
// opens up the state flags. The client test instead packs an update into a network message and
// lets the class's Create build the actor from it.
class CountingHollack : public Dosk_ServerActor_Hollack
{
public:
    // Both entity bases are virtual, so the most derived class has to initialise them itself.
    explicit CountingHollack(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_Hollack(uGUID)
    {
    }
    void DropPowerOrb() const override { ++m_iOrbs; }
    void Flags(u32 uState, bool bOn) { SetStateFlag(uState, bOn); }
    // Mutable because DropPowerOrb is const.
    mutable int m_iOrbs = 0;
};

typedef ActorTest::Fixture Hollack;
} // namespace

TEST_F(Hollack, FloatsWhereItIsPut)
{
    Dosk_ServerActor_Hollack xHollack(4100);
    EXPECT_EQ(xHollack.GetClassification(), Dosk_ServerActor_Hollack::CLASSIFICATION);
    ASSERT_NE(xHollack.GetPhysicsObject(), nullptr);
    EXPECT_FALSE(xHollack.GetPhysicsObject()->FeelsGravity());
    EXPECT_EQ(xHollack.GetPhysicsObject()->GetCollisionProxy(), Orvan_Physics_Object::COLLISION_PROXY_SPHERE);
}

TEST_F(Hollack, DiesAsAPlainObject)
{
    for (bool bOrb : {false, true})
    {
        // The bool promotes to int, giving GUID 4100 without the orb and 4101 with it.
        CountingHollack xHollack(4100 + bOrb);
        xHollack.Flags(Dosk_ServerEntity_Actor::STATE_ACTIVE, true);
        // This flag alone decides the expected orb count: 0 when clear, 1 when set.
        xHollack.Flags(Dosk_ServerEntity_Actor::STATE_CAN_DIE, bOrb);
        xHollack.SetHealth(50.0f);
        xHollack.MakeDeadByMessage(nullptr);
        EXPECT_EQ(xHollack.GetHealth(), 0.0f);
        EXPECT_EQ(xHollack.m_iOrbs, bOrb ? 1 : 0);
        EXPECT_TRUE(xHollack.IsActive()) << "the actor's death would have switched it off";
    }
}

TEST_F(Hollack, TheClientHalfIsAnNPCOfItsOwnClass)
{
    Dosk_Message_NPC_ClientUpdate x;
    x.uMeleeSkin = 0x5AB9E8A1;
    std::vector<u8> xBytes(Dosk_Message_NPC_ClientUpdate::SIZE, 0);
    x.Write(xBytes.data());
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(
        Dosk_ClientActor_NPC::MSG_CLIENT_UPDATE, Dosk_Message_NPC_ClientUpdate::SIZE, Dosk_ClientActor_Hollack::CLASSIFICATION, nullptr);
    std::copy(xBytes.begin(), xBytes.end(), pxMessage->GetData());
    pxMessage->uSender = pxMessage->uDestination = 4200;
    // Matches the message's sender and destination, and the GUID looked up at the end.
    Orvan_Entity_System::NextClientGuid = 4200;
    std::unique_ptr<Dosk_ClientActor_Hollack> pxHollack(Dosk_ClientActor_Hollack::Create(pxMessage));
    // The GUID is static state, so it is reset before it can reach a later test.
    Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
    // Destroyed ahead of the ASSERT, which returns from the test on failure and would leak the
    // message.
    Orvan_Network::DestroyMessage(pxMessage);
    ASSERT_NE(pxHollack, nullptr);
    EXPECT_EQ(pxHollack->GetClassification(), Dosk_ClientActor_Hollack::CLASSIFICATION);
    EXPECT_EQ(pxHollack->m_uMeleeSkin, 0x5AB9E8A1u) << "the NPC's part of the update applied";
    EXPECT_EQ(Dosk_ClientActor_NPC::s_xList.FindLive(4200), pxHollack.get());
}
