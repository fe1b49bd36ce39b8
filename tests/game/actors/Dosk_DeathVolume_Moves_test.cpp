// The death-volume move (the death by volume type, the fades, the respawn
// teleport and a return without health) and the flung flight (the launch
// animation's length, the pull-back that ends it).
#include "engine/animation/Orvan_Animation.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "game/actors/Dosk_DeathVolume_Moves.h"
#include "game/actors/Dosk_Flinch_Moves.h"
#include "game/core/Dosk_GameCamera.h"
#include "game/core/Dosk_Settings.h"
#include "game/objects/Dosk_Damage_System.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tests/game/actors/ForcedMoveSupport.h"

#include <cmath>
#include <memory>

using namespace ActorTest;

namespace
{
typedef Dosk_ClientEntity_Actor A;
typedef Dosk_Move_DeathVolume DV;
// Time step of one frame in seconds, written to the game clock in SetUp, so a loop of n frames
// stands for n / 10 seconds.
constexpr float DT = 0.1f;
constexpr float PI = 3.14159265f;

// Fixture with a player and, on request, an NPC, both able to run the death-volume move and the
// flung flight. Tests send start messages to the movement system, step frames, then read the
// move's state and what reached the logging server half with the same id.
class ForcedMoves : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        Orvan_Animation_System::Initialise();
        Orvan_Timers::s_fGameTime = DT;
        // Deaths of a second (the rising one lasts three), the fall's loop,
        // idle, and the flight's launch and loop.
        ASSERT_NE(AddColumnAnims({{0, 1.0f}, {16, 1.0f}, {23, 1.0f}, {25, 1.0f}, {26, 1.0f}, {51, 1.0f}, {52, 3.0f},
                                  {63, 1.0f}}),
                  nullptr);
        // The fades are static and outlive a test. Without this reset, a fade-out left by one test
        // could satisfy or break the FadingOut checks of the next.
        for (Dosk_Game_Core::Fade& x : Dosk_Game_Core::s_axFade)
            x = {false, 0.0f, 0.0f};
        m_pxPlayer.reset(TestPlayer::Make(2000));
        m_pxPlayer->SetType(1);
        m_pxPlayer->SetHealth(50.0f);
        Give(*m_pxPlayer);
        m_pxPlayerServer = std::make_unique<LogServer>(2000);
    }
    // The actors and their logging servers go before the base fixture and the animation system
    // they use are shut down. The player count is static and one test raises it to 2, so it is put
    // back to 1 here.
    void TearDown() override
    {
        m_pxPlayer.reset();
        m_pxPlayerServer.reset();
        m_pxNPCServer.reset();
        Dosk_Settings::s_uNumberOfLocalPlayers = 1;
        ActorTest::Fixture::TearDown();
        Orvan_Animation_System::Shutdown();
    }
    // The two moves are not stored: constructing them with the movement system is what lets
    // GetMove find them by hash later. Without this call a start message would have no move to
    // run.
    static void Give(Dosk_ClientEntity_Actor& rxActor)
    {
        rxActor.SetSkin(Orvan_GetHashID("actor"));
        rxActor.SetAnimTable(COLUMN_ANIM_TABLE);
        new DV(rxActor.GetMovementSystem());
        new Dosk_Move_Flung(rxActor.GetMovementSystem());
    }
    // Makes an NPC with id 3000 and a server log under the same id, so its messages are counted
    // apart from the player's. It has health, so a death that ends leaves it standing unless the
    // test says otherwise.
    TestActor* NPC()
    {
        TestActor* pxActor = NewActor(3000);
        Give(*pxActor);
        pxActor->SetHealth(50.0f);
        m_pxNPCServer = std::make_unique<LogServer>(3000);
        return pxActor;
    }
    // Builds the longer start message by hand: the common start header first, then the volume
    // type, three position floats four bytes apart and the heading, all big-endian. The values go
    // through unchecked, which lets a test send NaN or infinity.
    static void StartDeath(Dosk_Movement_System& S, u32 uType, const Orvan_Vector_3& xRespawn, float fHeading)
    {
        std::vector<u8> x(DV::MESSAGE_SIZE, 0);
        Dosk_Msg_Move_Start::Write(x.data(), DV::HASH, false, true, nullptr);
        Orvan_BE_WriteU32(&x[DV::OFFSET_TYPE], uType);
        Orvan_BE_WriteF32(&x[DV::OFFSET_RESPAWN_POSITION], xRespawn.x);
        Orvan_BE_WriteF32(&x[DV::OFFSET_RESPAWN_POSITION + 4], xRespawn.y);
        Orvan_BE_WriteF32(&x[DV::OFFSET_RESPAWN_POSITION + 8], xRespawn.z);
        Orvan_BE_WriteF32(&x[DV::OFFSET_RESPAWN_HEADING], fHeading);
        Send(S, Dosk_Msg_Move_Start::TYPE_START, x);
    }
    // The move updates before the animation clock advances, so the n-th call decides on (n - 1) *
    // 0.1 s of animation. Swapping the two lines would shift the frame counts in these tests by
    // one.
    static void Frame(Dosk_ClientEntity_Actor& rxActor)
    {
        rxActor.GetMovementSystem()->Update();
        rxActor.GetAnimation()->UpdateTimers(-1.0f, true);
    }
    // Hash of the running move, or 0 when none runs; tests compare with 0 to see that a move has
    // ended or was refused.
    static u32 Running(const Dosk_ClientEntity_Actor& rxActor)
    {
        const Dosk_Move* pxMove = rxActor.GetMovementSystem()->GetCurrentMove();
        return pxMove != nullptr ? pxMove->GetHash() : 0;
    }
    // Looks the move up by hash, not by what is running, so it works before and after a death too.
    // The cast is unchecked and relies on Give having registered this type.
    DV& Death() const { return *static_cast<DV*>(m_pxPlayer->GetMovementSystem()->GetMove(DV::HASH)); }
    unsigned int Camera() const { return m_pxPlayer->GetGameCamera()->GetCameraIndex(); }

    std::unique_ptr<TestPlayer> m_pxPlayer;
    std::unique_ptr<LogServer> m_pxPlayerServer;
    std::unique_ptr<LogServer> m_pxNPCServer;
};
} // namespace

