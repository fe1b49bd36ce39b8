// Trune through the real game loop on a level that starts her: the recruit
// arc, the orders to the mob, the horn her client half blows when a recruit
// or order comes back, Wibb's hand-over and take-back with the control and
// allegiance changes on the server, the carried Wibb's animations, the mob
// across a level transition, and her HUD.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/characters/Dosk_ClientEntity_Trune.h"
#include "game/characters/Dosk_ServerEntity_Trune.h"
#include "game/characters/Dosk_ServerEntity_Wibb.h"
#include "game/characters/Dosk_Trune_Message.h"
#include "game/core/Dosk_TransitionData.h"
#include "game/frontend/Dosk_Character_HUD.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "game/objects/Dosk_ServerEntity_DestructibleObject.h"
#include "tests/engine/entity/LevelEntityTestSupport.h"
#include "tests/support/GameLoopHarness.h"
#include "tools/ObjectChunkWriter.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
typedef Dosk_ClientEntity_Trune C;
typedef Dosk_ServerEntity_Trune S;
typedef Dosk_Trune_Messages M;
typedef Dosk_ServerEntity_DestructibleObject D;
constexpr float PI = 3.14159265f;
// NPC GUIDs count up from here, while the objects made in the tests start at 310000, so the two
// ranges do not meet as long as a test adds fewer than 10000 NPCs.
constexpr u32 FIRST_NPC = 300000;

// An NPC of the level, placed, alive and active, with the state bits given.
class TestNpc : public Dosk_ServerActor_NPC
{
public:
    // Both entity bases above the NPC class are named here because they are virtual bases, which
    // the most derived class has to construct itself. All three get the same GUID.
    TestNpc(u32 uGUID, const Orvan_Vector_3& xAt, u32 uStateBits, u32 uSkin)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_NPC(uGUID)
    {
        // Or'ed in rather than assigned, so bits the base constructors set are kept.
        m_uStateFlags |= uStateBits;
        SetHealth(100.0f);
        InitialisePosition(xAt);
        SetSkinHash(uSkin);
    }
    void Place(const Orvan_Vector_3& xAt) { InitialisePosition(xAt); }
};

// Starts the game loop on a level written for Trune and gives the tests both of her halves. Tests
// act on the server half, directly or through Deliver, and then look at either half, running
// frames where a result needs time to arrive. NPCs are placed relative to m_xAt, which SetUp reads
// once.
class TruneTest : public GameLoopHarness
{
protected:
    void SetUp() override
    {
        GameLoopHarness::SetUp();
        // The level has to be on the disc before EnterLevel asks for it. Both calls name the same
        // file, one with a forward slash and one with a backslash.
        m_xDisc.Write("envs/TruneLevel.vela", DemoDisc_MakeLevel(S::CLASS_TRUNE));
        EnterLevel("envs\\TruneLevel.vela");
        Dosk_PlayerUpgrades::Initialise();
        Frames(30);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use both
        // halves without checking them again.
        ASSERT_NE(Trune(), nullptr);
        ASSERT_NE(ServerTrune(), nullptr);
        // Facing +z where she stands.
        const Orvan_Matrix_3x3 I(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
        // Her position is read first and handed back to the teleport, so only her orientation
        // changes. With the identity matrix an NPC offset of +z is straight ahead of her and x is
        // to her side.
        m_xAt = ServerTrune()->GetPosition();
        ServerTrune()->TeleportTo(m_xAt, I, false);
    }
    // Looked up by GUID on each call, so no test holds on to a pointer across frames.
    static C* Trune() { return C::s_xList.FindLive(CHARACTER); }
    static S* ServerTrune() { return S::s_xList.FindLive(CHARACTER); }
    TestNpc* AddNpc(const Orvan_Vector_3& xOffset, u32 uBits = S::STATE_ACTIVE | S::STATE_MOBABLE, u32 uSkin = 0x51)
    {
        // GoogleTest builds a new fixture for each test, so the count restarts and the first NPC
        // of a test is always 300000, the next 300001.
        return new TestNpc(FIRST_NPC + m_uNpcs++, m_xAt + xOffset, uBits, uSkin);
    }
    // A message with the payload straight to a half, sent by the level.
    template <class T> static bool Deliver(T* pxTo, u16 uType, const std::vector<u8>& xPayload)
    {
        Orvan_Message* pxMessage =
            Orvan_Network::CreateMessage(uType, static_cast<unsigned int>(xPayload.size()), 0, nullptr);
        for (size_t i = 0; i < xPayload.size(); ++i)
            pxMessage->GetData()[i] = xPayload[i];
        pxMessage->uSender = 999;
        pxMessage->uDestination = CHARACTER;
        // The half handles the message inside this call, without a frame. That is why tests can
        // check immediate effects right after Deliver. The result is kept because the message is
        // destroyed before returning.
        const bool bTaken = pxTo->HandleMessage(pxMessage);
        Orvan_Network::DestroyMessage(pxMessage);
        return bTaken;
    }
    // A payload of one big-endian word, as the messages carry GUIDs: 999 becomes the bytes 00 00
    // 03 E7.
    static std::vector<u8> Word(u32 u)
    {
        std::vector<u8> x(4);
        Orvan_BE_WriteU32(x.data(), u);
        return x;
    }
    // A destructible object of the task as the level makes it.
    static D* AddObject(u32 uGUID, u32 uTask, u32 uSettings = D::DEFAULT_SETTINGS, float fHealth = 10.0f)
    {
        ObjectChunkWriter::Destructible x;
        x.xPhysics.xObject.fHealth = fHealth;
        // The maximum stays at 10 whatever health is asked for, so a health of 0 gives an object
        // that has none left rather than one that never had any.
        x.xPhysics.fMaxHealth = 10.0f;
        x.uSettings = uSettings;
        x.uMobTask = uTask;
        LevelTest::ProcessEntity(0, uGUID, D::CLASS_ID, ObjectChunkWriter::DestructibleBuffer(x));
        return D::s_xList.FindLive(uGUID);
    }
    // Keeps the order of the mob list, which several tests rely on: a recruit goes to the front, a
    // member loaded from a record to the end.
    static std::vector<u32> MemberGuids()
    {
        std::vector<u32> x;
        for (const Dosk_ServerActor_NPC* p : ServerTrune()->GetMobMembers())
            x.push_back(p->GetGUID());
        return x;
    }

    Orvan_Vector_3 m_xAt{0.0f, 0.0f, 0.0f};
    u32 m_uNpcs = 0;
};
} // namespace

