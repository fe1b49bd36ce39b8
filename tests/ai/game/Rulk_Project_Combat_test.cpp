// The fighting behaviours: the strafe base's points and pacing, the melee
// strike cycle, the shared right to strike and whom a melee turns to, the
// dodge, and the grunt manager's take-up of disturbances (the one who struck
// it first), its attack choice and its resets.
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/core/Rulk_Project_Tactical_System.h"
#include "ai/game/Rulk_Project_BehaviourManager_Grunt.h"
#include "ai/game/Rulk_Project_Behaviour_Dodge.h"
#include "ai/game/Rulk_Project_Behaviour_Guard.h"
#include "ai/game/Rulk_Project_Behaviour_Melee.h"
#include "ai/game/Rulk_Project_Behaviour_Ranged.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"
#include "ai/game/Rulk_Project_Behaviour_Strafe.h"
#include "tests/ai/game/GameBehaviourTestSupport.h"

#include <cmath>

namespace
{
using GTP = Rulk_Project_Behaviour_Shared_GetToPosition;
using Grunt = Rulk_Project_BehaviourManager_Grunt;
using Melee = Rulk_Project_Behaviour_Melee;
using NS = Rulk_Project_NPCState;
using RPB = Rulk_Project_Brain;

class Combat : public GameAITest::Fixture
{
protected:
    // An enemy NPC (allegiance 1) hostile to players (allegiance 0).
    AITest::Actor& Enemy(u32 uGUID, const Orvan_Vector_3& xPosition, float fHeading = 0.0f)
    {
        AITest::Actor& rxNPC = NPC(uGUID, xPosition, fHeading);
        rxNPC.SetHostileTo(0);
        NS::WeaponRow& rxMelee = rxNPC.m_xNPC.axWeapons[NS::WEAPON_MELEE];
        rxMelee.fInterval = 1.0f;
        rxMelee.fMinRange = 0.0f;
        rxMelee.fMaxRange = 3.0f;
        rxMelee.fStrikeRange = 2.0f;
        rxMelee.fStrafeTime = 2.0f;
        return rxNPC;
    }
    AITest::Actor& Player(u32 uGUID, const Orvan_Vector_3& xPosition)
    {
        AITest::Actor& rxPlayer = MakeActor(uGUID, xPosition, 0x800A);
        rxPlayer.m_uAllegiance = 0;
        rxPlayer.m_bNPC = false;
        m_xWorld.m_apxPlayers.push_back(&rxPlayer);
        return rxPlayer;
    }
    static void Touch(RPB& rxBrain, const AITest::Actor& rxToucher)
    {
        rxBrain.CreateTouchKnowledge(static_cast<const Rulk_Project_Actor&>(rxToucher).GetGUID(), 0x800A, 10.0f, GameAITest::Fixture::Pos(rxToucher),
                                     {0.0f, 0.0f, 1.0f}, 0, true);
    }
};

// A strafe base on its own, for its services.
class Strafe : public Rulk_Project_Behaviour_Strafe
{
public:
    explicit Strafe(RPB* pxBrain) : Rulk_Project_Behaviour_Strafe(pxBrain, 1000) {}
    ~Strafe() override { DestroyChildBehaviours(true); }
};
} // namespace

TEST_F(Combat, RangedStrafesArePacedEveryFourSeconds)
{
    Grid(21, 21, 1.0f, true);
    Enemy(4000, {10.0f, 0.0f, 0.0f});
    Strafe xStrafe(m_pxBrain);
    const Orvan_Vector_3 xOwn = {10.0f, 0.0f, 0.0f}, xTarget = {10.0f, 0.0f, 10.0f};
    // 4.0 after eight half seconds is not yet above the period.
    for (int i = 0; i < 8; ++i)
        xStrafe.StrafeControlRanged(xOwn, xTarget, 0.5f);
    EXPECT_FLOAT_EQ(xStrafe.GetStrafeTimer(), 4.0f);
    EXPECT_EQ(xStrafe.GetFirstChild(), nullptr);
    xStrafe.StrafeControlRanged(xOwn, xTarget, 0.5f);
    EXPECT_EQ(xStrafe.GetStrafeTimer(), 0.0f);
    // While the move runs the timer stands; aborting it zeroes the timer.
    ASSERT_NE(xStrafe.GetFirstChild(), nullptr);
    xStrafe.StrafeControlRanged(xOwn, xTarget, 0.5f);
    EXPECT_EQ(xStrafe.GetStrafeTimer(), 0.0f);
    EXPECT_TRUE(xStrafe.StrafeAbort());
    EXPECT_FALSE(xStrafe.StrafeAbort());
}

