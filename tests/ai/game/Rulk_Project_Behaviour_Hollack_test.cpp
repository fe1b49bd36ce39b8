// The Hollack's behaviour: every frame it asks for its one animation held
// and stands still; it takes a push message without changing and never ends.
#include "ai/core/Rulk_Project_Brain.h"
#include "ai/game/Rulk_Project_Behaviour_Hollack.h"
#include "engine/entity/Orvan_Network.h"
#include "tests/ai/game/GameBehaviourTestSupport.h"

#include <memory>
#include <vector>

namespace
{
using Hollack = Rulk_Project_Behaviour_Hollack;

class Standing : public AITest::Actor
{
public:
    explicit Standing(u32 uGUID) : Orvan_Entity_Server(uGUID), AITest::Actor(uGUID) {}
    void SetAnimToPlay(u32 uHash) override { m_auAnims.push_back(uHash); }
    std::vector<u32> m_auAnims;
};

class HollackAI : public GameAITest::Fixture
{
protected:
    void TearDown() override
    {
        DestroyMade();
        m_xWorld.Forget();
        m_pxHollack.reset();
        m_pxBrain = nullptr;
        GameAITest::Fixture::TearDown();
    }
    std::unique_ptr<Standing> m_pxHollack;
};
} // namespace

TEST_F(HollackAI, HoldsItsAnimationStandingStillForEver)
{
    m_pxHollack = std::make_unique<Standing>(4000);
    m_xWorld.Add(*m_pxHollack);
    m_pxBrain = &m_pxHollack->MakeBrain();
    Hollack* pxHollack = Make<Hollack>(Hollack::TYPE);
    ASSERT_NE(pxHollack, nullptr) << "the brain makes type 1020";
    ASSERT_TRUE(pxHollack->DoActivate());
    for (int i = 1; i <= 3; ++i)
    {
        m_pxBrain->SetCodeAnimFlags(0);
        pxHollack->DoPerFrameUpdate(1.0f / 60.0f);
        EXPECT_EQ(m_pxHollack->m_auAnims.size(), static_cast<size_t>(i));
        EXPECT_EQ(m_pxHollack->m_auAnims.back(), Hollack::ANIM);
        EXPECT_EQ(m_pxBrain->GetCodeAnimFlags(), Hollack::CODE_HOLD_ANIM) << "held, after standing still";
        EXPECT_FALSE(pxHollack->IsFinished());
    }
    // A push message is taken and changes nothing; others are not taken.
    Orvan_Message* pxPush = Orvan_Network::CreateMessage(Rulk_Project_Brain::MSG_PUSH_BEHAVIOUR, 16, 0, nullptr);
    Orvan_Message* pxOther = Orvan_Network::CreateMessage(0x8044, 16, 0, nullptr);
    EXPECT_TRUE(pxHollack->HandleMessage(pxPush));
    EXPECT_FALSE(pxHollack->HandleMessage(pxOther));
    Orvan_Network::DestroyMessage(pxPush);
    Orvan_Network::DestroyMessage(pxOther);
    pxHollack->DoPerFrameUpdate(1.0f / 60.0f);
    EXPECT_EQ(m_pxHollack->m_auAnims.back(), Hollack::ANIM);
    // Finished from outside, it asks for nothing more.
    pxHollack->SetFinished();
    pxHollack->DoPerFrameUpdate(1.0f / 60.0f);
    EXPECT_EQ(m_pxHollack->m_auAnims.size(), 4u);
}
