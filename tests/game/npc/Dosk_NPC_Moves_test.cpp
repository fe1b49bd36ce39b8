// The NPC moves: the jump's plan and start, landing after a flung move, the
// animation the brain names, and the mob attack's blend by weapon.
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

class NPCMoves : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        Orvan_Entity_System::NextClientGuid = 5000;
        m_pxNPC.reset(new C());
        Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
        m_pxSystem = m_pxNPC->GetMovementSystem();
    }
    void TearDown() override
    {
        m_pxNPC.reset();
        ActorTest::Fixture::TearDown();
    }
    template <class T> T* Move(u32 uHash) { return dynamic_cast<T*>(m_pxSystem->GetMove(uHash)); }
    // A forced start of the jump to the target.
    bool StartJump(const Orvan_Vector_3& xTarget, bool bHigh)
    {
        std::vector<u8> x = ActorTest::StartPayload(Dosk_NPC_Move_Jump::HASH, false, true, 36);
        if (bHigh)
            Orvan_BE_WriteU32(&x[8], Orvan_BE_ReadU32(&x[8]) | Dosk_NPC_Move_Jump::START_HIGH_TARGET);
        Orvan_BE_WriteF32(&x[24], xTarget.x);
        Orvan_BE_WriteF32(&x[28], xTarget.y);
        Orvan_BE_WriteF32(&x[32], xTarget.z);
        Send(*m_pxSystem, 0x8040, x);
        m_pxSystem->Update();
        return m_pxSystem->GetCurrentMove() == Move<Dosk_Move>(Dosk_NPC_Move_Jump::HASH);
    }
    std::unique_ptr<C> m_pxNPC;
    Dosk_Movement_System* m_pxSystem = nullptr;
};
} // namespace

TEST_F(NPCMoves, TheJumpPlansItsPeakFromTheTargetsHeight)
{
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
        if (!c.bPossible)
            continue;
        EXPECT_FLOAT_EQ(v, std::sqrt(72.0f * c.fPeak)) << c.pszName;
        EXPECT_FLOAT_EQ(T, v / 30.0f + std::sqrt(2.0f * (c.d.y + c.fPeak) / 30.0f)) << c.pszName;
    }
    float v = 0, T = 0;
    Dosk_NPC_Move_Jump::Plan({4, 0, 0}, false, v, T);
    EXPECT_FLOAT_EQ(v, std::sqrt(201.6f));
    EXPECT_FLOAT_EQ(T, std::sqrt(201.6f) / 30.0f + std::sqrt(5.6f / 30.0f));
}

TEST_F(NPCMoves, AJumpStartsOnlyToAReachableTargetAndCrossesAtItsPlannedSpeed)
{
    EXPECT_FALSE(StartJump({0.05f, 0, 0.05f}, false)) << "closer than 0.1";
    EXPECT_FALSE(StartJump({0, -3, 1}, false)) << "above the peak";
    ASSERT_TRUE(StartJump({4, 0, 0}, false));
    Dosk_NPC_Move_Jump* pxJump = Move<Dosk_NPC_Move_Jump>(Dosk_NPC_Move_Jump::HASH);
    const float v = std::sqrt(201.6f), T = v / 30.0f + std::sqrt(5.6f / 30.0f);
    EXPECT_NEAR(pxJump->GetHorizontalVelocity().x, 4.0f / T, 1e-4f);
    EXPECT_EQ(pxJump->GetHorizontalVelocity().y, 0.0f);
    Orvan_Vector_3 xVelocity(0, 0, 0);
    pxJump->GetVelocity(xVelocity);
    EXPECT_EQ(xVelocity, pxJump->GetHorizontalVelocity());
    EXPECT_EQ(pxJump->GetTargetPos(), Orvan_Vector_3(4, 0, 0));
    EXPECT_EQ(pxJump->GetReserveObject(), nullptr) << "no server half to keep the spot for";
    EXPECT_EQ(pxJump->GetNextMoves(), (std::vector<Dosk_Move*>{Move<Dosk_Move>(Dosk_NPC_Move_Land::HASH)}));
}

TEST_F(NPCMoves, LandingWaitsForAFlungMoveToFinish)
{
    Dosk_NPC_Move_Land* pxLand = Move<Dosk_NPC_Move_Land>(Dosk_NPC_Move_Land::HASH);
    EXPECT_TRUE(pxLand->ShouldStart(nullptr)) << "nothing running";
    ActorTest::MoveSpy* pxFlung = new ActorTest::MoveSpy(m_pxSystem, Dosk_NPC_Move_Land::MOVE_FLUNG, "flung");
    pxFlung->m_bShouldStart = true;
    pxFlung->m_bAbortable = true;
    m_pxSystem->AddInitialMove(pxFlung);
    m_pxSystem->Update();
    ASSERT_EQ(m_pxSystem->GetCurrentMove(), pxFlung);
    const Orvan_Matrix_3x3 xIdentity(1, 0, 0, 0, 1, 0, 0, 0, 1);
    pxFlung->SetTargetPosAndOri(Orvan_Vector_3(10, 0, 0), xIdentity);
    ASSERT_FALSE(pxFlung->HasFinished());
    EXPECT_FALSE(pxLand->ShouldStart(nullptr)) << "still flying";
    pxFlung->SetTargetPosAndOri(m_pxNPC->GetCurrentPosition(), xIdentity);
    ASSERT_TRUE(pxFlung->HasFinished());
    EXPECT_TRUE(pxLand->ShouldStart(nullptr));
}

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
    x.uPlayAnimHash = 0;
    m_pxNPC->ApplyNPCUpdate(x);
    EXPECT_FALSE(pxPlay->HasFinished()) << "an update without a hash keeps it";
    pxPlay->Finish();
    EXPECT_EQ(m_pxNPC->GetPlayAnimHash(), 0u);
    EXPECT_TRUE(pxPlay->HasFinished());
}

TEST_F(NPCMoves, TheMobAttackBlendsOutUnlessItsRangedSkinForbids)
{
    Dosk_NPC_Move_MobAttack* pxAttack = Move<Dosk_NPC_Move_MobAttack>(Dosk_NPC_Move_MobAttack::HASH);
    EXPECT_FALSE(pxAttack->ShouldStart(nullptr)) << "no code flag";
    m_pxNPC->AddCodeAnimFlags(Dosk_NPC_Move_MobAttack::CODE_FLAG);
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
    C::s_fAlternateAnimChance = -1.0f;
    for (const auto& c : axCases)
    {
        m_pxNPC->m_uMeleeSkin = 0x5AB9E8A1;
        m_pxNPC->m_uRangedSkin = c.uRangedSkin;
        m_pxNPC->m_uNPCFlags = c.bRangedWanted ? C::NPC_RANGED : 0;
        ASSERT_TRUE(pxAttack->ShouldStart(nullptr));
        EXPECT_EQ(pxAttack->HasFlag(Dosk_Move::FLAG_LAYERED_ANIM), c.bBlendOut) << std::hex << c.uRangedSkin;
        EXPECT_TRUE(pxAttack->CanBeAborted());
    }
    C::s_fAlternateAnimChance = 0.5f;
    pxAttack->Abort();
    EXPECT_TRUE(m_pxNPC->GetCodeAnimFlags() & 0x1) << "not a mob member: the ready animation next";
}