TEST_F(Combat, MeleeStrafePointsStayInTheWorkingBandOnTheNPCsSide)
{
    Grid(21, 21, 1.0f, true);
    AITest::Actor& rxNPC = Enemy(4000, {10.0f, 0.0f, 0.0f});
    rxNPC.m_xNPC.axWeapons[NS::WEAPON_MELEE].fMinRange = 2.0f;
    rxNPC.m_xNPC.axWeapons[NS::WEAPON_MELEE].fMaxRange = 10.0f;
    const Orvan_Vector_3 xOwn = {10.0f, 0.0f, 0.0f}, xTarget = {10.0f, 0.0f, 10.0f};
    for (int i = 0; i < 8; ++i)
    {
        Strafe xStrafe(m_pxBrain);
        ASSERT_TRUE(xStrafe.StrafeStartMoveMelee(0, xOwn, xTarget, 10.0f, 10.0f));
        const auto* pxWalk = dynamic_cast<const GTP*>(xStrafe.GetFirstChild());
        ASSERT_NE(pxWalk, nullptr);
        const Orvan_Vector_3 d = pxWalk->GetTargetPosition() - xTarget;
        // max' = 10 - 0.2 × 8.
        EXPECT_NEAR(d.Length(), 8.4f, 1.0e-3f);
        EXPECT_GE(-d.z / d.Length(), std::cos(0.7854f) - 1.0e-4f);
        EXPECT_FLOAT_EQ(pxWalk->GetReachRangeSq(), 1.0f);
    }
    // A reach of 0 is sent as it is.
    Strafe xStrafe(m_pxBrain);
    ASSERT_TRUE(xStrafe.CreateMovementBehaviour(1003, {10.0f, 0.0f, 5.0f}, 999, 0.0f));
    EXPECT_EQ(dynamic_cast<const GTP*>(xStrafe.GetFirstChild())->GetReachRangeSq(), 0.0f);
}