TEST_F(TruneTest, TheRecruitArcTakesWillingNpcsStrictlyInsideIt)
{
    // The angle is measured from +z towards +x on the ground plane. Arc(67.3, 5) is about (4.61,
    // 0, 1.93), and a negative angle falls on the -x side.
    const auto Arc = [](float fDegrees, float fDistance) {
        const float a = fDegrees * PI / 180.0f;
        return Orvan_Vector_3(std::sin(a) * fDistance, 0.0f, std::cos(a) * fDistance);
    };
    struct Case
    {
        const char* pszName;
        Orvan_Vector_3 xOffset;
        u32 uBits;
        bool bDazed;
        bool bJoins;
    };
    constexpr u32 WILLING = S::STATE_ACTIVE | S::STATE_MOBABLE;
    // Each refused NPC fails for one reason: those refused for their state all stand well inside
    // the arc. The half angle is bracketed between 67.3 and 67.7 degrees, once on each side of
    // her. The one high above is only sqrt(16 + 2.25) = 4.27 away and dead ahead on the ground,
    // but its line is about 69.4 degrees off +z, so its height alone keeps it out. The dazed case
    // must stay last, because the end of the test takes it with back().
    const Case axCases[] = {
        {"straight ahead", {0.0f, 0.0f, 5.0f}, WILLING, false, true},
        {"just inside the radius", {0.0f, 0.0f, 9.99f}, WILLING, false, true},
        {"on the radius", {0.0f, 0.0f, 10.0f}, WILLING, false, false},
        {"inside the half angle", Arc(67.3f, 5.0f), WILLING, false, true},
        {"outside the half angle", Arc(-67.7f, 5.0f), WILLING, false, false},
        {"behind", {0.0f, 0.0f, -3.0f}, WILLING, false, false},
        {"high above narrows the arc", {0.0f, -4.0f, 1.5f}, WILLING, false, false},
        {"not mobable", {1.0f, 0.0f, 4.0f}, S::STATE_ACTIVE, false, false},
        {"inactive", {-1.0f, 0.0f, 4.0f}, S::STATE_MOBABLE, false, false},
        {"already in a mob", {2.0f, 0.0f, 4.0f}, WILLING | S::STATE_IN_MOB, false, false},
        {"transitional", {-2.0f, 0.0f, 4.0f}, WILLING | S::STATE_TRANSITIONAL_MOB, false, false},
        {"dazed", {0.5f, 0.0f, 6.0f}, WILLING, true, false},
    };
    std::vector<TestNpc*> apxNpcs;
    for (const Case& x : axCases)
    {
        apxNpcs.push_back(AddNpc(x.xOffset, x.uBits));
        apxNpcs.back()->SetDowned(x.bDazed);
    }
    // The counter is compared by difference, so lines she spoke before the recruit do not matter.
    const u32 uLinesBefore = ServerTrune()->m_uDialogueRequests;
    ServerTrune()->IssueMobRecruit();
    u32 uJoined = 0;
    const std::vector<u32> auMembers = MemberGuids();
    for (size_t i = 0; i < std::size(axCases); ++i)
    {
        // The list decides whether an NPC joined. IsInMob is checked only for those that should
        // join, since the case already in a mob carries that bit from the start without being in
        // her list.
        const bool bListed = std::find(auMembers.begin(), auMembers.end(), apxNpcs[i]->GetGUID()) != auMembers.end();
        EXPECT_EQ(bListed, axCases[i].bJoins) << axCases[i].pszName;
        if (axCases[i].bJoins)
        {
            EXPECT_TRUE(apxNpcs[i]->IsInMob()) << axCases[i].pszName;
            ++uJoined;
        }
    }
    // Three cases join: straight ahead, just inside the radius and inside the half angle.
    EXPECT_EQ(ServerTrune()->m_uDialogueRequests - uLinesBefore, uJoined) << "one gather line per recruit";
    EXPECT_EQ(ServerTrune()->m_iLastDialogueAction, S::LINE_GATHER);
    // The dazed one joins when a level message forces it; an unknown GUID changes nothing.
    ServerTrune()->ForceMobRecruit(apxNpcs.back()->GetGUID());
    ServerTrune()->ForceMobRecruit(4242);
    // The forced recruit is at the front, ahead of the three from the arc, and the size of four
    // shows that GUID 4242 added nobody.
    EXPECT_EQ(MemberGuids().front(), apxNpcs.back()->GetGUID());
    EXPECT_EQ(MemberGuids().size(), uJoined + 1);
}

