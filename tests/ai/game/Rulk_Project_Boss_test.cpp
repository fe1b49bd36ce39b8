// The bosses' attack cycles. Quillon: the character seen nearest is chosen
// (earlier characters win ties, 20 m or more never), one shot per cycle
// from the current side, and the side changes after three shots. The
// flying boss: two shots after its wind-up, its rest, the pause of a
// negative rest time, its own choice of target and a broken target spared.
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/game/Rulk_Project_Behaviour_Bevvy.h"
#include "ai/game/Rulk_Project_Behaviour_Quillon.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Network.h"
#include "tests/ai/game/GameBehaviourTestSupport.h"

namespace
{
using Quillon = Rulk_Project_Behaviour_Quillon;

// A boss whose shots are recorded; its client half finds no animation.
class Boss : public AITest::Actor, public Rulk_Project_BossActor
{
public:
    explicit Boss(u32 uGUID) : Orvan_Entity_Server(uGUID), AITest::Actor(uGUID) {}
    void Fire(const Orvan_Vector_3& xTarget, u32 uMuzzle) override
    {
        m_axShots.push_back(xTarget);
        m_auMuzzles.push_back(uMuzzle);
    }
    u32 GetAnimationID() const override { return 1; }
    bool FindRequestedAnimation(bool& rbFinished) const override { return false; }
    void SetAnimToPlay(u32 uHash) override { m_auAnims.push_back(uHash); }

    std::vector<Orvan_Vector_3> m_axShots;
    std::vector<u32> m_auMuzzles;
    std::vector<u32> m_auAnims;
};

using Bevvy = Rulk_Project_Behaviour_Bevvy;

class BossFight : public GameAITest::Fixture
{
protected:
    AITest::Actor& Character(u32 uGUID, u32 uType, const Orvan_Vector_3& xPosition)
    {
        AITest::Actor& rxActor = MakeActor(uGUID, xPosition);
        rxActor.m_uCharacterType = uType;
        m_xWorld.m_apxPlayers.push_back(&rxActor);
        m_xWorld.m_xClients[uGUID] = &m_xClient;
        return rxActor;
    }
    Boss& MakeBoss()
    {
        m_pxBoss = std::make_unique<Boss>(4000);
        m_xWorld.Add(*m_pxBoss);
        m_pxBrain = &m_pxBoss->MakeBrain();
        return *m_pxBoss;
    }
    // The boss and its brain go before the AI system stops.
    void TearDown() override
    {
        DestroyMade();
        m_xWorld.Forget();
        m_pxBoss.reset();
        m_pxBrain = nullptr;
        GameAITest::Fixture::TearDown();
    }
    // Frames of 1/60 s until the cycle ends; the frames taken.
    int RunCycle(Quillon& rxQuillon)
    {
        int i = 0;
        while (!rxQuillon.IsFinished() && i < 600)
            rxQuillon.DoPerFrameUpdate(1.0f / 60.0f), ++i;
        return i;
    }

    // The mob order that names the target and the rest time.
    static bool Order(Bevvy& rxBevvy, u32 uTarget, float fRest, u32 uBytes = 16)
    {
        Orvan_Message* pxMessage = Orvan_Network::CreateMessage(Rulk_Project_Brain::MSG_PUSH_BEHAVIOUR, uBytes, 0, nullptr);
        std::vector<u8> x(16, 0);
        Orvan_BE_WriteU32(x.data() + 4, Bevvy::TYPE);
        Orvan_BE_WriteU32(x.data() + 8, uTarget);
        Orvan_BE_WriteF32(x.data() + 12, fRest);
        for (u32 i = 0; i < uBytes; ++i)
            pxMessage->GetData()[i] = x[i];
        const bool bTaken = rxBevvy.HandleMessage(pxMessage);
        Orvan_Network::DestroyMessage(pxMessage);
        return bTaken;
    }
    // Frames of 1/60 s until the cycle ends, noting the frame of each shot.
    int RunCycle(Bevvy& rxBevvy, std::vector<int>* paiShotFrames = nullptr)
    {
        int i = 0;
        while (!rxBevvy.IsFinished() && i < 1200)
        {
            const size_t uShots = m_pxBoss->m_axShots.size();
            rxBevvy.DoPerFrameUpdate(1.0f / 60.0f);
            ++i;
            if (paiShotFrames && m_pxBoss->m_axShots.size() > uShots)
                paiShotFrames->push_back(i);
        }
        return i;
    }

    std::unique_ptr<Boss> m_pxBoss;
    AITest::Client m_xClient;
};
} // namespace