TEST_F(Combat, MeleeStrikesAfterItsIntervalAndSharesTheTarget)
{
    Grid(5, 5, 1.0f, true);
    AITest::Actor& rxPlayer = Player(100, {2.0f, 0.0f, 2.0f});
    AITest::Actor& rxA = Enemy(4000, {2.0f, 0.0f, 1.0f});
    RPB& rxBrainA = *m_pxBrain;
    AITest::Actor& rxB = Enemy(4001, {2.0f, 0.0f, 3.0f}, 3.14159265f);
    RPB& rxBrainB = *m_pxBrain;
    Touch(rxBrainA, rxPlayer);
    Touch(rxBrainB, rxPlayer);
    m_pxBrain = &rxBrainA;
    Melee* pxA = Make<Melee>(Melee::TYPE);
    m_pxBrain = &rxBrainB;
    Melee* pxB = Make<Melee>(Melee::TYPE);
    ASSERT_TRUE(pxA->DoActivate());
    ASSERT_TRUE(pxB->DoActivate());
    EXPECT_EQ(rxBrainA.GetTargetGUID(), 100u);
    pxA->DoUpdate(0.1f);
    pxB->DoUpdate(0.1f);
    ASSERT_EQ(pxA->GetState(), Melee::STATE_STRIKING);
    ASSERT_EQ(pxB->GetState(), Melee::STATE_STRIKING);
    // The timer starts in [0.5, 0.9) of the interval; the strike comes on
    // the first update that takes it past the interval.
    const float t0 = pxA->GetAttackTimer();
    EXPECT_GE(t0, 0.5f);
    EXPECT_LT(t0, 0.9f);
    int iUpdates = 0;
    while (rxA.m_iPunches == 0 && iUpdates < 20)
    {
        ++iUpdates;
        rxBrainA.SetCodeAnimFlags(0);
        pxA->DoUpdate(0.1f);
    }
    EXPECT_EQ(iUpdates, static_cast<int>(std::floor((1.0f - t0) / 0.1f)) + 1);
    EXPECT_EQ(rxBrainA.GetCodeAnimFlags() & 0x21u, 0x20u);
    EXPECT_TRUE(pxA->IsInStrikeRecovery());
    // The second NPC finds the target registered: no strike, a new wait.
    pxB->StartMeleeCombo(1.0f);
    pxB->DoUpdate(0.1f);
    EXPECT_EQ(rxB.m_iPunches, 0);
    EXPECT_LT(pxB->GetAttackTimer(), 1.0f);
    // A combo brings the next strike of the first forward to the next update
    // once the register has let the target go.
    Rulk_Project_Tactical_System::UnregisterTargetBeingAttacked(100);
    pxA->StartMeleeCombo(1.0f);
    pxA->DoUpdate(0.1f);
    EXPECT_EQ(rxA.m_iPunches, 2);
}

TEST_F(Combat, MeleeEndsWhenItsTargetIsGoneOrFriendly)
{
    Grid(5, 5, 1.0f, true);
    AITest::Actor& rxPlayer = Player(100, {2.0f, 0.0f, 2.0f});
    AITest::Actor& rxNPC = Enemy(4000, {2.0f, 0.0f, 1.0f});
    struct Case
    {
        const char* pszName;
        void (*pfnBreak)(AITest::Actor& rxNPC, AITest::Actor& rxTarget);
    };
    const Case axCases[] = {
        {"dead", [](AITest::Actor&, AITest::Actor& t) { t.m_fHealth = 0.0f; }},
        {"dazed", [](AITest::Actor&, AITest::Actor& t) { t.m_bOutOfAction = true; }},
        {"friendly", [](AITest::Actor& n, AITest::Actor&) { n.m_auRelations[0] = 1; }},
        {"held out of play", [](AITest::Actor&, AITest::Actor& t) { t.m_bInPlay = false; }},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        rxPlayer.m_fHealth = 100.0f;
        rxPlayer.m_bOutOfAction = false;
        rxPlayer.m_bInPlay = true;
        rxNPC.SetHostileTo(0);
        Touch(*m_pxBrain, rxPlayer);
        Melee* pxMelee = Make<Melee>(Melee::TYPE);
        ASSERT_TRUE(pxMelee->DoActivate());
        pxMelee->DoUpdate(0.1f);
        EXPECT_FALSE(pxMelee->IsFinished());
        c.pfnBreak(rxNPC, rxPlayer);
        pxMelee->DoUpdate(0.1f);
        EXPECT_TRUE(pxMelee->IsFinished());
        pxMelee->DoDeactivate();
        EXPECT_EQ(m_pxBrain->GetTargetGUID(), 999u);
    }
}

