// The NPC moves: the jump's plan and start, landing after a flung move, the
// animation the brain names, the mob attack's blend by weapon, the dash
// attack's aim and the flying hits.
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "game/npc/Dosk_ClientActor_NPC.h"
#include "game/npc/Dosk_NPC_Message.h"
#include "game/npc/Dosk_NPC_Moves.h"
#include "tests/game/actors/ActorTestSupport.h"

#include <cmath>
#include <memory>

namespace
{
typedef Dosk_ClientActor_NPC C;

// Gives each test a fresh client half of an NPC and a borrowed pointer to its movement system. The
// pointer belongs to the NPC and means nothing once TearDown has destroyed it.
class NPCMoves : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        // The constructor takes no GUID, so the NPC's id goes in through this static just before
        // it is built. It is set back to NO_GUID straight after, so that an entity made later in a
        // test does not ask for 5000 as well.
        Orvan_Entity_System::NextClientGuid = 5000;
        m_pxNPC.reset(new C());
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        m_pxSystem = m_pxNPC->GetMovementSystem();
    }
    void TearDown() override
    {
        // The NPC goes first, while everything the base fixture set up still stands.
        m_pxNPC.reset();
        ActorTest::Fixture::TearDown();
    }
    // Looks the move up by hash and narrows it to the type asked for. A wrong type gives null
    // instead of a bad cast, and most callers use the result unchecked, so hash and type must
    // belong together.
    template <class T> T* Move(u32 uHash) { return dynamic_cast<T*>(m_pxSystem->GetMove(uHash)); }
    // A forced start of the jump to the target.
    bool StartJump(const Orvan_Vector_3& xTarget, bool bHigh)
    {
        // The payload is 36 bytes: the flag word lies at offset 8 and the target fills the last
        // twelve bytes as three big-endian floats at 24, 28 and 32.
        std::vector<u8> x = ActorTest::StartPayload(Dosk_NPC_Move_Jump::HASH, false, true, 36);
        // The bit is added to the word already there, because overwriting it would lose the start
        // bits StartPayload wrote.
        if (bHigh)
            Orvan_BE_WriteU32(&x[8], Orvan_BE_ReadU32(&x[8]) | Dosk_NPC_Move_Jump::START_HIGH_TARGET);
        Orvan_BE_WriteF32(&x[24], xTarget.x);
        Orvan_BE_WriteF32(&x[28], xTarget.y);
        Orvan_BE_WriteF32(&x[32], xTarget.z);
        Send(*m_pxSystem, 0x8040, x);
        // One update runs before the current move is read. A refused start leaves the jump not
        // current, and the caller gets false.
        m_pxSystem->Update();
        return m_pxSystem->GetCurrentMove() == Move<Dosk_Move>(Dosk_NPC_Move_Jump::HASH);
    }
    std::unique_ptr<C> m_pxNPC;
    Dosk_Movement_System* m_pxSystem = nullptr;
};
} // namespace

// Up is negative y. The peak is 2.8 unless the target is flagged high and needs more, when it is
// the target's height plus 0.5: 3 up gives 3.5. A target above the peak makes the plan fail. The
// time is the rise, v / 30, plus the fall from the peak to the target's height.
TEST_F(NPCMoves, TheJumpPlansItsPeakFromTheTargetsHeight)
{
    // The fourth row is the limit: a target 2.8 up lies exactly at the peak, so the fall is
    // sqrt(0) and the time is the rise alone. In the last row the target is 2 below, so the fall
    // is 4.8 from an unchanged peak.
    const struct
    {
        const char* pszName;
        Orvan_Vector_3 d;
        bool bHigh;
        bool bPossible;
        float fPeak;
    } axCases[] = {
        {"flat", {4, 0, 0}, false, true, 2.8f},
        {"3 up, high target", {0, -3, 1}, true, true, 3.5f},
        {"3 up, plain", {0, -3, 1}, false, false, 0.0f},
        {"2.8 up, plain: at the peak", {0, -2.8f, 1}, false, true, 2.8f},
        {"down, high target", {0, 2, 1}, true, true, 2.8f},
    };
    for (const auto& c : axCases)
    {
        float v = 0, T = 0;
        ASSERT_EQ(Dosk_NPC_Move_Jump::Plan(c.d, c.bHigh, v, T), c.bPossible) << c.pszName;
        // A failed plan promises nothing about v and T, so they are not looked at.
        if (!c.bPossible)
            continue;
        EXPECT_FLOAT_EQ(v, std::sqrt(72.0f * c.fPeak)) << c.pszName;
        EXPECT_FLOAT_EQ(T, v / 30.0f + std::sqrt(2.0f * (c.d.y + c.fPeak) / 30.0f)) << c.pszName;
    }
    // The flat case again with its numbers worked out: 72 * 2.8 = 201.6 gives a speed of about
    // 14.2, and the time is about 0.473 up plus 0.432 down, 0.905 in all.
    float v = 0, T = 0;
    Dosk_NPC_Move_Jump::Plan({4, 0, 0}, false, v, T);
    EXPECT_FLOAT_EQ(v, std::sqrt(201.6f));
    EXPECT_FLOAT_EQ(T, std::sqrt(201.6f) / 30.0f + std::sqrt(5.6f / 30.0f));
}

