/*
 * Tests the game's own brain on a single NPC: its pool of behaviours, its answers to messages, its
 * saved record, and the decisions it takes about ranges, dodging, blocking and movement. Orders go
 * in through DoHandleMessage or a direct call, and the results are read from the brain's flag
 * words, from the actor's body and driven velocity, or from the client half that the world finds
 * under the NPC's GUID. Most tests are tables of cases run on one brain, so each row first sets
 * again whatever an earlier row may have changed.
 */
#include "ai/core/Rulk_Behaviour_Manager.h"
#include "ai/core/Rulk_Project_System.h"
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneNode.h"
#include "engine/core/Orvan_Mempool.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "tests/ai/core/AITestSupport.h"

using AITest::Payload;
using RPB = Rulk_Project_Brain;

namespace
{
constexpr float PI = 3.14159265f;

class GameBrain : public AITest::Fixture
{
protected:
    // An NPC at the origin facing +z with a brain and a client half.
    AITest::Actor& NPC(u32 uGUID = 4000)
    {
        AITest::Actor& rxNPC = MakeActor(uGUID);
        rxNPC.MakeBrain();
        // The world looks up the client half by GUID. Every NPC made here gets the same m_xClient,
        // so a second one in a test would share its state.
        m_xWorld.m_xClients[uGUID] = &m_xClient;
        return rxNPC;
    }
    static bool Send(RPB& rxBrain, u16 uType, const Payload& xPayload = {})
    {
        return AITest::Deliver(xPayload.Make(uType), [&](Orvan_Message* m) { return rxBrain.DoHandleMessage(m); });
    }

    AITest::Client m_xClient;
};

// For vectors that have been through a rotation, where sines and cosines leave small rounding
// errors that an exact comparison would reject.
void ExpectNear(const Orvan_Vector_3& a, const Orvan_Vector_3& b, float fTolerance = 1.0e-4f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}
} // namespace

TEST_F(GameBrain, ThePoolHoldsOneHundredAndTwentyEightBehaviours)
{
    RPB& rxBrain = *NPC().m_pxBrain;
    Orvan_Mempool* pxPool = RPB::s_pxBehaviourMempool;
    ASSERT_NE(pxPool, nullptr);
    // Type 6 names nothing: no slot is taken.
    EXPECT_EQ(rxBrain.CreateBehaviour(6, nullptr), nullptr);
    EXPECT_EQ(pxPool->GetInUse(), 0u);
    std::vector<Rulk_Behaviour*> axMade;
    // Types 1 to 4 in turn, so the limit holds for the pool as a whole and not for each type. The
    // request after the last slot gets null.
    for (u32 i = 0; i < RPB::POOL_SLOTS; ++i)
        axMade.push_back(rxBrain.CreateBehaviour(1 + i % 4, nullptr));
    EXPECT_EQ(std::count(axMade.begin(), axMade.end(), nullptr), 0);
    EXPECT_EQ(rxBrain.CreateBehaviour(1, nullptr), nullptr);
    // A freed slot is the next one given.
    void* pFreed = axMade[40];
    rxBrain.DestroyBehaviour(axMade[40]);
    EXPECT_EQ(axMade[40], nullptr);
    axMade[40] = rxBrain.CreateBehaviour(5, nullptr);
    EXPECT_EQ(static_cast<void*>(axMade[40]), pFreed);
    EXPECT_EQ(axMade[40]->GetType(), 5u);
    // The loop variable has to be a reference, since DestroyBehaviour takes the pointer by
    // reference and clears it.
    for (Rulk_Behaviour*& p : axMade)
        rxBrain.DestroyBehaviour(p);
    EXPECT_EQ(pxPool->GetInUse(), 0u);
}

