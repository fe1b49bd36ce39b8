// The playable character's client half: its metrics and their per-player
// console variables, the command it sends, and the update it applies.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_CommandConsole_VarRepository.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Player_Message.h"
#include "game/actors/Dosk_ServerEntity_Player.h"
#include "game/actors/Dosk_Player.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/npc/Dosk_ServerActor_NPC.h"
#include "tests/game/actors/ActorTestSupport.h"

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace
{
typedef Dosk_ClientEntity_Player P;

// Opens protected state to the tests and cuts off two side effects: rendering-position updates are
// counted instead of carried out, and animations are recorded instead of played. What a test sees
// is therefore the decision the player code made, not its result on a model.
class TestPlayer : public Dosk_ClientEntity_Player
{
public:
    void UpdateCommandData() override
    {
        // Off by default, so a test may call Update() with no local player behind the character,
        // and heading, speed and requests stay as the test set them. ReadingPlayer turns it on
        // once its Dosk_Player exists.
        if (m_bReadControls)
            UpdatePlayerCommandData(false);
    }
    void UpdateRenderingPosition() override { ++m_iRenderingPositionUpdates; }
    // The parameter list has to match the base exactly for the override to compile, though the
    // animation number is the sole argument kept. The null return means callers get no animation
    // object to work on afterwards.
    Orvan_AnimationController_Animation* PlayAnim(unsigned int uAnim, unsigned int uFlags, float fBlendIn, bool bActualHash,
                                                 unsigned int uPriority, bool bRestart, bool bMain, float fBlendOut,
                                                 bool bAnimatedTween, float fStart, float fEnd, float fDuration,
                                                 bool bForceNew) override
    {
        m_auPlayed.push_back(uAnim);
        return nullptr;
    }
    // Tests that ask about moves, or read the controls, call this first; the others run without a
    // movement system made here.
    void MakeSystem() { m_pxMovementSystem = new Dosk_Movement_System(this); }
    void SetPlace(const Orvan_Vector_3& p) { m_xPosition = p; }
    void SetHealth(float f) { m_fHealth = f; }
    void SetUseTarget(u32 uGUID) { m_uUseTargetGuid = uGUID; }
    int m_iRenderingPositionUpdates = 0;
    bool m_bReadControls = false;
    std::vector<u32> m_auPlayed;
};

// Stands at the other end of the wire: built with the same GUID as a client player, it receives
// that player's command and can send it updates. The raw bytes of the last command are kept so
// that tests can check the layout field by field.
class TestServerPlayer : public Dosk_ServerEntity_Player
{
public:
    // The two Orvan classes are virtual bases, so this most derived class has to initialise them
    // itself. The GUID handed to Dosk_ServerEntity_Player does not reach them, which is why it
    // appears three times.
    explicit TestServerPlayer(u32 uGUID)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0),
          Dosk_ServerEntity_Player(uGUID, CLASS_YELA)
    {
    }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        // Null, type and length are tested in that order before 36 bytes are copied. A message
        // that fails leaves the earlier copy in place, so m_xLastCommand can hold a command from a
        // previous step.
        if (pxMessage != nullptr && pxMessage->uType == P::MSG_COMMAND && pxMessage->HasData(36))
            m_xLastCommand.assign(pxMessage->GetData(), pxMessage->GetData() + 36);
        // Forwarded whether or not it was recorded, so the real server handling still runs and its
        // result is returned.
        return Dosk_ServerEntity_Player::HandleMessage(pxMessage);
    }
    // Empty until a first command arrives. The dance test relies on that to show that none was
    // sent.
    std::vector<u8> m_xLastCommand;
};

// Owns the client players it creates through raw pointers and frees them in TearDown. A test that
// deletes a player itself must erase it from m_apxPlayers first, or it is deleted twice.
class ClientPlayer : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        // Done before the test body runs, so the console is ready when the first player registers
        // its variables.
        Orvan_CommandConsole::EarlyInitialise();
    }
    void TearDown() override
    {
        // Players go before the base fixture is torn down, because their destructors still do
        // work, such as giving up console names and ending a dance.
        for (TestPlayer* p : m_apxPlayers)
            delete p;
        ActorTest::Fixture::TearDown();
    }
    TestPlayer* NewPlayer(u32 uGUID)
    {
        // The constructor takes no GUID, so the number is left in this static for it to pick up.
        // Set it immediately before each construction.
        Orvan_Entity_System::NextClientGuid = uGUID;
        m_apxPlayers.push_back(new TestPlayer());
        return m_apxPlayers.back();
    }
    // Gives the address a console name is bound to, or null when nobody holds the name. Comparing
    // addresses rather than values tells which character owns the variable, since two characters
    // start with equal metrics.
    static float* BoundTo(const char* pszName)
    {
        const Orvan_CommandConsole_VarRepository::Var* pxVar = Orvan_CommandConsole_VarRepository::Find(pszName);
        // The repository's value pointer is cast without a type check, so pass names of float
        // variables here.
        return pxVar != nullptr ? static_cast<float*>(pxVar->m_xData.pValue) : nullptr;
    }
    std::vector<TestPlayer*> m_apxPlayers;
};
} // namespace