TEST_F(ForcedMoves, AFallFadesOutAt1_8SecondsAndRespawnsThePlayerAt2)
{
    // A quarter turn. The teleport carries it as a quaternion about y, so the expected parts are
    // sin(45°) and cos(45°), both about 0.707.
    const float h = PI / 2.0f;
    StartDeath(*m_pxPlayer->GetMovementSystem(), DV::TYPE_FALL, {1, 2, 3}, h);
    ASSERT_EQ(Running(*m_pxPlayer), DV::HASH);
    EXPECT_EQ(Death().GetAnim(), 26u);
    // The fall tips the camera by -88 degrees, about -1.536 radians; another volume type below
    // gives -22 degrees.
    EXPECT_NEAR(m_pxPlayer->GetCameraPitchBias(), -88.0f * PI / 180.0f, 1e-5f);
    ASSERT_NE(m_pxPlayerServer->Last(A::MSG_DAZED), nullptr);
    // Bits 31 and 30 are set while the player is down. The message sent on getting up keeps bit 30
    // and clears bit 31, giving 0x40000000.
    EXPECT_EQ(m_pxPlayerServer->Last(A::MSG_DAZED)->Word(0), 0xC0000000u);

    // Each update looks at the time the frames before it have run.
    for (int i = 0; i < 18; ++i)
        Frame(*m_pxPlayer);
    EXPECT_EQ(Death().GetAnim(), 25u) << "the fall's loop follows its first animation";
    EXPECT_FALSE(Dosk_Game_Core::FadingOut(Camera())) << "1.7 s";
    // The nineteenth update is the first to see 1.8 s. The screen starts to darken, but the move
    // still runs and no teleport has gone out, so the jump happens in the dark.
    Frame(*m_pxPlayer);
    EXPECT_TRUE(Dosk_Game_Core::FadingOut(Camera())) << "1.8 s";
    EXPECT_EQ(Dosk_Game_Core::s_axFade[Camera()].fTime, 0.05f);
    EXPECT_EQ(Running(*m_pxPlayer), DV::HASH);
    EXPECT_EQ(m_pxPlayerServer->Count(Dosk_ClientEntity_Player::MSG_TELEPORT), 0);
    Frame(*m_pxPlayer);
    EXPECT_EQ(Running(*m_pxPlayer), 0u) << "2.0 s";

    const LogServer::Entry* pxTeleport = m_pxPlayerServer->Last(Dosk_ClientEntity_Player::MSG_TELEPORT);
    ASSERT_NE(pxTeleport, nullptr);
    EXPECT_EQ(pxTeleport->uSender, 0u);
    // Payload order of the teleport: position x, y, z, then quaternion x, y, z, w, four bytes
    // each.
    const float afExpected[7] = {1, 2, 3, 0, std::sin(h / 2), 0, std::cos(h / 2)};
    for (u32 i = 0; i < 7; ++i)
        EXPECT_NEAR(pxTeleport->Float(4 * i), afExpected[i], 1e-6f) << i;
    EXPECT_EQ(m_pxPlayerServer->Last(A::MSG_DAZED)->Word(0), 0x40000000u) << "up again";
    EXPECT_EQ(m_pxPlayer->GetCameraPitchBias(), 0.0f);
    EXPECT_FALSE(Dosk_Game_Core::FadingOut(Camera()));
    // A death that ends normally fades back in over 0.3 s, where an aborted one uses 0 s.
    EXPECT_EQ(Dosk_Game_Core::s_axFade[Camera()].fTime, 0.3f);
}