TEST_F(TruneTest, TheRecruitRadiusFollowsTheMobLevel)
{
    // At 12 the NPC lies between the two radii tested, 10 and 16, so the same recruit misses it
    // first and takes it after the upgrade.
    TestNpc* pxFar = AddNpc({0.0f, 0.0f, 12.0f});
    ServerTrune()->IssueMobRecruit();
    EXPECT_FALSE(pxFar->IsInMob());
    EXPECT_FLOAT_EQ(S::s_fMobRecruitRadius, 10.0f);
    Dosk_PlayerUpgrades::SetTruneMobLevel(2);
    ServerTrune()->IssueMobRecruit();
    EXPECT_TRUE(pxFar->IsInMob());
    // Read after the second recruit, so the test does not depend on whether the new level or the
    // recruit itself updates the radius.
    EXPECT_FLOAT_EQ(S::s_fMobRecruitRadius, 16.0f);
}

TEST_F(TruneTest, OrdersGoToTheNearestIdleMemberAndSheSaysWhatTheTargetNeeds)
{
    // Members recruited in turn: the last recruited is first in the list.
    TestNpc* pxA = AddNpc({2.0f, 0.0f, 3.0f});
    // Forced one at a time, because the order of joining decides ties below. The list ends up as
    // C, B, A.
    ServerTrune()->ForceMobRecruit(pxA->GetGUID());
    TestNpc* pxB = AddNpc({-2.0f, 0.0f, 3.0f});
    ServerTrune()->ForceMobRecruit(pxB->GetGUID());
    TestNpc* pxC = AddNpc({0.0f, 0.0f, 8.0f});
    ServerTrune()->ForceMobRecruit(pxC->GetGUID());
    TestNpc* pxTarget = AddNpc({0.0f, 0.0f, 1.0f}, S::STATE_ACTIVE, 0x77);
    D* pxNear = AddObject(310000, D::TASK_BUILD);
    ASSERT_NE(pxNear, nullptr);
    // Moved next to C, which is then 1 away while A and B are about 6.3 away. The object's place
    // has to be used for C to win.
    pxNear->InitialisePosition(m_xAt + Orvan_Vector_3(0.0f, 0.0f, 9.0f));
    struct Case
    {
        const char* pszName;
        u32 uTarget;
        u32 uExpected;
    };
    // Three members: A and B are as far from the target NPC (B, the later, wins).
    const Case axCases[] = {
        {"equal distances: the most recent", pxTarget->GetGUID(), pxB->GetGUID()},
        {"the object's own place", 310000, pxC->GetGUID()},
        {"an unknown target: nearest the origin", 4242, pxB->GetGUID()},
    };
    for (const Case& x : axCases)
        EXPECT_EQ(ServerTrune()->FindNearestAvailableMobMemberToTarget(x.uTarget), x.uExpected) << x.pszName;
    // With B out, A wins at the same distance of 2.83, not C, although C comes first in the list.
    pxB->SetDowned(true);
    EXPECT_EQ(ServerTrune()->FindNearestAvailableMobMemberToTarget(pxTarget->GetGUID()), pxA->GetGUID())
        << "a dazed member takes no orders";

    // What she says by the target.
    struct Line
    {
        const char* pszName;
        u32 uTask;
        u32 uSettings;
        float fHealth;
        int iLine;
    };
    const Line axLines[] = {
        {"destroy", D::TASK_DESTROY, D::DEFAULT_SETTINGS, 10.0f, S::LINE_DESTROY_OBJECT},
        {"build", D::TASK_BUILD, D::DEFAULT_SETTINGS, 10.0f, S::LINE_BUILD_OBJECT},
        {"build by damage", D::TASK_BUILD_BY_DAMAGE, D::DEFAULT_SETTINGS, 10.0f, S::LINE_BUILD_OBJECT},
        {"wait", D::TASK_WAIT, D::DEFAULT_SETTINGS, 10.0f, S::LINE_WAIT_THERE},
        {"inactive: nothing at all", D::TASK_DESTROY, 0, 10.0f, -1},
        {"no health: nothing at all", D::TASK_DESTROY, D::DEFAULT_SETTINGS, 0.0f, -1},
    };
    u32 uGUID = 311000;
    for (const Line& x : axLines)
    {
        AddObject(uGUID, x.uTask, x.uSettings, x.fHealth);
        // Reset before each order, because a silent order leaves the last line standing: the
        // inactive object would otherwise show the wait line of the case before it.
        ServerTrune()->m_iLastDialogueAction = -1;
        // The GUID moves on only here, after the object was made with it, so each case orders
        // against its own new object.
        ServerTrune()->IssueMobOrder(uGUID++);
        EXPECT_EQ(ServerTrune()->m_iLastDialogueAction, x.iLine) << x.pszName;
    }
    ServerTrune()->m_iLastDialogueAction = -1;
    ServerTrune()->IssueMobOrder(pxTarget->GetGUID());
    EXPECT_EQ(ServerTrune()->m_iLastDialogueAction, S::LINE_ATTACK_ENEMY);
}