TEST_F(ClientPlayer, TheMetricsStartFromTheDefaults)
{
    TestPlayer* pxPlayer = NewPlayer(2000);
    // A sample of the table by index. Entries 22 and 41 are the ones the next test finds behind
    // NormalAttackDamage and JumpAttackAngle.
    const struct
    {
        u32 uIndex;
        float fValue;
    } axCases[] = {{0, 2.0f}, {4, 3.0f}, {10, 17.0f}, {17, 720.0f}, {18, 100.0f}, {22, 15.0f}, {37, 50.0f}, {41, 0.285f}};
    for (const auto& c : axCases)
        EXPECT_EQ(pxPlayer->GetMetrics()[c.uIndex], c.fValue) << c.uIndex;
    // Construction alone is enough to enter the live list under the GUID from NextClientGuid.
    EXPECT_EQ(P::s_xList.FindLive(2000), pxPlayer);
}

TEST_F(ClientPlayer, MeleeConsoleVariablesFollowTheControlledCharacter)
{
    TestPlayer* pxFirst = NewPlayer(2000);
    TestPlayer* pxSecond = NewPlayer(2001);
    pxFirst->AddActivePlayerCommands(1000);
    // The repeat for the same owner is deliberate: registering twice must leave the names bound,
    // not drop them or fail.
    pxFirst->AddActivePlayerCommands(1000);
    // Owner 1000 maps to the Player1 names and 1001 to Player2. This is an ASSERT because the
    // pointer is written through below, which a null would crash.
    ASSERT_EQ(BoundTo("Player1.Melee.NormalAttackDamage"), &pxFirst->GetMetrics()[22]);
    EXPECT_EQ(BoundTo("Player1.Melee.JumpAttackAngle"), &pxFirst->GetMetrics()[41]);
    EXPECT_EQ(BoundTo("Player2.Melee.NormalAttackDamage"), nullptr);
    *BoundTo("Player1.Melee.NormalAttackDamage") = 30.0f;
    // The write of 30 went straight into the first character's own array; the second still has the
    // default 15, so the metrics are per character and not shared.
    EXPECT_EQ(pxSecond->GetMetrics()[22], 15.0f);

    // A second character cannot take names the first still holds, and its
    // removal leaves them with the first.
    pxSecond->AddActivePlayerCommands(1000);
    EXPECT_EQ(BoundTo("Player1.Melee.NormalAttackDamage"), &pxFirst->GetMetrics()[22]);
    pxSecond->RemoveActivePlayerCommands();
    EXPECT_EQ(BoundTo("Player1.Melee.NormalAttackDamage"), &pxFirst->GetMetrics()[22]);
    // Control passes: the first lets go, the second takes the names.
    pxFirst->RemoveActivePlayerCommands();
    pxSecond->AddActivePlayerCommands(1000);
    EXPECT_EQ(BoundTo("Player1.Melee.NormalAttackDamage"), &pxSecond->GetMetrics()[22]);
    // Registering under another owner gives up the old names before taking the new ones, with no
    // explicit removal in between.
    pxSecond->AddActivePlayerCommands(1001);
    EXPECT_EQ(BoundTo("Player1.Melee.NormalAttackDamage"), nullptr);
    EXPECT_EQ(BoundTo("Player2.Melee.RadialAttackHeight"), &pxSecond->GetMetrics()[36]);
    // Index 1 is pxSecond. It leaves the vector before the delete so that TearDown does not free
    // it again.
    m_apxPlayers.erase(m_apxPlayers.begin() + 1);
    delete pxSecond;
    EXPECT_EQ(BoundTo("Player2.Melee.RadialAttackHeight"), nullptr) << "the destructor takes its names away";
}

TEST_F(ClientPlayer, TheCommandCarriesThePoseUseTargetAndRequests)
{
    // The shared GUID 2000 is what routes the client's command to this server object.
    TestServerPlayer xServer(2000);
    TestPlayer* pxPlayer = NewPlayer(2000);
    pxPlayer->SetYOrientation(1.5f);
    pxPlayer->SetRequestedUseGuid(4321);
    const struct
    {
        u32 uRequests;
        bool bSwitch;
        u32 uExpected;
    } axCases[] = {
        {0, false, 0},
        {P::REQUEST_PUNCH_2, false, 0x40000000u},
        {P::REQUEST_BERSERK, true, 0xA0000000u},
        {P::REQUEST_PUNCH_1 | P::REQUEST_PUNCH_3, false, 0x40000000u},
    };
    for (const auto& c : axCases)
    {
        // Clears the whole request word first, so one case's bits do not carry over into the next.
        pxPlayer->SetRequestFlags(0xFFFFFFFFu, false);
        pxPlayer->SetRequestFlags(c.uRequests, true);
        // The switch request lives in the actor flags, not the request flags, yet it ends up in
        // the same word of the command. Berserk with a switch gives 0xA0000000, that is 0x80000000
        // | 0x20000000, while the punch cases share the single bit 0x40000000 however many are
        // set.
        pxPlayer->SetActorFlags(Dosk_ClientEntity_Actor::FLAG_SWITCH_REQUESTED, c.bSwitch);
        pxPlayer->MakeCommandMessageForServer();
        // Stops here if nothing arrived, since the reads below index into the vector directly.
        ASSERT_EQ(xServer.m_xLastCommand.size(), 36u);
        EXPECT_EQ(Orvan_BE_ReadU32(&xServer.m_xLastCommand[32]), c.uExpected) << std::hex << c.uRequests;
    }
    // These check the message of the last case; yaw and use target were set before the loop and
    // apply to all four. Fields are big-endian: yaw at byte 0, the use target at 28, the requests
    // at 32.
    EXPECT_EQ(Orvan_BE_ReadF32(&xServer.m_xLastCommand[0]), 1.5f);
    EXPECT_EQ(Orvan_BE_ReadU32(&xServer.m_xLastCommand[28]), 4321u);
    EXPECT_EQ(Orvan_BE_ReadU32(&xServer.m_xLastCommand[16]), 0u) << "unwritten bytes are zero";
}

