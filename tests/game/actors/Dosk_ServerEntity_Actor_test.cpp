// The actor's server half: its record, damage and flinch choice, health
// recharge, the client update, respawn tracking, melee attacks, the
// attacker limit and revival.
#include "ai/core/Rulk_Project_Brain.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "game/actors/Dosk_Actor_Message.h"
#include "game/actors/Dosk_ServerEntity_Actor.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_Damage_System.h"
#include "tests/game/actors/ActorTestSupport.h"

#include <memory>

using namespace ActorTest;

namespace
{
typedef Dosk_ServerEntity_Actor S;

// An externally moved body, so that the actor has a place.
void GiveBody(Orvan_ServerEntity_PhysicalObject& rxActor)
{
    if (rxActor.GetPhysicsObject() == nullptr)
        rxActor.SetPhysicsObject(Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED));
}

// Replaces two of the actor's decisions with fields the test sets, and logs the argument of each
// respawn query so that the order of the queries can be checked.
class TestServer : public Dosk_ServerEntity_Actor
{
public:
    // The two engine classes are virtual bases, so this most derived class has to construct them
    // itself. The initialisers that Dosk_ServerEntity_Actor has for them are ignored when a
    // TestServer is built.
    explicit TestServer(u32 uGUID) : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0),
                                     Dosk_ServerEntity_Actor(uGUID)
    {
    }
    bool IsBerserk() const override { return m_bBerserk; }
    bool CanStoreRespawnLocation(bool bGroundTest) override
    {
        m_axGroundTests.push_back(bGroundTest);
        return m_bStorable;
    }
    // Heading 0 gives the identity matrix, and a heading of pi turns the x and z axes round.
    void SetPlace(const Orvan_Vector_3& xPosition, float fHeading = 0.0f)
    {
        // The teleport needs a body to move, so one is made on first use.
        GiveBody(*this);
        Orvan_Matrix_3x3 m(std::cos(fHeading), 0, std::sin(fHeading), 0, 1, 0, -std::sin(fHeading), 0,
                           std::cos(fHeading));
        // The qualified name calls this base version directly, past any override.
        Orvan_ServerEntity_PhysicalObject::TeleportTo(xPosition, m, false);
    }
    bool m_bBerserk = false;
    bool m_bStorable = true;
    std::vector<bool> m_axGroundTests;
};

Dosk_Msg_Damage Damage(float fAmount, u32 uFlags = 0, u32 uType = DOSK_DAMAGETYPE_ACTOR_ATTACK, u32 uAttacker = 999)
{
    Dosk_Msg_Damage x;
    x.fDamage = fAmount;
    x.uFlags = uFlags;
    x.uType = uType;
    x.uAttacker = uAttacker;
    x.xDirection = {0.0f, 0.0f, 1.0f};
    return x;
}

class ServerActor : public ActorTest::Fixture
{
protected:
    void TearDown() override
    {
        m_apxServers.clear();
        ActorTest::Fixture::TearDown();
    }
    // The vector owns the actor and the caller only borrows it. The pointer stays valid while more
    // actors are added, because the vector moves its unique_ptrs and not the actors.
    TestServer* NewServer(u32 uGUID)
    {
        m_apxServers.emplace_back(new TestServer(uGUID));
        return m_apxServers.back().get();
    }
    std::vector<std::unique_ptr<TestServer>> m_apxServers;
};
} // namespace

TEST_F(ServerActor, ConstructionSetsTheClassificationTheTargetableFlagAndTakesDamage)
{
    TestServer* pxActor = NewServer(4000);
    EXPECT_EQ(pxActor->GetClassification(), 0x8001);
    // Compared whole, so a new actor has no other state flag set, not even the active one. Tests
    // that need it call SetActive.
    EXPECT_EQ(pxActor->GetStateFlags(), S::STATE_TARGETABLE);
    EXPECT_EQ(pxActor->GetAllegiance(), 2u);
    EXPECT_EQ(pxActor->m_fPunchTime, 1.0e30f);
    EXPECT_TRUE(pxActor->TakesDamage());
    EXPECT_NE(pxActor->GetPhysicalObjectFlags() & 0x80000000u, 0u) << "the engine flag word's bit 31 beside it";
    EXPECT_EQ(S::FindEntity(4000), pxActor);
}

