// The behaviours that keep company: following an actor within its bands,
// the buddy's hand-over to a grunt manager, the eating contest's meal and
// food search, and the minions that keep away from their boss.
#include "ai/core/Rulk_Project_Knowledge_System.h"
#include "ai/core/Rulk_Project_Sense_Vision.h"
#include "ai/game/Rulk_Project_BehaviourManager_MiniZonko.h"
#include "ai/game/Rulk_Project_Behaviour_BuddyAI.h"
#include "ai/game/Rulk_Project_Behaviour_Eating.h"
#include "ai/game/Rulk_Project_Behaviour_FollowActor.h"
#include "ai/game/Rulk_Project_Behaviour_MobFollowActor.h"
#include "ai/game/Rulk_Project_Behaviour_Shared_GetToPosition.h"
#include "tests/ai/game/GameBehaviourTestSupport.h"

#include <cmath>

namespace
{
using Follow = Rulk_Project_Behaviour_FollowActor;
using GTP = Rulk_Project_Behaviour_Shared_GetToPosition;
using RPB = Rulk_Project_Brain;

// A world with food pickups.
class PantryWorld : public AITest::World
{
public:
    // Hands over every pickup in list order, the unusable ones and other types included, so
    // whoever searches has to filter for itself. The context pointer goes through untouched.
    void WalkPickups(void (*pfnVisit)(void*, const Rulk_Project_Pickup&), void* pContext) const override
    {
        for (const Rulk_Project_Pickup& x : m_axPickups)
            pfnVisit(pContext, x);
    }
    // On a hit the whole record is copied out and the comma expression yields true. On a miss
    // rxPickup keeps whatever the caller had in it.
    bool FindPickup(u32 uGUID, Rulk_Project_Pickup& rxPickup) const override
    {
        for (const Rulk_Project_Pickup& x : m_axPickups)
            if (x.uGUID == uGUID)
                return rxPickup = x, true;
        return false;
    }
    // Only logs the GUID: the pickup's own bUsable stays as it was. The override is const, hence
    // the mutable list.
    void RespawnPickup(u32 uGUID) const override { m_auRespawned.push_back(uGUID); }
    // Sets the GUID, the usable flag and the x and z place; the type and the height keep the
    // struct's defaults. A test that wants something other than food overwrites uType afterwards.
    static Rulk_Project_Pickup Food(u32 uGUID, float x, float z)
    {
        Rulk_Project_Pickup p;
        p.uGUID = uGUID;
        p.bUsable = true;
        p.afPosition[0] = x;
        p.afPosition[2] = z;
        return p;
    }

    std::vector<Rulk_Project_Pickup> m_axPickups;
    mutable std::vector<u32> m_auRespawned;
};

class Company : public GameAITest::Fixture
{
protected:
    // The base set-up goes first, so that the Install below is the last one and the pantry is the
    // world in force.
    void SetUp() override
    {
        GameAITest::Fixture::SetUp();
        // The pantry stands in for the plain world, with the same actors.
        Rulk_Project_World::Install(&m_xPantry);
    }
    // The pantry was given the actors by reference, so it forgets them before the base fixture
    // tears down.
    void TearDown() override
    {
        m_xPantry.Forget();
        GameAITest::Fixture::TearDown();
    }
    // Registers the actor with the pantry as well, since that is the installed world; an actor
    // made with MakeActor alone would not be added to it here.
    AITest::Actor& Add(u32 uGUID, const Orvan_Vector_3& xPosition)
    {
        AITest::Actor& rxActor = MakeActor(uGUID, xPosition);
        m_xPantry.Add(rxActor);
        return rxActor;
    }
    // The same for the NPC whose behaviours are under test. Each test calls it before its first
    // Make.
    AITest::Actor& Member(u32 uGUID, const Orvan_Vector_3& xPosition)
    {
        AITest::Actor& rxNPC = NPC(uGUID, xPosition);
        m_xPantry.Add(rxNPC);
        return rxNPC;
    }

    // Part of the fixture, which gtest builds anew for each test, so pickups and the respawn log
    // start empty every time.
    PantryWorld m_xPantry;
};
} // namespace