TEST_F(ClientPlayer, OnlyTheFirstUpdatePlacesTheCharacter)
{
    TestServerPlayer xServer(2000);
    xServer.SetPower(37.5f);
    TestPlayer* pxPlayer = NewPlayer(2000);
    Orvan_Physics_Object* pxBody = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    xServer.SetPhysicsObject(pxBody);
    // The qualified name bypasses the virtual override and moves the server's object directly.
    // With the last argument false the clients are not told, so the place can reach the client
    // through the update message alone.
    xServer.Orvan_ServerEntity_PhysicalObject::TeleportTo(Orvan_Vector_3(1, 2, 3),
                                                          Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), false);
    xServer.MakeClientUpdateMessage();
    EXPECT_EQ(pxPlayer->GetPower(), 37.5f);
    // The first update places the character and refreshes its rendering position once.
    // REQUEST_FIRST_UPDATE_APPLIED is then set and marks that the placing has been done.
    EXPECT_EQ(pxPlayer->m_iRenderingPositionUpdates, 1);
    EXPECT_EQ(pxPlayer->Orvan_Entity_Renderable::GetCurrentPosition(), Orvan_Vector_3(1, 2, 3));
    EXPECT_NE(pxPlayer->GetRequestFlags() & P::REQUEST_FIRST_UPDATE_APPLIED, 0u);
    xServer.Orvan_ServerEntity_PhysicalObject::TeleportTo(Orvan_Vector_3(7, 7, 7),
                                                          Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1), false);
    xServer.MakeClientUpdateMessage();
    EXPECT_EQ(pxPlayer->Orvan_Entity_Renderable::GetCurrentPosition(), Orvan_Vector_3(1, 2, 3))
        << "the client owns its place after the first";
}

TEST_F(ClientPlayer, ImpulsesAreCappedAtALengthOfOneHundred)
{
    TestPlayer* pxPlayer = NewPlayer(2000);
    // Passing false gives the character an actor-type body of its own, whose settings are checked
    // before use. Later steps need it, hence the ASSERT on null.
    pxPlayer->UseExternalControlObject(false);
    Orvan_Physics_Object* pxBody = pxPlayer->GetPhysicsObject();
    ASSERT_NE(pxBody, nullptr);
    EXPECT_EQ(pxBody->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
    EXPECT_EQ(pxBody->GetGravityScale(), 3.0f);
    EXPECT_EQ(pxBody->GetFriction(), 0.0f);
    EXPECT_EQ(pxBody->GetCollisionProxy(), Orvan_Physics_Object::COLLISION_PROXY_SPHERE_STACK);
    EXPECT_EQ(pxBody->GetCollisionGroupsToCollideWith() & 0x2u, 0u);
    // An inverse mass of 0.5 makes scaled and unscaled impulses tell apart: -150 becomes -75 and
    // passes under the cap, while -250 becomes -125 and is cut to -100. The extra bit 0x40000000
    // in the flags asks for the scaling.
    pxBody->SetInvMass(0.5f);
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        Orvan_Vector_3 xImpulse;
        u32 uFlags;
        float fExpectedY;
    } axCases[] = {
        {{0, -250, 0}, 0x80000000u, -100.0f},
        {{0, -50, 0}, 0x80000000u, -50.0f},
        // Scaled by the inverse mass before the cap.
        {{0, -150, 0}, 0xC0000000u, -75.0f},
        {{0, -250, 0}, 0xC0000000u, -100.0f},
        {{fNaN, 0, 0}, 0x80000000u, 0.0f},
    };
    for (const auto& c : axCases)
    {
        // Momentum would otherwise add up from case to case and hide the cap.
        pxBody->ZeroMomentum();
        // The payload is three floats and a flag word, 16 bytes. The message counts as handled
        // even when a component is NaN, but then no velocity results.
        EXPECT_TRUE(Deliver(*pxPlayer, P::MSG_IMPULSE,
                            ObjectTest::Payload().F32(c.xImpulse.x).F32(c.xImpulse.y).F32(c.xImpulse.z).U32(c.uFlags)));
        Orvan_Vector_3 v;
        pxBody->GetActorJumpVelocity(v);
        EXPECT_NEAR(v.y, c.fExpectedY, 1e-3f) << c.xImpulse.y << " " << std::hex << c.uFlags;
    }
    EXPECT_FALSE(Deliver(*pxPlayer, P::MSG_IMPULSE, {0, 0, 0, 0})) << "a short impulse is not taken";
}

