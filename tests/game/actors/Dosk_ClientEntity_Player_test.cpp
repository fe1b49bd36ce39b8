// The playable character's client half: its metrics and their per-player
// console variables, the command it sends, and the update it applies.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Player_Message.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "tests/game/actors/ActorTestSupport.h"

namespace
{
typedef Dosk_ClientEntity_Player P;

class TestPlayer : public Dosk_ClientEntity_Player
{
public:
    void UpdateCommandData() override {}
    void UpdateRenderingPosition() override { ++m_iRenderingPositionUpdates; }
    int m_iRenderingPositionUpdates = 0;
};

class TestServerPlayer : public Dosk_ServerEntity_Player
{
public:
    explicit TestServerPlayer(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0),
          Dosk_ServerEntity_Player(uGUID, CLASS_YELA)
    {
    }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        if (pxMessage != nullptr && pxMessage->uType == P::MSG_COMMAND && pxMessage->HasData(36))
            m_xLastCommand.assign(pxMessage->GetData(), pxMessage->GetData() + 36);
        return Dosk_ServerEntity_Player::HandleMessage(pxMessage);
    }
    std::vector<u8> m_xLastCommand;
};

class ClientPlayer : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        Orvan_CommandConsole::EarlyInitialise();
    }
    void TearDown() override
    {
        for (TestPlayer* p : m_apxPlayers)
            delete p;
        ActorTest::Fixture::TearDown();
    }
    TestPlayer* NewPlayer(u32 uGUID)
    {
        Orvan_Entity_System::NextClientGuid = uGUID;
        m_apxPlayers.push_back(new TestPlayer());
        return m_apxPlayers.back();
    }
    static float* BoundTo(const char* pszName)
    {
        const Orvan_CommandConsole_VarRepository::Var* pxVar = Orvan_CommandConsole_VarRepository::Find(pszName);
        return pxVar != nullptr ? static_cast<float*>(pxVar->m_xData.pValue) : nullptr;
    }
    std::vector<TestPlayer*> m_apxPlayers;
};
} // namespace

TEST_F(ClientPlayer, TheMetricsStartFromTheDefaults)
{
    TestPlayer* pxPlayer = NewPlayer(2000);
    const struct
    {
        u32 uIndex;
        float fValue;
    } axCases[] = {{0, 2.0f}, {4, 3.0f}, {10, 17.0f}, {17, 720.0f}, {18, 100.0f}, {22, 15.0f}, {37, 50.0f}, {41, 0.285f}};
    for (const auto& c : axCases)
        EXPECT_EQ(pxPlayer->GetMetrics()[c.uIndex], c.fValue) << c.uIndex;
    EXPECT_EQ(P::s_xList.FindLive(2000), pxPlayer);
}

TEST_F(ClientPlayer, MeleeConsoleVariablesFollowTheControlledCharacter)
{
    TestPlayer* pxFirst = NewPlayer(2000);
    TestPlayer* pxSecond = NewPlayer(2001);
    pxFirst->AddActivePlayerCommands(1000);
    pxFirst->AddActivePlayerCommands(1000);
    ASSERT_EQ(BoundTo("Player1.Melee.NormalAttackDamage"), &pxFirst->GetMetrics()[22]);
    EXPECT_EQ(BoundTo("Player1.Melee.JumpAttackAngle"), &pxFirst->GetMetrics()[41]);
    EXPECT_EQ(BoundTo("Player2.Melee.NormalAttackDamage"), nullptr);
    *BoundTo("Player1.Melee.NormalAttackDamage") = 30.0f;
    EXPECT_EQ(pxSecond->GetMetrics()[22], 15.0f);

    // A second character cannot take names the first still holds, and its
    // removal leaves them with the first.
    pxSecond->AddActivePlayerCommands(1000);
    EXPECT_EQ(BoundTo("Player1.Melee.NormalAttackDamage"), &pxFirst->GetMetrics()[22]);
    pxSecond->RemoveActivePlayerCommands();
    EXPECT_EQ(BoundTo("Player1.Melee.NormalAttackDamage"), &pxFirst->GetMetrics()[22]);
    // Control passes: the first lets go, the second takes the names.
    pxFirst->RemoveActivePlayerCommands();
    pxSecond->AddActivePlayerCommands(1000);
    EXPECT_EQ(BoundTo("Player1.Melee.NormalAttackDamage"), &pxSecond->GetMetrics()[22]);
    pxSecond->AddActivePlayerCommands(1001);
    EXPECT_EQ(BoundTo("Player1.Melee.NormalAttackDamage"), nullptr);
    EXPECT_EQ(BoundTo("Player2.Melee.RadialAttackHeight"), &pxSecond->GetMetrics()[36]);
    m_apxPlayers.erase(m_apxPlayers.begin() + 1);
    delete pxSecond;
    EXPECT_EQ(BoundTo("Player2.Melee.RadialAttackHeight"), nullptr) << "the destructor takes its names away";
}