TEST_F(ForcedMoves, ALonePlayerBackWithoutHealthStaysDarkLiesDownAndHandsOver)
{
    // The health must be gone before the death starts and stay gone, since the checks below depend
    // on the player returning with none.
    m_pxPlayer->SetHealth(0.0f);
    StartDeath(*m_pxPlayer->GetMovementSystem(), 2, {0, 0, 0}, 0.0f);
    ASSERT_EQ(Running(*m_pxPlayer), DV::HASH);
    EXPECT_NEAR(m_pxPlayer->GetCameraPitchBias(), -22.0f * PI / 180.0f, 1e-5f);
    // Stops as soon as the move ends. The limit of 12 frames leaves room for the one-second
    // animation and keeps a move that hangs from looping forever.
    for (int i = 0; i < 12 && Running(*m_pxPlayer) != 0; ++i)
        Frame(*m_pxPlayer);
    EXPECT_EQ(Running(*m_pxPlayer), 0u);
    // No buddy of another character can take over: the level fails (the
    // fail clears the fade-out for the reload).
    EXPECT_TRUE(Dosk_Game_Core::s_bRequestDeathFail);
    const LogServer::Entry* pxStart = m_pxPlayerServer->Last(Dosk_Msg_Move_Start::TYPE_START);
    ASSERT_NE(pxStart, nullptr) << "the dazed stage asked for";
    // Word 4 of a start message holds the hash of the wanted move and word 8 its flags. Zero flags
    // mean the request is not forced, unlike the starts this test sends itself.
    EXPECT_EQ(pxStart->Word(4), Dosk_Move_KnockdownDazed::HASH);
    EXPECT_EQ(pxStart->Word(8), 0u) << "not forced";
    EXPECT_EQ(m_pxPlayerServer->Last(A::MSG_DAZED)->Word(0), 0xC0000000u);
    EXPECT_TRUE(m_pxPlayer->GetActorFlags() & A::FLAG_SWITCH_REQUESTED) << "at once";

    // With two players the one who comes back without health sees again.
    Dosk_Settings::s_uNumberOfLocalPlayers = 2;
    StartDeath(*m_pxPlayer->GetMovementSystem(), 2, {0, 0, 0}, 0.0f);
    for (int i = 0; i < 12 && Running(*m_pxPlayer) != 0; ++i)
        Frame(*m_pxPlayer);
    EXPECT_FALSE(Dosk_Game_Core::FadingOut(Camera()));
}

TEST_F(ForcedMoves, AnAbortedDeathUndoesTheDarkAndTheBiasButDoesNotTeleport)
{
    StartDeath(*m_pxPlayer->GetMovementSystem(), DV::TYPE_FALL, {1, 2, 3}, 0.0f);
    // Nineteen frames bring the last update to 1.8 s, just after the fade-out begins and before
    // the respawn, so the abort has both a dark screen and a camera bias to undo.
    for (int i = 0; i < 19; ++i)
        Frame(*m_pxPlayer);
    ASSERT_TRUE(Dosk_Game_Core::FadingOut(Camera()));
    m_pxPlayer->GetMovementSystem()->AbortCurrentMove(true);
    EXPECT_EQ(m_pxPlayer->GetCameraPitchBias(), 0.0f);
    EXPECT_FALSE(Dosk_Game_Core::FadingOut(Camera()));
    EXPECT_EQ(Dosk_Game_Core::s_axFade[Camera()].fTime, 0.0f);
    EXPECT_EQ(m_pxPlayerServer->Count(Dosk_ClientEntity_Player::MSG_TELEPORT), 0);
}