TEST_F(ClientPlayer, AControlChangeMovesTheMeleeVariablesWithTheOwner)
{
    TestPlayer* pxPlayer = NewPlayer(2000);
    // The first word is the new owner. The handler sets the owner and registers or removes the
    // console names, so the test never calls AddActivePlayerCommands itself.
    const auto Control = [&](u32 uOwner) { Deliver(*pxPlayer, P::MSG_CONTROL_CHANGE, ObjectTest::Payload().U32(uOwner).U32(0)); };
    Control(1000);
    EXPECT_EQ(pxPlayer->GetOwnerGuid(), 1000u);
    EXPECT_TRUE(pxPlayer->IsActive());
    EXPECT_EQ(BoundTo("Player1.Melee.NormalAttackDamage"), &pxPlayer->GetMetrics()[22]);
    // 999 stands for no owner here: the character goes inactive and frees its names, so the next
    // owner can register under Player2.
    Control(999);
    EXPECT_FALSE(pxPlayer->IsActive());
    EXPECT_EQ(BoundTo("Player1.Melee.NormalAttackDamage"), nullptr);
    Control(1001);
    EXPECT_EQ(BoundTo("Player2.Melee.NormalAttackDamage"), &pxPlayer->GetMetrics()[22]);
}

TEST_F(ClientPlayer, SwitchingNeedsTwoPlayersAndNoMoveButMeleeIdle)
{
    TestPlayer* pxPlayer = NewPlayer(2000);
    pxPlayer->MakeSystem();
    EXPECT_FALSE(pxPlayer->CanSwitch()) << "one live player";
    // The return value is not needed; being constructed puts the second player in the live list,
    // and CanSwitch then allows the switch.
    NewPlayer(2001);
    EXPECT_TRUE(pxPlayer->CanSwitch());
    // Both spies belong to the player's movement system and are told to accept a start, so the
    // hash in the start message alone picks the move. The idle hash is the one CanSwitch
    // tolerates.
    ActorTest::MoveSpy* pxIdle = new ActorTest::MoveSpy(pxPlayer->GetMovementSystem(), 0x6BF41327, "idle");
    ActorTest::MoveSpy* pxPunch = new ActorTest::MoveSpy(pxPlayer->GetMovementSystem(), 0xE3F7C0C6, "punch");
    pxIdle->m_bShouldStart = pxPunch->m_bShouldStart = true;
    ASSERT_TRUE(Send(*pxPlayer->GetMovementSystem(), Dosk_Msg_Move_Start::TYPE_START, ActorTest::StartPayload(0x6BF41327)));
    EXPECT_TRUE(pxPlayer->CanSwitch());
    ASSERT_TRUE(Send(*pxPlayer->GetMovementSystem(), Dosk_Msg_Move_Start::TYPE_START,
                     ActorTest::StartPayload(0xE3F7C0C6, false, true)));
    // Makes sure the punch really replaced the idle; otherwise the refusal below would not be
    // about the punch.
    ASSERT_EQ(pxPlayer->GetMovementSystem()->GetCurrentMove(), pxPunch);
    EXPECT_FALSE(pxPlayer->CanSwitch());
}

TEST_F(ClientPlayer, WhileAnyoneDancesNoCommandIsSent)
{
    // Paired with the second player, so xServer sees that player's commands and not the first
    // one's.
    TestServerPlayer xServer(2001);
    TestPlayer* pxFirst = NewPlayer(2000);
    TestPlayer* pxSecond = NewPlayer(2001);
    Deliver(*pxFirst, P::MSG_CONTROL_CHANGE, ObjectTest::Payload().U32(1000).U32(0));
    Deliver(*pxSecond, P::MSG_CONTROL_CHANGE, ObjectTest::Payload().U32(1001).U32(0));
    Deliver(*pxSecond, P::MSG_DANCE_MODE);
    // The dancer is held in a static shared by all client players, which is how one player's dance
    // also blocks the other's switching and commands.
    EXPECT_EQ(P::s_uCurrentZUDPlayer, 2001u);
    EXPECT_FALSE(pxFirst->CanSwitch());
    pxSecond->Update();
    EXPECT_TRUE(xServer.m_xLastCommand.empty());
    // The first player takes the dance over.
    Deliver(*pxFirst, P::MSG_DANCE_MODE);
    EXPECT_EQ(P::s_uCurrentZUDPlayer, 2000u);
    EXPECT_EQ(pxSecond->GetRequestFlags() & P::REQUEST_DANCE_MODE, 0u);
    // The first player now holds the dance. Its destructor must reset the static to 999, or the
    // GUID of a dead player would go on blocking the second one's commands.
    m_apxPlayers.erase(m_apxPlayers.begin());
    delete pxFirst;
    EXPECT_EQ(P::s_uCurrentZUDPlayer, 999u) << "the dancer's destruction ends the dance";
    pxSecond->Update();
    EXPECT_EQ(xServer.m_xLastCommand.size(), 36u);
}

