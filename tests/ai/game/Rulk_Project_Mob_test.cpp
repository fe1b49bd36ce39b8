// A mob member's orders: attacking an enemy NPC (with the ranged attack at
// the leader's top mob level), destroying, building or waiting at an
// object's slot, and the walk that takes it there.
#include "ai/game/Rulk_Project_Behaviour_MobAction.h"
#include "ai/game/Rulk_Project_Behaviour_MobGetTo.h"
#include "tests/ai/game/GameBehaviourTestSupport.h"

#include <algorithm>
#include <deque>

namespace
{
using Mob = Rulk_Project_Behaviour_MobAction;
using MobGetTo = Rulk_Project_Behaviour_MobGetTo;
using NPC = Rulk_Project_NPCState;

// A world with destructible objects, each with one slot per member.
class MobWorld : public AITest::World
{
public:
    // bSlotFree only decides whether AddMobMember takes anyone; joining doesn't clear it, so a
    // test sets it to false by hand to refuse members. All members of an object share the one
    // xSlot.
    struct Object
    {
        Rulk_Project_MobObject xObject;
        Orvan_Vector_3 xSlot = {0.0f, 0.0f, 0.0f};
        bool bSlotFree = true;
        std::vector<u32> auMembers;
    };
    // Copies the record out, so a caller sees the health of this moment and must ask again to
    // notice a later change. For an unknown GUID it returns false and leaves rxObject as it was.
    bool FindMobObject(u32 uGUID, Rulk_Project_MobObject& rxObject) const override
    {
        const Object* px = Get(uGUID);
        return px ? (rxObject = px->xObject, true) : false;
    }
    // Gives a position only to a member already listed by AddMobMember. A member refused there for
    // want of a free slot gets false here, and the output arrays stay untouched.
    bool GetMobSlot(u32 uObject, u32 uMember, float afPosition[3], float afOrientation[3]) const override
    {
        const Object* px = Get(uObject);
        if (!px || std::find(px->auMembers.begin(), px->auMembers.end(), uMember) == px->auMembers.end())
            return false;
        afPosition[0] = px->xSlot.x;
        afPosition[1] = px->xSlot.y;
        afPosition[2] = px->xSlot.z;
        afOrientation[0] = afOrientation[1] = afOrientation[2] = 0.0f;
        return true;
    }
    // Const like the interface it overrides, though it edits the member list; that works because
    // m_axObjects is mutable. There is no check for duplicates, so adding a member twice lists it
    // twice.
    void AddMobMember(u32 uObject, u32 uMember) const override
    {
        if (Object* px = Get(uObject); px && px->bSlotFree)
            px->auMembers.push_back(uMember);
    }
    void RemoveMobMember(u32 uObject, u32 uMember) const override
    {
        // Erases every entry of this member, duplicates included; removing one that was never
        // added changes nothing.
        if (Object* px = Get(uObject))
            px->auMembers.erase(std::remove(px->auMembers.begin(), px->auMembers.end(), uMember), px->auMembers.end());
    }
    u32 GetMobLevel() const override { return m_uLevel; }
    Object* Get(u32 uGUID) const
    {
        for (Object& x : m_axObjects)
            if (x.xObject.uGUID == uGUID)
                return &x;
        return nullptr;
    }

