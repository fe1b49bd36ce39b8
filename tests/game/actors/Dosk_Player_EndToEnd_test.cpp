// The player from the controller to the body, through the real game loop,
// entity system, network and physics: the character made at the demo
// level's start point, its take-off, double jump and fall, the command
// that places the server half, and the one-frame latency of the controls.
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/animation/Orvan_Animation.h"
#include "game/actors/Dosk_Player.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/core/Dosk_Settings.h"
#include "engine/entity/Orvan_Network.h"
#include "game/objects/Dosk_Damage_System.h"
#include "tests/support/GameLoopHarness.h"
#include "tools/DemoDisc.h"

#include <cmath>
#include <string>

namespace
{
typedef Dosk_ClientEntity_Player P;

class PlayerEndToEnd : public GameLoopHarness
{
protected:
    // Settles on the floor first.
    void SetUp() override
    {
        GameLoopHarness::SetUp();
        Frames(30);
        ASSERT_NE(Client(), nullptr);
        ASSERT_NE(Client()->GetPhysicsObject(), nullptr);
        m_fFloorY = BodyPosition().y;
    }
    float Height() { return m_fFloorY - BodyPosition().y; }
    float m_fFloorY = 0.0f;
};
} // namespace

TEST_F(PlayerEndToEnd, TheStartPointsCharacterStandsUnderTheFirstPlayersControl)
{
    P* pxClient = Client();
    EXPECT_EQ(pxClient->GetOwnerGuid(), 1000u);
    EXPECT_EQ(Server()->GetControllingPlayer(), 1000u);
    EXPECT_TRUE(Server()->IsActive());
    EXPECT_EQ(Dosk_ServerEntity_Player::s_uPlayer0LastCharacterType, Dosk_ServerEntity_Player::CLASS_DORB);
    EXPECT_EQ(pxClient->GetPhysicsObject()->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
    EXPECT_EQ(pxClient->GetPhysicsObject()->GetGravityScale(), 3.0f);
    // It stands where the start point put it, on the floor.
    const Orvan_Vector_3 xAt = BodyPosition();
    EXPECT_NEAR(xAt.x, DEMO_DISC_PLAYER_START[0], 0.01f);
    EXPECT_NEAR(xAt.z, DEMO_DISC_PLAYER_START[2], 0.01f);
    EXPECT_NEAR(xAt.y, 0.0f, 0.1f);
    EXPECT_EQ(MoveHash(), 0u);
    // Its command places the server half where the client stands.
    EXPECT_NEAR(Server()->GetPosition().z, xAt.z, 0.01f);
    EXPECT_NEAR(Server()->GetPosition().x, xAt.x, 0.01f);
}

TEST_F(PlayerEndToEnd, AJumpPressStartsTheTakeOffOneFrameLaterAndLandsAgain)
{
    ASSERT_TRUE(Script("2 0 press A\n3 0 release A\n"));
    u32 uPressFrame = 0, uStartFrame = 0;
    float fApex = 0.0f, fLaunch = 0.0f;
    bool bLanded = false;
    u32 uLandFrame = 0;
    const u32 uFirst = m_uFrame;
    for (u32 i = 0; i < 90; ++i)
    {
        Frame();
        const Dosk_Player* pxPlayer = Dosk_Player::s_xList.FindLive(1000);
        if (uPressFrame == 0 && pxPlayer->GetControlData()->m_uButtons & Dosk_Player::BUTTON_JUMP)
            uPressFrame = m_uFrame;
        if (uStartFrame == 0 && MoveHash() == Dosk_Move_StartJump::HASH)
        {
            uStartFrame = m_uFrame;
            Orvan_Vector_3 v;
            Client()->GetPhysicsObject()->GetActorJumpVelocity(v);
            fLaunch = v.y;
            EXPECT_EQ(Client()->m_uJumpCount, 1u);
        }
        fApex = std::max(fApex, Height());
        if (uStartFrame != 0 && !bLanded && MoveHash() == Dosk_Move_Land::HASH)
        {
            bLanded = true;
            uLandFrame = m_uFrame;
        }
    }
    ASSERT_NE(uPressFrame, 0u);
    // The control data of a frame is read by the character in the next one.
    EXPECT_EQ(uStartFrame, uPressFrame + 1) << "from frame " << uFirst;
    // Measured after the frame's physics: the launch of 11.225 less up to
    // one 0.02 s step of gravity at 30.
    EXPECT_LE(fLaunch, -11.225f + 0.6f + 0.01f);
    EXPECT_GE(fLaunch, -11.225f - 0.01f);
    // About 1.99 with gravity applied before each 0.02 s step.
    EXPECT_NEAR(fApex, 2.0f, 0.1f);
    EXPECT_TRUE(bLanded);
    EXPECT_NEAR((uLandFrame - uStartFrame) * (1.0f / 60.0f), 0.75f, 0.1f);
    Frames(30);
    EXPECT_EQ(Client()->m_uJumpCount, 0u);
    EXPECT_NEAR(Height(), 0.0f, 0.05f);
}

TEST_F(PlayerEndToEnd, ASecondPressWhileRisingJumpsAgainAndAThirdDoesNothing)
{
    ASSERT_TRUE(Script("2 0 press A\n3 0 release A\n12 0 press A\n13 0 release A\n22 0 press A\n23 0 release A\n"));
    bool bInAir = false;
    u32 uMaxCount = 0;
    u32 uInAirStarts = 0;
    u32 uPrevious = 0;
    for (u32 i = 0; i < 120; ++i)
    {
        Frame();
        const u32 uHash = MoveHash();
        if (uHash == Dosk_Move_InAirJump::HASH && uPrevious != uHash)
        {
            bInAir = true;
            ++uInAirStarts;
        }
        uPrevious = uHash;
        uMaxCount = std::max(uMaxCount, Client()->m_uJumpCount);
    }
    EXPECT_TRUE(bInAir);
    EXPECT_EQ(uInAirStarts, 1u);
    EXPECT_EQ(uMaxCount, 2u);
    EXPECT_EQ(Client()->m_uJumpCount, 0u);
}

TEST_F(PlayerEndToEnd, AJumpWithTheStickForwardCarriesTheCharacterAlongItsHeading)
{
    // From a standstill the take-off covers the short length 2.0; after a
    // run-up faster than 3 u/s the long length 3.0 (stick up is about +z,
    // the camera behind the character).
    const struct
    {
        u32 uRunUp;
        float fLength;
    } axCases[] = {{0, 2.0f}, {60, 3.0f}};
    for (const auto& c : axCases)
    {
        const u32 uPress = 2 + c.uRunUp;
        ASSERT_TRUE(Script("2 0 stick 0 1\n" + std::to_string(uPress) + " 0 press A\n" + std::to_string(uPress + 1) +
                           " 0 release A\n"));
        bool bJumped = false;
        Orvan_Vector_3 xTakeOff, xLanding;
        ASSERT_TRUE(FramesUntil(200, [&]() {
            if (!bJumped && MoveHash() == Dosk_Move_StartJump::HASH)
            {
                bJumped = true;
                xTakeOff = Client()->m_xJumpStartPosition;
            }
            if (bJumped && MoveHash() == Dosk_Move_Land::HASH)
            {
                xLanding = BodyPosition();
                return true;
            }
            return false;
        })) << c.uRunUp;
        EXPECT_NEAR(xLanding.z - xTakeOff.z, c.fLength, 0.2f) << c.uRunUp;
        EXPECT_NEAR(xLanding.x, xTakeOff.x, 0.05f);
        // Back to the start for the next case.
        ASSERT_TRUE(Script("0 0 stick 0 0\n"));
        Frames(20);
        Client()->TeleportTo(Orvan_Vector_3(DEMO_DISC_PLAYER_START[0], m_fFloorY, DEMO_DISC_PLAYER_START[2]),
                             Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
        Frames(5);
    }
}

TEST_F(PlayerEndToEnd, ADropFromAboveTheFloorFallsToTheFloor)
{
    // Lifted 3 above the floor by a teleport, it drops: SmallFall once the
    // ground is 0.8 or more below, Falling after 0.2 s. The demo character
    // has no animation table, so Falling, which waits for its looping
    // animation, gives way at once; it comes to rest on the floor.
    Client()->TeleportTo(BodyPosition() + Orvan_Vector_3(0.0f, -3.0f, 0.0f), Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    u32 uSmallFrame = 0, uFallingFrame = 0;
    for (u32 i = 0; i < 60; ++i)
    {
        Frame();
        if (uSmallFrame == 0 && MoveHash() == Dosk_Move_SmallFall::HASH)
            uSmallFrame = m_uFrame;
        if (uFallingFrame == 0 && MoveHash() == Dosk_Move_Falling::HASH)
            uFallingFrame = m_uFrame;
    }
    ASSERT_NE(uSmallFrame, 0u);
    ASSERT_NE(uFallingFrame, 0u);
    EXPECT_NEAR((uFallingFrame - uSmallFrame) / 60.0f, 0.2f, 0.04f);
    EXPECT_NEAR(Height(), 0.0f, 0.05f);
    EXPECT_EQ(MoveHash(), 0u);
}

TEST_F(PlayerEndToEnd, TheStickRunsTheCharacterAtItsAnimationsSpeed)
{
    // Stick up for a second: no move runs, the run animation's root speed
    // carries the body along +z; then the stick to +x turns the heading.
    ASSERT_TRUE(Script("0 0 stick 0 1\n60 0 stick 1 0\n75 0 stick 0 0\n"));
    const Orvan_Vector_3 xStart = BodyPosition();
    Frames(60);
    const Orvan_Vector_3 xAfterRun = BodyPosition();
    EXPECT_EQ(MoveHash(), 0u);
    EXPECT_NEAR(xAfterRun.x, xStart.x, 0.01f);
    // Two frames before the run plays, and its 0.1 s blend-in at half speed.
    EXPECT_NEAR(xAfterRun.z - xStart.z, DEMO_DISC_RUN_SPEED * (58.0f / 60.0f - 0.05f), 0.15f);
    EXPECT_NEAR(Height(), 0.0f, 0.05f);
    Frames(15);
    // Relative to the camera, which trails behind the character.
    EXPECT_NEAR(Client()->GetMovementHeading(), 3.14159265f / 2.0f, 0.05f);
    EXPECT_GT(BodyPosition().x, xAfterRun.x + 0.5f);
    Frames(10);
    const Orvan_Vector_3 xStopped = BodyPosition();
    Frames(10);
    EXPECT_NEAR((BodyPosition() - xStopped).Length(), 0.0f, 0.01f) << "the idle carries it nowhere";
}

// A blow as the damage system delivers it to the server half.
void Hit(Dosk_ServerEntity_Player& rxServer, float fDamage)
{
    Dosk_Msg_Damage xDamage;
    xDamage.fDamage = fDamage;
    xDamage.uType = DOSK_DAMAGETYPE_ACTOR_ATTACK;
    xDamage.uAttacker = 999;
    xDamage.xDirection = {0.0f, 0.0f, 1.0f};
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(Dosk_Msg_Damage::TYPE, Dosk_Msg_Damage::SIZE, 0, nullptr);
    ASSERT_NE(pxMessage, nullptr);
    xDamage.Write(pxMessage->GetData());
    pxMessage->uDestination = rxServer.GetGUID();
    pxMessage->uSender = 999;
    rxServer.HandleMessage(pxMessage);
    Orvan_Network::DestroyMessage(pxMessage);
}

TEST_F(PlayerEndToEnd, DamageSentOverTheNetworkLowersTheCharactersHealth)
{
    // The character made at the start point takes damage like any other:
    // a blow sent as the damage system sends it reaches its server half
    // through the message system and takes its health down.
    const float fFull = Server()->GetHealth();
    ASSERT_GT(fFull, 30.0f);
    Dosk_Damage_System::DealDamage(999, CHARACTER, {0.0f, 0.0f, 1.0f}, 30.0f, DOSK_DAMAGETYPE_ACTOR_ATTACK, 0, 0,
                                   BodyPosition(), 0);
    Frame();
    EXPECT_FLOAT_EQ(Server()->GetHealth(), fFull - 30.0f);
    // A blow that kills nobody: a character cannot die, it is held at the
    // edge of its health.
    Dosk_Damage_System::DealDamage(999, CHARACTER, {0.0f, 0.0f, 1.0f}, 500.0f, DOSK_DAMAGETYPE_ACTOR_ATTACK, 0, 0,
                                   BodyPosition(), 0);
    Frame();
    EXPECT_GT(Server()->GetHealth(), 0.0f);
    EXPECT_LT(Server()->GetHealth(), 1.0f);
}

TEST_F(PlayerEndToEnd, AHitMakesTheCharacterFlinchByItsStrength)
{
    // A middling blow: the server half forces the medium flinch, which holds
    // the flinch flag while it runs.
    Hit(*Server(), 30.0f);
    ASSERT_EQ(MoveHash(), Dosk_Move_MediumFlinch::HASH);
    EXPECT_TRUE(Client()->GetActorFlags() & Dosk_ClientEntity_Actor::FLAG_HIT_REACTION);
    EXPECT_TRUE(FramesUntil(120, [] { return MoveHash() != Dosk_Move_MediumFlinch::HASH; }));
    EXPECT_FALSE(Client()->GetActorFlags() & Dosk_ClientEntity_Actor::FLAG_HIT_REACTION);
    // A heavy blow knocks down only a character that can be knocked down:
    // the demo character cannot, so it does not flinch at all.
    Frames(30);
    Hit(*Server(), 71.0f);
    EXPECT_FALSE(FramesUntil(10, [] { return MoveHash() != 0; }));
}