namespace
{
// A friendly that remembers where it was set down.
class Friendly : public Dosk_ServerActor_NPC
{
public:
    // Takes itself out of s_xNotBuddies and joins the buddies or the mob, the two lists the
    // teleport walks. The active flag matters for buddies: the mob members in the test are
    // inactive and are moved all the same.
    Friendly(u32 uGUID, bool bBuddy, bool bActive)
        : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerActor_NPC(uGUID)
    {
        s_xNotBuddies.Remove(this);
        if (bBuddy)
            s_xBuddies.Insert(this);
        else
            s_xMob.Insert(this);
        if (bActive)
            m_uStateFlags |= STATE_ACTIVE;
    }
    // Records the call without passing it to the base class, so the NPC itself does not move.
    // Keeping a vector of places, not just the last, lets the test count teleports.
    void TeleportTo(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, bool bTellClients) override
    {
        m_axPlaces.push_back(xPosition);
        m_fYaw = xOrientation.Heading();
        m_bTold = bTellClients;
    }
    std::vector<Orvan_Vector_3> m_axPlaces;
    float m_fYaw = 0.0f;
    bool m_bTold = false;
};
} // namespace

TEST_F(ClientPlayer, TheFriendliesTeleportOnceOntoASpiralAroundThePlayer)
{
    TestPlayer* pxPlayer = NewPlayer(2000);
    // The place is set twice, in m_xPosition here and through the renderable below, which also
    // carries the orientation.
    pxPlayer->SetPlace(Orvan_Vector_3(5.0f, 0.0f, 5.0f));
    const float c = std::cos(0.5f), sn = std::sin(0.5f);
    // A turn about y whose Heading() is 0.5. The friendlies take over this yaw, but the spiral is
    // not turned with it: its steps stay along the world axes.
    const Orvan_Matrix_3x3 xTurned(c, 0.0f, sn, 0.0f, 1.0f, 0.0f, -sn, 0.0f, c);
    pxPlayer->Orvan_Entity_Renderable::TeleportTo(Orvan_Vector_3(5.0f, 0.0f, 5.0f), xTurned);
    std::vector<std::unique_ptr<Friendly>> apxFriends;
    apxFriends.push_back(std::make_unique<Friendly>(5000, true, true));
    apxFriends.push_back(std::make_unique<Friendly>(5001, true, false));
    for (u32 i = 0; i < 10; ++i)
        apxFriends.push_back(std::make_unique<Friendly>(5100 + i, false, false));
    P::s_bTeleportFriendlies = true;
    pxPlayer->Update();
    EXPECT_FALSE(P::s_bTeleportFriendlies) << "each setting teleports once";
    EXPECT_TRUE(apxFriends[1]->m_axPlaces.empty()) << "an inactive buddy stays";
    // The active buddy first, then the mob (in the list's order): one unit up
    // and along +z from the player, round the first ring of side 2, then out
    // to the next ring.
    const std::set<std::pair<int, int>> xExpected = {{0, 0},  {1, 0},  {2, 0}, {2, -1}, {2, -2}, {1, -2},
                                                     {0, -2}, {0, -1}, {-1, 1}, {0, 1}, {1, 1}};
    // A set, because the mob's order in its list is not fixed. Two friendlies on one place would
    // also collapse into one entry and make the comparison fail.
    std::set<std::pair<int, int>> xPlaced;
    for (size_t i = 0; i < apxFriends.size(); ++i)
    {
        if (i == 1)
            continue;
        ASSERT_EQ(apxFriends[i]->m_axPlaces.size(), 1u) << i;
        const Orvan_Vector_3& p = apxFriends[i]->m_axPlaces[0];
        EXPECT_FLOAT_EQ(p.y, -1.0f) << i;
        EXPECT_NEAR(apxFriends[i]->m_fYaw, 0.5f, 1e-5f) << i;
        EXPECT_TRUE(apxFriends[i]->m_bTold) << i;
        // Offsets count from the first place, (5, -1, 6), so the player's own x and z are at (0,
        // -1). The first ring has eight places, from (0, 0) round to (0, -1); the ninth friendly
        // steps out to (-1, 1), and two more follow along +x, eleven in all.
        xPlaced.insert({static_cast<int>(std::lround(p.x - 5.0f)), static_cast<int>(std::lround(p.z - 6.0f))});
    }
    EXPECT_EQ(xPlaced, xExpected) << "every friendly on its own place of the spiral";
    const Orvan_Vector_3& xFirst = apxFriends[0]->m_axPlaces[0];
    EXPECT_FLOAT_EQ(xFirst.x, 5.0f);
    EXPECT_FLOAT_EQ(xFirst.z, 6.0f);
    pxPlayer->Update();
    EXPECT_EQ(apxFriends[0]->m_axPlaces.size(), 1u);
}

