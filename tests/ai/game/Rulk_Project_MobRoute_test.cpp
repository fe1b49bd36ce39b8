// A mob member's walk to its order: the route ends at the first waypoint
// next to a blocked slot waypoint from which the member's box reaches the
// slot, starts from a reachable neighbour of a blocked start, stops within
// shooting range for a ranged member at mob level 2, and marks the member
// while it walks.
#include "ai/core/Orvan_AI_Navigation_System.h"
#include "ai/game/Rulk_Project_Behaviour_MobGetTo.h"
#include "tests/ai/game/GameBehaviourTestSupport.h"

namespace
{
using MobGetTo = Rulk_Project_Behaviour_MobGetTo;
using GTP = Rulk_Project_Behaviour_Shared_GetToPosition;

class MobRoute : public GameAITest::Fixture
{
protected:
    void TearDown() override
    {
        m_xWorld.m_uMobLevel = 0;
        GameAITest::Fixture::TearDown();
    }
    static void Block(u16 uWaypoint)
    {
        Orvan_AI_Navigation_System::s_xHandler.m_pxWaypoints[uWaypoint].m_uWord |= GTP::WAYPOINT_BLOCKED;
    }
    // The walk made for type 1017 toward the target; null when it cannot start.
    MobGetTo* Walk(const Orvan_Vector_3& xTarget)
    {
        MobGetTo* pxWalk = Make<MobGetTo>(MobGetTo::FACTORY_TYPE, Request(xTarget));
        return pxWalk != nullptr && pxWalk->DoActivate() ? pxWalk : nullptr;
    }
};
} // namespace

TEST_F(MobRoute, ARangedMemberAtLevelTwoStopsWithinShootingRange)
{
    // Waypoints every 2 m along x; the target at the last one, 14 m away.
    struct Case
    {
        u32 uLevel;
        bool bRangedMember;
        bool bObject;
        int iLast;
    };
    const Case axCases[] = {
        {2, true, false, 6},   // first within (5 - 1) m: 12 m is 2 away
        {1, true, false, 7},   // below level 2: all the way
        {2, false, false, 7},  // a melee member
        {2, true, true, 7},    // an object's slot
    };
    Grid(8, 1, 2.0f);
    AITest::Actor& rxMember = NPC(4000, {0.0f, 0.0f, 0.0f});
    rxMember.m_xNPC.axWeapons[Rulk_Project_NPCState::WEAPON_RANGED].fMaxRange = 5.0f;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.uLevel << " " << c.bRangedMember << " " << c.bObject);
        m_xWorld.m_uMobLevel = c.uLevel;
        rxMember.m_xNPC.uFlags = c.bRangedMember ? Rulk_Project_NPCState::FLAG_RANGED_ATTACK : 0;
        m_pxBrain->SetCapabilityFlags(c.bObject ? (m_pxBrain->GetCapabilityFlags() | Rulk_Project_Brain::CAP_OBJECT_TARGET)
                                                : (m_pxBrain->GetCapabilityFlags() & ~Rulk_Project_Brain::CAP_OBJECT_TARGET));
        MobGetTo* pxWalk = Walk({14.0f, 0.0f, 0.0f});
        ASSERT_NE(pxWalk, nullptr);
        EXPECT_EQ(pxWalk->GetType(), GTP::TYPE) << "found by its parent as a route follower";
        EXPECT_EQ(pxWalk->GetRouteEntry(pxWalk->GetRouteLengthInEntries() - 1), c.iLast);
        if (c.iLast == 6)
            GameAITest::ExpectNear(pxWalk->GetTargetPosition(), {12.0f, 0.0f, 0.0f});
        EXPECT_TRUE(rxMember.m_xNPC.uFlags & Rulk_Project_NPCState::FLAG_MOB_NO_CROWD) << "walking to its task";
        pxWalk->DoDeactivate();
        EXPECT_FALSE(rxMember.m_xNPC.uFlags & Rulk_Project_NPCState::FLAG_MOB_NO_CROWD);
    }
}

TEST_F(MobRoute, ABlockedSlotWaypointIsReachedFromANeighbourAndABlockedStartDetours)
{
    Grid(8, 1, 2.0f);
    AITest::Actor& rxMember = NPC(4000, {0.0f, 0.0f, 0.0f});
    m_pxBrain->SetCapabilityFlags(m_pxBrain->GetCapabilityFlags() | Rulk_Project_Brain::CAP_OBJECT_TARGET);
    // The slot lies in the object's blocked waypoint: the route ends next to it.
    Block(7);
    MobGetTo* pxWalk = Walk({14.0f, 0.0f, 0.0f});
    ASSERT_NE(pxWalk, nullptr);
    EXPECT_EQ(pxWalk->GetRouteEntry(pxWalk->GetRouteLengthInEntries() - 1), 6);
    pxWalk->DoDeactivate();
    // Every neighbour blocked too: no route.
    Block(6);
    EXPECT_EQ(Walk({14.0f, 0.0f, 0.0f}), nullptr);

    // Standing in a blocked waypoint: the route starts with it, then its
    // reachable neighbour.
    rxMember.GetPhysicsObject()->SetPosition({0.0f, 0.0f, 0.0f});
    Block(0);
    MobGetTo* pxOut = Walk({8.0f, 0.0f, 0.0f});
    ASSERT_NE(pxOut, nullptr);
    ASSERT_GE(pxOut->GetRouteLengthInEntries(), 2);
    EXPECT_EQ(pxOut->GetRouteEntry(0), 0);
    EXPECT_EQ(pxOut->GetRouteEntry(1), 1);
    EXPECT_EQ(pxOut->GetRouteEntry(pxOut->GetRouteLengthInEntries() - 1), 4);
}