TEST_F(Combat, TheDodgeWalksTwoMetresAndPutsAvoidanceBack)
{
    Grid(11, 11, 1.0f, true);
    AITest::Actor& rxNPC = Enemy(4000, {5.0f, 0.0f, 5.0f});
    for (bool bAvoidance : {false, true})
    {
        m_pxBrain->GetTacticalSystem()->SetAvoidance(bAvoidance);
        Orvan_Message* pxRequest = AITest::Payload().F32(1.0f).F32(0.0f).F32(0.0f).U8(1).U8(0).U8(0).U8(0).Make(0x8046);
        auto* pxDodge = Make<Rulk_Project_Behaviour_Dodge>(1025, pxRequest);
        Orvan_Network::DestroyMessage(pxRequest);
        ASSERT_TRUE(pxDodge->DoActivate());
        pxDodge->DoPerFrameUpdate(1.0f / 60.0f);
        const auto* pxWalk = dynamic_cast<const GTP*>(pxDodge->GetFirstChild());
        ASSERT_NE(pxWalk, nullptr);
        GameAITest::ExpectNear(pxWalk->GetTargetPosition(), {7.0f, 0.0f, 5.0f});
        // No danger: the dodge ends only when its walk is over.
        u32 uSeen = 0;
        for (int i = 0; i < 600 && !pxDodge->IsFinishedOrFailed(); ++i)
        {
            pxDodge->DoPerFrameUpdate(1.0f / 60.0f);
            Walk(rxNPC);
            uSeen |= pxDodge->GetFirstChild() && pxDodge->GetFirstChild()->IsFinished() ? 1 : 0;
        }
        EXPECT_TRUE(pxDodge->IsFinished());
        pxDodge->DoDeactivate();
        EXPECT_EQ((m_pxBrain->GetTacticalSystem()->GetFlags() & Rulk_Project_Tactical_System::FLAG_AVOIDANCE) != 0,
                  bAvoidance);
        rxNPC.GetPhysicsObject()->SetPosition({5.0f, 0.0f, 5.0f});
    }
}

TEST_F(Combat, TheGruntIgnoresDisturbancesNearTheLastOne)
{
    Grid(11, 11, 1.0f, true);
    AITest::Actor& rxPlayer = Player(100, {5.0f, 0.0f, 8.0f});
    Enemy(4000, {5.0f, 0.0f, 5.0f});
    struct Case
    {
        float fDistanceSq;
        bool bTaken;
    };
    for (const Case& c : {Case{2.99f, false}, Case{3.0f, true}})
    {
        Grunt* pxGrunt = Make<Grunt>(Grunt::TYPE);
        ASSERT_TRUE(pxGrunt->DoActivate());
        pxGrunt->SetLastDisturbance({5.0f + std::sqrt(c.fDistanceSq), 0.0f, 8.0f});
        m_pxBrain->GetKnowledgeSystem()->GetGameVision()->AddKnowledge(&rxPlayer);
        EXPECT_EQ(pxGrunt->CheckVisionKnowledge(), c.bTaken);
        EXPECT_EQ(pxGrunt->GetState(), c.bTaken ? Grunt::STATE_INVESTIGATING : Grunt::STATE_IDLE);
        pxGrunt->DoDeactivate();
        m_pxBrain->GetKnowledgeSystem()->DestroyAllKnowledge();
    }
}

// A grunt that gave a target up ignores touches near where that target
// stood, as it ignores what it sees there, but not a blow landed since: one
// it only struck there stays ignored, one who strikes it from there is
// fought.
TEST_F(Combat, ABlowWhereTheGruntGaveATargetUpIsFought)
{
    Grid(11, 11, 1.0f, true);
    Enemy(4000, {5.0f, 0.0f, 5.0f});
    m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | RPB::CAP_MELEE);
    AITest::Actor& rxStruck = Player(100, {5.5f, 0.0f, 7.0f});
    AITest::Actor& rxStriker = Player(101, {4.5f, 0.0f, 7.0f});
    Grunt* pxGrunt = Make<Grunt>(Grunt::TYPE);
    ASSERT_TRUE(pxGrunt->DoActivate());
    pxGrunt->SetLastDisturbance({5.0f, 0.0f, 7.0f});
    m_pxBrain->CreateTouchKnowledge(100, 0x800A, 10.0f, Pos(rxStruck), {0.0f, 0.0f, 1.0f}, 0, false);
    pxGrunt->DoUpdate(0.1f);
    EXPECT_EQ(pxGrunt->GetState(), Grunt::STATE_IDLE);
    Touch(*m_pxBrain, rxStriker);
    pxGrunt->DoUpdate(0.1f);
    EXPECT_EQ(pxGrunt->GetState(), Grunt::STATE_TARGET_ACQUIRED);
    EXPECT_EQ(m_pxBrain->GetTargetGUID(), 101u);
    pxGrunt->DoDeactivate();
}