TEST_F(ForcedMoves, ARisingDeathEndsOnceRisenAndATeleportReplacesTheRespawn)
{
    TestActor* pxNPC = NPC();
    StartDeath(*pxNPC->GetMovementSystem(), DV::TYPE_RISING, {1, 2, 3}, 0.0f);
    ASSERT_EQ(Running(*pxNPC), DV::HASH);
    Frame(*pxNPC);
    // Up is negative y. A rise of exactly 0.1 keeps the move going and 0.11 ends it, so the limit
    // itself does not count as risen.
    pxNPC->SetPlace({0.0f, -0.1f, 0.0f});
    Frame(*pxNPC);
    EXPECT_EQ(Running(*pxNPC), DV::HASH) << "0.1 up is not enough";
    pxNPC->SetPlace({0.0f, -0.11f, 0.0f});
    // Three frames are only 0.3 s of the three-second rising animation, so the height must be what
    // ends the move.
    Frame(*pxNPC);
    EXPECT_EQ(Running(*pxNPC), 0u) << "risen, with its animation still playing";

    // A teleport while it runs: respawn there on the next update.
    StartDeath(*pxNPC->GetMovementSystem(), 3, {1, 2, 3}, 0.0f);
    Frame(*pxNPC);
    const float h = 0.5f;
    // Rotation by 0.5 radians about y, whose third column is the facing (sin h, 0, cos h). The
    // message should carry it as a quaternion with y = sin(0.25), about 0.247.
    const Orvan_Matrix_3x3 m(std::cos(h), 0, std::sin(h), 0, 1, 0, -std::sin(h), 0, std::cos(h));
    pxNPC->TeleportTo({7, 8, 9}, m);
    Frame(*pxNPC);
    EXPECT_EQ(Running(*pxNPC), 0u);
    const LogServer::Entry* pxTeleport = m_pxNPCServer->Last(Dosk_ClientEntity_Player::MSG_TELEPORT);
    ASSERT_NE(pxTeleport, nullptr);
    // The x of the teleport made during the death, 7, replaces the 1 from the start message. Byte
    // offset 16 below is the fifth float, the quaternion's y.
    EXPECT_EQ(pxTeleport->Float(0), 7.0f);
    EXPECT_NEAR(pxTeleport->Float(16), std::sin(h / 2), 1e-6f);
}

TEST_F(ForcedMoves, AnNPCThatCanDieIsNotTeleportedButTakesTheVolumesDamage)
{
    TestActor* pxNPC = NPC();
    // This flag changes the end of the move: in place of a teleport to the respawn point, one
    // damage message goes out with no sender id.
    pxNPC->SetActorFlags(A::FLAG_CAN_DIE, true);
    StartDeath(*pxNPC->GetMovementSystem(), 2, {1, 2, 3}, 0.0f);
    for (int i = 0; i < 12 && Running(*pxNPC) != 0; ++i)
        Frame(*pxNPC);
    EXPECT_EQ(Running(*pxNPC), 0u);
    EXPECT_EQ(m_pxNPCServer->Count(Dosk_ClientEntity_Player::MSG_TELEPORT), 0);
    ASSERT_EQ(m_pxNPCServer->Count(Dosk_Msg_Damage::TYPE), 1);
    EXPECT_EQ(m_pxNPCServer->Last(Dosk_Msg_Damage::TYPE)->uSender, A::NO_GUID);
}

TEST_F(ForcedMoves, BadDeathStartsAreRefused)
{
    Dosk_Movement_System& S = *m_pxPlayer->GetMovementSystem();
    // The common payload has a valid header for this move but ends before the type, position and
    // heading, so reading them would run past its end.
    Send(S, Dosk_Msg_Move_Start::TYPE_START, StartPayload(DV::HASH, false, true));
    EXPECT_EQ(Running(*m_pxPlayer), 0u) << "36 bytes hold no respawn pose";
    // A respawn pose with a value that is not finite must be refused at the start, before it can
    // become the actor's place. The next case does the same for the heading.
    StartDeath(S, 1, {std::nanf(""), 0, 0}, 0.0f);
    EXPECT_EQ(Running(*m_pxPlayer), 0u);
    StartDeath(S, 1, {0, 0, 0}, INFINITY);
    EXPECT_EQ(Running(*m_pxPlayer), 0u);
    Send(S, Dosk_Msg_Move_Start::TYPE_START, StartPayload(Dosk_Move_Flung::HASH, false, true));
    EXPECT_EQ(Running(*m_pxPlayer), 0u) << "a flight needs its 52 bytes";
}