TEST_F(ServerActor, TheFlinchFollowsTheDamageLevelAndTheKnockDownRules)
{
    TestServer* pxActor = NewServer(4000);
    const struct
    {
        float fAmount;
        bool bKnockdownable, bHeavyFlag;
        u32 uMove;
    } axCases[] = {
        {20.9f, false, false, S::MOVE_LIGHT_FLINCH},  {21.0f, false, false, S::MOVE_MEDIUM_FLINCH},
        {70.9f, false, false, S::MOVE_MEDIUM_FLINCH}, {71.0f, false, false, 0},
        {71.0f, true, false, S::MOVE_HEAVY_FLINCH},   {20.9f, true, true, S::MOVE_HEAVY_FLINCH},
        {20.9f, false, true, 0},                      {70.9f, true, false, S::MOVE_MEDIUM_FLINCH},
    };
    for (const auto& c : axCases)
    {
        pxActor->m_uActorFlags = c.bKnockdownable ? S::ACTOR_KNOCKDOWNABLE : 0;
        const Dosk_Msg_Damage x = Damage(c.fAmount, c.bHeavyFlag ? Dosk_Msg_Damage::HEAVY : 0);
        EXPECT_EQ(pxActor->ChooseDamageFlinchMove(&x), c.uMove) << c.fAmount << c.bKnockdownable << c.bHeavyFlag;
    }
}

TEST_F(ServerActor, AHitStartsTheFlinchOnTheClientHalf)
{
    TestServer* pxActor = NewServer(4000);
    pxActor->SetTakesDamage(true);
    pxActor->SetMaxHealth(100.0f);
    pxActor->m_fHealth = 100.0f;
    // The client has the same GUID as the server actor, and through it the hit reaches this
    // movement system.
    TestActor* pxClient = NewActor(4000);
    MoveSpy* pxMedium = new MoveSpy(pxClient->GetMovementSystem(), S::MOVE_MEDIUM_FLINCH, "medium", Dosk_Move::FLAG_HOLD);
    // The spy must agree to start, or the chosen flinch would never become the current move.
    // Damage of 30 lies between 21 and 71, so the medium flinch is the one expected.
    pxMedium->m_bShouldStart = true;
    const Dosk_Msg_Damage x = Damage(30.0f);
    pxActor->TakeDamageByMessage(&x);
    EXPECT_EQ(pxActor->GetHealth(), 70.0f);
    EXPECT_EQ(pxClient->GetMovementSystem()->GetCurrentMove(), pxMedium);
}

TEST_F(ServerActor, AccumulatedDamageAndDownedActorsKeepTheirHealth)
{
    TestServer* pxActor = NewServer(4000);
    pxActor->SetTakesDamage(true);
    pxActor->SetActive(true, false);
    pxActor->m_fHealth = 50.0f;
    for (float f : {6.0f, 6.0f, 6.0f})
    {
        // Damage of type 3 goes into the accumulator and leaves health alone. Three hits of 6 make
        // 18, which is held at 15.
        const Dosk_Msg_Damage x = Damage(f, 0, 3);
        pxActor->TakeDamageByMessage(&x);
    }
    EXPECT_EQ(pxActor->GetDamageAccumulator(), 15.0f) << "capped";
    EXPECT_EQ(pxActor->GetHealth(), 50.0f);

    pxActor->SetDowned(true);
    const Dosk_Msg_Damage xPlain = Damage(5.0f);
    pxActor->TakeDamageByMessage(&xPlain);
    EXPECT_EQ(pxActor->GetHealth(), 50.0f) << "a downed actor ignores an ordinary hit";
    // The kill flag gets past the downed state that stopped the same amount just before. Only a
    // drop is checked, not the size of it.
    const Dosk_Msg_Damage xKill = Damage(5.0f, Dosk_Msg_Damage::KILL);
    pxActor->TakeDamageByMessage(&xKill);
    EXPECT_LT(pxActor->GetHealth(), 50.0f);
}

