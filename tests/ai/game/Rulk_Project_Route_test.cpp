// Walking NPCs over the waypoints: route following to a position (planning,
// crowding weights, the direct and pulled-in targets, re-planning for a
// followed entity, arrival and movement styles), getting away from a threat
// and the guard-point walk's refusals.
#include "ai/game/Rulk_Project_Behaviour_Shared_GetAway.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"
#include "tests/ai/game/GameBehaviourTestSupport.h"

namespace
{
using GTP = Rulk_Project_Behaviour_Shared_GetToPosition;
using GA = Rulk_Project_Behaviour_Shared_GetAwayFromPosition;
using GameAITest::ExpectNear;
using Req = Rulk_GetToRequest;
using RPB = Rulk_Project_Brain;

class Route : public GameAITest::Fixture
{
};

} // namespace

TEST_F(Route, WalksARouteToItsTargetInTheRequestedStyle)
{
    struct Case
    {
        u32 uFlags;
        u32 uStyle;
        u32 uEndFlags;
    };
    const Case axCases[] = {
        {0, 0x4, 0},
        {Req::WALK, 0x8, 0},
        {Req::STAND_ON_ARRIVAL, 0x4, RPB::CODE_STAND},
    };
    Grid(6, 1, 2.0f);
    AITest::Actor& rxNPC = NPC(4000, {0.0f, 0.0f, 0.0f}, 1.5707963f);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uFlags);
        rxNPC.GetPhysicsObject()->SetPosition({0.0f, 0.0f, 0.0f});
        GTP* pxWalk = Make<GTP>(GTP::TYPE, Request({10.0f, 0.0f, 0.0f}, c.uFlags));
        ASSERT_NE(pxWalk, nullptr);
        ASSERT_TRUE(pxWalk->DoActivate());
        EXPECT_EQ(pxWalk->GetRouteEntry(pxWalk->GetRouteLengthInEntries() - 1), 5);
        u32 uStyles = 0;
        ASSERT_GE(WalkToEnd(*pxWalk, rxNPC, uStyles), 0);
        EXPECT_TRUE(pxWalk->IsFinished());
        EXPECT_EQ(uStyles & 0x100C, c.uStyle);
        EXPECT_EQ(m_pxBrain->GetCodeAnimFlags(), c.uEndFlags);
        EXPECT_LT(GameAITest::FlatDistanceSqForTest(Pos(rxNPC), {10.0f, 0.0f, 0.0f}), 1.0f);
    }
}

TEST_F(Route, CrowdingWeightsGoAlongTheRouteAndComeOffAtRelease)
{
    Grid(6, 1, 2.0f);
    NPC(4000, {0.0f, 0.0f, 0.0f});
    struct Case
    {
        Orvan_Vector_3 xTarget;
        bool bEnabled;
    };
    for (const Case& c : {Case{{10.0f, 0.0f, 0.0f}, true}, Case{{10.0f, 0.0f, 0.0f}, false},
                          Case{{0.5f, 0.0f, 0.5f}, true}})
    {
        Rulk_Project_Route_Manager::s_bEnableWaypointWeights = c.bEnabled;
        GTP* pxWalk = Make<GTP>(GTP::TYPE, Request(c.xTarget));
        ASSERT_TRUE(pxWalk->DoActivate());
        const int n = pxWalk->GetRouteLengthInEntries();
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(Weight(pxWalk->GetRouteEntry(i)), c.bEnabled && i < n - 1 ? 3 : 0) << "entry " << i;
        // A console change between plan and release takes off what was added.
        Rulk_Project_Route_Manager::s_uRouteWaypointWeightAddition = 7;
        pxWalk->DoDeactivate();
        Rulk_Project_Route_Manager::s_uRouteWaypointWeightAddition = 3;
        for (u16 w = 0; w < 6; ++w)
            EXPECT_EQ(Weight(w), 0);
    }
    Rulk_Project_Route_Manager::s_bEnableWaypointWeights = true;
}

