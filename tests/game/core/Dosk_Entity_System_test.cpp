/*
 * Exercises the game's hooks into the engine's entity code: message delivery, teleports and
 * attraction addressed to meta GUIDs, which name a role such as a player with its buddy, and the
 * creation of client entities from an update message. Fake players and NPCs write what reaches
 * them to a shared log, while recorders keep whole messages in g_axReceived. The fixture installs
 * the hooks before each test and clears the engine's hook pointers after it. In these tests a
 * hook's true means that it took the request, not that an entity was reached.
 */
#include "game/core/Dosk_Entity_System.h"

#include "ai/core/gamescene/Orvan_ServerNode_GamesceneAttractor.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/entity/Orvan_Teleport_System.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_ProjectHooks.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"

#include <string>

using namespace LevelTest;

namespace
{
// Entries are "name:type" with the type in decimal, so 0x8028 appears as "dorb:32808", or
// "name:teleport". Tests clear it between steps to see one call's effect alone.
std::vector<std::string> g_asLog;

template <class Base> class Fake : public Base
{
public:
    // The extra arguments go to Base after the GUID: a class for the player, nothing for an NPC.
    // The entity bases are virtual, so the most derived class has to initialise them itself.
    template <class... A>
    explicit Fake(std::string sName, u32 uGUID, A... a)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Base(uGUID, a...),
          m_sName(std::move(sName))
    {
    }
    // Does not call the base, so a message is logged but has no game effect on the fake.
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        g_asLog.push_back(m_sName + ":" + std::to_string(pxMessage->uType));
        return true;
    }
    void TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, bool bFlag) override
    {
        g_asLog.push_back(m_sName + ":teleport");
        m_xPosition = xPosition;
        m_xOrientation = xOrientation;
    }
    const Orvan_Vector_3& GetPosition() const override { return m_xPosition; }

    std::string m_sName;
    Orvan_Vector_3 m_xPosition = {0.0f, 0.0f, 0.0f};
    Orvan_Matrix_3x3 m_xOrientation = {};
};

// Repeats the virtual base initialisers because those in Fake are ignored once Fake is no longer
// the most derived class.
class FakeBuddy : public Fake<Dosk_ServerActor_NPC>
{
public:
    FakeBuddy(std::string sName, u32 uGUID, int iType)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0),
          Fake<Dosk_ServerActor_NPC>(std::move(sName), uGUID)
    {
        m_eCharacterType = static_cast<u32>(iType);
        // Moves the NPC from one list to the other, so that it is in the buddy list and not in
        // both.
        s_xNotBuddies.Remove(this);
        s_xBuddies.Insert(this);
    }
    int GetCurrentBehaviourType() const override { return m_iBehaviour; }
    int m_iBehaviour = -1;
};

// Unlike Fake, keeps the sender and payload too, for checks on the message's contents.
class PhysicalRecorder : public Orvan_ServerEntity_PhysicalObject
{
public:
    explicit PhysicalRecorder(u32 uGUID) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0)
    {
        SetClassification(100);
        m_fHealth = 1.0f;
    }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        // A message without data gives a null pointer and is recorded with an empty payload. The
        // bytes are copied, so the record outlives the message.
        const u8* p = pxMessage->GetData();
        g_axReceived.push_back({m_uGUID, pxMessage->uType, pxMessage->uSender,
                                p ? std::vector<u8>(p, p + pxMessage->uDataSize) : std::vector<u8>()});
        return true;
    }
};

class GameEntityHooks : public Fixture
{
protected:
    void SetUp() override
    {
        Fixture::SetUp();
        g_asLog.clear();
        Orvan_EntityFactoryLog::Clear();
        Dosk_ProjectHooks::Install();
        Dosk_Entity_System::InstallHooks();
    }
    void TearDown() override
    {
        // The hook pointers are static and would otherwise stay set for later tests in the same
        // program.
        Fixture::TearDown();
        Orvan_Entity_System::s_pfnProjectDeliverMessageToServerEntity = nullptr;
        Orvan_Teleport_System::s_pfnProjectTeleportServerEntity = nullptr;
        Orvan_ServerNode_GamesceneAttractor::s_pfnProjectAttractServerEntity = nullptr;
    }
    // Some tests drop the returned pointer, since constructing the player is enough for the hooks
    // to find it.
    static Fake<Dosk_ServerEntity_Player>* Player(const char* pszName, u32 uGUID, u16 uClass)
    {
        return new Fake<Dosk_ServerEntity_Player>(pszName, uGUID, uClass);
    }
    static bool Deliver(u32 uDestination, u16 uType)
    {
        Orvan_Message* m = Make(uType, uDestination, 999);
        // The result is kept in a local so that the message can be destroyed before returning.
        const bool b = Orvan_Entity_System::DeliverMessageToServerEntity(m);
        Orvan_Network::DestroyMessage(m);
        return b;
    }
};
} // namespace