    // A deque because push_back leaves references to existing elements valid:
    // ObjectOrdersEndWhenTheJobIsDone holds on to object 601 while it adds 602 and 603.
    mutable std::deque<Object> m_axObjects;
    u32 m_uLevel = 1;
};

// Puts one member at x = 2 into a MobWorld. Tests place an enemy or object, give the order with
// Order, then drive it through activation, per-frame updates and deactivation, reading the results
// from the brain, the member's mob bits and the world.
class MobOrders : public GameAITest::Fixture
{
protected:
    void SetUp() override
    {
        GameAITest::Fixture::SetUp();
        // Comes after the base SetUp, so that m_xMob is the world in force when the member and its
        // orders are made.
        Rulk_Project_World::Install(&m_xMob);
        Grid(20, 1, 1.0f);
        // Called like this, NPC is the fixture's function; before a "::", as in the weapon rows
        // below, it is the alias for Rulk_Project_NPCState, since that lookup ignores functions.
        m_pxMember = &NPC(4000, {2.0f, 0.0f, 0.0f});
        m_xMob.Add(*m_pxMember);
        // The same allegiance that Enemy gives its actors.
        m_pxMember->SetHostileTo(3);
        // The two reaches leave a gap: up to 1.5 for melee, 3 to 8 for shooting. An enemy at x = 3
        // is 1 away and in melee reach; one at x = 8 is 6 away and can only be shot.
        NPC::WeaponRow& rxMelee = m_pxMember->m_xNPC.axWeapons[NPC::WEAPON_MELEE];
        rxMelee.fMaxRange = 1.5f;
        NPC::WeaponRow& rxRanged = m_pxMember->m_xNPC.axWeapons[NPC::WEAPON_RANGED];
        rxRanged.fMaxRange = 8.0f;
        rxRanged.fMinRange = 3.0f;
    }
    void TearDown() override
    {
        // The world lets go of its actors before the base class takes the fixture down.
        m_xMob.Forget();
        GameAITest::Fixture::TearDown();
    }
    AITest::Actor& Enemy(u32 uGUID, float x)
    {
        AITest::Actor& rxEnemy = MakeActor(uGUID, {x, 0.0f, 0.0f});
        rxEnemy.m_uAllegiance = 3;
        m_xMob.Add(rxEnemy);
        return rxEnemy;
    }
    // The object itself lies 1.0 beyond its slot along x, so a member on the slot is beside it.
    // The default health of 50 out of 100 is neither destroyed nor complete, which keeps both
    // destroying and building orders running.
    MobWorld::Object& Object(u32 uGUID, u32 uKind, const Orvan_Vector_3& xSlot, float fHealth = 50.0f)
    {
        MobWorld::Object x;
        x.xObject.uGUID = uGUID;
        x.xObject.uActionKind = uKind;
        x.xObject.fHealth = fHealth;
        x.xObject.fFullHealth = 100.0f;
        x.xObject.afPosition[0] = xSlot.x + 1.0f;
        x.xSlot = xSlot;
        m_xMob.m_axObjects.push_back(x);
        return m_xMob.m_axObjects.back();
    }
    // Naming the target already has effects before DoActivate: an enemy's uMobTargetCount goes up,
    // an object sets CAP_OBJECT_TARGET, and a target that is missing or destroyed finishes the
    // order at once.
    Mob* Order(u32 uTarget)
    {
        Mob* pxMob = Make<Mob>(Mob::TYPE);
        if (pxMob)
            pxMob->SetTargetGuid(uTarget);
        return pxMob;
    }
    // Masks out the other NPC flags, so tests can compare the mob bits exactly.
    u32 MobBits() const { return m_pxMember->m_xNPC.uFlags & NPC::MOB_BITS; }

    MobWorld m_xMob;
    AITest::Actor* m_pxMember = nullptr;
};
} // namespace

TEST_F(MobOrders, TheFactoryMakesBothAndTheWalkKeepsTheGoToType)
{
    ASSERT_NE(Make<Mob>(1013), nullptr);
    MobGetTo* pxWalk = Make<MobGetTo>(1017, Request({6.0f, 0.0f, 0.0f}));
    ASSERT_NE(pxWalk, nullptr);
    // Made as 1017, the walk still reports 1003, so GetType can't tell it from the ordinary walk.
    EXPECT_EQ(pxWalk->GetType(), 1003u);
    // The walk marks the member as walking to a mob task while it runs.
    ASSERT_TRUE(pxWalk->DoActivate());
    EXPECT_TRUE(MobBits() & NPC::MOB_WALKING_TO_TASK);
    pxWalk->DoDeactivate();
    EXPECT_FALSE(MobBits() & NPC::MOB_WALKING_TO_TASK);
}

