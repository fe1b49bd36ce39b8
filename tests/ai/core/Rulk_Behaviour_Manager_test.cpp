#include "tests/ai/core/AITestSupport.h"
#include "tests/ai/core/BrainTestSupport.h"

using namespace BrainTest;

namespace
{
class Composites : public AITest::Fixture
{
protected:
    // A pushed composite of the type over the ids.
    Rulk_Behaviour* Push(u32 uType, const std::vector<u32>& xIds, i32 iLoops = 0, bool bShuffle = false)
    {
        Orvan_Message* pxConfig = CompositeConfig(uType, xIds, iLoops, bShuffle);
        m_xBrain.PushNewBehaviour(uType, pxConfig);
        Orvan_Network::DestroyMessage(pxConfig);
        return m_xBrain.GetTopBehaviour();
    }
    // Finishes the running first child and updates the composite.
    void FinishChild(Rulk_Behaviour* pxComposite)
    {
        pxComposite->GetFirstChild()->SetFinished();
        pxComposite->DoUpdate(0.1f);
    }
    Brain m_xBrain;
};
} // namespace

TEST_F(Composites, SequentialRunsItsLoopsThenFinishes)
{
    m_xBrain.Initialise();
    Rulk_Behaviour* pxSeq = Push(1, {1001, 1002}, 2);
    ASSERT_NE(pxSeq, nullptr);
    std::vector<u32> xRun = ChildTypes(pxSeq);
    for (int i = 0; i < 3; ++i)
    {
        FinishChild(pxSeq);
        xRun.push_back(ChildTypes(pxSeq).at(0));
    }
    EXPECT_EQ(xRun, (std::vector<u32>{1001, 1002, 1001, 1002}));
    FinishChild(pxSeq);
    EXPECT_TRUE(pxSeq->IsFinished());
    EXPECT_TRUE(ChildTypes(pxSeq).empty());

    // A failed child is kept and never replaced.
    Rulk_Behaviour* pxOnce = Push(1, {1003}, 1);
    pxOnce->GetFirstChild()->SetFailed();
    for (int i = 0; i < 3; ++i)
        pxOnce->DoUpdate(0.1f);
    EXPECT_EQ(ChildTypes(pxOnce), std::vector<u32>{1003});
    EXPECT_FALSE(pxOnce->IsFinished());
}

TEST_F(Composites, OneOfRunsTheBestScoreAndRemakesOnTheFirstUpdate)
{
    m_xBrain.Initialise();
    m_xBrain.m_xScores = {{1001, 0.0f}, {1002, 0.5f}, {1003, 0.5f}};
    Rulk_Behaviour* pxOneOf = Push(2, {1001, 1002, 1003});
    ASSERT_NE(pxOneOf, nullptr);
    EXPECT_EQ(ChildTypes(pxOneOf), std::vector<u32>{1002});
    // The choice is first recorded by an update, which makes the child anew
    // (read from the children's lives: a new one may take the old one's address).
    g_asLog.clear();
    pxOneOf->DoUpdate(0.1f);
    EXPECT_EQ(ChildTypes(pxOneOf), std::vector<u32>{1002});
    EXPECT_EQ(g_asLog, (std::vector<std::string>{"1002u", "1002-", "1002+"}));
    g_asLog.clear();
    pxOneOf->DoUpdate(0.1f);
    EXPECT_EQ(g_asLog, (std::vector<std::string>{"1002u"})) << "the choice is kept";
    // All scores 0: the first id.
    m_xBrain.m_xScores.clear();
    pxOneOf->DoUpdate(0.1f);
    EXPECT_EQ(ChildTypes(pxOneOf), std::vector<u32>{1001});
}

TEST_F(Composites, RandomSequenceMovesEveryIdEachPass)
{
    m_xBrain.Initialise();
    const std::vector<u32> xIds = {1001, 1002, 1003, 1004, 1005};
    Orvan_Message* pxConfig = CompositeConfig(3, xIds, 0, true);
    Rulk_Behaviour* pxMade = m_xBrain.CreateBehaviour(3, pxConfig);
    Orvan_Network::DestroyMessage(pxConfig);
    const auto* pxRandom = static_cast<Rulk_Behaviour_Manager_Random*>(pxMade);
    // One cycle: no id keeps its place and following the permutation from
    // any position visits all five.
    std::vector<u32> xOrder(pxRandom->GetTypes(), pxRandom->GetTypes() + 5);
    std::vector<int> xPermutation(5);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NE(xOrder[i], xIds[i]);
        xPermutation[i] = static_cast<int>(xOrder[i] - 1001);
    }
    int iAt = 0, iSteps = 0;
    do
    {
        iAt = xPermutation[iAt];
        ++iSteps;
    } while (iAt != 0);
    EXPECT_EQ(iSteps, 5);
    m_xBrain.DestroyBehaviour(pxMade);

    // A single id is left as it is.
    Rulk_Behaviour* pxOne = Push(3, {1007}, 0, true);
    FinishChild(pxOne);
    EXPECT_EQ(ChildTypes(pxOne), std::vector<u32>{1007});
}

TEST_F(Composites, ConcurrentFinishesWithAnyChildAndReleasesPartialChildren)
{
    m_xBrain.Initialise();
    Rulk_Behaviour* pxBoth = Push(4, {1001, 1002});
    EXPECT_EQ(ChildTypes(pxBoth), (std::vector<u32>{1001, 1002}));
    pxBoth->GetFirstChild()->GetNextSibling()->SetFinished();
    pxBoth->DoUpdate(0.1f);
    EXPECT_TRUE(pxBoth->IsFinished());

    // The second child cannot be made: nothing is pushed, nothing leaks.
    const int iLive = m_xBrain.m_iLive;
    m_xBrain.m_iRoom = 2;
    Orvan_Message* pxConfig = CompositeConfig(4, {1001, 1002});
    EXPECT_FALSE(m_xBrain.PushNewBehaviour(4, pxConfig));
    Orvan_Network::DestroyMessage(pxConfig);
    EXPECT_EQ(m_xBrain.m_iLive, iLive);
}

TEST_F(Composites, ConfigurationsThatHoldNoIdsAreRefused)
{
    Brain xBrain;
    Rulk_Behaviour_Manager_Sequential xSeq(&xBrain);
    Orvan_Message* pxEmpty = CompositeConfig(1, {});
    EXPECT_FALSE(xSeq.HandleMessage(pxEmpty));
    Orvan_Network::DestroyMessage(pxEmpty);
    // A count larger than the ids the payload holds.
    Orvan_Message* pxShort = CompositeConfig(1, {1001});
    Orvan_BE_WriteU32(pxShort->GetData() + 8, 0x40000000u);
    EXPECT_FALSE(xSeq.HandleMessage(pxShort));
    Orvan_Network::DestroyMessage(pxShort);
    EXPECT_EQ(xSeq.GetTypeCount(), 0u);
    EXPECT_FALSE(xSeq.DoActivate());
}