// The two refused starts come first. StartJump judges by the current move, so after a jump that
// took, a refusal could no longer be told from a success.
TEST_F(NPCMoves, AJumpStartsOnlyToAReachableTargetAndCrossesAtItsPlannedSpeed)
{
    // The offset is 0.05 on both axes, about 0.07 in length, which is under the limit although
    // neither axis is zero.
    EXPECT_FALSE(StartJump({0.05f, 0, 0.05f}, false)) << "closer than 0.1";
    EXPECT_FALSE(StartJump({0, -3, 1}, false)) << "above the peak";
    ASSERT_TRUE(StartJump({4, 0, 0}, false));
    Dosk_NPC_Move_Jump* pxJump = Move<Dosk_NPC_Move_Jump>(Dosk_NPC_Move_Jump::HASH);
    const float v = std::sqrt(201.6f), T = v / 30.0f + std::sqrt(5.6f / 30.0f);
    // The distance is spread evenly over the planned time: 4 / 0.905 is about 4.42 along x.
    EXPECT_NEAR(pxJump->GetHorizontalVelocity().x, 4.0f / T, 1e-4f);
    EXPECT_EQ(pxJump->GetHorizontalVelocity().y, 0.0f);
    Orvan_Vector_3 xVelocity(0, 0, 0);
    pxJump->GetVelocity(xVelocity);
    // GetVelocity hands out the horizontal part alone. Its y is zero even though the plan has a
    // launch speed.
    EXPECT_EQ(xVelocity, pxJump->GetHorizontalVelocity());
    EXPECT_EQ(pxJump->GetTargetPos(), Orvan_Vector_3(4, 0, 0));
    EXPECT_EQ(pxJump->GetReserveObject(), nullptr) << "no server half to keep the spot for";
    EXPECT_EQ(pxJump->GetNextMoves(), (std::vector<Dosk_Move*>{Move<Dosk_Move>(Dosk_NPC_Move_Land::HASH)}));
}

TEST_F(NPCMoves, LandingWaitsForAFlungMoveToFinish)
{
    Dosk_NPC_Move_Land* pxLand = Move<Dosk_NPC_Move_Land>(Dosk_NPC_Move_Land::HASH);
    EXPECT_TRUE(pxLand->ShouldStart(nullptr)) << "nothing running";
    // The spy carries the hash the landing looks for, and it must want to start, or the update
    // below would not make it the current move.
    ActorTest::MoveSpy* pxFlung = new ActorTest::MoveSpy(m_pxSystem, Dosk_NPC_Move_Land::MOVE_FLUNG, "flung");
    pxFlung->m_bShouldStart = true;
    pxFlung->m_bAbortable = true;
    m_pxSystem->AddInitialMove(pxFlung);
    m_pxSystem->Update();
    ASSERT_EQ(m_pxSystem->GetCurrentMove(), pxFlung);
    const Orvan_Matrix_3x3 xIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);
    // Whether the spy has finished depends on its target. One 10 away keeps it running, and one at
    // the NPC's own position ends it, so the test steers the flight without moving the NPC.
    pxFlung->SetTargetPosAndOri(Orvan_Vector_3(10, 0, 0), xIdentity);
    ASSERT_FALSE(pxFlung->HasFinished());
    EXPECT_FALSE(pxLand->ShouldStart(nullptr)) << "still flying";
    pxFlung->SetTargetPosAndOri(m_pxNPC->GetCurrentPosition(), xIdentity);
    ASSERT_TRUE(pxFlung->HasFinished());
    EXPECT_TRUE(pxLand->ShouldStart(nullptr));
}