TEST_F(Route, PlansDirectlyPullsTargetsInsideAndRefusesFarNPCs)
{
    Grid(6, 1, 2.0f);
    AITest::Actor& rxNPC = NPC(4000, {0.0f, 0.0f, 0.0f});
    // A target in the waypoint the NPC stands in: one entry, no search.
    GTP* pxNear = Make<GTP>(GTP::TYPE, Request({0.5f, 0.0f, 0.5f}));
    ASSERT_TRUE(pxNear->DoActivate());
    EXPECT_EQ(pxNear->GetRouteLengthInEntries(), 1);
    EXPECT_EQ(pxNear->GetRouteEntry(0), 0);
    // A target off the graph: 0.5 inside its nearest waypoint's edge along the
    // line from the centre (the height counts in that line), then at its height.
    GTP* pxOff = Make<GTP>(GTP::TYPE, Request({10.0f, -3.0f, 4.0f}));
    ASSERT_TRUE(pxOff->DoActivate());
    ExpectNear(pxOff->GetTargetPosition(), {10.0f, 0.0f, 0.8f});
    // An actor standing at the target inside the same waypoint: its body is
    // on the way to it only when the walk does not follow it.
    AITest::Actor& rxOther = MakeActor(5000, {1.2f, 0.0f, 0.0f});
    for (const u32 uFollowed : {5000u, 999u})
    {
        GTP* pxToActor = Make<GTP>(GTP::TYPE, Request({1.2f, 0.0f, 0.0f}, 0, uFollowed));
        EXPECT_EQ(pxToActor->DoActivate(), uFollowed == 5000u) << uFollowed;
    }
    rxOther.GetPhysicsObject()->SetPosition({1.2f, 0.0f, 20.0f});
    // Thirty or more from the current waypoint's centre: no plan.
    rxNPC.GetPhysicsObject()->SetPosition({0.0f, 0.0f, 30.0f});
    GTP* pxFar = Make<GTP>(GTP::TYPE, Request({10.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(pxFar->DoActivate());
    EXPECT_EQ(pxFar->GetRouteLengthInEntries(), 0);
}

TEST_F(Route, AFollowedEntityReplansOnlyWhenItMovesFarEnough)
{
    Grid(6, 1, 2.0f);
    NPC(4000, {0.0f, 0.0f, 0.0f});
    AITest::Actor& rxFollowed = MakeActor(5000, {10.0f, 0.0f, 0.0f});
    struct Case
    {
        float fMove;
        bool bReplan;
    };
    for (const Case& c : {Case{1.0f, false}, Case{1.41f, false}, Case{1.42f, true}})
    {
        SCOPED_TRACE(c.fMove);
        rxFollowed.GetPhysicsObject()->SetPosition({10.0f, 0.0f, 0.0f});
        GTP* pxWalk = Make<GTP>(GTP::TYPE, Request({10.0f, 0.0f, 0.0f}, 0, 5000));
        ASSERT_TRUE(pxWalk->DoActivate());
        rxFollowed.GetPhysicsObject()->SetPosition({10.0f - c.fMove, 0.0f, 0.0f});
        pxWalk->DoUpdate(0.1f);
        EXPECT_NEAR(pxWalk->GetTargetPosition().x, c.bReplan ? 10.0f - c.fMove : 10.0f, 1.0e-4f);
    }
}

TEST_F(Route, GettingAwayEndsBeyondTheRangeOrRefuses)
{
    Grid(8, 1, 2.0f);
    AITest::Actor& rxNPC = NPC(4000, {2.0f, 0.0f, 0.0f});
    // A route away from a threat at the origin to a waypoint beyond 7.
    GA* pxAway = Make<GA>(GA::TYPE, Request({0.0f, 0.0f, 0.0f}));
    {
        Rulk_GetToRequest x = Request({0.0f, 0.0f, 0.0f});
        x.fReachRange = 7.0f;
        Orvan_Message* m = x.Make();
        pxAway->DoHandleMessage(m, true);
        Orvan_Network::DestroyMessage(m);
    }
    ASSERT_TRUE(pxAway->DoActivate());
    EXPECT_GT(pxAway->GetFinalPoint().x, 7.0f);
    u32 uStyles = 0;
    ASSERT_GE(WalkToEnd(*pxAway, rxNPC, uStyles), 0);
    EXPECT_EQ(uStyles & 0x100C, 0x4u);
    EXPECT_TRUE(pxAway->IsFinished());
    EXPECT_GT(Pos(rxNPC).x, 7.0f);

    // Already beyond the range at a reached waypoint centre: refused.
    rxNPC.GetPhysicsObject()->SetPosition({14.0f, 0.0f, 0.0f});
    Rulk_GetToRequest xNear = Request({0.0f, 0.0f, 0.0f});
    xNear.fReachRange = 3.0f;
    EXPECT_FALSE(Make<GA>(GA::TYPE, xNear)->DoActivate());
    // Nothing far enough: refused, the final point where the NPC stands.
    Rulk_GetToRequest xFar = Request({0.0f, 0.0f, 0.0f});
    xFar.fReachRange = 100.0f;
    GA* pxNone = Make<GA>(GA::TYPE, xFar);
    EXPECT_FALSE(pxNone->DoActivate());
    ExpectNear(pxNone->GetFinalPoint(), {14.0f, 0.0f, 0.0f});
}

TEST_F(Route, TheGuardPointWalkNeedsAZoneAndTakesRequestsWithoutPayload)
{
    Grid(2, 1, 2.0f);
    NPC(4000, {0.0f, 0.0f, 0.0f});
    auto* pxGuardWalk = Make<Rulk_Project_Behaviour_Shared_GetToNewGuardPoint>(1002);
    ASSERT_NE(pxGuardWalk, nullptr);
    Orvan_Message* pxEmpty = AITest::Payload().Make(0x8043);
    EXPECT_TRUE(pxGuardWalk->DoHandleMessage(pxEmpty, true));
    Orvan_Network::DestroyMessage(pxEmpty);
    EXPECT_EQ(pxGuardWalk->GetCurrentGuardPoint(), 999u);
    EXPECT_FALSE(pxGuardWalk->DoActivate());
    // The dazed behaviour is made and does nothing of its own.
    Rulk_Behaviour* pxDazed = Make<Rulk_Behaviour>(1012);
    ASSERT_NE(pxDazed, nullptr);
    EXPECT_TRUE(pxDazed->DoActivate());
}

TEST_F(Route, ALadderLinkOfTheNavigationDataIsClimbed)
{
    // A row of six waypoints; the last two are ladder waypoints joined both
    // ways by connections carrying the navigation data's ladder flag.
    LevelChunkWriter::Navigation n = NavigationWriter::Grid(6, 1, 2.0f);
    size_t uAt = 0;
    for (u16 w = 0; w < n.xWaypoints.size(); ++w)
    {
        const bool bLadder = w == 4 || w == 5;
        if (bLadder)
            n.xWaypoints[w].uWord |= Orvan_AI_NavVertex::FLAG_LADDER;
        for (u32 i = 0; i < n.xWaypoints[w].ucConnectionCount; ++i, ++uAt)
            if (bLadder && (n.xConnections[uAt].uTarget == 4 || n.xConnections[uAt].uTarget == 5))
                n.xConnections[uAt].uFlags |= Orvan_AI_NavConnection::FLAG_LADDER;
    }
    Orvan_AI_Navigation_System::Reset();
    ASSERT_EQ(NavigationWriter::Load(n), 1);
    AITest::Actor& rxNPC = NPC(4000, {0.0f, 0.0f, 0.0f}, 1.5707963f);
    // A player character's route may use ladders.
    rxNPC.m_uCharacterType = 1;
    GTP* pxWalk = Make<GTP>(GTP::TYPE, Request({10.0f, 0.0f, 0.0f}));
    ASSERT_NE(pxWalk, nullptr);
    ASSERT_TRUE(pxWalk->DoActivate());
    bool bToLadder = false;
    for (int i = 0; i < 2000 && !pxWalk->IsFinishedOrFailed(); ++i)
    {
        pxWalk->DoPerFrameUpdate(1.0f / 60.0f);
        bToLadder = bToLadder || pxWalk->GetMoveState() == GTP::STATE_TO_LADDER;
        Walk(rxNPC);
    }
    // It walks to the ladder's foot and, finding no ladder there, fails.
    EXPECT_TRUE(bToLadder);
    EXPECT_TRUE(pxWalk->IsFailed());
    EXPECT_LT(GameAITest::FlatDistanceSqForTest(Pos(rxNPC), {8.0f, 0.0f, 0.0f}), 1.0f);
}