TEST_F(BossFight, QuillonShootsTheNearestCharacterSeen)
{
    Grid(3, 1, 1.0f);
    Boss& rxBoss = MakeBoss();
    // Pimm and Yela seen from 10 m, Dorb from 20 m: Pimm wins the tie by order.
    AITest::Actor& rxDorb = Character(100, 1, {20.0f, 0.0f, 0.0f});
    AITest::Actor& rxPimm = Character(101, 2, {0.0f, 0.0f, 10.0f});
    AITest::Actor& rxYela = Character(102, 3, {10.0f, 0.0f, 0.0f});
    Rulk_Project_Sense_Vision* pxVision = m_pxBrain->GetKnowledgeSystem()->GetGameVision();
    for (AITest::Actor* px : {&rxDorb, &rxPimm, &rxYela})
        pxVision->AddKnowledge(px);
    Quillon::s_uAttacksFired = 0;
    auto* pxQuillon = Make<Quillon>(Quillon::TYPE);
    ASSERT_TRUE(pxQuillon->DoActivate());
    EXPECT_GT(RunCycle(*pxQuillon), 0);
    EXPECT_TRUE(pxQuillon->IsFinished());
    EXPECT_EQ(pxQuillon->GetTargetGUID(), 2011u);
    ASSERT_EQ(rxBoss.m_axShots.size(), 1u);
    GameAITest::ExpectNear(rxBoss.m_axShots[0], {0.0f, 0.0f, 10.0f});
    EXPECT_EQ(Quillon::s_uAttacksFired, 1u);
    // Nothing seen nearer than 20 m: the cycle ends without a shot.
    m_pxBrain->GetKnowledgeSystem()->DestroyAllKnowledge();
    pxVision->AddKnowledge(&rxDorb);
    auto* pxIdle = Make<Quillon>(Quillon::TYPE);
    ASSERT_TRUE(pxIdle->DoActivate());
    RunCycle(*pxIdle);
    EXPECT_EQ(pxIdle->GetTargetGUID(), 999u);
    EXPECT_EQ(rxBoss.m_axShots.size(), 1u);
}

TEST_F(BossFight, QuillonChangesSideAfterItsThirdShot)
{
    Grid(3, 1, 1.0f);
    MakeBoss();
    AITest::Actor& rxPimm = Character(101, 2, {0.0f, 0.0f, 10.0f});
    m_pxBrain->GetKnowledgeSystem()->GetGameVision()->AddKnowledge(&rxPimm);
    Quillon::s_uAttacksFired = 0;
    // One behaviour keeps its side from cycle to cycle.
    auto* pxQuillon = Make<Quillon>(Quillon::TYPE);
    ASSERT_TRUE(pxQuillon->DoActivate());
    std::vector<u32> auSides;
    for (int iCycle = 0; iCycle < 5; ++iCycle)
    {
        RunCycle(*pxQuillon);
        auSides.push_back(pxQuillon->GetSide());
        pxQuillon->DoDeactivate();
        m_pxBrain->DestroyBehaviour(m_apxMade.back());
        m_apxMade.pop_back();
        pxQuillon = Make<Quillon>(Quillon::TYPE);
        ASSERT_TRUE(pxQuillon->DoActivate());
    }
    // A new behaviour starts on side 0; the shared count carries across.
    EXPECT_EQ(auSides, (std::vector<u32>{0, 0, 1, 0, 0}));
}

TEST_F(BossFight, TheFlyingBossShootsTwiceAfterItsWindUpAndRests)
{
    Grid(3, 1, 1.0f);
    Boss& rxBoss = MakeBoss();
    MakeActor(100, {0.0f, 0.0f, 10.0f});
    auto* pxBevvy = Make<Bevvy>(Bevvy::TYPE);
    ASSERT_TRUE(pxBevvy->DoActivate());
    EXPECT_TRUE(Order(*pxBevvy, 100, 3.0f));
    std::vector<int> aiShots;
    const int iFrames = RunCycle(*pxBevvy, &aiShots);
    EXPECT_TRUE(pxBevvy->IsFinished());
    // Choose on frame 1, wind up on frame 2; the shots 1.0 and 1.15 s later.
    ASSERT_EQ(aiShots.size(), 2u);
    EXPECT_NEAR(aiShots[0], 2 + 60, 1);
    EXPECT_NEAR(aiShots[1] - aiShots[0], 9, 1);
    EXPECT_EQ(rxBoss.m_auMuzzles, (std::vector<u32>{Bevvy::MUZZLE_FIRST, Bevvy::MUZZLE_SECOND}));
    GameAITest::ExpectNear(rxBoss.m_axShots[1], {0.0f, 0.0f, 10.0f});
    EXPECT_NEAR(iFrames - aiShots[1], 3.0f * 60, 2) << "the rest";
    EXPECT_EQ(rxBoss.m_auAnims[0], Bevvy::ANIM_IDLE);
    EXPECT_EQ(rxBoss.m_auAnims[1], Bevvy::ANIM_WIND_UP);
    EXPECT_EQ(rxBoss.m_auAnims.back(), Bevvy::ANIM_IDLE);
    // Finished, it holds still until the brain restarts it; a reset starts over.
    pxBevvy->DoPerFrameUpdate(1.0f / 60.0f);
    EXPECT_TRUE(m_pxBrain->GetCodeAnimFlags() & 0x100);
    pxBevvy->ResetState();
    EXPECT_FALSE(pxBevvy->IsFinished());
    EXPECT_EQ(pxBevvy->GetTargetGUID(), 999u);
    // A short order changes nothing.
    EXPECT_TRUE(Order(*pxBevvy, 100, 3.0f, 8));
    EXPECT_EQ(pxBevvy->GetTargetGUID(), 999u);
}