TEST_F(Company, FollowingKeepsToItsBands)
{
    Grid(40, 1, 1.0f);
    Member(4000, {10.0f, 0.0f, 0.0f});
    AITest::Actor& rxTarget = Add(100, {10.0f, 0.0f, 0.0f});
    struct Case
    {
        float fTargetX;
        u32 uState;
        u32 uChild;
    };
    // The member stands at x = 10, so the distance is fTargetX minus 10. 12.99 gives 2.99, squared
    // 8.94 and under 9; 22.01 gives 12.01, squared 144.24 and over 144.
    const Case axCases[] = {
        {13.0f, Follow::STATE_STANDING, 0},      // exactly 3 (9.0): no backing away
        {12.99f, Follow::STATE_BACKING, 1001},   // nearer: a get-away child
        {22.0f, Follow::STATE_STANDING, 0},      // exactly 12 (144.0): no routing
        {22.01f, Follow::STATE_ROUTING, 1003},   // farther: a route to the target
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.fTargetX);
        rxTarget.GetPhysicsObject()->SetPosition({c.fTargetX, 0.0f, 0.0f});
        // A new behaviour for each case, so no state carries over from the one before. The target
        // has to be set before activation, which is refused without one.
        Follow* pxFollow = Make<Follow>(Follow::TYPE);
        pxFollow->SetTargetGUID(100);
        ASSERT_TRUE(pxFollow->DoActivate());
        pxFollow->DoUpdate(0.1f);
        pxFollow->DoUpdate(0.1f);
        EXPECT_EQ(pxFollow->GetState(), c.uState);
        // A missing child counts as 0, which is what the two standing cases expect.
        EXPECT_EQ(pxFollow->GetFirstChild() ? pxFollow->GetFirstChild()->GetType() : 0u, c.uChild);
        pxFollow->DoDeactivate();
    }
    // Routing walks from sqrt(61) in, and stops under 6.
    rxTarget.GetPhysicsObject()->SetPosition({30.0f, 0.0f, 0.0f});
    Follow* pxFollow = Make<Follow>(Follow::TYPE);
    pxFollow->SetTargetGUID(100);
    ASSERT_TRUE(pxFollow->DoActivate());
    pxFollow->DoUpdate(0.1f);
    ASSERT_EQ(pxFollow->GetState(), Follow::STATE_ROUTING);
    // Borrowed from the behaviour: usable only while it is routing, because the child is gone once
    // the state returns to standing.
    const auto* pxWalk = dynamic_cast<const GTP*>(pxFollow->GetFirstChild());
    ASSERT_NE(pxWalk, nullptr);
    EXPECT_EQ(pxWalk->GetRouteFlags() & GTP::ROUTE_WALK, 0u);
    // 17.8 is 7.8 away, squared 60.84, just under 61. It is also inside the 12 at which routing
    // starts, yet the route goes on: a running route ends at a shorter distance than the one that
    // starts it.
    rxTarget.GetPhysicsObject()->SetPosition({17.8f, 0.0f, 0.0f});
    pxFollow->DoUpdate(0.1f);
    EXPECT_EQ(pxWalk->GetRouteFlags() & GTP::ROUTE_WALK, GTP::ROUTE_WALK);
    // 5.99 away, squared 35.88, just under 36.
    rxTarget.GetPhysicsObject()->SetPosition({15.99f, 0.0f, 0.0f});
    pxFollow->DoUpdate(0.1f);
    EXPECT_EQ(pxFollow->GetState(), Follow::STATE_STANDING);
    EXPECT_EQ(pxFollow->GetFirstChild(), nullptr);
    // Without a target it refuses; a lost target ends it finished and failed.
    EXPECT_FALSE(Make<Follow>(Follow::TYPE)->DoActivate());
    // No actor was added as 555, so the next update cannot find the target. Both end flags then
    // stay set until ResetState clears them.
    pxFollow->SetTargetGUID(555);
    pxFollow->DoUpdate(0.1f);
    EXPECT_TRUE(pxFollow->IsFinished());
    EXPECT_TRUE(pxFollow->IsFailed());
    pxFollow->ResetState();
    EXPECT_FALSE(pxFollow->IsFinishedOrFailed());
}