TEST_F(ClientPlayer, TheCommandCarriesThePoseUseTargetAndRequests)
{
    TestServerPlayer xServer(2000);
    TestPlayer* pxPlayer = NewPlayer(2000);
    pxPlayer->SetYOrientation(1.5f);
    pxPlayer->SetRequestedUseGuid(4321);
    const struct
    {
        u32 uRequests;
        bool bSwitch;
        u32 uExpected;
    } axCases[] = {
        {0, false, 0},
        {P::REQUEST_PUNCH_2, false, 0x40000000u},
        {P::REQUEST_BERSERK, true, 0xA0000000u},
        {P::REQUEST_PUNCH_1 | P::REQUEST_PUNCH_3, false, 0x40000000u},
    };
    for (const auto& c : axCases)
    {
        pxPlayer->SetRequestFlags(0xFFFFFFFFu, false);
        pxPlayer->SetRequestFlags(c.uRequests, true);
        pxPlayer->SetActorFlags(Dosk_ClientEntity_Actor::FLAG_SWITCH_REQUESTED, c.bSwitch);
        pxPlayer->MakeCommandMessageForServer();
        ASSERT_EQ(xServer.m_xLastCommand.size(), 36u);
        EXPECT_EQ(Orvan_BE_ReadU32(&xServer.m_xLastCommand[32]), c.uExpected) << std::hex << c.uRequests;
    }
    EXPECT_EQ(Orvan_BE_ReadF32(&xServer.m_xLastCommand[0]), 1.5f);
    EXPECT_EQ(Orvan_BE_ReadU32(&xServer.m_xLastCommand[28]), 4321u);
    EXPECT_EQ(Orvan_BE_ReadU32(&xServer.m_xLastCommand[16]), 0u) << "unwritten bytes are zero";
}

TEST_F(ClientPlayer, OnlyTheFirstUpdatePlacesTheCharacter)
{
    TestServerPlayer xServer(2000);
    xServer.SetPower(37.5f);
    TestPlayer* pxPlayer = NewPlayer(2000);
    Orvan_Physics_Object* pxBody = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    xServer.SetPhysicsObject(pxBody);
    xServer.Orvan_ServerEntity_PhysicalObject::TeleportTo(Orvan_Vector_3(1, 2, 3),
                                                          Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), false);
    xServer.MakeClientUpdateMessage();
    EXPECT_EQ(pxPlayer->GetPower(), 37.5f);
    EXPECT_EQ(pxPlayer->m_iRenderingPositionUpdates, 1);
    EXPECT_EQ(pxPlayer->Orvan_Entity_Renderable::GetCurrentPosition(), Orvan_Vector_3(1, 2, 3));
    EXPECT_NE(pxPlayer->GetRequestFlags() & P::REQUEST_FIRST_UPDATE_APPLIED, 0u);
    xServer.Orvan_ServerEntity_PhysicalObject::TeleportTo(Orvan_Vector_3(7, 7, 7),
                                                          Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), false);
    xServer.MakeClientUpdateMessage();
    EXPECT_EQ(pxPlayer->Orvan_Entity_Renderable::GetCurrentPosition(), Orvan_Vector_3(1, 2, 3))
        << "the client owns its place after the first";
}