TEST_F(BossFight, ANegativeRestTimePausesTheFlyingBossAndTurnsPositive)
{
    Grid(3, 1, 1.0f);
    Boss& rxBoss = MakeBoss();
    MakeActor(100, {0.0f, 0.0f, 10.0f});
    auto* pxBevvy = Make<Bevvy>(Bevvy::TYPE);
    ASSERT_TRUE(pxBevvy->DoActivate());
    Order(*pxBevvy, 100, -2.5f);
    pxBevvy->DoPerFrameUpdate(1.0f / 60.0f);
    EXPECT_EQ(pxBevvy->GetState(), Bevvy::STATE_PAUSE);
    pxBevvy->DoPerFrameUpdate(1.0f / 60.0f);
    EXPECT_EQ(rxBoss.m_auAnims.back(), Bevvy::ANIM_WIND_UP);
    for (int i = 0; i < 4; ++i)
        pxBevvy->DoPerFrameUpdate(1.0f / 60.0f);
    EXPECT_EQ(rxBoss.m_auAnims.back(), 0u) << "the request is cleared after 0.067 s";
    EXPECT_EQ(pxBevvy->GetSubState(), 2u);
    const int iFrames = RunCycle(*pxBevvy);
    EXPECT_NEAR(iFrames + 6, 2.0f * 60 + 1, 2);
    EXPECT_EQ(pxBevvy->GetRestTime(), 2.5f);
    EXPECT_TRUE(rxBoss.m_axShots.empty());
}

TEST_F(BossFight, TheFlyingBossPicksTheNearestHostileActorAheadAndSparesABrokenTarget)
{
    Grid(3, 1, 1.0f);
    Boss& rxBoss = MakeBoss();
    rxBoss.Place({0.0f, 0.0f, 0.0f}, 0.0f);
    rxBoss.m_auRelations[1] = 2;
    // The point aimed at is 15 ahead (+z); only hostile actors within 15 of it.
    struct Case
    {
        u32 uGUID;
        Orvan_Vector_3 xAt;
        u32 uAllegiance;
    };
    const Case axCases[] = {
        {100, {0.0f, 0.0f, 31.0f}, 1},   // 16 from the point
        {101, {0.0f, 0.0f, 25.0f}, 0},   // near, but not hostile
        {102, {0.0f, 0.0f, 6.0f}, 1},    // 9 from the point
        {103, {5.0f, 0.0f, 20.0f}, 1},   // √50 from the point: the choice
    };
    for (const Case& c : axCases)
        MakeActor(c.uGUID, c.xAt).m_uAllegiance = c.uAllegiance;
    auto* pxBevvy = Make<Bevvy>(Bevvy::TYPE);
    ASSERT_TRUE(pxBevvy->DoActivate());
    EXPECT_EQ(pxBevvy->GetPlayerTarget(), 103u);
    pxBevvy->DoPerFrameUpdate(1.0f / 60.0f);
    EXPECT_EQ(pxBevvy->GetState(), Bevvy::STATE_FIND_TARGET);
    pxBevvy->DoPerFrameUpdate(1.0f / 60.0f);
    EXPECT_EQ(pxBevvy->GetTargetGUID(), 103u);
    EXPECT_EQ(pxBevvy->GetState(), Bevvy::STATE_WIND_UP);

    // A broken destructible target is not shot at: the boss rests and ends.
    auto* pxSpare = Make<Bevvy>(Bevvy::TYPE);
    ASSERT_TRUE(pxSpare->DoActivate());
    Order(*pxSpare, 102, 1.0f);
    m_xWorld.m_xBroken.insert(102);
    const int iFrames = RunCycle(*pxSpare);
    EXPECT_TRUE(rxBoss.m_axShots.empty());
    EXPECT_NEAR(iFrames, 62, 2);
}