TEST_F(GameEntityHooks, MetaGuidDelivery)
{
    Fake<Dosk_ServerEntity_Player>* pxDorb = Player("dorb", 5001, 0x800A);
    pxDorb->SetControllingPlayer(1001);
    Player("pimm", 5002, 0x8009);
    new FakeBuddy("pimmbuddy", 5003, 2);
    auto* pxMob = new Fake<Dosk_ServerActor_NPC>("mob", 5004);
    // The mob list is filled by hand; 2040 reaches the NPC through it, without the NPC being a
    // buddy.
    Dosk_ServerActor_NPC::s_xMob.Insert(pxMob);

    struct Case
    {
        u32 uDestination;
        u16 uType;
        // False means the hook left the value to the ordinary GUID lookup, which finds nothing
        // here because no entity has such a GUID.
        bool bTaken;
        std::vector<std::string> asReached;
    };
    const Case axCases[] = {
        {1000, 0x8028, true, {"dorb:32808"}},      // the other local player's
        {1001, 0x8028, true, {"dorb:32808"}},
        {1000, 0x8001, false, {}},                 // other types are plain GUIDs
        {2011, 0x8001, true, {"pimm:32769", "pimmbuddy:32769"}},
        {2021, 0x8001, true, {"pimm:32769"}},
        {2010, 0x8001, true, {"dorb:32769"}},      // no buddy: still delivered
        {2012, 0x8001, false, {}},                 // neither: left to the lookup
        {2030, 0x8001, true, {"pimmbuddy:32769"}},
        {2040, 0x8001, true, {"mob:32769"}},
        {2014, 0x8001, false, {}},
        {2024, 0x8001, false, {}},
        {2031, 0x8001, false, {}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uDestination);
        g_asLog.clear();
        EXPECT_EQ(Deliver(c.uDestination, c.uType), c.bTaken);
        // Compares the whole log, so order counts and an extra receiver fails: 2011 must reach
        // pimm before the buddy.
        EXPECT_EQ(g_asLog, c.asReached);
    }
    // No players at all: 0x8028 to 1000 still counts as delivered.
    Orvan_Entity_System::Reset();
    g_asLog.clear();
    EXPECT_TRUE(Deliver(1000, 0x8028));
    EXPECT_TRUE(Deliver(2030, 0x8001));
    EXPECT_TRUE(g_asLog.empty());
}

TEST_F(GameEntityHooks, TeleportByMetaGuid)
{
    Player("pimm", 5002, 0x8009);
    FakeBuddy* pxBuddy = new FakeBuddy("pimmbuddy", 5003, 2);
    // The behaviour that counts as following; the fake's default is -1.
    pxBuddy->m_iBehaviour = 5;
    auto* pxMob = new Fake<Dosk_ServerActor_NPC>("mob", 5004);
    Dosk_ServerActor_NPC::s_xMob.Insert(pxMob);

    // A quarter turn about y.
    const f32 s = 0.70710678f;
    const Orvan_Quat xTurn(0.0f, s, 0.0f, s);
    // Calls the hook directly, so its own return value is seen without the engine's fallback.
    auto& pfnTeleport = Orvan_Teleport_System::s_pfnProjectTeleportServerEntity;
    ASSERT_TRUE(pfnTeleport(2011, {1.0f, 2.0f, 3.0f}, xTurn));
    // The following buddy is told (message 0x39).
    EXPECT_EQ(g_asLog, (std::vector<std::string>{"pimm:teleport", "pimmbuddy:teleport", "pimmbuddy:57"}));
    EXPECT_EQ(pxBuddy->m_xPosition, (Orvan_Vector_3{1.0f, 2.0f, 3.0f}));
    // With x and z zero, element 2 is 2*s*s = 1, element 6 is -2*s*s = -1 and element 4, on the y
    // axis, stays 1. The tolerance covers the rounding of s.
    EXPECT_NEAR(pxBuddy->m_xOrientation[2], 1.0f, 1e-6f);
    EXPECT_NEAR(pxBuddy->m_xOrientation[6], -1.0f, 1e-6f);
    EXPECT_NEAR(pxBuddy->m_xOrientation[4], 1.0f, 1e-6f);

    g_asLog.clear();
    EXPECT_TRUE(pfnTeleport(2040, {0, 0, 0}, xTurn));
    // 2040 is accepted although the mob is not moved, while 2050 is refused as unknown.
    EXPECT_TRUE(g_asLog.empty());
    EXPECT_FALSE(pfnTeleport(2050, {0, 0, 0}, xTurn));
}