TEST_F(ClientPlayer, TheHeadingClosesAThirdOfTheGapAFrame)
{
    TestPlayer* pxPlayer = NewPlayer(2000);
    pxPlayer->UseExternalControlObject(false);
    // The step is set for 60 frames a second, the rate at which the turn comes to a third of the
    // gap: 0.9 / 3 = 0.3.
    Orvan_Timers::s_fGameTime = 1.0f / 60.0f;
    pxPlayer->SetYOrientation(0.0f);
    pxPlayer->SetMovementHeading(0.9f);
    pxPlayer->UpdateDynamics();
    EXPECT_NEAR(pxPlayer->GetYOrientation(), 0.3f, 1e-5f);
    // Across zero the short way round, kept in [0, 2 pi).
    pxPlayer->SetYOrientation(0.1f);
    pxPlayer->SetMovementHeading(-0.2f);
    pxPlayer->UpdateDynamics();
    // The gap is -0.3 and not nearly a full turn, so a third of it is -0.1. From 0.1 that lands a
    // hair below zero, which the wrap shows as 2 pi.
    EXPECT_NEAR(pxPlayer->GetYOrientation(), 2.0f * 3.14159265f, 1e-5f);
    // With a locked target the heading turns toward it instead.
    pxPlayer->m_uLockedGuid = 5000;
    pxPlayer->SetYOrientation(0.0f);
    pxPlayer->m_fTargetYaw = 1.5f;
    pxPlayer->UpdateDynamics();
    EXPECT_NEAR(pxPlayer->GetYOrientation(), 0.5f, 1e-5f);
}

TEST_F(ClientPlayer, MotionColumnsFollowSpeedAndStrafeSector)
{
    TestPlayer* pxPlayer = NewPlayer(2000);
    Orvan_Timers::s_fGameTime = 1.0f / 60.0f;
    const double DEG = 3.14159265358979 / 180.0;
    // Without a lock, speed alone decides: 0 gives column 0, up to 0.9 gives 11, above that 12.
    // With a lock, 0.9 still gives 0, and at 1.0 the angle between movement and facing picks the
    // column: 53 ahead, 55 and 58 for growing positive angles, 54 and 57 for negative ones, 56
    // behind.
    const struct
    {
        bool bStrafe;
        float fSpeed, fAngle;
        u32 uColumn;
    } axCases[] = {
        {false, 0.5f, 0, 11},     {false, 0.9f, 0, 11},     {false, 0.91f, 0, 12},   {false, 0.0f, 0, 0},
        {true, 0.9f, 0, 0},       {true, 1.0f, 0, 53},      {true, 1.0f, 29, 53},    {true, 1.0f, 60, 55},
        {true, 1.0f, -60, 54},    {true, 1.0f, 90, 58},     {true, 1.0f, -100, 57},  {true, 1.0f, 150, 56},
        {true, 1.0f, -170, 56},
    };
    for (const auto& c : axCases)
    {
        pxPlayer->m_uLockedGuid = c.bStrafe ? 5000 : 999;
        pxPlayer->SetYOrientation(0.0f);
        pxPlayer->SetMovementHeading(static_cast<float>(c.fAngle * DEG));
        pxPlayer->SetMovementSpeed(c.fSpeed);
        // Emptied per case so that the size check proves exactly one PlayAnim call per update,
        // column 0 included.
        pxPlayer->m_auPlayed.clear();
        pxPlayer->UpdateMotionAnims();
        ASSERT_EQ(pxPlayer->m_auPlayed.size(), 1u);
        EXPECT_EQ(pxPlayer->m_auPlayed[0], c.uColumn) << c.bStrafe << " " << c.fSpeed << " " << c.fAngle;
    }
}

namespace
{
// A player under local player 1000's control that reads its control data.
class ReadingPlayer : public ClientPlayer
{
protected:
    void SetUp() override
    {
        ClientPlayer::SetUp();
        // The character finds its control data through its owner GUID 1000, so the local player
        // carries that number. It must exist before UpdateCommandData runs with m_bReadControls
        // set.
        m_pxLocal = new Dosk_Player(1000);
        m_pxPlayer = NewPlayer(2000);
        m_pxPlayer->m_bReadControls = true;
        m_pxPlayer->MakeSystem();
        m_pxPlayer->SetOwnerGuid(1000);
        Orvan_Timers::s_fGameTime = 1.0f / 60.0f;
    }
    void TearDown() override
    {
        // Freed here because the base fixture deletes just the characters in m_apxPlayers.
        delete m_pxLocal;
        ClientPlayer::TearDown();
    }
    Dosk_Player_ControlData& Data() { return *m_pxLocal->GetControlData(); }
    Dosk_Player* m_pxLocal = nullptr;
    TestPlayer* m_pxPlayer = nullptr;
};
} // namespace