TEST_F(GameBrain, APauseDuringCutsceneControlIsOnlyRecorded)
{
    RPB& rxBrain = *NPC().m_pxBrain;
    // The NPC is the first actor made, so it is entry 0. Being in a mob decides which standing
    // flag the pause sets at the end.
    m_axActors[0]->m_bInMob = true;
    // This word and the one that ends the control, 0x40000000, differ only in bit 31: set, it
    // takes control and hides the client half; clear, it gives both back.
    EXPECT_TRUE(Send(rxBrain, RPB::MSG_CUTSCENE_CONTROL, Payload().U32(0xC0000000u)));
    EXPECT_TRUE(rxBrain.GetCapabilityFlags() & RPB::CAP_CUTSCENE_CONTROL);
    EXPECT_FALSE(rxBrain.IsPaused());
    EXPECT_TRUE(m_xClient.m_bInvisible);
    EXPECT_TRUE(Send(rxBrain, RPB::MSG_PAUSE, Payload().U32(0).U8(1)));
    EXPECT_FALSE(rxBrain.IsPaused());
    EXPECT_TRUE(rxBrain.GetCapabilityFlags() & RPB::CAP_CUTSCENE_PAUSE_REQUEST);
    // When the cutscene lets go the recorded pause is taken, standing still.
    EXPECT_TRUE(Send(rxBrain, RPB::MSG_CUTSCENE_CONTROL, Payload().U32(0x40000000u)));
    EXPECT_TRUE(rxBrain.IsPaused());
    EXPECT_FALSE(rxBrain.GetCapabilityFlags() & RPB::CAP_CUTSCENE_CONTROL);
    EXPECT_FALSE(m_xClient.m_bInvisible);
    EXPECT_EQ(rxBrain.GetCodeAnimFlags(), RPB::CODE_STAND_IN_MOB);
}

TEST_F(GameBrain, ModeMessagesWaitForTheLadder)
{
    RPB& rxBrain = *NPC().m_pxBrain;
    struct Case
    {
        bool bOnLadder;
        u32 uWord;
        u32 uMode;
    };
    const u32 uStart = RPB::MODE_MAY_MOVE | RPB::MODE_FOLLOW_OPTION;
    // The word replaces the movement and fire flags, but the follow option survives and stray low
    // bits such as 0x1234 are dropped. On the ladder nothing changes, although the message still
    // counts as taken.
    const Case axCases[] = {
        {false, RPB::MODE_MAY_FIRE | 0x1234u, RPB::MODE_MAY_FIRE | RPB::MODE_FOLLOW_OPTION},
        {false, 0u, RPB::MODE_FOLLOW_OPTION},
        {true, 0u, uStart},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uWord);
        rxBrain.SetModeFlags(uStart);
        m_xClient.m_bHasMove = c.bOnLadder;
        // Set in every row, but it only matters when m_bHasMove says that there is a move; that is
        // what turns the ladder on and off here.
        m_xClient.m_xMove.uHash = 0xC7774864u;
        EXPECT_TRUE(Send(rxBrain, RPB::MSG_MODE, Payload().U32(c.uWord)));
        EXPECT_EQ(rxBrain.GetModeFlags(), c.uMode);
    }
}

TEST_F(GameBrain, MobOrders)
{
    RPB& rxBrain = *NPC().m_pxBrain;
    // Nothing to order yet.
    EXPECT_FALSE(rxBrain.HandleMobOrder(5000));
    ASSERT_TRUE(rxBrain.PushNewBehaviour(5, nullptr));
    rxBrain.SetTargetGUID(5000);
    const u32 uInUse = Orvan_Network::GetMessagesInUse();
    // 5000 is already the target, so the order is refused. 5001 is a new one and is accepted, and
    // the message count shows that neither call leaves a message behind.
    EXPECT_FALSE(rxBrain.HandleMobOrder(5000));
    EXPECT_TRUE(rxBrain.HandleMobOrder(5001));
    EXPECT_EQ(Orvan_Network::GetMessagesInUse(), uInUse);
}