TEST_F(TruneTest, RecruitsAndOrdersComeBackToBlowTheHornOnlyWithTheMobPower)
{
    ASSERT_EQ(Trune()->GetHornState(), C::HORN_NONE);
    // Only the mob power is taken away, so the silence that follows can come from nothing else.
    // The messages still count as handled.
    Dosk_PlayerUpgrades::SetAllFlags(Dosk_PlayerUpgrades::DEFAULT_FLAGS & ~S::UPGRADE_MOB_POWER);
    EXPECT_TRUE(Deliver(ServerTrune(), M::MOB_RECRUIT, {}));
    EXPECT_TRUE(Deliver(ServerTrune(), M::MOB_ORDER, Word(999)));
    EXPECT_EQ(Trune()->GetHornState(), C::HORN_NONE) << "nothing passed back";
    Dosk_PlayerUpgrades::SetAllFlags(Dosk_PlayerUpgrades::DEFAULT_FLAGS);
    // Two bytes cannot hold the four-byte target GUID. The message is taken, but no order is
    // passed on to the client half.
    EXPECT_TRUE(Deliver(ServerTrune(), M::MOB_ORDER, {1, 2}));
    EXPECT_EQ(Trune()->GetHornState(), C::HORN_NONE) << "a short order is dropped";
    // An order against nobody still comes back: the horn is raised, then blown.
    EXPECT_TRUE(Deliver(ServerTrune(), M::MOB_ORDER, Word(999)));
    // No frame has run since the message: the server half passes the order back and the client
    // half raises the horn within the same call.
    EXPECT_EQ(Trune()->GetHornState(), C::HORN_RAISING);
    EXPECT_TRUE(Trune()->HasHorn());
    Frame();
    EXPECT_EQ(Trune()->GetHornState(), C::HORN_HELD);
    Frames(60);
    // Sixty frames make one second of hold time, and the tolerance is a little more than one frame
    // of 1/60 s.
    EXPECT_NEAR(Trune()->GetHornTimer(), 1.0f, 0.02f);
    // Another recruit blows again and the hold starts over.
    EXPECT_TRUE(Deliver(ServerTrune(), M::MOB_RECRUIT, {}));
    EXPECT_EQ(Trune()->GetHornState(), C::HORN_BLOW_AGAIN);
    Frame();
    EXPECT_EQ(Trune()->GetHornState(), C::HORN_HELD);
    // At most one frame has been counted since the second blow, where without a restart the timer
    // would stand above one second.
    EXPECT_LT(Trune()->GetHornTimer(), 0.02f);
    // Held for a minute it is put away (the put-away ends the frame after).
    Frames(60 * 60 + 2);
    EXPECT_EQ(Trune()->GetHornState(), C::HORN_NONE);
    EXPECT_FALSE(Trune()->HasHorn());
    // Hidden, the horn goes at once.
    EXPECT_TRUE(Deliver(ServerTrune(), M::MOB_RECRUIT, {}));
    ASSERT_TRUE(Trune()->HasHorn());
    Trune()->SetInvisibleByCutscene(true);
    // Called by hand so that the horn can be checked at once, with no frame in between.
    Trune()->OnVisibilityChanged();
    EXPECT_FALSE(Trune()->HasHorn());
    EXPECT_EQ(Trune()->GetHornState(), C::HORN_NONE);
}