TEST_F(ReadingPlayer, AStandingCharacterTurnsOnTheSpotBeforeItMoves)
{
    // Stick toward -x: heading -pi/2, 720 degrees a second, 12 degrees a frame.
    Data().m_fMoveCopyX = -1.0f;
    m_pxPlayer->UpdateCommandData();
    EXPECT_NEAR(m_pxPlayer->GetMovementHeading(), -12.0f * 3.14159265f / 180.0f, 1e-4f);
    EXPECT_EQ(m_pxPlayer->GetMovementSpeed(), 0.0f) << "turning on the spot";
    // Eight frames in all could turn 96 degrees; the turn stops at the wanted 90, and the speed
    // comes on once the heading is reached.
    for (int i = 0; i < 7; ++i)
        m_pxPlayer->UpdateCommandData();
    EXPECT_NEAR(m_pxPlayer->GetMovementHeading(), -3.14159265f / 2.0f, 1e-4f);
    EXPECT_EQ(m_pxPlayer->GetMovementSpeed(), 1.0f);
    Orvan_Vector_3 w;
    // Outputs that are not wanted may be null.
    m_pxPlayer->GetInputMovement(&w, nullptr, nullptr);
    EXPECT_NEAR(w.x, -1.0f, 1e-5f);
    // A stick a little past its rim, or a square source's corner, is full
    // speed and no more; the direction is unchanged.
    for (const Orvan_Vector_2& xStick : {Orvan_Vector_2(-1.0f, 0.063f), Orvan_Vector_2(-1.0f, 1.0f)})
    {
        Data().m_fMoveCopyX = xStick.x;
        Data().m_fMoveCopyY = xStick.y;
        // Repeated so that the turn can settle, since the direction changes by about 41 degrees
        // between the two sticks. Their lengths are about 1.002 and 1.414, and both must give
        // exactly 1.
        for (int i = 0; i < 8; ++i)
            m_pxPlayer->UpdateCommandData();
        float fSpeed = 0.0f;
        m_pxPlayer->GetInputMovement(nullptr, nullptr, &fSpeed);
        EXPECT_EQ(fSpeed, 1.0f) << xStick.y;
    }
}

TEST_F(ReadingPlayer, AnOverrideThatWaitsHoldsUntilTheStickDropsBelowPointEight)
{
    m_pxPlayer->SetAirbourneControlOverride(Orvan_Vector_2(0.0f, 1.0f), true);
    Data().m_fMoveCopyY = 0.9f;
    m_pxPlayer->UpdateCommandData();
    // The return value tells whether an override is in force; the output vector may be null.
    EXPECT_TRUE(m_pxPlayer->GetAirbourneControlOverride(nullptr));
    Data().m_fMoveCopyY = 0.7f;
    m_pxPlayer->UpdateCommandData();
    EXPECT_FALSE(m_pxPlayer->GetAirbourneControlOverride(nullptr));
    // Without waiting, any stick input ends it.
    m_pxPlayer->SetAirbourneControlOverride(Orvan_Vector_2(0.0f, 1.0f), false);
    Data().m_fMoveCopyY = 0.1f;
    m_pxPlayer->UpdateCommandData();
    EXPECT_FALSE(m_pxPlayer->GetAirbourneControlOverride(nullptr));
}

TEST_F(ReadingPlayer, AUseInTheSameFrameLeavesTheJumpBitsAsTheyWere)
{
    // A client actor whose GUID can be offered as the use target. With jump and use both pressed,
    // the use takes the frame and the jump bit is left alone.
    ActorTest::TestActor* pxDowned = NewActor(3000);
    m_pxPlayer->SetActorFlags(P::FLAG_JUMP_REQUESTED, false);
    Data().m_uButtons = Dosk_Player::BUTTON_JUMP | Dosk_Player::BUTTON_USE;
    // A client actor offered by the server is revived on a press.
    m_pxPlayer->SetUseTarget(pxDowned->GetGUID());
    m_pxPlayer->UpdateCommandData();
    EXPECT_EQ(m_pxPlayer->GetRequestedUseGuid(), 3000u);
    EXPECT_EQ(m_pxPlayer->GetActorFlags() & P::FLAG_JUMP_REQUESTED, 0u);
    // Without a use target the press jumps.
    m_pxPlayer->UpdateCommandData();
    // Nothing was offered again after the first update, which used the target up. The buttons are
    // still set from before, so the same press now goes to the jump, and the requested GUID is
    // back at 999.
    EXPECT_EQ(m_pxPlayer->GetRequestedUseGuid(), 999u);
    EXPECT_NE(m_pxPlayer->GetActorFlags() & P::FLAG_JUMP_REQUESTED, 0u);
}