TEST_F(Combat, TheGruntChoosesAttacksByRangeAndMode)
{
    Grid(3, 3, 1.0f, true);
    AITest::Actor& rxPlayer = Player(100, {1.0f, 0.0f, 1.0f});
    AITest::Actor& rxNPC = Enemy(4000, {1.0f, 0.0f, 0.0f});
    rxNPC.m_xNPC.axWeapons[NS::WEAPON_MELEE] = {10.0f, 1.0f, 2.0f, 0.0f, 1.5f, 2.0f, 0};
    rxNPC.m_xNPC.axWeapons[NS::WEAPON_RANGED] = {5.0f, 1.5f, 20.0f, 5.0f, 0.0f, 0.0f, 0};
    m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | RPB::CAP_MELEE | RPB::CAP_RANGED);
    Grunt* pxGrunt = Make<Grunt>(Grunt::TYPE);
    struct Case
    {
        float d;
        bool bMove, bFire, bCombat;
        i32 iExpected;
    };
    const Case axCases[] = {
        {1.0f, true, true, false, Grunt::STATE_MELEE},
        {10.0f, true, true, false, Grunt::STATE_RANGED},
        {25.0f, true, true, false, Grunt::STATE_RANGED},
        // At the melee maximum: not inside; beyond it, melee still answers.
        {2.0f, true, true, false, Grunt::STATE_MELEE},
        // Ranged only: a near target is within the ranged minimum.
        {1.0f, false, true, false, Grunt::STATE_RANGED},
        {1.0f, false, false, false, 0},
        // In combat a target beyond every range keeps the attack.
        {25.0f, true, true, true, 0},
        {5.0f, true, true, true, Grunt::STATE_RANGED},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.d);
        EXPECT_EQ(pxGrunt->ChooseAttackType(&rxPlayer, {0.0f, 0.0f, c.d}, c.bMove, c.bFire, c.bCombat), c.iExpected);
    }
}

TEST_F(Combat, TheGruntTakesATouchAsItsTargetAndAttacks)
{
    Grid(5, 5, 1.0f, true);
    AITest::Actor& rxPlayer = Player(100, {2.0f, 0.0f, 2.0f});
    AITest::Actor& rxNPC = Enemy(4000, {2.0f, 0.0f, 1.0f});
    m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | RPB::CAP_MELEE);
    Grunt* pxGrunt = Make<Grunt>(Grunt::TYPE);
    ASSERT_TRUE(pxGrunt->DoActivate());
    Touch(*m_pxBrain, rxPlayer);
    pxGrunt->DoUpdate(0.1f);
    EXPECT_EQ(pxGrunt->GetState(), Grunt::STATE_TARGET_ACQUIRED);
    EXPECT_EQ(pxGrunt->GetAlertSense(), 2);
    EXPECT_EQ(m_pxBrain->GetTargetGUID(), 100u);
    pxGrunt->DoUpdate(0.1f);
    EXPECT_EQ(pxGrunt->GetState(), Grunt::STATE_MELEE);
    ASSERT_NE(pxGrunt->GetFirstChild(), nullptr);
    EXPECT_EQ(pxGrunt->GetFirstChild()->GetType(), Melee::TYPE);
    // While blocking it only turns; with both mode bits clear it drops all.
    rxNPC.m_bBlocking = true;
    pxGrunt->DoUpdate(0.1f);
    EXPECT_EQ(pxGrunt->GetState(), Grunt::STATE_MELEE);
    rxNPC.m_bBlocking = false;
    m_pxBrain->SetModeFlags(0);
    pxGrunt->DoUpdate(0.1f);
    EXPECT_EQ(pxGrunt->GetState(), Grunt::STATE_IDLE);
    EXPECT_EQ(pxGrunt->GetFirstChild(), nullptr);
    EXPECT_EQ(m_pxBrain->GetTargetGUID(), 999u);
}