TEST_F(GameBrain, SavedModeFlagsByVersion)
{
    RPB& rxBrain = *NPC().m_pxBrain;
    rxBrain.SetGamesceneNodeGUID(7100);
    rxBrain.SetGuardZoneGUID(7200);
    rxBrain.SetModeFlags(RPB::MODE_MAY_FIRE);
    std::vector<u8> xRecord = Orvan_EntityRecord::Build([&](Orvan_RecordCodec& c) { rxBrain.DescribeRecord(c); });
    // The record starts with its version as a big-endian word. The loop overwrites just that word,
    // so both cases read otherwise identical bytes.
    ASSERT_EQ(Orvan_BE_ReadU32(xRecord.data()), 5u);
    struct Case
    {
        u32 uVersion;
        u32 uMode;
    };
    // Reading version 4 adds the follow option to the saved flags, while version 5 takes the flags
    // as they were written.
    for (const Case& c : {Case{5, RPB::MODE_MAY_FIRE}, Case{4, RPB::MODE_MAY_FIRE | RPB::MODE_FOLLOW_OPTION}})
    {
        SCOPED_TRACE(c.uVersion);
        Orvan_BE_WriteU32(xRecord.data(), c.uVersion);
        RPB xLoaded(nullptr);
        xLoaded.Initialise();
        // Cleared first, so that the flags found after reading can only come from the record.
        xLoaded.SetModeFlags(0);
        Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xRecord.data(), xRecord.data() + xRecord.size());
        xLoaded.DescribeRecord(xReader);
        EXPECT_TRUE(xReader.Ok());
        EXPECT_EQ(xLoaded.GetModeFlags(), c.uMode);
        EXPECT_EQ(xLoaded.GetGamesceneNodeGUID(), 7100u);
        EXPECT_EQ(xLoaded.GetGuardZoneGUID(), 7200u);
        xLoaded.Shutdown();
    }
}

TEST_F(GameBrain, AttackRangesAreRaisedByTheReachOfLowerAttacks)
{
    AITest::Actor& rxNPC = NPC();
    RPB& rxBrain = *rxNPC.m_pxBrain;
    const float afMin[] = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f};
    const float afMax[] = {2.0f, 6.0f, 8.0f, 15.0f, 20.0f};
    for (int i = 0; i < Rulk_Project_NPCState::WEAPON_KINDS; ++i)
    {
        rxNPC.m_xNPC.axWeapons[i].fMinRange = afMin[i];
        rxNPC.m_xNPC.axWeapons[i].fMaxRange = afMax[i];
    }
    struct Case
    {
        int iKind;
        u32 uCapabilities;
        u32 uMode;
        float fMin, fMax;
    };
    const u32 MD = RPB::CAP_MELEE | RPB::CAP_DASH;
    // With MODE_MAY_MOVE the minimum of kind 3 rises from 3 to 6, the maximum of kind 1; the 8 of
    // kind 2 does not count under those capabilities. With MODE_MAY_FIRE and the same capabilities
    // it stays 3, yet CAP_RANGED raises kind 4 from 4 to 15 in that mode. Kind 0 has nothing below
    // it. Kinds 5 and -1 lie outside the table and give 0 for both ends.
    const Case axCases[] = {
        {3, MD, RPB::MODE_MAY_FIRE, 3.0f, 15.0f},
        {3, MD, RPB::MODE_MAY_MOVE, 6.0f, 15.0f},
        {0, MD, RPB::MODE_MAY_MOVE, 0.0f, 2.0f},
        {1, RPB::CAP_MELEE, RPB::MODE_MAY_MOVE, 2.0f, 6.0f},
        {4, RPB::CAP_RANGED | RPB::CAP_BERSERK, RPB::MODE_MAY_FIRE, 15.0f, 20.0f},
        {2, RPB::CAP_BERSERK, RPB::MODE_MAY_MOVE, 2.0f, 8.0f},
        {5, MD, RPB::MODE_MAY_MOVE, 0.0f, 0.0f},
        {-1, MD, RPB::MODE_MAY_MOVE, 0.0f, 0.0f},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.iKind);
        rxBrain.SetCapabilityFlags(c.uCapabilities);
        rxBrain.SetModeFlags(c.uMode);
        // Starting from -1 shows that both values are written even for a kind outside the table.
        float fMin = -1.0f, fMax = -1.0f;
        rxBrain.GetAttackRange(c.iKind, fMin, fMax);
        EXPECT_EQ(fMin, c.fMin);
        EXPECT_EQ(fMax, c.fMax);
    }
}

