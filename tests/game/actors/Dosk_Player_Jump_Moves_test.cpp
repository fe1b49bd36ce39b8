// The airborne moves: launch speeds, air times and horizontal speeds, the
// start rules, the small fall's fade, the fall's speed cap and the landing's
// animation.
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "tests/game/actors/ActorTestSupport.h"

#include <cmath>

namespace
{
typedef Dosk_ClientEntity_Player P;

// UpdateCommandData is emptied so that the velocity and flags a test sets are the only input. The
// horizontal velocity comes from m_xTestVelocity, while the vertical launch and fall speeds live
// in the physics body and are set and read there.
class JumpPlayer : public Dosk_ClientEntity_Player
{
public:
    void UpdateCommandData() override {}
    void MakeSystem() { m_pxMovementSystem = new Dosk_Movement_System(this); }
    void GiveBody()
    {
        m_pxPhysicsObject = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
    }
    // The velocity the moves see, set by the test.
    void GetCurrentVelocity(Orvan_Vector_3& rxVelocity) const override { rxVelocity = m_xTestVelocity; }
    void SetVelocity(const Orvan_Vector_3& v) { m_xTestVelocity = v; }
    Orvan_Vector_3 m_xTestVelocity{0.0f, 0.0f, 0.0f};
    void SetPlace(const Orvan_Vector_3& p) { m_xPosition = p; }
};

class JumpMoves : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        // Fixed before the player is constructed, because its constructor is given no GUID.
        Orvan_Entity_System::NextClientGuid = 2000;
        m_pxPlayer = new JumpPlayer();
        m_pxPlayer->MakeSystem();
        m_pxPlayer->GiveBody();
        // The helpers dereference the body without a check. A fatal failure here makes gtest skip
        // the test body, but TearDown still runs.
        ASSERT_NE(m_pxPlayer->GetPhysicsObject(), nullptr);
        m_pxSystem = m_pxPlayer->GetMovementSystem();
    }
    void TearDown() override
    {
        delete m_pxPlayer;
        ActorTest::Fixture::TearDown();
    }
    // Up is negative y: a launch reads as a negative y and a fall as a positive one.
    Orvan_Vector_3 JumpVelocity() const
    {
        Orvan_Vector_3 v;
        m_pxPlayer->GetPhysicsObject()->GetActorJumpVelocity(v);
        return v;
    }
    JumpPlayer* m_pxPlayer = nullptr;
    Dosk_Movement_System* m_pxSystem = nullptr;
};
} // namespace

TEST_F(JumpMoves, TheTakeOffLaunchesByTheMetrics)
{
    Dosk_Move_StartJump* pxJump = new Dosk_Move_StartJump(m_pxSystem);
    EXPECT_EQ(pxJump->GetFlags(), 0x51800000u);
    const struct
    {
        float fSpeed, fHorizontal;
    } axCases[] = {{0.0f, 2.673f}, {3.0f, 2.673f}, {3.5f, 4.009f}};
    for (const auto& c : axCases)
    {
        m_pxPlayer->SetVelocity(Orvan_Vector_3(c.fSpeed, 0, 0));
        ASSERT_TRUE(pxJump->Start(nullptr));
        EXPECT_NEAR(JumpVelocity().y, -11.225f, 1e-3f);
        EXPECT_NEAR(pxJump->m_fJumpAirTime, 0.7483f, 1e-4f);
        EXPECT_NEAR(pxJump->m_fJumpHorizontalSpeed, c.fHorizontal, 1e-3f) << c.fSpeed;
        EXPECT_EQ(m_pxPlayer->m_uJumpCount, 1u);
        // The same move object is started again for the next case, so it is ended first. The jump
        // count is 1 after each start, which shows that a take-off sets it and does not add to it.
        pxJump->Abort();
    }
}

