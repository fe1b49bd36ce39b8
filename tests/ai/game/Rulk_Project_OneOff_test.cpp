// The one-off behaviours: LeFrench's flight from player characters and the
// barrel-throwing ape's choice of target and its fetch-hold-throw cycle.
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/gamescene/Orvan_ServerNode_GuardZone.h"
#include "ai/game/Rulk_Project_Behaviour_LeFrench.h"
#include "ai/game/Rulk_Project_Behaviour_StubbornApe.h"
#include "tests/ai/game/GameBehaviourTestSupport.h"

namespace
{
using Ape = Rulk_Project_Behaviour_StubbornApe;
using LeFrench = Rulk_Project_Behaviour_LeFrench;

class OneOff : public GameAITest::Fixture
{
protected:
    // Adds the actor to the world's player list as well as making it. The list holds plain
    // pointers, so the world has to forget them before m_axActors is cleared.
    AITest::Actor& Character(u32 uGUID, u32 uType, const Orvan_Vector_3& xPosition)
    {
        AITest::Actor& rxActor = MakeActor(uGUID, xPosition);
        rxActor.m_uCharacterType = uType;
        rxActor.m_uAllegiance = 0;
        m_xWorld.m_apxPlayers.push_back(&rxActor);
        return rxActor;
    }
};
} // namespace

TEST_F(OneOff, LeFrenchFleesFromPlayersWithinFiveUnits)
{
    Grid(40, 1, 1.0f);
    new Orvan_ServerNode_GuardZone(700);
    struct Case
    {
        float fDistance;
        u32 uState;
    };
    // The limit is strict: at exactly 5.0 he goes on choosing, at 4.99 he flees.
    for (const Case& c : {Case{5.0f, LeFrench::STATE_CHOOSE}, Case{4.99f, LeFrench::STATE_FLEE}})
    {
        SCOPED_TRACE(c.fDistance);
        // The world forgets its actors first, then they are destroyed; the NPC and the player are
        // made afresh for each distance.
        m_xWorld.Forget();
        m_axActors.clear();
        NPC(4000, {10.0f, 0.0f, 0.0f});
        Character(100, 1, {10.0f + c.fDistance, 0.0f, 0.0f});
        m_pxBrain->SetGuardZoneGUID(700);
        LeFrench* pxLeFrench = Make<LeFrench>(LeFrench::TYPE);
        ASSERT_TRUE(pxLeFrench->DoActivate());
        EXPECT_EQ(pxLeFrench->GetPlayer(0), 100u);
        pxLeFrench->DoUpdate(0.1f);
        EXPECT_EQ(pxLeFrench->GetState(), c.uState);
        pxLeFrench->DoDeactivate();
        // Destroyed through the brain that made it, before the next pass clears the actors, and
        // taken off m_apxMade so that the fixture doesn't keep a dead pointer.
        m_pxBrain->DestroyBehaviour(m_apxMade.back());
        m_apxMade.pop_back();
    }
    // Without a guard zone it refuses.
    m_pxBrain->SetGuardZoneGUID(999);
    EXPECT_FALSE(Make<LeFrench>(LeFrench::TYPE)->DoActivate());
}

TEST_F(OneOff, TheApeThrowsAtTheSecondCharacterTwiceAsOften)
{
    Grid(3, 1, 1.0f);
    NPC(4000, {0.0f, 0.0f, 0.0f});
    // Both characters stand 10 away, so distance favours neither and only the weighting shows in
    // the counts.
    AITest::Actor& rxPimm = Character(100, 2, {10.0f, 0.0f, 0.0f});
    AITest::Actor& rxYela = Character(101, 3, {0.0f, 0.0f, 10.0f});
    Rulk_Project_Sense_Vision* pxVision = m_pxBrain->GetKnowledgeSystem()->GetGameVision();
    pxVision->AddKnowledge(&rxPimm);
    pxVision->AddKnowledge(&rxYela);
    Ape* pxApe = Make<Ape>(Ape::TYPE);
    int iFirst = 0, iSecond = 0;
    // GetTarget answers 2011 for rxPimm, not the actor's own GUID of 100.
    for (int i = 0; i < 3000; ++i)
        (pxApe->GetTarget() == 2011 ? iFirst : iSecond) += 1;
    // A ratio of 2 means about 1000 picks against 2000; the tolerance accepts roughly 938 to 1071
    // picks of the first.
    EXPECT_NEAR(static_cast<float>(iSecond) / static_cast<float>(iFirst), 2.0f, 0.2f);
    // Out of range, or nearly dead, a character is never chosen.
    rxYela.m_fHealth = 0.01f;
    EXPECT_EQ(pxApe->GetTarget(), 2011u);
    // Wipes what the ape knows of both characters, so that only rxPimm, seen again at 35, is left
    // to consider.
    m_pxBrain->GetKnowledgeSystem()->DestroyAllKnowledge();
    rxPimm.GetPhysicsObject()->SetPosition({35.0f, 0.0f, 0.0f});
    pxVision->AddKnowledge(&rxPimm);
    EXPECT_EQ(pxApe->GetTarget(), 999u);
}

TEST_F(OneOff, TheApeFetchesHoldsAndPausesWithoutATarget)
{
    Grid(3, 1, 1.0f);
    NPC(4000, {0.0f, 0.0f, 0.0f});
    AITest::Actor& rxPimm = Character(100, 2, {10.0f, 0.0f, 0.0f});
    Rulk_Project_Sense_Vision* pxVision = m_pxBrain->GetKnowledgeSystem()->GetGameVision();
    Ape* pxApe = Make<Ape>(Ape::TYPE);
    ASSERT_TRUE(pxApe->DoActivate());
    pxApe->DoUpdate(0.1f);
    pxApe->DoUpdate(0.1f);
    // Nothing has been seen yet, so the ape waits instead of fetching; the knowledge added next
    // starts the fetch within one update.
    EXPECT_EQ(pxApe->GetState(), Ape::STATE_WAITING);
    pxVision->AddKnowledge(&rxPimm);
    pxApe->DoUpdate(0.1f);
    EXPECT_EQ(pxApe->GetState(), Ape::STATE_FETCHING);
    // Walk to the pile, grab, wait, walk back, stand: six steps.
    for (int i = 0; i < 6; ++i)
        pxApe->DoUpdate(0.1f);
    EXPECT_EQ(pxApe->GetState(), Ape::STATE_HOLDING);
    // The target gone: after a second of holding it pauses for two, then holds again.
    m_pxBrain->GetKnowledgeSystem()->DestroyAllKnowledge();
    int iUpdates = 0;
    // The cap of 100 updates turns a state that never ends into a failed check instead of a hang.
    while (pxApe->GetState() == Ape::STATE_HOLDING && iUpdates < 100)
        pxApe->DoUpdate(0.1f), ++iUpdates;
    EXPECT_EQ(pxApe->GetState(), Ape::STATE_PAUSING);
    // The first update only enters the state; 0.1 s steps reach past 1.0 on the tenth or eleventh.
    EXPECT_GE(iUpdates, 10);
    EXPECT_LE(iUpdates, 11);
    iUpdates = 0;
    while (pxApe->GetState() == Ape::STATE_PAUSING && iUpdates < 100)
        pxApe->DoUpdate(0.1f), ++iUpdates;
    EXPECT_EQ(pxApe->GetState(), Ape::STATE_HOLDING);
    // Two seconds in steps of 0.1 take 20 updates, with one more allowed as in the holding check.
    EXPECT_GE(iUpdates, 20);
    EXPECT_LE(iUpdates, 21);
}
