// The playable character's server half: the command it reads, power,
// berserk, immunity and the damage rules of a player.
#include "game/actors/Dosk_Player_Message.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/core/Dosk_Game_Core.h"
#include "game/core/Dosk_Settings.h"
#include "game/objects/Dosk_Damage_System.h"
#include "tests/game/actors/ActorTestSupport.h"

#include <cmath>
#include <limits>
#include <memory>

namespace
{
typedef Dosk_ServerEntity_Player SP;

class ServerPlayer : public Dosk_ServerEntity_Player
{
public:
    explicit ServerPlayer(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0),
          Dosk_ServerEntity_Player(uGUID, CLASS_YELA)
    {
    }
};

std::vector<u8> Command(float fHeading, const Orvan_Vector_3& xPosition, u32 uUse, u32 uRequests)
{
    std::vector<u8> x(36, 0);
    Orvan_BE_WriteF32(&x[0], fHeading);
    Orvan_BE_WriteF32(&x[4], xPosition.x);
    Orvan_BE_WriteF32(&x[8], xPosition.y);
    Orvan_BE_WriteF32(&x[12], xPosition.z);
    Orvan_BE_WriteU32(&x[28], uUse);
    Orvan_BE_WriteU32(&x[32], uRequests);
    return x;
}

class ServerPlayerTest : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        m_pxPlayer = std::make_unique<ServerPlayer>(2000);
        m_pxPlayer->SetMaxHealth(100.0f);
        m_pxPlayer->m_fHealth = 100.0f;
        m_pxPlayer->SetTakesDamage(true);
        Dosk_Game_Core::s_bRequestDeathFail = false;
    }
    void TearDown() override
    {
        m_pxPlayer.reset();
        Dosk_Game_Core::s_bRequestDeathFail = false;
        ActorTest::Fixture::TearDown();
    }
    std::unique_ptr<ServerPlayer> m_pxPlayer;
};
} // namespace

TEST_F(ServerPlayerTest, ConstructionMakesAnIgnoredBodyAndAllegianceZero)
{
    EXPECT_EQ(m_pxPlayer->GetClassification(), SP::CLASS_YELA);
    EXPECT_EQ(m_pxPlayer->GetAllegiance(), 0u);
    ASSERT_NE(m_pxPlayer->GetPhysicsObject(), nullptr);
    EXPECT_TRUE(m_pxPlayer->GetPhysicsObject()->IsIgnore());
    EXPECT_NE(m_pxPlayer->GetPlayerFlags() & SP::PLAYER_LOW_HEALTH_ENABLED, 0u);
}

TEST_F(ServerPlayerTest, TheCommandPlacesTheCharacterAndTakesThePunch)
{
    EXPECT_TRUE(Deliver(*m_pxPlayer, SP::MSG_COMMAND, Command(1.5f, {1, 2, 3}, 999, 0x40000000u)));
    EXPECT_EQ(m_pxPlayer->GetPosition(), Orvan_Vector_3(1, 2, 3));
    EXPECT_NEAR(m_pxPlayer->GetOrientation().m[2], std::sin(1.5f), 1e-6f);
    EXPECT_NE(m_pxPlayer->GetActorFlags() & SP::ACTOR_PUNCH, 0u);
    EXPECT_TRUE(Deliver(*m_pxPlayer, SP::MSG_COMMAND, Command(0.0f, {4, 5, 6}, 999, 0)));
    EXPECT_NE(m_pxPlayer->GetActorFlags() & SP::ACTOR_PUNCH, 0u) << "a clear bit does not clear the punch";
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(Deliver(*m_pxPlayer, SP::MSG_COMMAND, Command(fNaN, {fNaN, 0, 0}, 999, 0)));
    EXPECT_EQ(m_pxPlayer->GetPosition(), Orvan_Vector_3(4, 5, 6)) << "a place that is not a number is refused";
    EXPECT_TRUE(Deliver(*m_pxPlayer, SP::MSG_COMMAND, std::vector<u8>(35, 0))) << "short: ignored";
    EXPECT_EQ(m_pxPlayer->GetPosition(), Orvan_Vector_3(4, 5, 6));
}