TEST_F(GameBrain, DodgingPlayersHeadingAtTheNPC)
{
    RPB& rxBrain = *NPC().m_pxBrain;
    AITest::Actor& rxPlayer = MakeActor(5000, {0.0f, 0.0f, 0.0f}, 0x8009);
    AITest::Actor& rxBall = MakeActor(5001, {0.0f, 0.0f, 0.0f}, 0x800A);
    rxPlayer.m_uControllingGUID = rxBall.m_uControllingGUID = 1;
    rxBall.m_uBallState = 4;
    struct Case
    {
        bool bBall;
        Orvan_Vector_3 xFrom, xVelocity;
        bool bDodge;
    };
    // At speed 5 the ball is dodged from 9 away, but the walking player not yet from 6. The ball
    // at speed 15 is not dodged. Sideways the limit lies between 1.4 and 1.6, a height difference
    // of 0.5 does not matter, and a player moving away is ignored.
    const Case axCases[] = {
        {true, {1.0f, 0.0f, -9.0f}, {0.0f, 0.0f, 5.0f}, true},
        {false, {1.0f, 0.0f, -6.0f}, {0.0f, 0.0f, 5.0f}, false},
        {true, {1.0f, 0.0f, -9.0f}, {0.0f, 0.0f, 15.0f}, false},
        {false, {1.6f, 0.0f, -3.0f}, {0.0f, 0.0f, 5.0f}, false},
        {false, {1.4f, 0.0f, -3.0f}, {0.0f, 0.0f, 5.0f}, true},
        {false, {1.4f, 0.5f, -3.0f}, {0.0f, 0.0f, 5.0f}, true},
        {false, {1.0f, 0.0f, -3.0f}, {0.0f, 0.0f, -5.0f}, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.xFrom.x + 10.0f * c.xFrom.z);
        AITest::Actor& rxMover = c.bBall ? rxBall : rxPlayer;
        // Only the mover of this row is listed, so the other one, still standing where an earlier
        // row left it, cannot cause a dodge.
        m_xWorld.m_apxPlayers = {&rxMover};
        rxMover.Place(c.xFrom);
        rxMover.m_xVelocity = c.xVelocity;
        Orvan_Vector_3 xWay = {0.0f, 0.0f, 0.0f};
        // The mover passes on the +x side of the NPC, so the way out is straight towards -x, with
        // length 1. The ASSERT stops the test before the direction is looked at if the answer
        // itself is wrong.
        ASSERT_EQ(rxBrain.NeedToDodge(xWay, false), c.bDodge);
        if (c.bDodge)
            ExpectNear(xWay, {-1.0f, 0.0f, 0.0f});
    }
    // Only dangerous players: the walking one no longer counts.
    rxPlayer.Place({1.0f, 0.0f, -3.0f});
    rxPlayer.m_xVelocity = {0.0f, 0.0f, 5.0f};
    m_xWorld.m_apxPlayers = {&rxPlayer};
    Orvan_Vector_3 xWay;
    EXPECT_TRUE(rxBrain.NeedToDodge(xWay, false));
    EXPECT_FALSE(rxBrain.NeedToDodge(xWay, true));
    // A player the AI runs is never dodged, nor one without bit 31 of mode.
    rxPlayer.m_uControllingGUID = 999;
    EXPECT_FALSE(rxBrain.NeedToDodge(xWay, false));
    rxPlayer.m_uControllingGUID = 1;
    rxBrain.SetModeFlags(0);
    EXPECT_FALSE(rxBrain.NeedToDodge(xWay, false));
}

TEST_F(GameBrain, MeleeBlocking)
{
    AITest::Actor& rxNPC = NPC();
    RPB& rxBrain = *rxNPC.m_pxBrain;
    rxNPC.m_xNPC.axWeapons[Rulk_Project_NPCState::WEAPON_MELEE].fMaxRange = 1.0f;
    struct Case
    {
        float fDistance, fHeading, fChance, fStun;
        bool bBlocks;
    };
    // The first row blocks, and each other row changes one thing that prevents it. The weapon
    // reaches 1.0, yet an attacker at 1.5 is still blocked and one at 2.5 is not. A heading of PI
    // turns the attacker towards the NPC, and 0 turns it away. Chances of 100 and 0 keep luck out
    // of the result.
    const Case axCases[] = {
        {1.5f, PI, 100.0f, 0.0f, true},  {1.5f, 0.0f, 100.0f, 0.0f, false}, {2.5f, PI, 100.0f, 0.0f, false},
        {1.5f, PI, 100.0f, 1.0f, false}, {1.5f, PI, 0.0f, 0.0f, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.fDistance + c.fHeading + c.fChance + c.fStun);
        // A successful block sets this on the actor, so it is reset before each row.
        rxNPC.m_bBlocking = false;
        rxNPC.m_fStun = c.fStun;
        rxBrain.SetBlockChance(c.fChance);
        Orvan_Matrix_3x3 xAttacker;
        Orvan_Euler_3(0.0f, c.fHeading, 0.0f).ToMatrix(xAttacker);
        EXPECT_EQ(rxBrain.CheckForMeleeBlocking({0.0f, 0.0f, c.fDistance}, xAttacker), c.bBlocks);
        EXPECT_EQ(rxNPC.m_bBlocking, c.bBlocks);
    }
}