TEST_F(MobOrders, AnEnemyInReachIsStruckAfterEachFullPause)
{
    AITest::Actor& rxEnemy = Enemy(500, 3.0f);
    Mob* pxMob = Order(500);
    ASSERT_TRUE(pxMob->DoActivate());
    // The enemy is 1 away, inside the melee reach of 1.5, so activation goes straight to attacking
    // without a walk.
    EXPECT_EQ(pxMob->GetState(), Mob::STATE_ATTACKING);
    EXPECT_EQ(m_pxBrain->GetTargetGUID(), 500u);
    EXPECT_EQ(rxEnemy.m_xNPC.uMobTargetCount, 1u);
    EXPECT_EQ(rxEnemy.m_xNPC.uMobAttackerCount, 1u);
    EXPECT_EQ(m_pxMember->m_auDialogue.back(), Mob::LINE_ATTACKING);
    EXPECT_TRUE(MobBits() & NPC::MOB_ACTING);
    EXPECT_FALSE(m_pxBrain->GetCapabilityFlags() & Rulk_Project_Brain::CAP_DRIVES_PHYSICS);
    // A timer starting at 0.3 strikes after 0.75 s (it must exceed 1.0),
    // then again only once it passes 1.0 once more, not on reaching it.
    pxMob->SetActionTimer(0.3f);
    std::vector<int> aiStrikes;
    for (int i = 1; i <= 9; ++i)
    {
        // Cleared each frame so that a strike is counted only in the update that raised it.
        m_pxBrain->SetCodeAnimFlags(0);
        pxMob->DoPerFrameUpdate(0.25f);
        EXPECT_TRUE(m_pxBrain->GetCodeAnimFlags() & (Mob::CODE_READY | Mob::CODE_MOB_ATTACK));
        if (m_pxBrain->GetCodeAnimFlags() & Mob::CODE_MOB_ATTACK)
            aiStrikes.push_back(i);
    }
    // From 0.3 the timer reads 1.05 at update 3 and strikes. It then restarts from zero: four
    // updates make exactly 1.0, which isn't enough, and the fifth, update 8, strikes. Carrying the
    // spare 0.05 over would have struck at 7.
    EXPECT_EQ(aiStrikes, (std::vector<int>{3, 8}));
    // Ending the order gives back both counts and says the task is done.
    pxMob->DoDeactivate();
    EXPECT_EQ(rxEnemy.m_xNPC.uMobTargetCount, 0u);
    EXPECT_EQ(rxEnemy.m_xNPC.uMobAttackerCount, 0u);
    EXPECT_EQ(m_pxMember->m_auDialogue.back(), Mob::LINE_TASK_COMPLETE);
    EXPECT_EQ(MobBits(), 0u);
    // 999 stands for no target.
    EXPECT_EQ(m_pxBrain->GetTargetGUID(), 999u);
    EXPECT_TRUE(m_pxBrain->GetCapabilityFlags() & Rulk_Project_Brain::CAP_DRIVES_PHYSICS);
}

TEST_F(MobOrders, OnlyTheTopMobLevelShootsFromAfar)
{
    struct Case
    {
        u32 uLevel;
        u32 uState;
        bool bRanged;
    };
    const Case axCases[] = {{1, Mob::STATE_WALKING, false}, {2, Mob::STATE_ATTACKING, true}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uLevel);
        m_xMob.m_uLevel = c.uLevel;
        // Bits left from the previous level would otherwise show up in the checks below.
        m_pxMember->m_xNPC.uFlags &= ~NPC::MOB_BITS;
        Enemy(500 + c.uLevel, 8.0f); // 6 away: beyond melee, within shooting range
        Mob* pxMob = Order(500 + c.uLevel);
        ASSERT_TRUE(pxMob->DoActivate());
        // Both levels begin by walking; only the first per-frame update decides whether the member
        // may shoot from where it stands.
        EXPECT_EQ(pxMob->GetState(), Mob::STATE_WALKING);
        pxMob->DoPerFrameUpdate(0.1f);
        EXPECT_EQ(pxMob->GetState(), c.uState);
        EXPECT_EQ((MobBits() & NPC::MOB_USES_RANGED) != 0, c.bRanged);
        EXPECT_EQ((MobBits() & NPC::MOB_AIMING) != 0, c.bRanged);
        pxMob->DoDeactivate();
    }
}

TEST_F(MobOrders, TargetsThatCannotBeFoughtEndTheOrder)
{
    // A dead NPC is still counted as a target until the order lets it go.
    AITest::Actor& rxDead = Enemy(500, 4.0f);
    rxDead.m_fHealth = 0.0f;
    Mob* pxMob = Order(500);
    EXPECT_EQ(rxDead.m_xNPC.uMobTargetCount, 1u);
    EXPECT_FALSE(pxMob->IsFinished());
    EXPECT_FALSE(pxMob->DoActivate());
    pxMob->ResetState();
    EXPECT_EQ(rxDead.m_xNPC.uMobTargetCount, 0u);
    pxMob->ResetState(); // never below 0
    EXPECT_EQ(rxDead.m_xNPC.uMobTargetCount, 0u);

    struct Case
    {
        const char* pszName;
        u32 uGUID;
        bool bFailed;
    };
    // With no health left the object counts as already destroyed: the order is finished, but as a
    // success.
    Object(600, 0, {5.0f, 0.0f, 0.0f}, 0.0f);
    const Case axCases[] = {{"nothing by that GUID", 12345, true}, {"a destroyed object", 600, false}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        Mob* pxOrder = Order(c.uGUID);
        // A failed order also reads as finished, so IsFailed is what separates the missing target
        // from the job already done.
        EXPECT_TRUE(pxOrder->IsFinished());
        EXPECT_EQ(pxOrder->IsFailed(), c.bFailed);
    }
}