TEST_F(TruneTest, WibbIsHandedOverAndTakenBackWithHerControl)
{
    // No entity with this GUID is made; the test only follows the number from the message to the
    // server half.
    const u32 uDropOff = 320000;
    EXPECT_TRUE(Deliver(ServerTrune(), M::WIBB_DROP_OFF, {}));
    // 999 is what the drop-off point holds before any message has set it, the same number the
    // tests use for no target.
    EXPECT_EQ(ServerTrune()->GetWibbDropOffGuid(), 999u) << "no payload: the point stays";
    EXPECT_EQ(Trune()->GetWibbState(), DOSK_WIBB_HANDING_OVER) << "still forwarded";
    // The hand-over needs a few frames to finish on the client half, and the server half then has
    // to learn of it through her command.
    Frames(3);
    EXPECT_EQ(Trune()->GetWibbState(), DOSK_WIBB_OUT);
    EXPECT_EQ(ServerTrune()->GetWibbState(), DOSK_WIBB_OUT);
    EXPECT_EQ(ServerTrune()->GetAllegiance(), S::ALLEGIANCE_WIBB_OUT);
    EXPECT_NE(Dosk_ServerEntity_Wibb::s_xList.FindLive(S::WIBB_GUID), nullptr) << "Trune keeps Wibb's server half";
    EXPECT_FALSE(Trune()->CanSwitch());
    EXPECT_FALSE(Trune()->CanCurrentlyUseMoves());
    // While Wibb is out Trune stands still: switching, moves and walking are all blocked, and they
    // depend on the client half's Wibb state.
    EXPECT_EQ(Trune()->GetMovementSpeed(), 0.0f);
    // A second drop-off while she is out changes nothing; its point is kept.
    EXPECT_TRUE(Deliver(ServerTrune(), M::WIBB_DROP_OFF, Word(uDropOff)));
    EXPECT_EQ(ServerTrune()->GetWibbDropOffGuid(), uDropOff);
    // The later message still stores its point and has its line spoken, even though the client
    // half stays in the out state and does not start a second hand-over.
    EXPECT_EQ(ServerTrune()->m_iLastDialogueAction, S::LINE_WIBB_ACTIVATED);
    EXPECT_EQ(Trune()->GetWibbState(), DOSK_WIBB_OUT);
    // Taken back: control and allegiance return.
    EXPECT_TRUE(Deliver(ServerTrune(), M::WIBB_FETCH, {}));
    EXPECT_EQ(Trune()->GetWibbState(), DOSK_WIBB_TAKING_BACK);
    Frames(3);
    EXPECT_EQ(Trune()->GetWibbState(), DOSK_WIBB_CARRIED);
    EXPECT_EQ(ServerTrune()->GetWibbState(), DOSK_WIBB_CARRIED);
    EXPECT_EQ(ServerTrune()->GetAllegiance(), 0u);
    EXPECT_TRUE(Trune()->CanCurrentlyUseMoves());
    // Taking back a carried Wibb leaves her carried.
    EXPECT_TRUE(Deliver(ServerTrune(), M::WIBB_FETCH, {}));
    // Gives a wrongly started take-back time to show on the client half and to reach the server
    // half.
    Frames(2);
    EXPECT_EQ(Trune()->GetWibbState(), DOSK_WIBB_CARRIED);
    EXPECT_EQ(ServerTrune()->GetAllegiance(), 0u);
}