// The last damage is at time 0, so the clock value is the time since then: at 9.9 nothing happens
// and at 10.1 health rises by 10 in a step of 0.5 s, from 50 to 60. A pending death fail holds it
// back even after the delay.
TEST_F(ServerActor, APlayerCharacterRechargesOnlyAfterTheDelay)
{
    TestServer* pxActor = NewServer(4000);
    pxActor->m_eCharacterType = 2;
    pxActor->SetMaxHealth(100.0f);
    pxActor->m_fHealth = 50.0f;
    pxActor->m_fLastDamageTime = 0.0f;
    Orvan_Timers::s_fGameTime = 0.5f;
    const float fOldClock = Orvan_Timers::s_fLocalScaledTime;
    const struct
    {
        float fClock;
        bool bDeathFail;
        float fHealth;
    } axCases[] = {{9.9f, false, 50.0f}, {10.1f, true, 50.0f}, {10.1f, false, 60.0f}};
    for (const auto& c : axCases)
    {
        // Reset for each case, so that a recharge in one does not add to the next.
        pxActor->m_fHealth = 50.0f;
        Orvan_Timers::s_fLocalScaledTime = c.fClock;
        Dosk_Game_Core::s_bRequestDeathFail = c.bDeathFail;
        pxActor->Update();
        EXPECT_NEAR(pxActor->GetHealth(), c.fHealth, 1e-4f) << c.fClock << c.bDeathFail;
    }
    Dosk_Game_Core::s_bRequestDeathFail = false;
    Orvan_Timers::s_fLocalScaledTime = fOldClock;
}

TEST_F(ServerActor, TheRecordRoundTripsAndTheTargetableRuleFollowsTheVersion)
{
    TestServer* pxActor = NewServer(4000);
    pxActor->m_uBehaviourManagerHash = 0xABC;
    pxActor->m_fDamageAccumulator = 4.5f;
    pxActor->m_uStateFlags = S::STATE_CAN_DIE;
    pxActor->SetActive(true, false);
    // The reader below points into these bytes and does not own them, so they have to outlive it.
    const std::vector<u8> xBytes = Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { pxActor->DescribeRecord(c); });
    Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xBytes.data(), xBytes.data() + xBytes.size());
    std::unique_ptr<Dosk_ServerEntity_Actor> pxCopy(Dosk_ServerEntity_Actor::CreateFromChunkBuffer(4001, xReader));
    ASSERT_NE(pxCopy, nullptr);
    // The copy is written out again and compared byte for byte. It has GUID 4001 while the source
    // has 4000, so the record itself cannot hold the GUID.
    EXPECT_EQ(Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { pxCopy->DescribeRecord(c); }), xBytes);
    EXPECT_EQ(pxCopy->GetDamageAccumulator(), 4.5f);
    EXPECT_TRUE(pxCopy->IsActive());

    // Older versions: the same record cut to what they hold. Hostility comes
    // from the blueprint, so the reader is given it beforehand.
    const struct
    {
        i32 iVersion;
        bool bStoredTargetable, bHostile, bTargetable;
        float fAccumulator;
    } axCases[] = {
        {8, true, true, true, 4.5f},   {8, true, false, false, 4.5f}, {7, false, true, true, 4.5f},
        {7, false, false, false, 4.5f}, {5, false, true, true, 0.0f},  {2, false, false, true, 0.0f},
    };
    for (const auto& c : axCases)
    {
        pxActor->m_uStateFlags = c.bStoredTargetable ? S::STATE_TARGETABLE : 0;
        std::vector<u8> xRecord = Orvan_EntityRecord::Build([&](Orvan_RecordCodec& r) { pxActor->DescribeRecord(r); });
        // The version is the first big-endian word of the record, so an older one is made by
        // overwriting it.
        Orvan_BE_WriteU32(xRecord.data(), static_cast<u32>(c.iVersion));
        // The later fields lie at the end, so cutting the tail gives the older layout. Version 5
        // loses the last 4 bytes and version 2 loses 16, while versions 7 and 8 keep the full
        // length.
        xRecord.resize(xRecord.size() - (c.iVersion < 6 ? 4 : 0) - (c.iVersion < 5 ? 12 : 0));
        // Gives each case its own GUID, as all these actors live until TearDown. Version 8 uses
        // 4117 when hostile and 4116 when not.
        TestServer* pxRead = NewServer(4100 + c.iVersion * 2 + c.bHostile);
        // Set before the read, because the targetable rule looks at it while the record is read.
        // Here 3 is hostile and 2 is not.
        pxRead->m_eAllegiance = c.bHostile ? 3 : 2;
        const char* pc = reinterpret_cast<const char*>(xRecord.data());
        ASSERT_TRUE(EntityTest::ReadRecord(*pxRead, pc, pc + xRecord.size())) << c.iVersion;
        EXPECT_EQ(pxRead->GetIsTargetable(), c.bTargetable) << c.iVersion << c.bHostile;
        EXPECT_EQ(pxRead->GetDamageAccumulator(), c.fAccumulator) << c.iVersion;
    }
    std::vector<u8> xNewer = xBytes;
    Orvan_BE_WriteU32(xNewer.data(), 9);
    Orvan_RecordCodec xNewerReader = Orvan_RecordCodec::Reader(xNewer.data(), xNewer.data() + xNewer.size());
    // A version above the known ones is refused with null and not read as if it were the latest.
    EXPECT_EQ(Dosk_ServerEntity_Actor::CreateFromChunkBuffer(4002, xNewerReader), nullptr) << "an unknown version";
}

