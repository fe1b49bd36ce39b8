// Walking NPCs over the waypoints: route following to a position (planning,
// crowding weights, the direct and pulled-in targets, re-planning for a
// followed entity, arrival and movement styles), getting away from a threat,
// the guard-point walk's refusals, and a jump a blow took away taken again.
#include "ai/game/Rulk_Project_Behaviour_Shared_GetAway.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"
#include "tests/ai/game/GameBehaviourTestSupport.h"

#include <cmath>

namespace
{
using GTP = Rulk_Project_Behaviour_Shared_GetToPosition;
using GA = Rulk_Project_Behaviour_Shared_GetAwayFromPosition;
using GameAITest::ExpectNear;
using Req = Rulk_GetToRequest;
using RPB = Rulk_Project_Brain;

class Route : public GameAITest::Fixture
{
protected:
    // A row of six waypoints two metres apart along x; waypoints a and a + 1
    // carry the waypoint flag and are joined both ways by connections
    // carrying the link flag.
    static void RowLinking(u16 a, u16 uWaypointFlag, u16 uLinkFlag)
    {
        LevelChunkWriter::Navigation n = NavigationWriter::Grid(6, 1, 2.0f);
        size_t uAt = 0;
        for (u16 w = 0; w < n.xWaypoints.size(); ++w)
        {
            const bool bLinked = w == a || w == a + 1;
            if (bLinked)
                n.xWaypoints[w].uWord |= uWaypointFlag;
            for (u32 i = 0; i < n.xWaypoints[w].ucConnectionCount; ++i, ++uAt)
                if (bLinked && (n.xConnections[uAt].uTarget == a || n.xConnections[uAt].uTarget == a + 1))
                    n.xConnections[uAt].uFlags |= uLinkFlag;
        }
        Orvan_AI_Navigation_System::Reset();
        ASSERT_EQ(NavigationWriter::Load(n), 1);
    }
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
    RowLinking(4, Orvan_AI_NavVertex::FLAG_LADDER, Orvan_AI_NavConnection::FLAG_LADDER);
    if (HasFatalFailure())
        return;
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

// A row of six waypoints whose middle two are joined by a jump link. A blow
// takes the NPC's jump away (a flinch runs in its place, and it stays at the
// take-off point): it goes back to the take-off point and jumps again, rather
// than stand there for ever waiting to arrive where it never went. Someone
// stands on the landing waypoint's centre: it lands short of them, on the
// take-off side, rather than wait for ever for them to leave.
TEST_F(Route, AJumpIsTakenAgainAfterABlowAndLandsBesideWhoStandsOnTheLanding)
{
    RowLinking(2, Orvan_AI_NavVertex::FLAG_JUMP, Orvan_AI_NavConnection::FLAG_JUMP);
    if (HasFatalFailure())
        return;
    AITest::Actor& rxNPC = NPC(4000, {0.0f, 0.0f, 0.0f}, 1.5707963f);
    m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | RPB::CAP_ROUTE_FLAG_4);
    // The ground under the row ends half a metre past the landing waypoint's
    // centre on either side (y points down).
    m_xWorld.m_axWalls.push_back(Orvan_Bounding_Box(-1.0f, 11.0f, 0.0f, 1.0f, -0.5f, 0.5f));
    // Someone's body, a slimmer box than the NPC's.
    const Orvan_Collision_Box xBody(Orvan_Bounding_Box(-0.3f, 0.3f, -2.0f, 0.0f, -0.3f, 0.3f));
    Orvan_Physics_Object* pxStander = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC);
    ASSERT_NE(pxStander, nullptr);
    pxStander->SetCollisionObject(&xBody);
    AITest::Client xClient;
    m_xWorld.m_xClients[4000] = &xClient;
    struct Case
    {
        const char* pszName;
        bool bBlow;
        bool bStander;
        int iJumps;
    };
    for (const Case& c : {Case{"a blow takes the first jump", true, false, 2},
                          Case{"someone stands on the landing", false, true, 1}})
    {
        SCOPED_TRACE(c.pszName);
        rxNPC.GetPhysicsObject()->SetPosition({0.0f, 0.0f, 0.0f});
        pxStander->SetPosition(c.bStander ? Orvan_Vector_3(6.0f, 0.0f, 0.0f) : Orvan_Vector_3(20.0f, 0.0f, 0.0f));
        Orvan_Physics_System::NotifyOfChangeToStaticObjects();
        ASSERT_EQ(Orvan_Physics_System::CanPlaceObjectAt({6.0f, -0.2f, 0.0f}, rxNPC.m_xShape, 0, -1, 0xFFFF, true, true),
                  !c.bStander);
        GTP* pxWalk = Make<GTP>(GTP::TYPE, Request({10.0f, 0.0f, 0.0f}));
        ASSERT_NE(pxWalk, nullptr);
        ASSERT_TRUE(pxWalk->DoActivate());
        int iJumps = 0, iMoveFrames = 0;
        u32 uLast = pxWalk->GetMoveState();
        for (int i = 0; i < 3000 && !pxWalk->IsFinishedOrFailed(); ++i)
        {
            pxWalk->DoPerFrameUpdate(1.0f / 60.0f);
            const u32 uState = pxWalk->GetMoveState();
            if (uState == GTP::STATE_JUMP_MOVE && uLast != GTP::STATE_JUMP_MOVE)
            {
                // The jump lands where the walk now steers, unless a blow
                // takes it away.
                iMoveFrames = 20;
                const Orvan_Vector_3 xLanding = m_pxBrain->GetDestinationPoint();
                if (c.bStander)
                {
                    EXPECT_GT(xLanding.x, 4.8f) << "within the landing waypoint";
                    EXPECT_LE(xLanding.x, 5.0f) << "clear of the one standing there";
                    EXPECT_LE(std::fabs(xLanding.z), 0.5f) << "on the ground";
                }
                if (++iJumps > 1 || !c.bBlow)
                    rxNPC.GetPhysicsObject()->SetPosition(xLanding);
            }
            uLast = uState;
            xClient.m_bHasMove = iMoveFrames > 0;
            if (iMoveFrames > 0)
                --iMoveFrames;
            else
                Walk(rxNPC);
        }
        EXPECT_EQ(iJumps, c.iJumps);
        EXPECT_TRUE(pxWalk->IsFinished() || c.bStander) << "arrived";
        EXPECT_GT(Pos(rxNPC).x, 5.0f) << "on beyond the jump";
    }
    m_xWorld.m_xClients.erase(4000);
}