TEST_F(TruneTest, TheCommandCarriesTheWibbState)
{
    std::vector<u8> x(Dosk_ClientEntity_Trune_CommandMessage::SIZE, 0);
    Dosk_ClientEntity_Trune_CommandMessage::FillIn_TruneCommand(x.data(), Trune());
    // The Wibb word follows the player's own 36 bytes, and it is zero while Trune still carries
    // Wibb.
    EXPECT_EQ(Orvan_BE_ReadU32(x.data() + 36), 0u);
    // Ended first, so that the zero checked at the end shows the commands gave her no new
    // immunity.
    ServerTrune()->EndImmunity();
    // A command without the Wibb word (the player's 36 bytes) changes no state.
    Orvan_BE_WriteU32(x.data() + 36, DOSK_WIBB_OUT);
    // Cut from the buffer after the out state was written, so the only difference between the two
    // messages is whether the word is there. No frame runs between them, which keeps her own
    // client command, still saying carried, from getting in the way.
    std::vector<u8> xShort(x.begin(), x.begin() + 36);
    EXPECT_TRUE(Deliver(ServerTrune(), Dosk_ClientEntity_Player::MSG_COMMAND, xShort));
    EXPECT_EQ(ServerTrune()->GetWibbState(), 0u);
    EXPECT_TRUE(Deliver(ServerTrune(), Dosk_ClientEntity_Player::MSG_COMMAND, x));
    EXPECT_EQ(ServerTrune()->GetWibbState(), DOSK_WIBB_OUT);
    EXPECT_EQ(ServerTrune()->GetAllegiance(), S::ALLEGIANCE_WIBB_OUT);
    EXPECT_EQ(ServerTrune()->GetImmunityTime(), 0.0f);
}

TEST_F(TruneTest, TheCarriedWibbFollowsHerMotion)
{
    struct Case
    {
        const char* pszName;
        float fSpeed;
        bool bInAir, bFalling, bWasAir;
        u32 uCurrent;
        u32 uExpected;
        bool bLoop;
    };
    // The walk animation belongs to middling speeds: at 0.95 she goes back to the carried one. In
    // the air, a rise plays the fall start once and then the loop, while falling goes straight to
    // the loop. Landing is chosen only when the air loop was playing, which is why the current
    // animation is passed in.
    const Case axCases[] = {
        {"standing", 0.0f, false, false, false, C::WIBB_CARRIED, C::WIBB_CARRIED, true},
        {"walking", 0.5f, false, false, false, C::WIBB_CARRIED, C::WIBB_WALK, true},
        {"running", 0.95f, false, false, false, C::WIBB_WALK, C::WIBB_CARRIED, true},
        {"leaving the floor upward", 0.5f, true, false, false, C::WIBB_WALK, C::WIBB_FALL_START, false},
        {"falling", 0.5f, true, true, false, C::WIBB_WALK, C::WIBB_AIR, true},
        {"after the fall start", 0.0f, true, false, true, 0, C::WIBB_AIR, true},
        {"landing from the air loop", 0.0f, false, false, true, C::WIBB_AIR, C::WIBB_LANDING, false},
        {"landing after the landing", 0.0f, false, false, false, 0, C::WIBB_CARRIED, true},
    };
    for (const Case& x : axCases)
    {
        // Starts as the opposite of the expected value, so the check passes only if the function
        // writes it.
        bool bLoop = !x.bLoop;
        EXPECT_EQ(C::ChooseWibbAnimation(x.fSpeed, x.bInAir, x.bFalling, x.bWasAir, x.uCurrent, bLoop), x.uExpected)
            << x.pszName;
        EXPECT_EQ(bLoop, x.bLoop) << x.pszName;
    }
    // The fidget: none until 10 s, then a chance of 1 - 10/timer.
    EXPECT_FALSE(C::IsWibbFidgetDue(10.0f, 0.99f));
    EXPECT_FALSE(C::IsWibbFidgetDue(20.0f, 0.5f));
    EXPECT_TRUE(C::IsWibbFidgetDue(20.0f, 0.51f));
}