// Starting takes both the held flag and an animation hash. The hash arrives in the NPC update and
// stays on the client until the move finishes.
TEST_F(NPCMoves, ThePlayAnimationRunsWhileTheBrainHoldsItsFlag)
{
    Dosk_NPC_Move_Play_Anim* pxPlay = Move<Dosk_NPC_Move_Play_Anim>(Dosk_NPC_Move_Play_Anim::HASH);
    m_pxNPC->AddCodeAnimFlags(Dosk_NPC_Move_Play_Anim::CODE_HELD);
    EXPECT_FALSE(pxPlay->ShouldStart(nullptr)) << "no animation named";
    Dosk_Message_NPC_ClientUpdate x;
    x.uPlayAnimHash = 0xABCD;
    m_pxNPC->ApplyNPCUpdate(x);
    ASSERT_TRUE(pxPlay->ShouldStart(nullptr));
    EXPECT_TRUE(pxPlay->HasFlag(Dosk_Move::FLAG_ANIM_IS_HASH_ID));
    EXPECT_FALSE(pxPlay->HasFinished());
    // The server clears its hash once an update has been made from it, so the updates that follow
    // carry zero. Zero therefore has to mean no news; taken as a stop, it would cut the animation
    // off after one update.
    x.uPlayAnimHash = 0;
    m_pxNPC->ApplyNPCUpdate(x);
    EXPECT_FALSE(pxPlay->HasFinished()) << "an update without a hash keeps it";
    // Finishing forgets the hash, and that ends the move although the test never takes the held
    // flag away.
    pxPlay->Finish();
    EXPECT_EQ(m_pxNPC->GetPlayAnimHash(), 0u);
    EXPECT_TRUE(pxPlay->HasFinished());
}

TEST_F(NPCMoves, TheMobAttackBlendsOutUnlessItsRangedSkinForbids)
{
    Dosk_NPC_Move_MobAttack* pxAttack = Move<Dosk_NPC_Move_MobAttack>(Dosk_NPC_Move_MobAttack::HASH);
    EXPECT_FALSE(pxAttack->ShouldStart(nullptr)) << "no code flag";
    m_pxNPC->AddCodeAnimFlags(Dosk_NPC_Move_MobAttack::CODE_FLAG);
    // Blending out is refused when a ranged attack is wanted and the ranged skin is one of the two
    // in the first rows. The third row has such a skin but attacks by hand, and the fourth is
    // ranged with another skin, so both blend.
    const struct
    {
        u32 uRangedSkin;
        bool bRangedWanted;
        bool bBlendOut;
        u32 uAnim;
    } axCases[] = {
        {0x002E3AA2, true, false, 110},
        {0x5A0C6269, true, false, 110},
        {0x002E3AA2, false, true, 77},
        {0x00019140, true, true, 111},
    };
    // The chance is static and outlives the test. It goes below zero to keep the alternate
    // animation out of the table and is put back to 0.5 afterwards.
    C::s_fAlternateAnimChance = -1.0f;
    for (const auto& c : axCases)
    {
        m_pxNPC->m_uMeleeSkin = 0x5AB9E8A1;
        m_pxNPC->m_uRangedSkin = c.uRangedSkin;
        // The flags are replaced whole, so a ranged row leaves nothing behind for a melee row.
        m_pxNPC->m_uNPCFlags = c.bRangedWanted ? C::NPC_RANGED : 0;
        ASSERT_TRUE(pxAttack->ShouldStart(nullptr));
        EXPECT_EQ(pxAttack->HasFlag(Dosk_Move::FLAG_LAYERED_ANIM), c.bBlendOut) << std::hex << c.uRangedSkin;
        EXPECT_TRUE(pxAttack->CanBeAborted());
    }
    C::s_fAlternateAnimChance = 0.5f;
    pxAttack->Abort();
    EXPECT_TRUE(m_pxNPC->GetCodeAnimFlags() & 0x1) << "not a mob member: the ready animation next";
}

