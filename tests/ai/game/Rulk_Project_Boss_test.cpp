// The Quillon boss's attack cycle: the character seen nearest is chosen
// (earlier characters win ties, 20 m or more never), one shot per cycle
// from the current side, and the side changes after three shots.
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/game/Rulk_Project_Behaviour_Quillon.h"
#include "tests/ai/game/GameBehaviourTestSupport.h"

namespace
{
using Quillon = Rulk_Project_Behaviour_Quillon;

// A boss whose shots are recorded; its client half finds no animation.
class Boss : public AITest::Actor, public Rulk_Project_BossActor
{
public:
    explicit Boss(u32 uGUID) : Orvan_Entity_Server(uGUID), AITest::Actor(uGUID) {}
    void Fire(const Orvan_Vector_3& xTarget, u32 uMuzzle) override { m_axShots.push_back(xTarget); }
    u32 GetAnimationID() const override { return 1; }
    bool FindRequestedAnimation(bool& rbFinished) const override { return false; }
    void SetAnimToPlay(u32 uHash) override { m_auAnims.push_back(uHash); }

    std::vector<Orvan_Vector_3> m_axShots;
    std::vector<u32> m_auAnims;
};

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