TEST_F(ForcedMoves, TheLaunchAnimationSpansTheFlightUpWithinLimits)
{
    const struct
    {
        // The launch lasts twice the upward speed divided by gravity, held between 0.5 and 1.2 s.
        // For 0.8 the speed is -12 and 2 * 12 / 30 = 0.8; 0.3 is raised to 0.5 and 2.0 cut to 1.2.
        // A downward start, the -0.4 case, gets the minimum.
        float fTime, fExpected;
    } axCases[] = {{0.3f, 0.5f}, {0.8f, 0.8f}, {2.0f, 1.2f}, {-0.4f, 0.5f}};
    for (const auto& c : axCases)
        EXPECT_NEAR(Dosk_Move_Flung::GetLaunchTime(-c.fTime * 30.0f / 2.0f, 30.0f), c.fExpected, 1e-6f) << c.fTime;

    m_pxPlayer->GiveBody();
    Orvan_Physics_Object* pxBody = m_pxPlayer->GetPhysicsObject();
    const float g = pxBody->GetGravityScale() * 10.0f;
    // Set before the start message, because the move takes its launch time from the body's
    // velocity as it starts. An upward speed of 0.4 g gives 2 * 0.4 = 0.8 s, inside the limits.
    pxBody->SetActorJumpVelocity({0.0f, -0.4f * g, 2.0f});
    Send(*m_pxPlayer->GetMovementSystem(), Dosk_Msg_Move_Start::TYPE_START,
         StartPayload(Dosk_Move_Flung::HASH, false, true, Dosk_Move_Flung::MESSAGE_SIZE));
    ASSERT_EQ(Running(*m_pxPlayer), Dosk_Move_Flung::HASH);
    const Dosk_Move_Flung& rxFlung =
        *static_cast<Dosk_Move_Flung*>(m_pxPlayer->GetMovementSystem()->GetMove(Dosk_Move_Flung::HASH));
    EXPECT_NEAR(rxFlung.GetAnimDuration(), 0.8f, 1e-5f);
    EXPECT_TRUE(rxFlung.GetUseOwnerOri()) << "bit 30 clear";
    // Facing the horizontal flight.
    Orvan_Matrix_3x3 m;
    rxFlung.GetOrient(m);
    // Element 8 is the z part of the facing column; 1 means the actor looks along +z, the way it
    // was thrown.
    EXPECT_NEAR(m[8], 1.0f, 1e-5f);
}

TEST_F(ForcedMoves, PullingBackEndsAFlightOnlyAfterAFifthOfASecondAndNotWhileRising)
{
    m_pxPlayer->GiveBody();
    Orvan_Physics_Object* pxBody = m_pxPlayer->GetPhysicsObject();
    // Floor contact alone ends the flight, as the last check shows, so it has to be off while the
    // pull-back is tested.
    pxBody->GetBody()->m_bInContactWithFloor = 0;
    Send(*m_pxPlayer->GetMovementSystem(), Dosk_Msg_Move_Start::TYPE_START,
         StartPayload(Dosk_Move_Flung::HASH, false, true, Dosk_Move_Flung::MESSAGE_SIZE));
    ASSERT_EQ(Running(*m_pxPlayer), Dosk_Move_Flung::HASH);
    Dosk_Move& rxFlung = *m_pxPlayer->GetMovementSystem()->GetCurrentMove();
    m_pxPlayer->SetMovementSpeed(1.0f);
    // The flight goes along +z and the input points to -z, so the player is steering straight
    // against it.
    m_pxPlayer->m_xWorldInputDirection = {0.0f, 0.0f, -1.0f};
    // Sets a vertical speed and asks the move directly, without a frame, so the flight time stays
    // put between questions. Despite the parameter's name, positive values point down: -1 is
    // rising, 1 is falling.
    const auto Pulled = [&](float fUp) {
        pxBody->SetActorJumpVelocity({0.0f, fUp, 3.0f});
        return rxFlung.HasFinished();
    };
    // Frames while it rises, so that nothing ends it.
    const auto Rise = [&] {
        pxBody->SetActorJumpVelocity({0.0f, -5.0f, 3.0f});
        Frame(*m_pxPlayer);
    };
    Rise();
    Rise();
    EXPECT_FALSE(Pulled(1.0f)) << "0.2 s is not over it";
    // Rise also puts the upward speed back before its update; the falling speed left by the check
    // above could otherwise end the flight in that frame.
    Rise();
    ASSERT_EQ(Running(*m_pxPlayer), Dosk_Move_Flung::HASH);
    EXPECT_FALSE(Pulled(-1.0f)) << "still rising";
    // Zero vertical speed already counts as no longer rising, so a pull at the top of the arc ends
    // the flight.
    EXPECT_TRUE(Pulled(0.0f));
    m_pxPlayer->m_xWorldInputDirection = {0.0f, 0.0f, 1.0f};
    EXPECT_FALSE(Pulled(1.0f)) << "along the flight";
    pxBody->GetBody()->m_bInContactWithFloor = 1;
    EXPECT_TRUE(rxFlung.HasFinished()) << "landed";
}