// The dash meets the target at the time t where |T + V t| = s t. Crossing gives 100 + 9 t^2 = 25
// t^2, so t = 2.5, the meeting point is (10, 0, 7.5) at distance 12.5, and the direction is (0.8,
// 0, 0.6).
TEST_F(NPCMoves, TheDashChargeAimsWhereItMeetsItsTarget)
{
    const Dosk_NPC_Move_DashAttackCharge* pxCharge =
        Move<Dosk_NPC_Move_DashAttackCharge>(Dosk_NPC_Move_DashAttackCharge::HASH);
    ASSERT_NE(pxCharge, nullptr);
    // With equal speeds the squared terms cancel. Head on, that leaves 10 - 5 t = 5 t and t = 1;
    // across, it leaves 100 = 0 and no meeting. A target standing still also answers false, so
    // false does not mean that it is out of reach.
    const struct
    {
        const char* pszName;
        Orvan_Vector_3 T, V;
        float s;
        bool bFound;
        Orvan_Vector_3 xDirection;
    } axCases[] = {
        {"crossing", {10, 0, 0}, {0, 0, 3}, 5, true, {0.8f, 0, 0.6f}},
        {"coming straight on, as fast as the dash (one root)", {10, 0, 0}, {-5, 0, 0}, 5, true, {1, 0, 0}},
        {"standing still", {10, 0, 0}, {0, 0, 0}, 5, false, {}},
        {"running away faster", {10, 0, 0}, {8, 0, 0}, 5, false, {}},
        {"as fast as the dash, across", {10, 0, 0}, {0, 0, 5}, 5, false, {}},
        {"no dash speed", {10, 0, 0}, {0, 0, 3}, 0, false, {}},
        {"already there", {0, 0, 0}, {0, 0, 3}, 5, false, {}},
    };
    for (const auto& c : axCases)
    {
        // The direction starts at a value no row expects, so a success that forgot to write it
        // would fail the comparison. After a failure it is not examined.
        Orvan_Vector_3 d(9, 9, 9);
        EXPECT_EQ(pxCharge->CalculateInterceptDirection({0, 0, 0}, d, c.s, c.T, c.V), c.bFound) << c.pszName;
        if (c.bFound)
        {
            EXPECT_NEAR((d - c.xDirection).Length(), 0.0f, 1e-5f) << c.pszName;
        }
    }
}

TEST_F(NPCMoves, TheBehaviourStartsEachDashMoveByName)
{
    const struct
    {
        u32 uHash, uAnim;
        bool bLoops;
    } axMoves[] = {{Dosk_NPC_Move_DashAttackCharge::HASH, 147, true},
                   {Dosk_NPC_Move_DashAttackRun::HASH, 150, true},
                   {Dosk_NPC_Move_DashAttackHit::HASH, 148, false},
                   {Dosk_NPC_Move_DashAttackMiss::HASH, 149, false}};
    for (const auto& m : axMoves)
    {
        Dosk_Move* pxMove = Move<Dosk_Move>(m.uHash);
        ASSERT_NE(pxMove, nullptr) << std::hex << m.uHash;
        EXPECT_EQ(pxMove->HasFlag(Dosk_Move::FLAG_LOOP_ANIM), m.bLoops) << std::hex << m.uHash;
        EXPECT_TRUE(pxMove->HasFlag(Dosk_Move::FLAG_VELOCITY_BASED));
        std::vector<u8> x = ActorTest::StartPayload(m.uHash, false, true, 40);
        // The last word of the 40-byte payload, at offset 36, names the target by GUID.
        Orvan_BE_WriteU32(&x[36], 6001);
        Send(*m_pxSystem, 0x8040, x);
        // No update is run here: the forced start takes hold as the message is handled, and each
        // one replaces the move started before it.
        EXPECT_EQ(m_pxSystem->GetCurrentMove(), pxMove) << std::hex << m.uHash;
    }
    // The charge still knows its target after three other dash moves have taken over from it.
    EXPECT_EQ(Move<Dosk_NPC_Move_DashAttackCharge>(Dosk_NPC_Move_DashAttackCharge::HASH)->GetTargetGUID(), 6001u);
}

namespace
{
// The animation each flying hit chose.
template <class T> class Shown : public T
{
public:
    using T::T;
    u32 Anim() const { return this->m_uAnim; }
};
} // namespace