namespace
{
// Targets around a player at the origin facing +z.
class Targeting : public ReadingPlayer
{
protected:
    void SetUp() override
    {
        ReadingPlayer::SetUp();
        // The pad options are static and outlive the test, so the old multiplier is saved before
        // the change and put back in TearDown.
        m_fSavedMultiplier = Dosk_Menus::s_axPadOptions[0].fHorzMultiplier;
        Dosk_Menus::s_axPadOptions[0].fHorzMultiplier = 2.0f;
        // Flicks wait 0.75 s from the time 0 of a re-armed stick.
        Orvan_Timers::s_fLocalScaledTime = 10.0f;
    }
    void TearDown() override
    {
        Dosk_Menus::s_axPadOptions[0].fHorzMultiplier = m_fSavedMultiplier;
        ReadingPlayer::TearDown();
    }
    float m_fSavedMultiplier = 0.0f;
    // Creates an actor that qualifies as a target. In these tests health 10 qualifies and 0.1
    // already counts as none.
    ActorTest::TestActor* Target(u32 uGUID, const Orvan_Vector_3& xAt, float fHealth = 10.0f)
    {
        ActorTest::TestActor* pxTarget = NewActor(uGUID);
        pxTarget->SetPlace(xAt);
        pxTarget->SetHealth(fHealth);
        pxTarget->SetTargetable(true);
        return pxTarget;
    }
    // Plays one frame: it replaces the buttons and look value, moves the scaled clock on by 1/60
    // s, then reads the controls. Successive calls with bLock true are a held button; a call with
    // false is the release.
    void Run(bool bLock, float fLook = 0.0f)
    {
        Data().m_uButtons = bLock ? Dosk_Player::BUTTON_LOCK : 0;
        Data().m_fLookHorizontal = fLook;
        Orvan_Timers::s_fLocalScaledTime += 1.0f / 60.0f;
        m_pxPlayer->UpdateCommandData();
    }
};
} // namespace

TEST_F(Targeting, TheNearerMoreCentralTargetWinsAndTheLockHoldsIt)
{
    Target(3001, {0, 0, 10});
    Target(3002, {0, 0, 5});
    // Off to the side by about 50 degrees and 7.8 units away, so it loses to 3002 on both distance
    // and angle.
    Target(3003, {6, 0, 5});
    Target(3004, {0, 0, -4});        // behind
    Target(3005, {0, -12, 5});       // too far above
    Target(3006, {0, 0, 3}, 0.1f);   // no health
    // Without the button a target is chosen but not locked; the next frame's press locks that
    // choice.
    Run(false);
    EXPECT_EQ(m_pxPlayer->m_uTargetGuid, 3002u);
    EXPECT_EQ(m_pxPlayer->m_uLockedGuid, 999u);
    Run(true);
    EXPECT_EQ(m_pxPlayer->m_uLockedGuid, 3002u);
    // The lock holds on it while another comes nearer, until it is out of reach.
    Target(3007, {0, 0, 2});
    Run(true);
    EXPECT_EQ(m_pxPlayer->m_uTargetGuid, 3002u);
    // Moves the locked actor out of reach. The lock is then dropped to 999 although the button is
    // held and 3007 stands close by: it does not jump to another target in that frame.
    static_cast<ActorTest::TestActor*>(Dosk_ClientEntity_Actor::s_xList.FindLive(3002))->SetPlace({0, 0, 35.5f});
    Run(true);
    EXPECT_EQ(m_pxPlayer->m_uLockedGuid, 999u);
}

TEST_F(Targeting, AFlickMovesTheLockToTheNearestOnThatSideAndADoublePressCycles)
{
    Target(3001, {0, 0, 5});
    Target(3002, {3, 0, 5});
    Target(3003, {6, 0, 5});
    Target(3004, {-3, 0, 5});
    // A frame without the button comes first so that a target, the one dead ahead, is already
    // chosen when the lock is pressed.
    Run(false);
    Run(true);
    ASSERT_EQ(m_pxPlayer->m_uLockedGuid, 3001u);
    // The look value is read after the targeting: a flick acts a frame later.
    // Flicks to +x (the yaw grows toward +x) take the nearest on that side.
    Run(true, 1.0f);
    Run(true, 1.0f);
    EXPECT_EQ(m_pxPlayer->m_uLockedGuid, 3002u);
    Run(true, 1.0f);
    EXPECT_EQ(m_pxPlayer->m_uLockedGuid, 3002u) << "a held flick repeats only after 0.75 s";
    // Two centred frames, since the look value takes effect a frame late. They re-arm the stick,
    // so the flick the other way need not wait out the 0.75 s.
    Run(true, 0.0f);
    Run(true, 0.0f);
    // To -x of the facing: the nearest there, never the lock itself.
    Run(true, -1.0f);
    Run(true, -1.0f);
    // Sides are judged from the player's facing, not from the current lock. 3001 lies to the -x of
    // 3002 but dead ahead of the player, so it is passed over for 3004.
    EXPECT_EQ(m_pxPlayer->m_uLockedGuid, 3004u);
    // Released and pressed again at once: the next by score.
    Run(false);
    Run(true);
    // An ordinary fresh lock would go to 3001, the nearest and most central. Getting another valid
    // target shows that the quick second press moved on; which of the rest it is stays open.
    EXPECT_NE(m_pxPlayer->m_uLockedGuid, 3001u);
    EXPECT_NE(m_pxPlayer->m_uLockedGuid, 999u);
}