TEST_F(JumpMoves, TheTakeOffNeedsARequestAndNoFastRise)
{
    Dosk_Move_StartJump* pxJump = new Dosk_Move_StartJump(m_pxSystem);
    EXPECT_FALSE(pxJump->ShouldStart(nullptr)) << "no request";
    m_pxPlayer->SetActorFlags(Dosk_ClientEntity_Actor::FLAG_JUMP_REQUESTED, true);
    // The request flag stays set from here on, so only the rise speed decides. A rise of exactly
    // 2.0 still passes and 2.1 is refused.
    m_pxPlayer->GetPhysicsObject()->SetActorJumpVelocity(Orvan_Vector_3(0, -2.0f, 0));
    EXPECT_TRUE(pxJump->ShouldStart(nullptr)) << "exactly -2.0";
    m_pxPlayer->GetPhysicsObject()->SetActorJumpVelocity(Orvan_Vector_3(0, -2.1f, 0));
    EXPECT_FALSE(pxJump->ShouldStart(nullptr));
}

// The air time runs until the player is back at the take-off height, not at the height of the
// second jump. From 1.0 above it, a launch at 7.099 under gravity 30 rises 0.84 in 0.2366 s, then
// falls 1.84 in 0.3502 s, 0.5869 s in all. The horizontal speed is 3.6 over that time, or 6.134. A
// higher start therefore gives a longer but slower flight.
TEST_F(JumpMoves, TheInAirJumpMeasuresAgainstTheTakeOffHeight)
{
    Dosk_Move_InAirJump* pxJump = new Dosk_Move_InAirJump(m_pxSystem);
    const struct
    {
        float fAbove, fAirTime, fHorizontal;
    } axCases[] = {{0.0f, 0.4733f, 7.606f}, {1.0f, 0.5869f, 6.134f}};
    for (const auto& c : axCases)
    {
        // Negative y is up, so this puts the body fAbove units over the stored start position.
        m_pxPlayer->GetPhysicsObject()->TeleportTo(Orvan_Vector_3(0, -c.fAbove, 0));
        m_pxPlayer->m_xJumpStartPosition = Orvan_Vector_3(0, 0, 0);
        ASSERT_TRUE(pxJump->Start(nullptr));
        EXPECT_NEAR(JumpVelocity().y, -7.099f, 1e-3f);
        EXPECT_NEAR(3.6f / pxJump->m_fJumpHorizontalSpeed, c.fAirTime, 1e-3f) << c.fAbove;
        EXPECT_NEAR(pxJump->m_fJumpHorizontalSpeed, c.fHorizontal, 2e-3f) << c.fAbove;
        EXPECT_EQ(m_pxPlayer->m_uJumpCount, 2u);
        pxJump->Abort();
    }
}

// The factor falls in a straight line by 8 per second and stops at 0.2: at 0.05 s it is 1 - 0.4 =
// 0.6, at 0.1 s it is 0.2, and at 0.3 s still 0.2. Time is written straight into the field, so no
// update is needed between the cases.
TEST_F(JumpMoves, TheSmallFallFadesItsVelocity)
{
    Dosk_Move_SmallFall* pxFall = new Dosk_Move_SmallFall(m_pxSystem);
    pxFall->m_xFallVelocity = Orvan_Vector_3(0, 0, 10);
    const struct
    {
        float fTime, fFactor;
    } axCases[] = {{0.0f, 1.0f}, {0.05f, 0.6f}, {0.1f, 0.2f}, {0.3f, 0.2f}};
    for (const auto& c : axCases)
    {
        pxFall->m_fFallTime = c.fTime;
        Orvan_Vector_3 v;
        pxFall->GetVelocity(v);
        EXPECT_NEAR(v.z, 10.0f * c.fFactor, 1e-4f) << c.fTime;
    }
    // The end is strict: 0.2 s itself still counts as falling.
    pxFall->m_fFallTime = 0.2f;
    EXPECT_FALSE(pxFall->HasFinished());
    pxFall->m_fFallTime = 0.21f;
    EXPECT_TRUE(pxFall->HasFinished());
}