TEST_F(MobOrders, AtItsSlotAMemberDoesWhatTheObjectAsks)
{
    struct Case
    {
        u32 uKind;
        u32 uState;
        u32 uLine;
        u32 uBits;
        u32 uAction;
    };
    // Kinds 1 and 3 share their line, bits and action and differ only in the state, which sets
    // when the building ends.
    const Case axCases[] = {
        {0, Mob::STATE_DESTROYING, Mob::LINE_DESTROYING, NPC::MOB_ACTING, Mob::CODE_MOB_ATTACK},
        {1, Mob::STATE_BUILDING, Mob::LINE_BUILDING, NPC::MOB_ACTING | NPC::MOB_BUILDING, Mob::CODE_MOB_BUILD},
        {3, Mob::STATE_BUILDING_TO_FULL, Mob::LINE_BUILDING, NPC::MOB_ACTING | NPC::MOB_BUILDING, Mob::CODE_MOB_BUILD},
        {2, Mob::STATE_WAITING, Mob::LINE_WAITING, NPC::MOB_WAITING, Mob::CODE_READY},
    };
    u32 uGUID = 600;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uKind);
        m_pxMember->m_xNPC.uFlags &= ~NPC::MOB_BITS;
        // The slot is where the member stands, so activation starts the work without a walk.
        Object(++uGUID, c.uKind, {2.0f, 0.0f, 0.0f});
        Mob* pxMob = Order(uGUID);
        EXPECT_TRUE(m_pxBrain->GetCapabilityFlags() & MobGetTo::CAP_OBJECT_TARGET);
        ASSERT_TRUE(pxMob->DoActivate());
        EXPECT_EQ(pxMob->GetState(), c.uState);
        EXPECT_TRUE(pxMob->GetMobFlags() & Mob::AT_SLOT);
        EXPECT_EQ(m_pxMember->m_auDialogue.back(), c.uLine);
        EXPECT_EQ(MobBits(), c.uBits);
        m_pxBrain->SetCodeAnimFlags(0);
        pxMob->DoPerFrameUpdate(0.1f);
        EXPECT_TRUE(m_pxBrain->GetCodeAnimFlags() & c.uAction);
        EXPECT_FALSE(pxMob->IsFinished());
        pxMob->DoDeactivate();
        // Deactivation must give the slot back as well as clear the capability flag.
        EXPECT_TRUE(m_xMob.Get(uGUID)->auMembers.empty());
        EXPECT_FALSE(m_pxBrain->GetCapabilityFlags() & MobGetTo::CAP_OBJECT_TARGET);
    }
}

TEST_F(MobOrders, ObjectOrdersEndWhenTheJobIsDone)
{
    MobWorld::Object& rxBuild = Object(601, 3, {2.0f, 0.0f, 0.0f});
    MobWorld::Object& rxWait = Object(602, 2, {2.0f, 0.0f, 0.0f});
    Mob* pxBuild = Order(601);
    ASSERT_TRUE(pxBuild->DoActivate());
    pxBuild->DoPerFrameUpdate(0.1f);
    EXPECT_FALSE(pxBuild->IsFinished());
    // Changed in the world, not in the order: the next update has to read the health again to see
    // 100 of 100.
    rxBuild.xObject.fHealth = 100.0f;
    pxBuild->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(pxBuild->IsFinished());
    Mob* pxWait = Order(602);
    ASSERT_TRUE(pxWait->DoActivate());
    rxWait.xObject.bWaitOver = true;
    pxWait->DoPerFrameUpdate(0.1f);
    EXPECT_TRUE(pxWait->IsFinished());
    // No free slot: the order cannot start.
    MobWorld::Object& rxFull = Object(603, 0, {2.0f, 0.0f, 0.0f});
    // AddMobMember now lists nobody, so GetMobSlot has no position to give.
    rxFull.bSlotFree = false;
    EXPECT_FALSE(Order(603)->DoActivate());
}