TEST_F(Combat, RangedFiresOnceAimedLongerThanItsInterval)
{
    Grid(3, 3, 1.0f, true);
    struct Case
    {
        const char* pszName;
        float fDistance;
        u32 uMode;
        bool bBlocking;
        int iFireUpdate;
    };
    const Case axCases[] = {
        // 0.5 s updates: 2.0 > 1.5 on the fourth, not at exactly 1.5 on the third.
        {"in range", 10.0f, RPB::MODE_MAY_MOVE, false, 4},
        // Without the movement flag a target inside the minimum is in range.
        {"near, may not move", 2.0f, RPB::MODE_MAY_FIRE, false, 4},
        {"blocking", 10.0f, RPB::MODE_MAY_MOVE, true, -1},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        m_xWorld.Forget();
        m_axActors.clear();
        AITest::Actor& rxPlayer = Player(100, {1.0f, 0.0f, 1.0f + c.fDistance});
        AITest::Actor& rxNPC = Enemy(4000, {1.0f, 0.0f, 1.0f});
        rxNPC.m_xNPC.axWeapons[NS::WEAPON_RANGED] = {5.0f, 1.5f, 20.0f, 5.0f, 0.0f, 3.0f, 0};
        rxNPC.m_bRangedWeapon = true;
        rxNPC.m_bBlocking = c.bBlocking;
        m_pxBrain->SetModeFlags(c.uMode);
        Touch(*m_pxBrain, rxPlayer);
        auto* pxRanged = Make<Rulk_Project_Behaviour_Ranged>(Rulk_Project_Behaviour_Ranged::TYPE);
        ASSERT_TRUE(pxRanged->DoActivate());
        EXPECT_EQ(rxNPC.m_xNPC.uFlags & Rulk_Project_Behaviour_Ranged::NPC_READY, Rulk_Project_Behaviour_Ranged::NPC_READY);
        pxRanged->DoUpdate(0.5f);
        int iFired = -1;
        for (int i = 1; i <= 6 && iFired < 0; ++i)
        {
            pxRanged->DoUpdate(0.5f);
            if (rxNPC.m_uActorRequests & Rulk_Project_Behaviour_Ranged::ACTOR_FIRE)
                iFired = i;
        }
        EXPECT_EQ(iFired, c.iFireUpdate);
        pxRanged->DoDeactivate();
        m_pxBrain->DestroyBehaviour(m_apxMade.back());
        m_apxMade.pop_back();
    }
}

TEST_F(Combat, AGruntOnItsBrainsScheduleStrikesWhoeverHitIt)
{
    Grid(5, 5, 1.0f, true);
    AITest::Actor& rxPlayer = Player(100, {2.0f, 0.0f, 2.0f});
    AITest::Actor& rxNPC = Enemy(4000, {2.0f, 0.0f, 1.0f});
    m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | RPB::CAP_MELEE);
    ASSERT_TRUE(m_pxBrain->PushNewBehaviour(Grunt::TYPE, nullptr));
    Touch(*m_pxBrain, rxPlayer);
    // Behaviour updates come every 0.1 s: take-up, attack choice, then the
    // melee's wait of at most 0.9 of its 1 s interval.
    int iFrames = 0;
    while (rxNPC.m_iPunches == 0 && iFrames < 300)
    {
        Frame();
        ++iFrames;
    }
    EXPECT_EQ(rxNPC.m_iPunches, 1);
    const auto* pxGrunt = dynamic_cast<const Grunt*>(m_pxBrain->GetTopBehaviour());
    ASSERT_NE(pxGrunt, nullptr);
    EXPECT_EQ(pxGrunt->GetState(), Grunt::STATE_MELEE);
    EXPECT_EQ(m_pxBrain->GetTargetGUID(), 100u);
}