TEST_F(GameBrain, StandingStill)
{
    AITest::Actor& rxNPC = NPC();
    RPB& rxBrain = *rxNPC.m_pxBrain;
    struct Case
    {
        bool bInMob, bDrives;
        u32 uFlags;
        float fSpeedAfter;
    };
    for (const Case& c : {Case{true, true, 16, 0.0f}, Case{false, true, 2, 0.0f}, Case{true, false, 16, 3.0f},
                          Case{false, false, 2, 3.0f}})
    {
        SCOPED_TRACE(c.uFlags + (c.bDrives ? 100 : 0));
        rxNPC.m_bInMob = c.bInMob;
        rxBrain.SetCapabilityFlags(c.bDrives ? RPB::CAP_DRIVES_PHYSICS : 0);
        rxNPC.m_xDriven = {3.0f, 0.0f, 0.0f};
        // A flag that neither result contains: standing still must replace the whole word, not add
        // to it.
        rxBrain.SetCodeAnimFlags(0x80);
        rxBrain.StandStill();
        EXPECT_EQ(rxBrain.GetCodeAnimFlags(), c.uFlags);
        // The driven velocity is stopped only when the brain drives the physics; otherwise the 3.0
        // is left alone.
        EXPECT_EQ(rxNPC.m_xDriven.x, c.fSpeedAfter);
    }
}

TEST_F(GameBrain, TheBodyFollowsTheClientsMoveOrRootMotion)
{
    AITest::Actor& rxNPC = NPC();
    RPB& rxBrain = *rxNPC.m_pxBrain;
    struct Case
    {
        const char* pszName;
        bool bMove;
        u32 uMoveFlags;
        bool bRoot, bStrafing;
        u32 uMode;
        Orvan_Vector_3 xVelocity;
    };
    // A move with the velocity flag drives the body at the move's velocity; without the flag it
    // places the body and leaves no velocity. Root motion is used when there is no move. With
    // neither, the body is stopped, but a brain that may not move leaves the old velocity of 7
    // untouched.
    const Case axCases[] = {
        {"move velocity", true, Rulk_Project_ClientActor::MOVE_FLAG_VELOCITY, false, false, RPB::MODE_MAY_MOVE,
         {0.0f, 0.0f, 3.0f}},
        {"move position", true, 0, false, false, RPB::MODE_MAY_MOVE, {0.0f, 0.0f, 0.0f}},
        {"root motion", false, 0, true, false, RPB::MODE_MAY_MOVE, {2.0f, 0.0f, 0.0f}},
        {"strafe", false, 0, true, true, RPB::MODE_MAY_MOVE, {0.0f, 0.0f, -2.0f}},
        {"nothing", false, 0, false, false, RPB::MODE_MAY_MOVE, {0.0f, 0.0f, 0.0f}},
        {"may not move", true, Rulk_Project_ClientActor::MOVE_FLAG_VELOCITY, false, false, 0, {7.0f, 0.0f, 0.0f}},
    };
    m_xClient.m_xMove.xVelocity = {0.0f, 0.0f, 3.0f};
    m_xClient.m_xMove.xPosition = {5.0f, 0.0f, 5.0f};
    m_xClient.m_xRootMotion = {0.0f, 0.0f, 2.0f};
    m_xClient.m_fStrafeHeading = PI;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // A heading of half PI turns local +z into world +x, so root motion of (0, 0, 2) must
        // drive the body at (2, 0, 0). When strafing, the strafe heading of PI is used in its
        // place and gives (0, 0, -2).
        rxNPC.Place({0.0f, 0.0f, 0.0f}, 0.5f * PI);
        rxNPC.m_xDriven = {7.0f, 0.0f, 0.0f};
        m_xClient.m_bHasMove = c.bMove;
        m_xClient.m_xMove.uFlags = c.uMoveFlags;
        m_xClient.m_xMove.xOrientation = rxNPC.GetBody().GetOrientation();
        m_xClient.m_bHasRootMotion = c.bRoot;
        m_xClient.m_bStrafing = c.bStrafing;
        rxBrain.SetModeFlags(c.uMode);
        rxBrain.DoPerFrameUpdate(1.0f / 60.0f);
        ExpectNear(rxNPC.m_xDriven, c.xVelocity);
        if (c.bMove && !c.uMoveFlags)
            ExpectNear(rxNPC.GetBody().GetPosition(), {5.0f, 0.0f, 5.0f});
    }
    // Without a client half nothing is driven.
    m_xWorld.m_xClients.clear();
    // The last row took away the right to move, which alone would leave the 7 untouched. Giving it
    // back makes the absent client half the only reason.
    rxBrain.SetModeFlags(RPB::MODE_MAY_MOVE);
    rxBrain.DoPerFrameUpdate(1.0f / 60.0f);
    ExpectNear(rxNPC.m_xDriven, {7.0f, 0.0f, 0.0f});
}