TEST_F(Company, MobMembersDrawTheirOwnSpacing)
{
    Grid(3, 1, 1.0f);
    Member(4000, {0.0f, 0.0f, 0.0f});
    for (int i = 0; i < 20; ++i)
    {
        auto* pxMember = Make<Rulk_Project_Behaviour_MobFollowActor>(1022);
        ASSERT_NE(pxMember, nullptr);
        // The bounds are squared metres: 81 to 144 means starting at 9 up to 12 m, and 4 to 16 a
        // personal space of 2 up to 4 m. The three ranges do not overlap (under 16, 20 to under
        // 72, from 81), so whatever is drawn, a member arrives outside its personal space and
        // inside its starting range.
        EXPECT_GE(pxMember->GetStartFollowingRangeSq(), 81.0f);
        EXPECT_LT(pxMember->GetStartFollowingRangeSq(), 144.0f);
        EXPECT_GE(pxMember->GetPersonalSpaceSq(), 4.0f);
        EXPECT_LT(pxMember->GetPersonalSpaceSq(), 16.0f);
        EXPECT_GE(pxMember->GetArrivalRangeSq(), 20.0f);
        EXPECT_LT(pxMember->GetArrivalRangeSq(), 72.0f);
    }
}

TEST_F(Company, ABuddyFollowsTheHumanPlayerUntilGivenAGuardZone)
{
    Grid(3, 1, 1.0f);
    Member(4000, {0.0f, 0.0f, 0.0f});
    auto* pxAlone = Make<Rulk_Project_Behaviour_BuddyAI>(1006);
    ASSERT_TRUE(pxAlone->DoActivate());
    // No human player: nothing to follow.
    EXPECT_EQ(pxAlone->GetState(), Rulk_Project_Behaviour_BuddyAI::STATE_NONE);
    pxAlone->DoDeactivate();
    AITest::Actor& rxAIPlayer = Add(100, {2.0f, 0.0f, 0.0f});
    AITest::Actor& rxHuman = Add(101, {2.0f, 0.0f, 0.0f});
    // The controlling GUID is all that marks the human here. Both players stand on the same spot
    // and the other one is listed first, so neither distance nor order can pick 101.
    rxHuman.m_uControllingGUID = 1;
    m_xPantry.m_apxPlayers = {&rxAIPlayer, &rxHuman};
    auto* pxBuddy = Make<Rulk_Project_Behaviour_BuddyAI>(1006);
    ASSERT_TRUE(pxBuddy->DoActivate());
    EXPECT_EQ(pxBuddy->GetState(), Rulk_Project_Behaviour_BuddyAI::STATE_FOLLOWING);
    const auto* pxFollow = dynamic_cast<const Follow*>(pxBuddy->GetFirstChild());
    ASSERT_NE(pxFollow, nullptr);
    EXPECT_EQ(pxFollow->GetTargetGUID(), 101u);
    EXPECT_TRUE(pxFollow->IsActive());
    // A guard zone: reset, and the grunt manager is asked for.
    m_pxBrain->SetGuardZoneGUID(700);
    // One update drops the child as well, so pxFollow must not be used from here on.
    pxBuddy->DoUpdate(0.1f);
    EXPECT_EQ(pxBuddy->GetState(), Rulk_Project_Behaviour_BuddyAI::STATE_NONE);
    EXPECT_EQ(pxBuddy->GetFirstChild(), nullptr);
    // Back without a zone, it follows again.
    m_pxBrain->SetGuardZoneGUID(999);
    // The same behaviour object is used again: the guard zone reset it but did not finish it.
    pxBuddy->DoUpdate(0.1f);
    EXPECT_EQ(pxBuddy->GetState(), Rulk_Project_Behaviour_BuddyAI::STATE_FOLLOWING);
}

TEST_F(Company, TheMealEndsAfterASecondOrPutsTheFoodBackOnAFlinch)
{
    Grid(3, 1, 1.0f);
    Member(4000, {0.0f, 0.0f, 0.0f});
    AITest::Client xClient;
    m_xPantry.m_xClients[4000] = &xClient;
    m_xPantry.m_axPickups = {PantryWorld::Food(300, 1.0f, 0.0f)};
    // The order matters: the respawn log is shared by both passes, so the meal that runs its
    // course comes first and must leave it empty.
    for (bool bFlinch : {false, true})
    {
        // The third word, 300, is the one read back as the pickup's GUID; the second repeats the
        // behaviour type given to Make.
        Orvan_Message* pxConfig = AITest::Payload().U32(0).U32(1008).U32(300).U32(0).Make(0x8020);
        auto* pxEat = Make<Rulk_Project_Behaviour_Eat>(1008, pxConfig);
        // Destroyed before the GUID is checked, so the behaviour must have taken its values out of
        // the message while it was being made.
        Orvan_Network::DestroyMessage(pxConfig);
        ASSERT_EQ(pxEat->GetPickupGUID(), 300u);
        ASSERT_TRUE(pxEat->DoActivate());
        xClient.m_bHasMove = false;
        pxEat->DoUpdate(0.5f);
        EXPECT_FALSE(pxEat->IsFinished());
        xClient.m_bHasMove = bFlinch;
        xClient.m_xMove.uHash = 0xC6B8B83E;
        // Without a flinch 0.5 + 0.5 reaches the full second. With one only 0.6 s have passed, so
        // it is the move and not the time that ends the meal.
        pxEat->DoUpdate(bFlinch ? 0.1f : 0.5f);
        EXPECT_TRUE(pxEat->IsFinished());
        EXPECT_EQ(m_xPantry.m_auRespawned.size(), bFlinch ? 1u : 0u);
    }
}