TEST_F(JumpMoves, TheFallCapsItsSpeedAndKeepsItsDriftWithoutInput)
{
    Dosk_Move_Falling* pxFall = new Dosk_Move_Falling(m_pxSystem);
    m_pxPlayer->GetPhysicsObject()->SetActorJumpVelocity(Orvan_Vector_3(0, 25.0f, 0));
    // This velocity has length 5, so the cut to 1.8 scales it by 0.36, to 1.08 in x and 1.44 in z.
    m_pxPlayer->SetVelocity(Orvan_Vector_3(3, 0, 4));
    ASSERT_TRUE(pxFall->Start(nullptr));
    Orvan_Vector_3 v;
    pxFall->GetVelocity(v);
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.z * v.z), 1.8f, 1e-5f) << "cut to the fall speed";
    // The vertical cap shows after an update: the 25 set above comes back as exactly 17, positive
    // because down is positive y.
    pxFall->Update();
    EXPECT_EQ(JumpVelocity().y, 17.0f);
    Orvan_Vector_3 w;
    pxFall->GetVelocity(w);
    EXPECT_EQ(w.x, v.x) << "no stick: the drift stays";
    // With this request set, the next update drops the drift to zero where the one before kept it.
    m_pxPlayer->SetRequestFlags(P::REQUEST_OVERRIDE_WAITS, true);
    pxFall->Update();
    pxFall->GetVelocity(w);
    EXPECT_EQ(w.x, 0.0f);
}

TEST_F(JumpMoves, TheLandingAnimationFollowsTheSpeedClass)
{
    Dosk_Move_Land* pxLand = new Dosk_Move_Land(m_pxSystem);
    const struct
    {
        float fSpeed;
        u32 uAnim;
    } axCases[] = {{0.0f, 18}, {0.5f, 19}, {0.9f, 19}, {0.95f, 20}};
    for (const auto& c : axCases)
    {
        m_pxPlayer->SetMovementSpeed(c.fSpeed);
        EXPECT_EQ(pxLand->ChooseAnim(), c.uAnim) << c.fSpeed;
    }
    // The speed is set before Start so that the landing begins in the class of animation 19.
    // Dropping it to 0 afterwards moves to the class of animation 18, and that change alone ends
    // the move.
    m_pxPlayer->SetMovementSpeed(0.5f);
    m_pxPlayer->m_uJumpCount = 2;
    m_pxPlayer->SetRequestFlags(P::REQUEST_AIRBORNE_OVERRIDE | P::REQUEST_OVERRIDE_WAITS, true);
    ASSERT_TRUE(pxLand->Start(nullptr));
    EXPECT_EQ(m_pxPlayer->m_uJumpCount, 0u);
    EXPECT_EQ(m_pxPlayer->GetRequestFlags() & (P::REQUEST_AIRBORNE_OVERRIDE | P::REQUEST_OVERRIDE_WAITS), 0u);
    m_pxPlayer->SetMovementSpeed(0.0f);
    EXPECT_TRUE(pxLand->HasFinished()) << "the speed class changed";
}

TEST_F(JumpMoves, TheClampTurnsAtItsRateThenSnaps)
{
    // The turn step is this time multiplied by the rate: 0.5 * 1.0 allows 0.5 radians a call. The
    // result is true while the target is still out of reach.
    Orvan_Timers::s_fGameTime = 0.5f;
    float fAngle = 0.0f;
    EXPECT_TRUE(m_pxPlayer->ClampRotationSpeed(fAngle, 3.0f, 1.0f, nullptr));
    EXPECT_FLOAT_EQ(fAngle, 0.5f);
    float fDifference = 0.0f;
    // The gap from 0.5 to 0.7 is smaller than the step, so the angle lands on the target and the
    // result is false. The difference reported is the gap before the turn, 0.2, not the zero left
    // after it.
    EXPECT_FALSE(m_pxPlayer->ClampRotationSpeed(fAngle, 0.7f, 1.0f, &fDifference));
    EXPECT_FLOAT_EQ(fAngle, 0.7f);
    EXPECT_NEAR(fDifference, 0.2f, 1e-6f);
    fAngle = 3.0f;
    // From 3.0 to -3.0 the short way leads up through pi and is only about 0.28 long. The step is
    // 0.5 * 0.1 = 0.05, so the angle grows to about 3.05.
    EXPECT_TRUE(m_pxPlayer->ClampRotationSpeed(fAngle, -3.0f, 0.1f, &fDifference));
    EXPECT_GT(fAngle, 3.0f) << "the short way round";
}