TEST_F(ServerPlayerTest, PowerIsCappedFlooredAndDrainedByBerserk)
{
    m_pxPlayer->AddPower(70.0f);
    m_pxPlayer->AddPower(70.0f);
    EXPECT_EQ(m_pxPlayer->GetPower(), 100.0f);
    m_pxPlayer->UsePower(150.0f);
    EXPECT_EQ(m_pxPlayer->GetPower(), 0.0f);

    m_pxPlayer->SetActive(true, false);
    m_pxPlayer->SetPower(49.0f);
    m_pxPlayer->RequestBerserk();
    EXPECT_FALSE(m_pxPlayer->IsBerserk()) << "no client half";
    ActorTest::TestActor* pxClient = NewActor(2000);
    m_pxPlayer->RequestBerserk();
    EXPECT_FALSE(m_pxPlayer->IsBerserk()) << "below half the maximum";
    m_pxPlayer->SetPower(50.0f);
    m_pxPlayer->RequestBerserk();
    EXPECT_TRUE(m_pxPlayer->IsBerserk());
    (void)pxClient;
    Orvan_Timers::s_fGameTime = 4.0f;
    m_pxPlayer->Update();
    EXPECT_FLOAT_EQ(m_pxPlayer->GetPower(), 30.0f);
    Orvan_Timers::s_fGameTime = 10.0f;
    m_pxPlayer->Update();
    EXPECT_EQ(m_pxPlayer->GetPower(), 0.0f);
    EXPECT_FALSE(m_pxPlayer->IsBerserk());
}

TEST_F(ServerPlayerTest, ImmunityIgnoresDamageUnlessItKills)
{
    m_pxPlayer->TriggerPowerUp();
    EXPECT_EQ(m_pxPlayer->GetImmunityTime(), 30.0f);
    EXPECT_TRUE(m_pxPlayer->IsImmune());
    EXPECT_FALSE(m_pxPlayer->ShouldDisplayImmunityPFX()) << "the first second";
    Orvan_Timers::s_fGameTime = 26.0f;
    m_pxPlayer->Update();
    EXPECT_TRUE(m_pxPlayer->ShouldDisplayImmunityPFX());
    EXPECT_TRUE(m_pxPlayer->IsImmunityRunningOut());

    Dosk_Msg_Damage xHit;
    xHit.fDamage = 30.0f;
    xHit.uType = DOSK_DAMAGETYPE_NPC;
    m_pxPlayer->TakeDamageByMessage(&xHit);
    EXPECT_EQ(m_pxPlayer->GetHealth(), 100.0f);
    xHit.uFlags = Dosk_Msg_Damage::KILL;
    m_pxPlayer->TakeDamageByMessage(&xHit);
    EXPECT_LT(m_pxPlayer->GetHealth(), 100.0f) << "a killing hit passes the immunity";
}

TEST_F(ServerPlayerTest, TwoPlayersDownMakeADeathFail)
{
    const u32 uOldPlayers = Dosk_Settings::s_uNumberOfLocalPlayers;
    Dosk_Settings::s_uNumberOfLocalPlayers = 2;
    ActorTest::TestActor* pxOther = NewActor(2001);
    pxOther->SetHealth(0.005f);
    m_pxPlayer->m_uStateFlags |= SP::STATE_CAN_DIE;
    Dosk_Msg_Damage xHit;
    xHit.fDamage = 500.0f;
    xHit.uType = DOSK_DAMAGETYPE_NPC;
    m_pxPlayer->TakeDamageByMessage(&xHit);
    EXPECT_LT(m_pxPlayer->GetHealth(), 0.01f);
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestDeathFail);
    Dosk_Settings::s_uNumberOfLocalPlayers = uOldPlayers;
}