// Struck from behind or shot from afar while another stands in view, an idle
// grunt takes the one who struck it, unless the other stands at hand and
// nearer; then it looks into that one.
TEST_F(Combat, TheGruntFightsWhoStruckItUnlessAnotherStandsAtHand)
{
    Grid(11, 11, 1.0f, true);
    Enemy(4000, {5.0f, 0.0f, 5.0f});
    m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | RPB::CAP_MELEE);
    AITest::Actor& rxStriker = Player(100, {5.0f, 0.0f, 0.0f});
    AITest::Actor& rxSeen = Player(101, {5.0f, 0.0f, 10.0f});
    struct Case
    {
        const char* pszName;
        float fStriker, fSeen;
        i32 iState;
        u32 uTaken;
    };
    const Case axCases[] = {
        {"struck from behind, another seen nearer than across the yard", 1.0f, 4.0f, Grunt::STATE_TARGET_ACQUIRED, 100},
        {"shot from afar, another seen beyond reach", 5.0f, 4.0f, Grunt::STATE_TARGET_ACQUIRED, 100},
        {"shot from afar, another seen at hand", 5.0f, 2.0f, Grunt::STATE_INVESTIGATING, 101},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        m_pxBrain->GetKnowledgeSystem()->DestroyAllKnowledge();
        m_pxBrain->SetTargetGUID(999);
        rxStriker.Place({5.0f, 0.0f, 5.0f - c.fStriker});
        rxSeen.Place({5.0f, 0.0f, 5.0f + c.fSeen});
        Touch(*m_pxBrain, rxStriker);
        m_pxBrain->GetKnowledgeSystem()->GetGameVision()->AddKnowledge(&rxSeen);
        Grunt* pxGrunt = Make<Grunt>(Grunt::TYPE);
        ASSERT_TRUE(pxGrunt->DoActivate());
        pxGrunt->DoUpdate(0.1f);
        EXPECT_EQ(pxGrunt->GetState(), c.iState);
        if (c.iState == Grunt::STATE_TARGET_ACQUIRED)
        {
            EXPECT_EQ(m_pxBrain->GetTargetGUID(), c.uTaken);
        }
        else
        {
            const auto* pxLook = dynamic_cast<const Rulk_Project_Behaviour_Investigate*>(pxGrunt->GetFirstChild());
            ASSERT_NE(pxLook, nullptr);
            EXPECT_EQ(pxLook->GetKnowledgeGUID(), c.uTaken);
        }
        pxGrunt->DoDeactivate();
    }
}

// A melee on a target it is not trading blows with turns at once on one who
// strikes it from nearer, though the target is still locked; one who strikes
// from farther off waits for the lock to end.
TEST_F(Combat, AMeleeTurnsAtOnceOnOneWhoStrikesItFromNearer)
{
    Grid(11, 11, 1.0f, true);
    Enemy(4000, {5.0f, 0.0f, 5.0f});
    AITest::Actor& rxTarget = Player(100, {5.0f, 0.0f, 9.0f});
    AITest::Actor& rxStriker = Player(101, {5.0f, 0.0f, 3.0f});
    for (const float fStriker : {2.0f, 5.0f})
    {
        SCOPED_TRACE(fStriker);
        m_pxBrain->GetKnowledgeSystem()->DestroyAllKnowledge();
        rxStriker.Place({5.0f, 0.0f, 5.0f - fStriker});
        m_pxBrain->GetKnowledgeSystem()->GetGameVision()->AddKnowledge(&rxTarget);
        m_pxBrain->SetTargetGUID(100);
        Melee* pxMelee = Make<Melee>(Melee::TYPE);
        ASSERT_TRUE(pxMelee->DoActivate());
        ASSERT_EQ(pxMelee->GetTargetGUID(), 100u);
        Touch(*m_pxBrain, rxStriker);
        pxMelee->DoUpdate(0.1f);
        EXPECT_EQ(pxMelee->GetTargetGUID(), fStriker < 4.0f ? 101u : 100u);
        pxMelee->DoDeactivate();
    }
}