TEST_F(TruneTest, TheMobsModelsCrossATransition)
{
    // Nine members: the table keeps the skins of the eight most recent.
    for (u32 i = 0; i < 9; ++i)
        ServerTrune()->ForceMobRecruit(AddNpc({0.0f, 0.0f, 2.0f}, S::STATE_ACTIVE | S::STATE_MOBABLE, 0x100 + i)->GetGUID());
    // The skins run from 0x100 to 0x108 in order of recruiting. The table starts with the newest,
    // 0x108, and ends at 0x101, so the very first recruit finds no room.
    unsigned int auTable[8] = {};
    EXPECT_TRUE(ServerTrune()->HandleTransitionSave(auTable, 8));
    for (u32 i = 0; i < 8; ++i)
        EXPECT_EQ(auTable[i], 0x108u - i);
    // A member that went is left out, the order kept.
    ServerTrune()->GetMobMembers()[1]->SetAsDestroyed();
    Frame();
    unsigned int auAfter[8] = {};
    ServerTrune()->HandleTransitionSave(auAfter, 8);
    EXPECT_EQ(auAfter[0], 0x108u);
    EXPECT_EQ(auAfter[1], 0x106u);

    // Loading: one waiting transitional NPC of the model per word.
    constexpr u32 WAITING = S::STATE_ACTIVE | S::STATE_MOBABLE | S::STATE_TRANSITIONAL_MOB;
    TestNpc* pxFirst = AddNpc({3.0f, 0.0f, 0.0f}, WAITING, 0x900);
    TestNpc* pxSecond = AddNpc({4.0f, 0.0f, 0.0f}, WAITING, 0x900);
    TestNpc* pxOther = AddNpc({5.0f, 0.0f, 0.0f}, WAITING, 0x901);
    TestNpc* pxPlain = AddNpc({6.0f, 0.0f, 0.0f}, S::STATE_ACTIVE | S::STATE_MOBABLE, 0x902);
    // The zero between the words is skipped and does not end the table, since the second 0x900
    // still finds its NPC. The third 0x900 finds both already taken and changes nothing, and 0x901
    // is not asked for, so that NPC keeps waiting.
    const unsigned int auLoad[8] = {0x900, 0, 0x900, 0x900, 0x902};
    EXPECT_TRUE(ServerTrune()->HandleTransitionLoad(auLoad, 8));
    EXPECT_TRUE(pxFirst->IsInMob());
    EXPECT_TRUE(pxSecond->IsInMob());
    EXPECT_FALSE(pxOther->IsInMob());
    EXPECT_FALSE(pxPlain->IsInMob()) << "only transitional NPCs are taken";
    // The console's switch takes every waiting one and clears itself.
    ASSERT_TRUE(Orvan_CommandConsole::Execute(u"Trune.ActivateTransitionalMobMembers 1", nullptr, nullptr));
    Frame();
    EXPECT_TRUE(pxOther->IsInMob());
    EXPECT_FALSE(S::s_bActivateTransitionalMobMembers);
}

TEST_F(TruneTest, HerHUDShowsTheMobAndTheOrderIconForTheLockedTarget)
{
    typedef Dosk_Trune_HUD H;
    Dosk_Player_HUD* pxHUD = Trune()->GetHUD();
    ASSERT_NE(pxHUD, nullptr);
    EXPECT_EQ(Dosk_HUD_System::GetCharacterHUD(Dosk_HUD_System::CLASS_TRUNE), pxHUD);
    // None of the three is given an order in this test, so the free count below equals the member
    // count.
    for (u32 i = 0; i < 3; ++i)
        ServerTrune()->ForceMobRecruit(AddNpc({0.0f, 0.0f, 2.0f + i})->GetGUID());
    AddObject(330000, D::TASK_DESTROY);
    AddObject(330001, D::TASK_WAIT);
    AddObject(330002, D::TASK_BUILD_BY_DAMAGE);
    TestNpc* pxFoe = AddNpc({0.0f, 0.0f, 30.0f}, S::STATE_ACTIVE);
    // Set directly, so the HUD has a count to show without any member having to attack.
    pxFoe->m_xNPC.uMobAttackerCount = 4;
    Frame();
    struct Case
    {
        const char* pszName;
        u32 uTarget, uLocked;
        bool bTargetOn, bOrdersOn, bDestroy, bBuild, bWait, bNPC;
        int iCurrent, iNeeded;
    };
    const u32 NONE = 999;
    // A target that is not locked shows the target prompt in place of the orders; with nothing
    // targeted, or with a lock, the orders show. The icon follows the locked target's task, and
    // build by damage shares the build icon. A count of -1 means the HUD posted no value, which
    // differs from a posted 0.
    const Case axCases[] = {
        {"nothing targeted", NONE, NONE, false, true, false, false, false, false, -1, -1},
        {"targeted, not locked", 330000, NONE, true, false, false, false, false, false, -1, -1},
        {"locked: destroy", 330000, 330000, false, true, true, false, false, false, 0, 0},
        {"locked: wait", 330001, 330001, false, true, false, false, true, false, 0, 0},
        {"locked: build by damage", 330002, 330002, false, true, false, true, false, false, 0, 0},
        {"locked foe held by four", pxFoe->GetGUID(), pxFoe->GetGUID(), false, true, false, false, false, true, 4, 4},
    };
    for (const Case& x : axCases)
    {
        Trune()->SetTargetGuid(x.uTarget);
        Trune()->SetLockedGuid(x.uLocked);
        std::map<u32, u32> xPosts = UpdateHUD(*pxHUD, 2009);
        EXPECT_EQ(H::s_bTargetOn, x.bTargetOn) << x.pszName;
        EXPECT_EQ(H::s_bOrdersOn, x.bOrdersOn) << x.pszName;
        EXPECT_EQ(H::s_bShowDestroyIcon, x.bDestroy) << x.pszName;
        EXPECT_EQ(H::s_bShowBuildIcon, x.bBuild) << x.pszName;
        EXPECT_EQ(H::s_bShowWaitIcon, x.bWait) << x.pszName;
        EXPECT_EQ(H::s_bShowNPCIcon, x.bNPC) << x.pszName;
        // The count is tested first because operator[] would insert a zero, and an element that
        // was not posted would then read as 0 instead of -1.
        const auto Posted = [&](u32 uElement) { return xPosts.count(uElement) ? static_cast<int>(xPosts[uElement]) : -1; };
        EXPECT_EQ(Posted(H::ELEMENT_ITEM_CURRENT), x.iCurrent) << x.pszName;
        EXPECT_EQ(Posted(H::ELEMENT_ITEM_NEEDED), x.iNeeded) << x.pszName;
        EXPECT_EQ(Posted(H::ELEMENT_MOB_MEMBERS), 3) << x.pszName;
        EXPECT_EQ(Posted(H::ELEMENT_FREE_MEMBERS), 3) << x.pszName;
    }
    // These flags still hold what the last update in the loop left, the one with the foe locked.
    EXPECT_TRUE(H::s_bBullhornOn);
    EXPECT_FALSE(H::s_bWibbActive);
    EXPECT_FALSE(pxHUD->ShouldShowSoftLock());
    // The recruit comes back to the client half within the call and raises the horn, so the soft
    // lock turns on without a frame.
    EXPECT_TRUE(Deliver(ServerTrune(), M::MOB_RECRUIT, {}));
    EXPECT_TRUE(pxHUD->ShouldShowSoftLock()) << "the horn is out";
}