TEST_F(GameBrain, GamesceneTeleportPlacesTheActorOnTheNode)
{
    AITest::Actor& rxNPC = NPC();
    Orvan_ServerNode_GamesceneNode* pxNode = new Orvan_ServerNode_GamesceneNode(7000);
    pxNode->SetPosition({3.0f, 1.0f, -2.0f});
    // The node is named by its GUID in the second word. The message is taken even when no such
    // node exists, as the second send shows.
    EXPECT_TRUE(Send(*rxNPC.m_pxBrain, RPB::MSG_GAMESCENE_TELEPORT, Payload().U32(0).U32(7000)));
    ExpectNear(rxNPC.GetBody().GetPosition(), {3.0f, 1.0f, -2.0f});
    // An unknown node moves nothing.
    EXPECT_TRUE(Send(*rxNPC.m_pxBrain, RPB::MSG_GAMESCENE_TELEPORT, Payload().U32(0).U32(7001)));
    ExpectNear(rxNPC.GetBody().GetPosition(), {3.0f, 1.0f, -2.0f});
}

TEST_F(GameBrain, PlayerCombatIsAHostileNPCsCombatOrGamesceneTarget)
{
    AITest::Actor& rxNPC = NPC();
    RPB& rxBrain = *rxNPC.m_pxBrain;
    // The check is a static call that is given no brain, so the NPC has to be in the world's list
    // to be found.
    m_xWorld.m_apxNPCs = {&rxNPC};
    rxNPC.SetHostileTo(0);
    ASSERT_TRUE(rxBrain.PushNewBehaviour(5, nullptr));
    struct Case
    {
        bool bHostile;
        u32 uTarget, uCapabilities;
        bool bEngaged;
    };
    // The first row meets every condition and each later row breaks exactly one: the target, the
    // capability, then the hostility. So none of the three can be left out.
    const Case axCases[] = {
        {true, 5000, RPB::CAP_GAMESCENE_COMBAT, true},
        {true, 999, RPB::CAP_GAMESCENE_COMBAT, false},
        {true, 5000, 0, false},
        {false, 5000, RPB::CAP_GAMESCENE_COMBAT, false},
    };
    for (const Case& c : axCases)
    {
        // Entry 0 is the relation to allegiance 0: 2 is hostile, 1 is not.
        rxNPC.m_auRelations[0] = c.bHostile ? 2 : 1;
        rxBrain.SetTargetGUID(c.uTarget);
        rxBrain.SetCapabilityFlags(c.uCapabilities);
        EXPECT_EQ(Rulk_Project_System::IsEngagedInPlayerCombat(), c.bEngaged);
    }
}