TEST_F(MobOrders, AMemberNudgedOffItsSlotWalksBack)
{
    Object(601, 1, {2.0f, 0.0f, 0.0f});
    Mob* pxMob = Order(601);
    ASSERT_TRUE(pxMob->DoActivate());
    ASSERT_EQ(pxMob->GetState(), Mob::STATE_BUILDING);
    // 1.0 off (1.0 squared, under 2.0) keeps it at work; 1.5 off sends it back.
    m_pxMember->Place({3.0f, 0.0f, 0.0f});
    pxMob->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxMob->GetState(), Mob::STATE_BUILDING);
    // 3.5 - 2.0 is 1.5, or 2.25 squared, which is over 2.0.
    m_pxMember->Place({3.5f, 0.0f, 0.0f});
    pxMob->DoPerFrameUpdate(0.1f);
    EXPECT_EQ(pxMob->GetState(), Mob::STATE_WALKING);
    EXPECT_FALSE(pxMob->GetMobFlags() & Mob::AT_SLOT);
    // The walk back runs as a child behaviour of the order.
    EXPECT_NE(pxMob->GetFirstChild(), nullptr);
    EXPECT_EQ(MobBits() & NPC::MOB_ACTING, 0u);
    // It arrives, stands on the slot within the tight tolerance and builds again.
    for (int i = 0; i < 400 && pxMob->GetState() == Mob::STATE_WALKING; ++i)
    {
        pxMob->DoPerFrameUpdate(1.0f / 60.0f);
        Walk(*m_pxMember, 0.05f);
    }
    EXPECT_EQ(pxMob->GetState(), Mob::STATE_BUILDING);
    // 0.1 squared is about 0.32 away, far tighter than the 1.41 that sends a member off again, so
    // small nudges don't set it walking at once.
    EXPECT_LE(GameAITest::FlatDistanceSqForTest(Pos(*m_pxMember), {2.0f, 0.0f, 0.0f}), 0.1f);
}

TEST_F(MobOrders, WalksAroundBlockedWaypointsAtEitherEnd)
{
    struct Case
    {
        const char* pszName;
        std::vector<u16> auBlocked;
        bool bObject;
        bool bPlanned;
        u16 uLast;
        // The entry after the member's own waypoint (0xFFFF: not checked).
        u16 uSecond;
    };
    // Waypoints 2 apart along x (waypoint 0 first among 1's links); the
    // member stands in waypoint 1, the goal lies in waypoint 6.
    const Case axCases[] = {
        {"open", {}, true, true, 6, 0xFFFF},
        {"a slot inside its object's blocked waypoint", {6}, true, true, 5, 0xFFFF},
        {"a blocked waypoint with every neighbour blocked", {5, 6, 7}, true, false, 0, 0},
        {"a member standing in a blocked waypoint", {1}, false, true, 6, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        LevelChunkWriter::Navigation xNavigation = NavigationWriter::Grid(10, 1, 2.0f);
        for (u16 u : c.auBlocked)
            xNavigation.xWaypoints[u].uWord |= Rulk_Project_Behaviour_Shared_GetToPosition::WAYPOINT_BLOCKED;
        // The blocked bits are part of the loaded data, so each case drops the previous grid,
        // SetUp's included, and loads its own.
        Orvan_AI_Navigation_System::Reset();
        ASSERT_EQ(NavigationWriter::Load(xNavigation), 1);
        m_pxMember->Place({2.0f, 0.0f, 0.0f});
        // No order is made here to set the flag, so it is set by hand; this overwrites all the
        // other capability flags.
        m_pxBrain->SetCapabilityFlags(c.bObject ? MobGetTo::CAP_OBJECT_TARGET : 0);
        // x = 12.3 lies in waypoint 6, centred on 12. When 6 is blocked the route ends at 5,
        // although 7's centre is nearer the goal: along a single row, 7 can only be reached
        // through 6.
        MobGetTo* pxWalk = Make<MobGetTo>(1017, Request({12.3f, 0.0f, 0.0f}));
        ASSERT_NE(pxWalk, nullptr);
        ASSERT_EQ(pxWalk->DoActivate(), c.bPlanned);
        if (!c.bPlanned)
            continue;
        const int iLength = pxWalk->GetRouteLengthInEntries();
        ASSERT_GT(iLength, 0);
        EXPECT_EQ(pxWalk->GetRouteEntry(0), 1);
        EXPECT_EQ(pxWalk->GetRouteEntry(iLength - 1), c.uLast);
        if (c.uSecond != 0xFFFF)
        {
            // From a blocked waypoint the route first steps to 0, the first link of 1, even though
            // the goal lies the other way.
            EXPECT_EQ(pxWalk->GetRouteEntry(1), c.uSecond);
        }
        pxWalk->DoDeactivate();
    }
}