TEST_F(ServerActor, TheUpdateCarriesTheFlagsAndFieldsToTheClient)
{
    TestServer* pxActor = NewServer(4000);
    pxActor->m_uActorFlags = S::ACTOR_PUNCH | S::ACTOR_DOWNED;
    pxActor->m_uStateFlags = S::STATE_ACTIVE | S::STATE_CAN_DIE | S::STATE_MOBABLE;
    pxActor->m_eAllegiance = 4;
    pxActor->m_eCharacterType = 9;
    pxActor->m_uUseTargetGuid = 1234;
    pxActor->m_fDamageAccumulator = 2.0f;
    Dosk_Message_Actor_ClientUpdate x;
    x.FillIn_Actor(pxActor);
    // Filled with 0xEE so that a field which Write leaves out cannot pass for a zero.
    std::vector<u8> xBytes(Dosk_Message_Actor_ClientUpdate::SIZE, 0xEE);
    x.Write(xBytes.data());
    // The five flags set above, two from the actor word and three from the state word, share this
    // one word and make 0x67000000.
    EXPECT_EQ(Orvan_BE_ReadU32(&xBytes[72]), 0x40000000u | 0x04000000u | 0x20000000u | 0x02000000u | 0x01000000u)
        << "bits 22 to 0 are sent as 0; targetable is clear";
    EXPECT_EQ(Orvan_BE_ReadU32(&xBytes[120]), 4u);
    EXPECT_EQ(Orvan_BE_ReadU32(&xBytes[124]), 9u);
    EXPECT_EQ(Orvan_BE_ReadU32(&xBytes[132]), 1234u);
    EXPECT_EQ(Orvan_BE_ReadF32(&xBytes[136]), 2.0f);
    EXPECT_EQ(Orvan_BE_ReadU32(&xBytes[80]), 0u) << "no brain: no requests";
}

// One good answer is not enough: the place is stored on the fifth update in a row. The log shows
// that the ground test is asked for on the fourth update only. After storing, no query is made for
// 0.5 s, which is four updates of 0.125 s, and the next one asks again.
TEST_F(ServerActor, ARespawnPlaceIsStoredAfterFiveGoodFramesThenTrackingPauses)
{
    TestServer* pxActor = NewServer(4000);
    pxActor->SetPlace(Orvan_Vector_3(1, 2, 3));
    Orvan_Timers::s_fGameTime = 0.125f;
    for (int i = 0; i < 4; ++i)
        pxActor->UpdateRespawnLocation();
    EXPECT_FALSE(pxActor->IsRespawnLocationStored());
    pxActor->UpdateRespawnLocation();
    EXPECT_TRUE(pxActor->IsRespawnLocationStored());
    EXPECT_EQ(pxActor->GetRespawnPosition(), Orvan_Vector_3(1, 2, 3));
    EXPECT_EQ(pxActor->m_axGroundTests, (std::vector<bool>{false, false, false, true, false}));
    for (int i = 0; i < 4; ++i)
        pxActor->UpdateRespawnLocation();
    EXPECT_EQ(pxActor->m_axGroundTests.size(), 5u) << "paused for 0.5 s";
    pxActor->UpdateRespawnLocation();
    EXPECT_EQ(pxActor->m_axGroundTests.size(), 6u);
}