TEST_F(NPCMoves, FlyingHitsDazeUntilTheyEndAndTheHeavyOneLooksAtTheSideHit)
{
    auto* pxHeavy = new Shown<Dosk_NPC_Move_HoverDamageHeavy>(m_pxSystem);
    // Nothing in the test starts the recovery. It is made up front because the heavy hit goes over
    // to it when it finishes.
    auto* pxRecover = new Shown<Dosk_NPC_Move_HoverDamageRecover>(m_pxSystem);
    auto* pxMedium = new Shown<Dosk_NPC_Move_HoverDamageMedium>(m_pxSystem);
    auto* pxFly = new Shown<Dosk_NPC_Move_FlyDamageMedium>(m_pxSystem);
    constexpr u32 DAZED = Dosk_ClientEntity_Actor::FLAG_HIT_REACTION;

    // Facing +z: the side is +x; a hit straight from the front is not from the side.
    const struct
    {
        Orvan_Vector_3 xHit;
        u32 uAnim;
    } axHits[] = {{{1, 0, 0}, Dosk_NPC_Move_HoverDamageHeavy::ANIM_FROM_SIDE},
                  {{0, 0, 1}, Dosk_NPC_Move_HoverDamageHeavy::ANIM_OTHERWISE},
                  {{-1, 0, 0.5f}, Dosk_NPC_Move_HoverDamageHeavy::ANIM_OTHERWISE}};
    for (const auto& h : axHits)
    {
        std::vector<u8> x = ActorTest::StartPayload(Dosk_NPC_Move_HoverDamageHeavy::HASH, false, true, 36);
        Orvan_BE_WriteF32(&x[12], h.xHit.x);
        Orvan_BE_WriteF32(&x[16], h.xHit.y);
        Orvan_BE_WriteF32(&x[20], h.xHit.z);
        const Dosk_Msg_Move_Start xStart(x.data(), static_cast<u32>(x.size()));
        // The flag is cleared before each start, so finding it afterwards shows that this start
        // set it.
        m_pxNPC->SetActorFlags(DAZED, false);
        ASSERT_TRUE(pxHeavy->Start(&xStart));
        EXPECT_EQ(pxHeavy->Anim(), h.uAnim) << h.xHit.x << " " << h.xHit.z;
        EXPECT_TRUE(m_pxNPC->GetActorFlags() & DAZED);
    }
    pxHeavy->Finish();
    EXPECT_TRUE(m_pxNPC->GetActorFlags() & DAZED) << "dazed into the recovery";
    // The recovery has its animation already, so finishing the heavy hit has started it.
    EXPECT_EQ(pxRecover->Anim(), Dosk_NPC_Move_HoverDamageRecover::ANIM);
    pxRecover->Finish();
    EXPECT_FALSE(m_pxNPC->GetActorFlags() & DAZED);

    const std::vector<u8> x = ActorTest::StartPayload(Dosk_NPC_Move_HoverDamageMedium::HASH, false, true, 36);
    const Dosk_Msg_Move_Start xStart(x.data(), static_cast<u32>(x.size()));
    // Start is called directly with a message that carries another move's hash. The move does not
    // check it; matching hash to move has happened before Start is reached.
    ASSERT_TRUE(pxFly->Start(&xStart));
    EXPECT_EQ(pxFly->Anim(), Dosk_NPC_Move_FlyDamageMedium::ANIM);
    pxFly->Finish();
    EXPECT_FALSE(m_pxNPC->GetActorFlags() & DAZED);
    // A medium hover hit started as a successor keeps the animation it had.
    ASSERT_TRUE(pxMedium->Start(nullptr));
    // Without a start message no animation is chosen. This move has not had one yet, so its
    // animation is still zero, but the daze is set all the same.
    EXPECT_EQ(pxMedium->Anim(), 0u);
    EXPECT_TRUE(m_pxNPC->GetActorFlags() & DAZED);
    ASSERT_TRUE(pxMedium->Start(&xStart));
    EXPECT_EQ(pxMedium->Anim(), Dosk_NPC_Move_HoverDamageMedium::ANIM);
    pxMedium->Finish();
    EXPECT_FALSE(m_pxNPC->GetActorFlags() & DAZED);
}