TEST_F(GameEntityHooks, AttractionPulses)
{
    Fake<Dosk_ServerEntity_Player>* pxPimm = Player("pimm", 5002, 0x8009);
    pxPimm->m_fHealth = 1.0f;
    FakeBuddy* pxBuddy = new FakeBuddy("pimmbuddy", 5003, 2);
    pxBuddy->m_fHealth = 1.0f;
    pxBuddy->m_xPosition = {10.0f, 0.0f, 0.0f};
    Orvan_ServerNode_GamesceneAttractor* pxAttractor = new Orvan_ServerNode_GamesceneAttractor(6000);
    pxAttractor->SetPosition({0.0f, 1.0f, 0.0f});
    // Pimm at the origin is 1 away from the attractor and in reach; the buddy at x 10 is about
    // 10.05 away and is not.
    pxAttractor->m_fRadius = 5.0f;
    auto& pfnAttract = Orvan_ServerNode_GamesceneAttractor::s_pfnProjectAttractServerEntity;

    // Bounded: the buddy is out of reach.
    ASSERT_TRUE(pfnAttract(2011, pxAttractor));
    EXPECT_EQ(g_asLog, std::vector<std::string>{"pimm:63"});
    // Lifts the radius limit, so the same call now reaches the buddy too.
    pxAttractor->m_uUnbounded = 1;
    g_asLog.clear();
    ASSERT_TRUE(pfnAttract(2011, pxAttractor));
    EXPECT_EQ(g_asLog, (std::vector<std::string>{"pimm:63", "pimmbuddy:63"}));
    // Without health nothing is pulled; other values are not meta GUIDs.
    pxPimm->m_fHealth = 0.0f;
    g_asLog.clear();
    // 2021 names pimm without the buddy, who still has health, so the empty log speaks for pimm
    // alone.
    ASSERT_TRUE(pfnAttract(2021, pxAttractor));
    EXPECT_TRUE(g_asLog.empty());
    EXPECT_FALSE(pfnAttract(5002, pxAttractor));

    // The message itself.
    PhysicalRecorder* pxObject = new PhysicalRecorder(5010);
    Dosk_Entity_System::AttractServerEntity(pxObject, pxAttractor);
    // The fakes write to g_asLog instead, so this one entry comes from the direct call above.
    ASSERT_EQ(g_axReceived.size(), 1u);
    const Received& r = g_axReceived[0];
    EXPECT_EQ(r.uType, 0x3F);
    EXPECT_EQ(r.uSender, 6000u);
    // Asserted before the reads below, the last of which takes bytes 24 to 27.
    ASSERT_EQ(r.xPayload.size(), 28u);
    EXPECT_EQ(Orvan_BE_ReadU32(&r.xPayload[4]), 6000u);
    EXPECT_EQ(Orvan_BE_ReadF32(&r.xPayload[12]), 1.0f);
    EXPECT_EQ(Orvan_BE_ReadU32(&r.xPayload[20]), 1u);
    EXPECT_EQ(Orvan_BE_ReadF32(&r.xPayload[24]), 1.0f);
}

TEST_F(GameEntityHooks, ClientHalvesFromTheFirstUpdate)
{
    // Acts as the server half with the GUID that the updates name, so a request sent back to it is
    // recorded.
    new Recorder(7000);
    auto Update = [](u16 uClass) {
        Orvan_Message* m = Make(0x5B, 2, 7000, 0, uClass);
        const bool b = Orvan_Entity_System::ClientCreateEntity(m);
        Orvan_Network::DestroyMessage(m);
        return b;
    };
    // An advanced light asks its server half for a creation message.
    EXPECT_TRUE(Update(17));
    ASSERT_EQ(g_axReceived.size(), 1u);
    EXPECT_EQ(g_axReceived[0].uType, 0x5E);
    EXPECT_EQ(g_axReceived[0].uSender, Orvan_Network::GetClientID());
    EXPECT_TRUE(Orvan_Entity_Client::s_xList.Find(7000) == nullptr);
    // Handled without creating anything, created by the game, left to the engine.
    EXPECT_TRUE(Update(0x800E));
    EXPECT_TRUE(Update(0x8009));
    // One entry after two updates shows that 0x800E was accepted without calling a logged factory.
    ASSERT_EQ(Orvan_EntityFactoryLog::GetCount(), 1u);
    EXPECT_STREQ(Orvan_EntityFactoryLog::GetCall(0).pszFactory, "Dosk_ClientEntity_Pimm::Create");
    EXPECT_EQ(Orvan_EntityFactoryLog::GetCall(0).uGUID, 7000u);
    EXPECT_FALSE(Update(0x8002));
    EXPECT_TRUE(Update(35));
    // Class 35 yields a real client entity, listed under the GUID from the update; after the class
    // 17 update there was none.
    EXPECT_NE(Orvan_Entity_Client::s_xList.Find(7000), nullptr);
}