// Five attackers stand 1 to 5 units away from the target. The four nearest are accepted and the
// one at 5 is turned away, yet the attacker count still includes it.
TEST_F(ServerActor, TheAttackerLimitTurnsAwayOnlyTheFarthest)
{
    TestServer* pxTarget = NewServer(4000);
    pxTarget->SetPlace(Orvan_Vector_3(0, 0, 0));
    std::vector<std::unique_ptr<Dosk_ServerActor_NPC>> apxNPCs;
    for (u32 i = 0; i < 5; ++i)
    {
        apxNPCs.emplace_back(new Dosk_ServerActor_NPC(4100 + i));
        Rulk_Project_Brain* pxBrain = new Rulk_Project_Brain(nullptr);
        // Aiming the brain at the target's GUID is what makes this NPC count as one of its
        // attackers.
        pxBrain->SetTargetGUID(4000);
        apxNPCs.back()->SetBrain(pxBrain);
        GiveBody(*apxNPCs.back());
        apxNPCs.back()->Orvan_ServerEntity_PhysicalObject::TeleportTo(Orvan_Vector_3(0, 0, 1.0f + i),
                                                                       Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), false);
    }
    for (u32 i = 0; i < 4; ++i)
        EXPECT_FALSE(pxTarget->TooManyAttackersRejection(apxNPCs[i].get())) << i;
    EXPECT_TRUE(pxTarget->TooManyAttackersRejection(apxNPCs[4].get()));
    EXPECT_EQ(pxTarget->GetAttackerCount(), 5u);
}

TEST_F(ServerActor, RevivalNeedsADownedActorCloseAndInFront)
{
    TestServer* pxDowned = NewServer(4000);
    TestServer* pxReviver = NewServer(4001);
    pxDowned->SetActive(true, false);
    pxDowned->SetDowned(true);
    pxDowned->m_fHealth = 0.005f;
    const struct
    {
        float fDistance;
        bool bFacing, bRevivable;
    } axCases[] = {{1.9f, true, true}, {2.5f, true, false}, {1.9f, false, false}};
    for (const auto& c : axCases)
    {
        // The downed actor lies on the z axis in front of the reviver, who faces it at heading 0
        // and looks away at pi. A distance of 1.9 is close enough and 2.5 is too far.
        pxDowned->SetPlace(Orvan_Vector_3(0, 0, c.fDistance));
        pxReviver->SetPlace(Orvan_Vector_3(0, 0, 0), c.bFacing ? 0.0f : 3.14159f);
        EXPECT_EQ(pxDowned->CanBeRevived(pxReviver), c.bRevivable) << c.fDistance << c.bFacing;
    }
    pxDowned->SetDowned(false);
    // The distance is still 1.9 from the last case and the reviver faces the actor again, so the
    // cleared downed flag is the only reason left to refuse.
    pxReviver->SetPlace(Orvan_Vector_3(0, 0, 0));
    EXPECT_FALSE(pxDowned->CanBeRevived(pxReviver)) << "not downed";
}

// The second argument picks between two sounds for the same skin, and another skin with that
// argument set gives a third, so both inputs matter.
TEST_F(ServerActor, ImpactSoundsFollowTheWeaponSkin)
{
    EXPECT_EQ(S::GetImpactSound(0xe3a99d9f, false), 0x1678f195u);
    EXPECT_EQ(S::GetImpactSound(0xe3a99d9f, true), 0xb905b820u);
    EXPECT_EQ(S::GetImpactSound(0x12345678, true), 0x0ad6ec98u);
}