TEST_F(TruneTest, HerHandsOnALedgeSitEitherSideInFrontOfHer)
{
    // This local name hides the message typedef M for the rest of the test.
    const Orvan_Matrix_3x3& M = Trune()->GetCurrentOrientation();
    for (const bool bFirst : {true, false})
    {
        Orvan_Vector_3 xOffset;
        ASSERT_TRUE(Trune()->GetLedgeHandOffset(xOffset, bFirst));
        // Back into her own frame: the columns of her orientation.
        const Orvan_Vector_3 xLocal(xOffset.x * M[0] + xOffset.y * M[3] + xOffset.z * M[6],
                                    xOffset.x * M[1] + xOffset.y * M[4] + xOffset.z * M[7],
                                    xOffset.x * M[2] + xOffset.y * M[5] + xOffset.z * M[8]);
        // Multiplying by the columns applies the transposed matrix, which undoes a rotation, so
        // the numbers hold whichever way she faces. Only x changes sign between the hands; height
        // and reach are the same.
        EXPECT_NEAR(xLocal.x, bFirst ? -0.15f : 0.15f, 1e-5f);
        EXPECT_NEAR(xLocal.y, -0.633f, 1e-5f);
        EXPECT_NEAR(xLocal.z, 0.292f, 1e-5f);
    }
}

TEST_F(TruneTest, MobMembersLoadedFromARecordJoinHerListOnceAtItsEnd)
{
    TestNpc* pxRecruited = AddNpc({2.0f, 0.0f, 3.0f});
    ServerTrune()->ForceMobRecruit(pxRecruited->GetGUID());
    // Loaded members carry their mob state; an outsider does not.
    TestNpc* pxLoaded = AddNpc({4.0f, 0.0f, 3.0f}, S::STATE_ACTIVE | S::STATE_MOBABLE | S::STATE_IN_MOB);
    TestNpc* pxOutsider = AddNpc({6.0f, 0.0f, 3.0f});
    // The second pass repeats the call on members already listed, the recruited one being listed
    // even before the first pass. Neither may appear twice.
    for (int iPass = 0; iPass < 2; ++iPass)
        for (TestNpc* pxNpc : {pxRecruited, pxLoaded, pxOutsider})
            pxNpc->PostLoadInitialise();
    // The loaded member comes after the recruited one, where a recruit would have gone to the
    // front.
    EXPECT_EQ(MemberGuids(), (std::vector<u32>{pxRecruited->GetGUID(), pxLoaded->GetGUID()}));
    // A loaded member also has to be found in the NPC class's own mob list, and the outsider must
    // stay out of it.
    EXPECT_NE(Dosk_ServerActor_NPC::s_xMob.FindLive(pxLoaded->GetGUID()), nullptr);
    EXPECT_EQ(Dosk_ServerActor_NPC::s_xMob.FindLive(pxOutsider->GetGUID()), nullptr);
}