TEST_F(Company, TheFoodSearchPicksAUsableFoodAndEndsWhenItIsGone)
{
    Grid(20, 1, 1.0f);
    Member(4000, {0.0f, 0.0f, 0.0f});
    // The two unsuitable pickups are nearer and listed earlier than 303, so only the usable flag
    // and the type can lead the search to it.
    Rulk_Project_Pickup xTaken = PantryWorld::Food(301, 1.0f, 0.0f);
    xTaken.bUsable = false;
    Rulk_Project_Pickup xAmmo = PantryWorld::Food(302, 2.0f, 0.0f);
    xAmmo.uType = 3;
    m_xPantry.m_axPickups = {xTaken, xAmmo, PantryWorld::Food(303, 15.0f, 0.0f)};
    auto* pxSearch = Make<Rulk_Project_Behaviour_SearchFor_Food>(1010);
    ASSERT_TRUE(pxSearch->DoActivate());
    EXPECT_EQ(pxSearch->GetFoodGUID(), 303u);
    ASSERT_NE(pxSearch->GetFirstChild(), nullptr);
    pxSearch->DoUpdate(0.1f);
    EXPECT_FALSE(pxSearch->IsFinished());
    // Food 303 stays in the list and just loses its flag, so the running search has to check
    // usability again and not merely that the pickup exists.
    m_xPantry.m_axPickups.back().bUsable = false;
    pxSearch->DoUpdate(0.1f);
    EXPECT_TRUE(pxSearch->IsFinished());
    // Nothing usable: no search.
    EXPECT_FALSE(Make<Rulk_Project_Behaviour_SearchFor_Food>(1010)->DoActivate());
}

TEST_F(Company, MinionsNeedTheirBossAndFleeWithinEightMetres)
{
    Grid(40, 1, 1.0f);
    AITest::Actor& rxMinion = Member(4000, {20.0f, 0.0f, 0.0f});
    using Mini = Rulk_Project_BehaviourManager_MiniZonko;
    EXPECT_FALSE(Make<Mini>(Mini::TYPE)->DoActivate());
    // The minion is at x = 20, so the boss is 8 m off horizontally but 9.43 m with the height
    // counted (the root of 64 + 25). Counting the height would leave it out of range.
    AITest::Actor& rxBoss = Add(500, {28.0f, -5.0f, 0.0f});
    rxBoss.SetClassification(Mini::BOSS_CLASS);
    m_xPantry.m_apxNPCs.push_back(&rxBoss);
    Mini* pxMini = Make<Mini>(Mini::TYPE);
    ASSERT_TRUE(pxMini->DoActivate());
    EXPECT_EQ(pxMini->GetBossGUID(), 500u);
    // Exactly 8 m away horizontally (the height does not count): it flees.
    pxMini->DoUpdate(0.1f);
    EXPECT_EQ(pxMini->GetState(), Mini::STATE_FLEEING);
    ASSERT_NE(pxMini->GetFirstChild(), nullptr);
    // The same get-away type that the following behaviour uses to back off.
    EXPECT_EQ(pxMini->GetFirstChild()->GetType(), 1001u);
    // The boss gone: the manager ends.
    rxBoss.SetAsDestroyed();
    // The boss is still in the NPC list and only marked as destroyed, so the manager has to notice
    // the mark itself.
    pxMini->DoUpdate(0.1f);
    EXPECT_TRUE(pxMini->IsFinished());
    (void)rxMinion;
}
