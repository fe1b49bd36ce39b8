// Dorb through the real game loop: the ball toggled from the controller,
// the shape rules of the server half followed by the client half, the ball
// rolling under the stick within the speed of its rule, braking, coasting
// and jumping, impulses, damage and meters by shape, the gummi's hit
// reactions and the 172-byte update.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/entity/Orvan_Network.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "tools/CutsceneWriter.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_Player.h"
#include "game/characters/Dosk_ClientEntity_Dorb.h"
#include "game/characters/Dosk_Dorb_Dorbball.h"
#include "game/characters/Dosk_Dorb_Message.h"
#include "game/characters/Dosk_ServerEntity_Dorb.h"
#include "game/core/Dosk_Settings.h"
#include "game/frontend/Dosk_Character_HUD.h"
#include "game/frontend/Dosk_HUD_System.h"
#include "game/frontend/Dosk_Menus.h"
#include "game/frontend/Dosk_PlayerUpgrades.h"
#include "game/objects/Dosk_Damage_System.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "game/core/Dosk_GameCamera.h"
#include "tests/engine/particles/PfxTestSupport.h"
#include "tests/support/GameLoopHarness.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace
{
typedef Dosk_ClientEntity_Dorb C;
typedef Dosk_ServerEntity_Dorb S;
constexpr float PI = 3.14159265f;

// The client and server halves run together in one loop and are both looked up under the id
// CHARACTER. Tests mostly change the server half, run frames, then read the client half, so a
// check made before a frame has run sees the client as it was.
class DorbEndToEnd : public GameLoopHarness
{
protected:
    void SetUp() override
    {
        GameLoopHarness::SetUp();
        Frames(30);
        ASSERT_NE(Dorb(), nullptr);
        ASSERT_NE(ServerDorb(), nullptr);
        // The ball lives on calories under rule 1: with none, a toggle is refused and an existing
        // ball ends. The 500 given here keeps the shape from ending in the middle of a test that
        // doesn't set the meter itself.
        ServerDorb()->AddCalories(500.0f, 0);
        // Taken after the 30 settling frames, so it is the height of the standing body. The y axis
        // points down: a smaller y is higher up, here and in the checks below.
        m_fFloorY = BodyPosition().y;
    }
    // Static, as are the other readers below, so that the lambdas handed to FramesUntil can call
    // them without capturing the fixture.
    static C* Dorb() { return C::s_xList.FindLive(CHARACTER); }
    static S* ServerDorb() { return S::s_xList.FindLive(CHARACTER); }
    static Orvan_Vector_3 Velocity()
    {
        Orvan_Vector_3 v, w;
        // The second vector takes the spin, which is dropped.
        Dorb()->GetPhysicsObject()->GetVelocities(v, w);
        return v;
    }
    static float HorizontalSpeed()
    {
        const Orvan_Vector_3 v = Velocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }
    // Into the ball by the rule that makes it one, then back to rule 1.
    void BecomeBall()
    {
        // Rule 2 makes him a ball without a button press. It can't stay on, because under it the
        // ball spends no calories outside the bowling, and the charge tests count what is spent.
        ServerDorb()->m_iToggleControl = 2;
        // A failed ASSERT leaves just this helper, not the test that called it; the calling test
        // runs on with whatever shape he has.
        ASSERT_TRUE(FramesUntil(5, [] { return Dorb()->GetBallState() == DOSK_DORB_BALL; }));
        ServerDorb()->m_iToggleControl = 1;
        // Time for the new body to drop to the floor and come to rest, so that tests start from a
        // ball lying still.
        Frames(20);
    }
    // The top horizontal speed over the frames.
    float TopSpeedOver(u32 uFrames)
    {
        float fTop = 0.0f;
        for (u32 i = 0; i < uFrames; ++i)
        {
            Frame();
            // Read after the frame has run, so the speed he had before the first frame is not
            // counted.
            fTop = std::max(fTop, HorizontalSpeed());
        }
        return fTop;
    }
    // The ball still, on the floor at (x, z): the floor is 16 wide, from
    // -8 to 8, with a wall at x 8.
    static void Place(float x, float z)
    {
        Orvan_Physics_Object* pxBody = Dorb()->GetPhysicsObject();
        // Stopped before the move: a teleport changes the place, and the tests that call this in a
        // loop need the last case's speed gone too.
        pxBody->SetVelocities(Orvan_Vector_3(0.0f, 0.0f, 0.0f), Orvan_Vector_3(0.0f, 0.0f, 0.0f));
        // The height is kept as it is, so a ball in the air stays in the air. Call it with the
        // ball at rest on the floor to have it start there.
        pxBody->TeleportTo(Orvan_Vector_3(x, pxBody->GetPosition().y, z));
    }
    // A message of the type with the payload, straight to a half.
    template <class T> static bool Deliver(T* pxTo, u16 uType, const std::vector<u8>& xPayload)
    {
        // The message is built and destroyed here, and the half handles it inside the call. Its
        // effect can therefore be checked at once, without a frame in between. The result is what
        // HandleMessage answered, which is how the tests tell a refused payload from one that was
        // taken.
        Orvan_Message* pxMessage =
            Orvan_Network::CreateMessage(uType, static_cast<unsigned int>(xPayload.size()), 0, nullptr);
        for (size_t i = 0; i < xPayload.size(); ++i)
            pxMessage->GetData()[i] = xPayload[i];
        pxMessage->uSender = CHARACTER;
        const bool bTaken = pxTo->HandleMessage(pxMessage);
        Orvan_Network::DestroyMessage(pxMessage);
        return bTaken;
    }
    static std::vector<u8> Floats(const std::vector<float>& afValues, u32 uLast)
    {
        // Big-endian floats followed by one 32-bit word: three floats and a word make the 16 bytes
        // of an impulse, one float and a word the 8 bytes of a meter spend.
        std::vector<u8> x(afValues.size() * 4 + 4);
        for (size_t i = 0; i < afValues.size(); ++i)
            Orvan_BE_WriteF32(x.data() + 4 * i, afValues[i]);
        Orvan_BE_WriteU32(x.data() + 4 * afValues.size(), uLast);
        return x;
    }
    float m_fFloorY = 0.0f;
};
} // namespace

TEST_F(DorbEndToEnd, TheMinusButtonRollsHimUpAndBackWithTheBodyOfEachShape)
{
    // Both presses are scripted at the start. The first, at frame 2, makes the ball; the 20 frames
    // of rest then end before frame 40, and the 20-frame wait after them spans the second press.
    ASSERT_TRUE(Script("2 0 press MINUS\n3 0 release MINUS\n40 0 press MINUS\n41 0 release MINUS\n"));
    ASSERT_TRUE(FramesUntil(10, [] { return Dorb()->GetBallState() == DOSK_DORB_BALL; }));
    EXPECT_EQ(ServerDorb()->GetBallState(), DOSK_DORB_BALL);
    const Orvan_Physics_Object* pxBody = Dorb()->GetPhysicsObject();
    ASSERT_NE(pxBody, nullptr);
    EXPECT_EQ(pxBody->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    EXPECT_EQ(pxBody->GetCollisionProxy(), Orvan_Physics_Object::COLLISION_PROXY_SPHERE);
    // This scale and the inverse mass below return in other tests: the jump is reckoned against
    // gravity 10 x 2, and the knock-back is multiplied by 0.3.
    EXPECT_FLOAT_EQ(pxBody->GetGravityScale(), 2.0f);
    EXPECT_FLOAT_EQ(pxBody->GetInvMass(false), 0.3f);
    EXPECT_FALSE(Dorb()->CanCurrentlyUseMoves());
    EXPECT_EQ(Dorb()->GetTargettingDamageTypes(), 2u);
    EXPECT_FLOAT_EQ(Dorb()->GetHeightForCamera(), 1.6f);
    Frames(20);
    // The ball rests on the floor: its centre half its height above it.
    EXPECT_NEAR(BodyPosition().y, m_fFloorY - 0.4f, 0.05f);
    EXPECT_LT(HorizontalSpeed(), 0.01f);
    ASSERT_TRUE(FramesUntil(20, [] { return Dorb()->GetBallState() == DOSK_DORB_NORMAL; }));
    EXPECT_EQ(ServerDorb()->GetBallState(), DOSK_DORB_NORMAL);
    // The body is asked for again instead of read through pxBody, which was taken while he was a
    // ball.
    EXPECT_EQ(Dorb()->GetPhysicsObject()->GetType(), ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
    Frames(20);
    EXPECT_NEAR(BodyPosition().y, m_fFloorY, 0.05f) << "standing again where the ball lay";
}

TEST_F(DorbEndToEnd, TheBallRulesDecideTheShapeAndTheClientFollows)
{
    struct Case
    {
        const char* pszName;
        int iRule;
        float fCalories;
        bool bPressToggle;
        // eStart is reached through a rule before the case's own rule is set; eExpected is checked
        // on both halves.
        DOSK_DORB_STATE eStart, eExpected;
    };
    const Case axCases[] = {
        {"rule 1 toggles with calories", 1, 500.0f, true, DOSK_DORB_NORMAL, DOSK_DORB_BALL},
        {"rule 1 refuses a toggle without calories", 1, 0.0f, true, DOSK_DORB_NORMAL, DOSK_DORB_NORMAL},
        {"rule 2 makes a ball even without calories", 2, 0.0f, false, DOSK_DORB_NORMAL, DOSK_DORB_BALL},
        {"rule 3 undoes the ball", 3, 500.0f, false, DOSK_DORB_BALL, DOSK_DORB_NORMAL},
        {"calories used up end the ball under rule 1", 1, 0.0f, false, DOSK_DORB_BALL, DOSK_DORB_NORMAL},
        {"rule 1 without a request keeps the ball", 1, 500.0f, false, DOSK_DORB_BALL, DOSK_DORB_BALL},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        ServerDorb()->SetCalories(500.0f);
        // Rule 2 forces the ball and rule 3 undoes it, so either start can be reached from
        // whatever the last case left. The calories are filled first and taken away once the start
        // shape stands.
        ServerDorb()->m_iToggleControl = c.eStart == DOSK_DORB_BALL ? 2 : 3;
        ASSERT_TRUE(FramesUntil(10, [&] { return Dorb()->GetBallState() == c.eStart; }));
        // Rule and calories change between two frames, so the server half meets them together.
        // Were a frame to run in between, the case would pass through a mix that is not in the
        // table.
        ServerDorb()->m_iToggleControl = c.iRule;
        ServerDorb()->SetCalories(c.fCalories);
        // Cases without a press run a centred stick, which asks for nothing.
        ASSERT_TRUE(Script(c.bPressToggle ? "1 0 press MINUS\n2 0 release MINUS\n" : "0 0 stick 0 0\n"));
        // A fixed wait and not a FramesUntil: three of the cases expect no change, and a wait for
        // the expected shape would end at once and miss a late one.
        Frames(15);
        EXPECT_EQ(ServerDorb()->GetBallState(), c.eExpected);
        EXPECT_EQ(Dorb()->GetBallState(), c.eExpected);
    }
}

TEST_F(DorbEndToEnd, TheStickRollsTheBallUpToTheSpeedOfItsRowThenItCoasts)
{
    BecomeBall();
    Place(0.0f, -6.0f);
    ASSERT_TRUE(Script("0 0 stick 0 1\n"));
    // A second at 8 covers at most 8 units, from z -6 to z 2, so the ball can't reach the end of
    // the floor at 8 while its top speed is taken.
    EXPECT_NEAR(TopSpeedOver(60), 8.0f, 0.05f) << "row 2, the default, caps the speed at 8";
    EXPECT_GT(BodyPosition().z, -3.0f) << "rolling forward";
    EXPECT_EQ(Dorb()->GetBallState(), DOSK_DORB_BALL);
    // Released: coasting (the physics' friction turns sliding into rolling
    // on top of the ball's own slowing).
    ASSERT_TRUE(Script("0 0 stick 0 0\n"));
    // A sixth of a second: long enough for the speed to fall below the cap, short enough that a
    // drop of 3 or more would mean braking, not coasting.
    Frames(10);
    EXPECT_LT(HorizontalSpeed(), 8.0f);
    EXPECT_GT(HorizontalSpeed(), 5.0f);
    // Slower than 6 it loses 4 a second and stops.
    Place(0.0f, -6.0f);
    Dorb()->GetPhysicsObject()->SetLinVelocity(Orvan_Vector_3(0.0f, 0.0f, 2.0f));
    // From 2 at a loss of 4 a second the ball stops after half a second, 30 frames; the limit
    // leaves 10 to spare.
    ASSERT_TRUE(FramesUntil(40, [] { return HorizontalSpeed() < 0.0001f; }));
}

TEST_F(DorbEndToEnd, EachSpeedRuleCapsTheBall)
{
    struct Case
    {
        int iRow;
        float fMaxSpeed;
        float fCap;
    };
    // The cap is the lower of the row's own speed and DorbBall.MaxSpeed. Row 2 gives 8 and then 5
    // as the setting drops, row 1 stays at 4 under both settings, and row 0 does not let the ball
    // roll.
    const Case axCases[] = {{0, 8.0f, 0.0f}, {1, 8.0f, 4.0f}, {2, 8.0f, 8.0f}, {2, 5.0f, 5.0f}, {1, 5.0f, 4.0f}};
    BecomeBall();
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << "row " << c.iRow << ", DorbBall.MaxSpeed " << c.fMaxSpeed);
        const std::string szLine = "DorbBall.MaxSpeed " + std::to_string(c.fMaxSpeed);
        // The console takes UTF-16. Copying character by character is enough because the line is
        // plain ASCII, such as "DorbBall.MaxSpeed 5.000000".
        ASSERT_TRUE(Orvan_CommandConsole::Execute(std::u16string(szLine.begin(), szLine.end()).c_str(), nullptr, nullptr));
        ServerDorb()->m_iSpeedControl = c.iRow;
        // The start from rest matters: the top speed counts from the first frame, so speed carried
        // over from a case with a higher cap would be taken for this one's.
        Place(0.0f, -6.0f);
        ASSERT_TRUE(Script("0 0 stick 0 1\n"));
        EXPECT_NEAR(TopSpeedOver(60), c.fCap, 0.05f);
    }
    // The setting belongs to the console and not to this Dorb, so it is put back to the 8 that the
    // other speed checks rely on.
    Orvan_CommandConsole::Execute(u"DorbBall.MaxSpeed 8", nullptr, nullptr);
}

TEST_F(DorbEndToEnd, AStickPulledBackBrakesHardThenPushesTheOtherWay)
{
    BecomeBall();
    Place(0.0f, -6.0f);
    ASSERT_TRUE(Script("0 0 stick 0 1\n"));
    Frames(50);
    // The direction before the stick is reversed. Later velocities are compared with it by their
    // dot product: positive is still the old way, negative the new.
    const Orvan_Vector_3 v0 = Velocity();
    ASSERT_GT(HorizontalSpeed(), 7.0f);
    ASSERT_TRUE(Script("0 0 stick 0 -1\n"));
    // The heading turns toward the stick at the turn rate; once it points
    // more than 120 degrees from the motion the ball brakes at 60 a second
    // and is pushed back at up to three times the push.
    float fLargestDrop = 0.0f;
    for (int i = 0; i < 25; ++i)
    {
        const float fBefore = HorizontalSpeed();
        Frame();
        const Orvan_Vector_3 v = Velocity();
        // Frames after the ball has turned round are left out, since from then on the speed grows
        // the other way and a change in it no longer tells about braking.
        if (v0.x * v.x + v0.z * v.z > 0.0f)
            fLargestDrop = std::max(fLargestDrop, fBefore - HorizontalSpeed());
    }
    EXPECT_GT(fLargestDrop, 1.0f) << "60 a second, one a frame, and the push on top";
    const Orvan_Vector_3 v1 = Velocity();
    EXPECT_LT(v0.x * v1.x + v0.z * v1.z, 0.0f) << "moving the other way";
}

TEST_F(DorbEndToEnd, TheBallJumpsToItsOwnHeightOnlyFromTheGround)
{
    BecomeBall();
    const float fRest = BodyPosition().y;
    // The second press falls inside the first jump: 10.5 up against 20 a second each second takes
    // about 31 frames to the top and 63 to the floor, so at frame 20 the ball is still rising.
    ASSERT_TRUE(Script("1 0 press A\n2 0 release A\n20 0 press A\n21 0 release A\n"));
    float fApex = 0.0f;
    float fFastestRise = 0.0f;
    // Forty frames take in the top of the jump at about frame 31. A second jump taken at frame 20,
    // some 2.3 up, would carry the ball beyond 4 in that time, far outside the tolerance on the
    // height.
    for (int i = 0; i < 40; ++i)
    {
        Frame();
        fApex = std::max(fApex, fRest - BodyPosition().y);
        fFastestRise = std::max(fFastestRise, -Velocity().y);
    }
    EXPECT_LE(fFastestRise, 10.5f + 0.01f);
    // The rise is read after a frame has run, and gravity takes a third of a unit per second in
    // each frame, so slightly less than 10.5 may be seen.
    EXPECT_GT(fFastestRise, 9.5f);
    // 10.5 up against gravity 10 x 2: about 2.76 high; the second press is
    // in the air and does nothing.
    EXPECT_NEAR(fApex, 10.5f * 10.5f / 40.0f, 0.35f);
}

TEST_F(DorbEndToEnd, ImpulsesWaitInTheBallAndAreCappedAtOneHundred)
{
    BecomeBall();
    Place(0.0f, -6.0f);
    struct Case
    {
        float fLength;
        u32 uFlags;
        float fPending;
    };
    // 250 is cut to 100, and 50 passes whole. 0.05 is kept but not applied, its square 0.0025
    // being under the 0.01 limit. With the flag set 100 turns into 30, in line with the ball's
    // inverse mass of 0.3.
    const Case axCases[] = {{250.0f, 0, 100.0f}, {50.0f, 0, 50.0f}, {0.05f, 0, 0.05f}, {100.0f, 0x40000000u, 30.0f}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.fLength);
        EXPECT_TRUE(Deliver(Dorb(), 0x8050, Floats({c.fLength, 0.0f, 0.0f}, c.uFlags)));
        // Read before the frame, as the next frame uses the impulse up.
        EXPECT_NEAR(Dorb()->GetPendingImpulse().x, c.fPending, 0.001f);
        Frame();
        // Applied with the ball's next frame unless too small to count.
        EXPECT_NEAR(Dorb()->GetPendingImpulse().x, c.fPending * c.fPending > 0.01f ? 0.0f : c.fPending, 0.001f);
        // Impulses add up, so what is left is cancelled by its opposite: -0.05 after the small
        // case and nothing after the others. Without this the remainder would show in the next
        // case.
        Deliver(Dorb(), 0x8050, Floats({-Dorb()->GetPendingImpulse().x, 0.0f, 0.0f}, 0));
        Frame();
        // Takes away the speed that the applied impulse gave the ball, which may also have carried
        // it off.
        Place(0.0f, -6.0f);
    }
    EXPECT_FALSE(Deliver(Dorb(), 0x8050, {1, 2, 3})) << "a short impulse is not taken";
}

TEST_F(DorbEndToEnd, DamageIsScaledByShapeAndTheBallIsKnockedBack)
{
    struct Case
    {
        DOSK_DORB_STATE eShape;
        float fRaw;
        u32 uFlags;
        float fLoss;
    };
    // The loss is the raw damage times the shape's factor: 1 for normal, 0.5 for the ball, 0 for
    // the invulnerable ball, 0.25 for the gummi and 2 for helium. DAMAGE_FORCED sets the ball's
    // factor aside, so 20 costs 20 and not 10.
    const Case axCases[] = {
        {DOSK_DORB_NORMAL, 20.0f, 0, 20.0f},
        {DOSK_DORB_BALL, 20.0f, 0, 10.0f},
        {DOSK_DORB_BALL, 20.0f, S::DAMAGE_FORCED, 20.0f},
        {DOSK_DORB_BALL_INVULNERABLE, 20.0f, 0, 0.0f},
        {DOSK_DORB_GUMMI, 20.0f, 0, 5.0f},
        {DOSK_DORB_HELIUM, 10.0f, 0, 20.0f},
    };
    ServerDorb()->SetGummiCalories(500.0f);
    ServerDorb()->SetTakesDamage(true);
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.eShape);
        ServerDorb()->SetHelium(1.0f);
        // Rule 0 leaves a shape set by ChangeBallState alone, where rule 2 would turn it into a
        // ball and rule 3 would undo one.
        ServerDorb()->m_iToggleControl = 0;
        ServerDorb()->ChangeBallState(c.eShape, false);
        ASSERT_TRUE(FramesUntil(10, [&] { return Dorb()->GetBallState() == c.eShape; }));
        Frames(10);
        // Back to 100 for each case, so the loss can be read straight from the health and does not
        // add up over the table.
        ServerDorb()->SetHealth(100.0f);
        Dosk_Msg_Damage xDamage;
        xDamage.fDamage = c.fRaw;
        xDamage.uType = 2;
        xDamage.uFlags = c.uFlags;
        xDamage.xDirection = Orvan_Vector_3(1.0f, 0.0f, 0.0f);
        ServerDorb()->TakeDamageByMessage(&xDamage);
        EXPECT_NEAR(ServerDorb()->GetHealth(), 100.0f - c.fLoss, 0.001f);
        ServerDorb()->ChangeBallState(DOSK_DORB_NORMAL, false);
        // Back to normal on the client as well, so the next wait can't be met by the shape of this
        // case.
        ASSERT_TRUE(FramesUntil(10, [] { return Dorb()->GetBallState() == DOSK_DORB_NORMAL; }));
    }
    // A knock-back in the ball: besides every physical object's own (10
    // along the blow for damage above 10), 0.15 of the raw damage scaled by
    // the inverse mass.
    ServerDorb()->ChangeBallState(DOSK_DORB_BALL, false);
    ASSERT_TRUE(FramesUntil(10, [] { return Dorb()->GetBallState() == DOSK_DORB_BALL; }));
    Frames(20);
    ServerDorb()->SetHealth(100.0f);
    Dosk_Msg_Damage xBlow;
    xBlow.fDamage = 40.0f;
    xBlow.uType = 2;
    xBlow.uFlags = Dosk_Msg_Damage::KNOCK_BACK;
    // Three units long, though the push expected is 10 + 0.15 x 40 x 0.3 = 11.8 whatever this
    // length: the blow's direction counts, not its size.
    xBlow.xDirection = Orvan_Vector_3(0.0f, 0.0f, 3.0f);
    // The impulse waits in the client half as soon as this returns. A frame run before the check
    // would apply it and leave nothing to read. The push comes from the raw 40, not from the
    // halved damage the ball takes.
    ServerDorb()->TakeDamageByMessage(&xBlow);
    EXPECT_NEAR(Dorb()->GetPendingImpulse().z, 10.0f + 0.15f * 40.0f * 0.3f, 0.001f);
}

TEST_F(DorbEndToEnd, TheGummiReactsToBigBlowsByTheSideTheyComeFrom)
{
    ServerDorb()->SetGummiCalories(500.0f);
    ServerDorb()->SetTakesDamage(true);
    ServerDorb()->m_iToggleControl = 0;
    ServerDorb()->ChangeBallState(DOSK_DORB_GUMMI, true);
    ASSERT_TRUE(FramesUntil(10, [] { return Dorb()->GetBallState() == DOSK_DORB_GUMMI; }));
    struct Case
    {
        // The angle of the blow against his facing: 0 is the front, PI or -PI the back, PI / 2 the
        // right and -PI / 2 the left.
        float fFrom;
        float fRaw;
        u32 uRow;
    };
    // Raw damage is scaled by 0.25: 399 reacts not at all, 400 small, 800 big.
    const Case axCases[] = {{0.0f, 400.0f, 18},     {0.0f, 800.0f, 14},     {PI, 400.0f, 19},  {-PI, 800.0f, 15},
                            {PI / 2, 400.0f, 20}, {-PI / 2, 800.0f, 17}, {0.0f, 399.0f, 0}};
    // 0: no reaction reaches the client.
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.fFrom << " " << c.fRaw);
        // He faces along +z, so the angles of the table are also the angles of the direction
        // vectors made from them.
        Dorb()->SetYOrientation(0.0f);
        // Enough to live through the largest blow, which costs 800 x 0.25 = 200.
        ServerDorb()->SetHealth(1000.0f);
        Dosk_Msg_Damage xDamage;
        xDamage.fDamage = c.fRaw;
        xDamage.uType = 2;
        xDamage.xDirection = Orvan_Vector_3(std::sin(c.fFrom), 0.0f, std::cos(c.fFrom));
        // A small blow from the left first: row 21, which no case expects.
        EXPECT_TRUE(Deliver(Dorb(), 0x8055, Floats({-PI / 2}, 0)));
        // Row 21 now stands as a mark. If the blow below causes no reaction the mark stays, which
        // is how the 399 case tells "nothing sent" from "the same row again".
        ASSERT_EQ(Dorb()->GetLastGummiHitRow(), 21u);
        ServerDorb()->TakeDamageByMessage(&xDamage);
        EXPECT_EQ(Dorb()->GetLastGummiHitRow(), c.uRow == 0 ? 21u : c.uRow);
    }
}

TEST_F(DorbEndToEnd, MeterSpendsPayFromTheShapesMeter)
{
    struct Case
    {
        const char* pszName;
        // The shape named in the message, by its number, decides which meter pays. He himself is
        // in the normal shape throughout, so what he currently is plays no part.
        u32 uShape;
        float fAmount;
        int iRule;
        u32 uGameType;
        float fCalories, fHelium, fGummi;
    };
    // From 500 calories, 0.5 helium and 200 gummi: the calories stop at 0 when 900 is asked, while
    // helium goes to 0.5 - 0.75 = -0.25 and gummi to 200 - 250 = -50.
    const Case axCases[] = {
        {"ball", 1, 100.0f, 1, 0, 400.0f, 0.5f, 200.0f},
        {"invulnerable ball", 4, 100.0f, 1, 0, 400.0f, 0.5f, 200.0f},
        {"ball, not below 0", 1, 900.0f, 1, 0, 0.0f, 0.5f, 200.0f},
        {"ball under rule 2 costs nothing", 1, 100.0f, 2, 0, 500.0f, 0.5f, 200.0f},
        {"ball under rule 2 in the bowling costs", 1, 100.0f, 2, 8, 400.0f, 0.5f, 200.0f},
        {"helium, unclamped", 3, 0.75f, 1, 0, 500.0f, -0.25f, 200.0f},
        {"gummi, unclamped", 2, 250.0f, 1, 0, 500.0f, 0.5f, -50.0f},
        {"other shapes pay nothing", 0, 100.0f, 1, 0, 500.0f, 0.5f, 200.0f},
    };
    ServerDorb()->m_iToggleControl = 0;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        ServerDorb()->SetCalories(500.0f);
        ServerDorb()->SetHelium(0.5f);
        ServerDorb()->SetGummiCalories(200.0f);
        // The cases listed under rule 1 run under rule 0. Rule 2 is set for real, but as no frame
        // runs in this loop it makes no ball; it just changes what the spend costs.
        ServerDorb()->m_iToggleControl = c.iRule == 1 ? 0 : c.iRule;
        Dosk_Settings::s_eGameType = c.uGameType;
        EXPECT_TRUE(Deliver(ServerDorb(), 0x8032, Floats({c.fAmount}, c.uShape)));
        EXPECT_FLOAT_EQ(ServerDorb()->GetCalories(), c.fCalories);
        EXPECT_FLOAT_EQ(ServerDorb()->GetHelium(), c.fHelium);
        EXPECT_FLOAT_EQ(ServerDorb()->GetGummiCalories(), c.fGummi);
    }
    // A static shared by the whole game, so it must not stay on 8, where bowling changes the costs
    // and the controls.
    Dosk_Settings::s_eGameType = 0;
    // Two bytes are too few for an amount and a shape. Unlike a short impulse, which is refused,
    // this is answered with true, and the 500 left by the last case is untouched.
    EXPECT_TRUE(Deliver(ServerDorb(), 0x8032, {1, 2})) << "a short spend is taken and ignored";
    EXPECT_FLOAT_EQ(ServerDorb()->GetCalories(), 500.0f);
}

TEST_F(DorbEndToEnd, TheUpdateCarriesMetersShapeAndRulesAndRefusesBadValues)
{
    ServerDorb()->SetCalories(321.0f);
    ServerDorb()->SetHelium(0.25f);
    ServerDorb()->SetGummiCalories(77.0f);
    ServerDorb()->m_iToggleControl = 3;
    ServerDorb()->m_iSpeedControl = 1;
    ServerDorb()->m_iCalorieControl = 2;
    Dosk_Message_Dorb_ClientUpdate xUpdate;
    xUpdate.FillIn_Dorb(ServerDorb());
    std::vector<u8> x(Dosk_Message_Dorb_ClientUpdate::SIZE, 0);
    xUpdate.Write(x.data());
    struct Field
    {
        u32 uOffset;
        u32 uBits;
    };
    // A float as the word its bytes make in the message, so float and integer fields can share one
    // table and be compared bit for bit.
    auto Bits = [](float f) {
        u8 a[4];
        Orvan_BE_WriteF32(a, f);
        return Orvan_BE_ReadU32(a);
    };
    // Seven fields of 4 bytes from offset 144 fill the message to its end at 172. The 0 at 156 is
    // the normal shape.
    const Field axFields[] = {{144, Bits(321.0f)}, {148, Bits(0.25f)}, {152, Bits(77.0f)}, {156, 0},
                              {160, 3},            {164, 1},           {168, 2}};
    for (const Field& f : axFields)
        EXPECT_EQ(Orvan_BE_ReadU32(x.data() + f.uOffset), f.uBits) << "offset " << f.uOffset;
    // A shape or a speed row outside their tables keeps the client's.
    Orvan_BE_WriteU32(x.data() + 156, 9);
    Orvan_BE_WriteU32(x.data() + 164, 7);
    Dosk_Message_Dorb_ClientUpdate xRead;
    xRead.Read(x.data());
    // No frame has run since the server half was changed, so the client still holds its own
    // values: normal shape, speed row 2. The bad shape 9 and row 7 are passed over one by one,
    // while the good fields of the same message are taken, toggle rule 3 among them.
    xRead.Extract_Dorb(Dorb(), 0.0f);
    EXPECT_EQ(Dorb()->GetBallState(), DOSK_DORB_NORMAL);
    EXPECT_EQ(Dorb()->GetDorbballSpeedControl(), 2);
    EXPECT_EQ(Dorb()->GetDorbballToggleControl(), 3);
    EXPECT_FLOAT_EQ(Dorb()->GetCalories(), 321.0f);
    EXPECT_FLOAT_EQ(Dorb()->GetGummiCalories(), 77.0f);
    // A short update is taken and changes nothing.
    EXPECT_TRUE(Deliver(Dorb(), 0x5B, std::vector<u8>(150, 0xFF)));
    EXPECT_FLOAT_EQ(Dorb()->GetCalories(), 321.0f);
}

namespace
{
// A flick of the remote (the charge input) starting at the frame.
std::string Flick(u32 uFrame)
{
    std::string s;
    // Still, a sharp push along x for four frames, still again. Flick(14) writes frames 14 to 19.
    const char* apszX[] = {"0", "2.5", "2.7", "2.4", "2.4", "0"};
    for (u32 i = 0; i < 6; ++i)
        s += std::to_string(uFrame + i) + " 0 acc " + apszX[i] + " 0 0\n";
    return s;
}
} // namespace

TEST_F(DorbEndToEnd, TheChargeBoostsOnTheGroundAndCostsCalories)
{
    BecomeBall();
    Place(0.0f, -7.0f);
    ASSERT_TRUE(Script(Flick(1)));
    // Stops on the very frame in which the boost starts, so the speed is read before anything has
    // slowed the ball.
    ASSERT_TRUE(FramesUntil(10, [] { return Dorb()->GetBoostTimer() > 0.0f; }));
    EXPECT_NEAR(HorizontalSpeed(), 35.0f, 0.5f);
    EXPECT_TRUE(Dorb()->GetDorbFlags() & C::FLAG_BOOSTING);
    // The spend is a message from the client half to the server half, so the server's calories are
    // read one frame later.
    Frame();
    EXPECT_FLOAT_EQ(Dorb()->GetBoostAfterglow(), 1.0f);
    EXPECT_FLOAT_EQ(ServerDorb()->GetCalories(), 400.0f) << "one spend of 100";
    // The boost runs along its heading until the ball is pushed back (the
    // floor ends at 8, the wall stands at x 8) or a second has gone.
    ASSERT_TRUE(FramesUntil(70, [] { return Dorb()->GetBoostTimer() <= 0.0f; }));
    EXPECT_FALSE(Dorb()->GetDorbFlags() & C::FLAG_BOOSTING);
    // The cap falls back to the row's speed over 0.2 s.
    Frames(15);
    // The 15 frames run after the boost last 0.25 s and outlast the 0.2 s in which the cap falls,
    // so the row's 8 holds again.
    EXPECT_LE(HorizontalSpeed(), 8.0f + 0.01f);
    // The timer does not stop at 0 when the boost ends. It runs on below it to time the falling
    // cap and rests at minus BOOST_BLEND.
    EXPECT_FLOAT_EQ(Dorb()->GetBoostTimer(), -C::BOOST_BLEND);
}

TEST_F(DorbEndToEnd, TheChargeInTheAirSlamsDownAndStopsDeadOnLanding)
{
    BecomeBall();
    Place(0.0f, 0.0f);
    // The flick starts 13 frames after the jump, while the ball is still climbing towards the top
    // it reaches after about 31. The same flick on the ground would give a boost.
    ASSERT_TRUE(Script("1 0 press A\n2 0 release A\n" + Flick(14)));
    ASSERT_TRUE(FramesUntil(12, [] { return Dorb()->CanDoInAirSlam(); }));
    ASSERT_TRUE(FramesUntil(12, [] { return (Dorb()->GetDorbFlags() & C::FLAG_SLAMMING) != 0; }));
    // Down is positive y, so 50 is a fall.
    EXPECT_NEAR(Velocity().y, 50.0f, 1.0f) << "straight down";
    EXPECT_LT(HorizontalSpeed(), 0.01f);
    ASSERT_TRUE(FramesUntil(30, [] { return (Dorb()->GetDorbFlags() & C::FLAG_SLAMMING) == 0; }));
    EXPECT_LT(Velocity().Length(), 0.01f) << "a dead stop";
    EXPECT_FALSE(Dorb()->CanDoInAirSlam());
    // The squash: none for 0.05 s, full to 0.35 s, gone by 0.47 s.
    std::vector<float> afImpact;
    // Thirty frames are half a second, just past the end of the squash at 0.47 s.
    for (int i = 0; i < 30; ++i)
    {
        Frame();
        afImpact.push_back(Dorb()->GetSlamImpact());
    }
    // Entry i is read i + 1 frames after the landing. Entry 0 is at 0.017 s, before the squash
    // starts; 10 and 18 are at 0.18 s and 0.32 s, in its full part; 22 is at 0.38 s, while it
    // fades; 29 is at 0.5 s, when it is gone.
    EXPECT_FLOAT_EQ(afImpact[0], 0.0f);
    EXPECT_FLOAT_EQ(afImpact[10], 1.0f);
    EXPECT_FLOAT_EQ(afImpact[18], 1.0f);
    EXPECT_GT(afImpact[22], 0.0f);
    EXPECT_LT(afImpact[22], 1.0f);
    EXPECT_FLOAT_EQ(afImpact[29], 0.0f);
    Frame();
    EXPECT_FLOAT_EQ(ServerDorb()->GetCalories(), 400.0f) << "one spend of 100";
}

TEST_F(DorbEndToEnd, ABoostIntoTheCrateHitsItOnceAndRemembersIt)
{
    // The demo crate has fallen to the floor at (2, 0); the demo model stands
    // behind the start, at (2.8, -4).
    BecomeBall();
    Place(2.0f, -2.5f);
    ASSERT_TRUE(Script(Flick(1)));
    ASSERT_TRUE(FramesUntil(10, [] { return Dorb()->GetBoostTimer() > 0.0f; }));
    // The crate is 2.5 units ahead, about four frames at 35 a second. The hit is known by the
    // first slot no longer holding NO_GUID.
    ASSERT_TRUE(FramesUntil(30, [] { return Dorb()->GetHitGuid(0) != Dosk_ClientEntity_Player::NO_GUID; }));
    EXPECT_EQ(Dorb()->GetHitGuid(0), 104u);
    // More frames up against the crate: a body not recognised as already hit would fill further
    // slots in this time.
    Frames(10);
    for (u32 i = 1; i < C::HIT_SLOTS; ++i)
        EXPECT_EQ(Dorb()->GetHitGuid(i), Dosk_ClientEntity_Player::NO_GUID) << "one slot for one body, slot " << i;
}

TEST_F(DorbEndToEnd, HisHUDShowsTheMetersOfTheShapesHeHas)
{
    typedef Dosk_Dorb_HUD H;
    ASSERT_NE(Dorb()->GetHUD(), nullptr);
    EXPECT_EQ(Dosk_HUD_System::GetCharacterHUD(Dosk_HUD_System::CLASS_DORB), Dorb()->GetHUD());
    // The default upgrades and the three top bits. The first case, with no flags, shows that
    // without upgrades the bars are 0 and the lights off whatever the meters hold.
    constexpr u32 ALL = Dosk_PlayerUpgrades::DEFAULT_FLAGS | 0xE0000000u;
    struct Case
    {
        const char* pszName;
        u32 uUpgrades;
        DOSK_DORB_STATE eState;
        float fCalories, fHelium, fGummi;
        // Bar values as posted (hundredths of a unit) and the flags.
        u32 uBall, uHelium, uGummi;
        bool bBallOn, bBoostOn, bHeliumOn, bHasBall, bHasHelium, bHasGummi, bGummiOn;
    };
    // Calories and gummi are rounded, then posted in hundredths: 300.5 becomes 301 and so 30100.
    // Helium is multiplied by 1000 first, so 0.05 shows 50 and 0.2 would show 200 but stops at
    // 100. Gummi stops at 1000, which turns 1500 into 100000.
    const Case axCases[] = {
        {"no upgrades", 0, DOSK_DORB_NORMAL, 300.4f, 0.05f, 500.0f, 0, 0, 0, false, false, false, false, false, false,
         false},
        {"meters rounded", ALL, DOSK_DORB_NORMAL, 300.5f, 0.05f, 499.6f, 30100, 5000, 50000, true, false, true, true,
         true, true, false},
        {"helium capped at 100", ALL, DOSK_DORB_NORMAL, 0.0f, 0.2f, 1500.0f, 0, 10000, 100000, true, false, true, false,
         true, true, false},
        {"an empty balloon shows 1", ALL, DOSK_DORB_HELIUM, 10.0f, 0.0f, 0.0f, 1000, 100, 0, true, false, true, true,
         false, false, false},
        {"ball", ALL, DOSK_DORB_BALL, 10.0f, 0.0f, 0.0f, 1000, 0, 0, true, true, false, true, false, false, false},
        {"gummi", ALL, DOSK_DORB_GUMMI, 10.0f, 0.0f, 20.0f, 1000, 0, 2000, true, false, false, true, false, true, true},
        {"not a number", ALL, DOSK_DORB_NORMAL, NAN, NAN, NAN, 0, 0, 0, true, false, false, false, false, false, false},
    };
    for (const Case& x : axCases)
    {
        Dosk_PlayerUpgrades::SetAllFlags(x.uUpgrades);
        // Shape and meters are set on the client half alone. No Frame follows before the HUD is
        // read, since an update from the server half would put its own values back.
        Dorb()->ChangeBallState(x.eState, true);
        Dorb()->SetCalories(x.fCalories);
        Dorb()->SetHelium(x.fHelium);
        Dorb()->SetGummi(x.fGummi);
        std::map<u32, u32> xBars = UpdateHUD(*Dorb()->GetHUD(), 2008);
        // Looking up a bar that was not posted adds a 0 to the map, so an expected 0 here is met
        // by a bar posted as 0 and by one not posted.
        EXPECT_EQ(xBars[H::BAR_BALL], x.uBall) << x.pszName;
        EXPECT_EQ(xBars[H::BAR_HELIUM], x.uHelium) << x.pszName;
        EXPECT_EQ(xBars[H::BAR_GUMMI], x.uGummi) << x.pszName;
        EXPECT_EQ(H::s_bBallOn, x.bBallOn) << x.pszName;
        EXPECT_EQ(H::s_bBoostOn, x.bBoostOn) << x.pszName;
        // Boost and slam light up together, so one column of the table serves for both.
        EXPECT_EQ(H::s_bSlamOn, x.bBoostOn) << x.pszName;
        EXPECT_EQ(H::s_bHeliumOn, x.bHeliumOn) << x.pszName;
        EXPECT_EQ(H::s_bHasDorbBallCalories, x.bHasBall) << x.pszName;
        EXPECT_EQ(H::s_bHasHeliumCalories, x.bHasHelium) << x.pszName;
        EXPECT_EQ(H::s_bHasGummiCalories, x.bHasGummi) << x.pszName;
        EXPECT_EQ(H::s_bGummiOn, x.bGummiOn) << x.pszName;
    }
    // In the first episode's level the ball bar is empty, though he has calories.
    Dosk_PlayerUpgrades::SetAllFlags(ALL);
    Dorb()->ChangeBallState(DOSK_DORB_NORMAL, true);
    Dorb()->SetCalories(300.0f);
    // The table of names is static. It is put back right after the one call that needs the change
    // and before the first ASSERT, so a failure can't leave it altered.
    const char* pszOld = Dosk_Menus::s_apcEpFileNames[0];
    Dosk_Menus::s_apcEpFileNames[0] = "LEVELA";
    const std::map<u32, u32> xBars = UpdateHUD(*Dorb()->GetHUD(), 2008);
    Dosk_Menus::s_apcEpFileNames[0] = pszOld;
    // The bar must really have been posted: a missing one would not do for the 0 expected next.
    ASSERT_EQ(xBars.count(H::BAR_BALL), 1u);
    EXPECT_EQ(xBars.at(H::BAR_BALL), 0u);
    EXPECT_TRUE(H::s_bHasDorbBallCalories);
}

TEST_F(DorbEndToEnd, HisRecordCarriesShapeMetersAndRulesAndRefusesWhatItCannotHold)
{
    S* pxDorb = ServerDorb();
    pxDorb->SetCalories(321.0f);
    pxDorb->SetHelium(0.25f);
    pxDorb->SetGummiCalories(77.0f);
    pxDorb->m_iToggleControl = 3;
    pxDorb->m_iSpeedControl = 1;
    pxDorb->m_iCalorieControl = 2;
    // Larger than the record needs; it is cut to the length written, so that the end of the bytes
    // is the end of the record and the tail can be found from there.
    std::vector<u8> xRecord(1024);
    Orvan_RecordCodec xWriter = Orvan_RecordCodec::Writer(xRecord.data(), xRecord.data() + xRecord.size());
    pxDorb->DescribeRecord(xWriter);
    ASSERT_TRUE(xWriter.Ok());
    xRecord.resize(xWriter.GetPosition());
    // Four bytes of version and 32 of tail are the least his own part takes. This also keeps the
    // subtraction that finds the tail from going below zero.
    ASSERT_GT(xRecord.size(), 36u);
    EXPECT_EQ(Orvan_BE_ReadU32(xRecord.data()), 1u) << "its own version first";
    // The tail: flags, calories, helium, shape, gummi, the three rules.
    const size_t TAIL = xRecord.size() - 32;
    struct Case
    {
        const char* pszName;
        u32 uVersion;
        u32 uFlags, uState;
        i32 iSpeedRule;
        float fCalories;
        bool bOk;
        u32 uFlagsRead;
        float fCaloriesRead, fGummiRead;
        int iToggleRead, iSpeedRead;
    };
    // The flags come back without their top three bits: 0xF4000000 is read as 0x14000000. A speed
    // rule of 7 falls back to the default row 2, shape 99 to normal, and calories that are not a
    // number to 0.
    const Case axCases[] = {
        {"version 1", 1, 0xF4000000u, 0, 1, 321.0f, true, 0x14000000u, 321.0f, 77.0f, 3, 1},
        {"version 0 keeps gummi and rules", 0, 0, 0, 1, 321.0f, true, 0, 321.0f, 5.0f, 1, 2},
        {"a speed rule outside the table", 1, 0, 0, 7, 321.0f, true, 0, 321.0f, 77.0f, 3, 2},
        {"a shape outside the five", 1, 0, 99, 1, 321.0f, true, 0, 321.0f, 77.0f, 3, 1},
        {"calories not a number", 1, 0, 0, 1, NAN, true, 0, 0.0f, 77.0f, 3, 1},
        {"an unknown version", 2, 0, 0, 1, 321.0f, false, 0, 0.0f, 5.0f, 1, 2},
    };
    // Entities made below take ids counted up from here, so no two of them share one.
    u32 uGUID = 2100;
    for (const Case& x : axCases)
    {
        std::vector<u8> xBytes = xRecord;
        // A copy of the good record is patched in place: version at the front, then flags,
        // calories, shape and speed rule at 0, 4, 12 and 24 of the tail. The other fields keep
        // what the writer put there.
        Orvan_BE_WriteU32(xBytes.data(), x.uVersion);
        Orvan_BE_WriteU32(xBytes.data() + TAIL, x.uFlags);
        Orvan_BE_WriteF32(xBytes.data() + TAIL + 4, x.fCalories);
        Orvan_BE_WriteU32(xBytes.data() + TAIL + 12, x.uState);
        Orvan_BE_WriteU32(xBytes.data() + TAIL + 24, static_cast<u32>(x.iSpeedRule));
        // A version 0 record ends after flags, calories, helium and shape, 16 bytes into the tail.
        // The gummi meter and the rules then keep the values the entity had before reading.
        if (x.uVersion == 0)
            xBytes.resize(TAIL + 16);
        S* pxRead = new S(uGUID++);
        // A value unlike the record's 77, so it shows whether the meter was read or left alone.
        pxRead->SetGummiCalories(5.0f);
        Orvan_RecordCodec xReader = Orvan_RecordCodec::Reader(xBytes.data(), xBytes.data() + xBytes.size());
        pxRead->DescribeRecord(xReader);
        EXPECT_EQ(xReader.Ok(), x.bOk) << x.pszName;
        // Flags, calories and helium are compared for accepted records. For a refused one the
        // checks that follow matter: gummi, rules and shape must still be those of a new entity.
        if (x.bOk)
        {
            EXPECT_EQ(pxRead->GetServerDorbFlags(), x.uFlagsRead) << x.pszName;
            EXPECT_FLOAT_EQ(pxRead->GetCalories(), x.fCaloriesRead) << x.pszName;
            EXPECT_FLOAT_EQ(pxRead->GetHelium(), 0.25f) << x.pszName;
        }
        EXPECT_FLOAT_EQ(pxRead->GetGummiCalories(), x.fGummiRead) << x.pszName;
        EXPECT_EQ(pxRead->m_iToggleControl, x.iToggleRead) << x.pszName;
        EXPECT_EQ(pxRead->m_iSpeedControl, x.iSpeedRead) << x.pszName;
        EXPECT_EQ(pxRead->GetBallState(), DOSK_DORB_NORMAL) << x.pszName;
        // A truncated record is refused.
        Orvan_RecordCodec xShort = Orvan_RecordCodec::Reader(xBytes.data(), xBytes.data() + xBytes.size() - 2);
        S* pxShort = new S(uGUID++);
        // The last two bytes are cut off, so the final field can't be read whole. This holds for
        // the shorter version 0 record as well.
        pxShort->DescribeRecord(xShort);
        EXPECT_FALSE(xShort.Ok()) << x.pszName;
    }
}

namespace
{
// A bowling track from the point along +z, one unit a second for 20 s.
void LoadBowlingTrack(TestDisc& rxDisc, const Orvan_Vector_3& xFrom)
{
    // The game takes its bowling track from a cutscene, so one with a single actor and track is
    // written to the test disc and loaded like a level's file. Points at 0, 10 and 20 along z go
    // with the times 0, 10 and 20, one time to a point.
    CutsceneWriter::Track xTrack;
    xTrack.xName = "Track";
    for (int i = 0; i < 3; ++i)
        xTrack.xPoints.push_back({xFrom.x, xFrom.y, xFrom.z + 10.0f * static_cast<float>(i)});
    xTrack.xTimes = {0.0f, 10.0f, 20.0f};
    CutsceneWriter::Actor xActor;
    xActor.xName = "Camera 0";
    xActor.xTracks = {xTrack};
    CutsceneWriter::Cutscene xCutscene;
    xCutscene.xName = "track";
    xCutscene.fEndTime = 20.0f;
    xCutscene.xActors = {xActor};
    ChunkFileWriter xWriter;
    CutsceneWriter::AddCutscene(xWriter, xCutscene);
    rxDisc.Write("bowling.orvBE", xWriter.FinishPlainFile());
    Orvan_ChunkLoading_System::LoadOrvanFile("bowling.orvBE");
}
} // namespace

TEST_F(DorbEndToEnd, WithoutATrackTheBowlingBallRollsFreelyAndTheTrackIsSoughtOnce)
{
    BecomeBall();
    Dosk_Settings::s_eGameType = 8;
    // The first frame as a bowling ball makes the search and marks it as done, even though nothing
    // is found.
    Frame();
    EXPECT_TRUE(Dorb()->IsBowlingInitialised());
    EXPECT_FALSE(Dorb()->HasBowlingTrack());
    LoadBowlingTrack(m_xDisc, BodyPosition());
    // Shows that the track now loaded can be found, so its absence below comes from not searching
    // again and not from a bad track.
    ASSERT_NE(C::FindBowlingTrack(), nullptr);
    Frame();
    EXPECT_FALSE(Dorb()->HasBowlingTrack()) << "not sought again";
    EXPECT_EQ(Dorb()->GetTrackTime(), 0.0f);
}

TEST_F(DorbEndToEnd, BowlingAdvancesTheGuidePointByThePushAndPullsTheBallToIt)
{
    BecomeBall();
    const Orvan_Vector_3 xStart = BodyPosition();
    // Loaded before the first bowling step, since the track is sought once and a later one would
    // not be picked up.
    LoadBowlingTrack(m_xDisc, xStart);
    Dosk_Settings::s_eGameType = 8;
    // The bowling step is called directly and not through the loop, so the length of the frame is
    // set by hand.
    Orvan_Timers::s_fGameTime = FRAME;
    struct Case
    {
        const char* pszName;
        float fSpeed, fHeading;
        float fOffsetX;
        bool bCutscene;
        float fAdvancePerSecond;
    };
    // A push along the track adds up to a quarter to the normal pace of 1: half a push gives 1.125
    // and a push across adds nothing. Straight back is a case of its own at -0.2, not 0.75. At a
    // distance of 16, or during a cutscene, the guide point stands still.
    const Case axCases[] = {
        {"along the track", 1.0f, 0.0f, 0.0f, false, 1.25f},
        {"half along", 0.5f, 0.0f, 0.0f, false, 1.125f},
        {"across", 1.0f, PI / 2.0f, 0.0f, false, 1.0f},
        {"straight back", 1.0f, PI, 0.0f, false, -0.2f},
        {"no push", 0.0f, 0.0f, 0.0f, false, 1.0f},
        {"too far from the guide point", 1.0f, 0.0f, 16.0f, false, 0.0f},
        {"a cutscene holds the camera", 1.0f, 0.0f, 0.0f, true, 0.0f},
    };
    for (const Case& x : axCases)
    {
        // At time 2 the guide point is 2 along the track, so an offset of 0 puts the ball right on
        // it.
        Place(xStart.x + x.fOffsetX, xStart.z + 2.0f);
        Orvan_Render::s_bCutsceneHasCameraControl = x.bCutscene;
        // Set again for each case, because the step below moves it: along the track by 1.25 / 60,
        // about 0.021.
        Dorb()->SetTrackTime(2.0f);
        Dorb()->SetMovementSpeed(x.fSpeed);
        Dorb()->SetMovementHeading(x.fHeading);
        Dorb()->UpdateDorbBowlingDynamics();
        EXPECT_NEAR(Dorb()->GetTrackTime() - 2.0f, x.fAdvancePerSecond * FRAME, 1e-5f) << x.pszName;
    }
    Orvan_Render::s_bCutsceneHasCameraControl = false;
    EXPECT_TRUE(Dorb()->HasBowlingTrack());
    // A ball still beside its guide point is pulled at 7 a unit, level only.
    Place(xStart.x + 2.0f, xStart.z + 2.0f);
    Dorb()->SetTrackTime(2.0f);
    Dorb()->SetMovementSpeed(0.0f);
    Dorb()->UpdateDorbBowlingDynamics();
    // Two units to the side at 7 a unit is 14 a second each second, so one frame gives about 0.23
    // towards the track.
    EXPECT_NEAR(Velocity().x, -7.0f * 2.0f * FRAME, 1e-3f);
    EXPECT_NEAR(Velocity().z, 0.0f, 1e-3f);
    // Along the track in frames: the ball follows its guide point.
    ASSERT_TRUE(Script("0 0 stick 0 1\n"));
    Place(xStart.x, xStart.z);
    // Ball and guide point both start at the head of the track; were they far apart, the guide
    // point would wait and the time would not advance.
    Dorb()->SetTrackTime(0.0f);
    Frames(120);
    EXPECT_GT(Dorb()->GetTrackTime(), 1.0f);
    EXPECT_GT(BodyPosition().z, xStart.z + 1.0f);
    EXPECT_NEAR(BodyPosition().x, xStart.x, 0.5f);
}

TEST_F(DorbEndToEnd, TheBallWearsItsSkinFromTheFirstRollAndKeepsIt)
{
    // The skin is not made until he first becomes a ball.
    EXPECT_EQ(Dorb()->GetDorbball(), nullptr);
    BecomeBall();
    const Dosk_Dorb_Dorbball* pxSkin = Dorb()->GetDorbball();
    ASSERT_NE(pxSkin, nullptr);
    EXPECT_EQ(Dorb()->GetAnimationForPFXAttachments(), pxSkin->GetBallModel());
    // Drawn where the ball is, a little above its centre.
    Dorb()->Render();
    EXPECT_TRUE(pxSkin->HasBeenDrawn());
    const Orvan_Vector_3 xAt = Dorb()->GetCurrentPosition();
    EXPECT_NEAR(pxSkin->GetFloorPosition().x, xAt.x, 1e-4f);
    EXPECT_GT(pxSkin->GetFloorPosition().y, xAt.y) << "the floor lies below";
    // Back to normal and rolled up again: the same skin, made ready anew.
    ServerDorb()->m_iToggleControl = 3;
    ASSERT_TRUE(FramesUntil(20, [] { return Dorb()->GetBallState() == DOSK_DORB_NORMAL; }));
    // pxSkin is still good here, because the skin outlives the ball shape; the effects just no
    // longer hang on it.
    EXPECT_NE(Dorb()->GetAnimationForPFXAttachments(), pxSkin->GetBallModel());
    BecomeBall();
    EXPECT_EQ(Dorb()->GetDorbball(), pxSkin);
}

TEST_F(DorbEndToEnd, TheBallsThoughtBubbleGrowsAboveTheBallWhereTheCameraSeesIt)
{
    BecomeBall();
    const Orvan_Vector_3 xBall = Dorb()->GetCurrentPosition();
    // Ten units behind the ball and one above it, looking along +z, so the ball is in view.
    Orvan_Camera::SetPosition(xBall + Orvan_Vector_3(0.0f, -1.0f, -10.0f));
    Orvan_Camera::SetOrientation(Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
    Orvan_Vector_2 xSource(0.0f, 0.0f);
    float fDistance = 0.0f;
    ASSERT_TRUE(Dorb()->GetThoughtBubbleSourceScreenPosition(xSource, fDistance));
    Orvan_Vector_3 xCentre = xBall;
    // The projection writes the screen position over the point it is given, so a copy of the
    // ball's position goes in.
    ASSERT_TRUE(Orvan_Camera::ProjectWorldCoordsToScreenSpace(xCentre, true));
    EXPECT_NEAR(xSource.x, xCentre.x, 1.0f);
    // Screen y grows downwards, so a smaller value is higher up.
    EXPECT_LT(xSource.y, xCentre.y - 10.0f) << "well above the ball on the screen";
    EXPECT_NEAR(fDistance, Orvan_Vector_3(0.0f, -1.0f, -10.0f).Length(), 0.01f);
    // A camera that looks away sees no source.
    Orvan_Camera::SetOrientation(Orvan_Matrix_3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1));
    EXPECT_FALSE(Dorb()->GetThoughtBubbleSourceScreenPosition(xSource, fDistance));
}

TEST_F(DorbEndToEnd, TheBowlingBoostLightsItsEffectsAndTheBlazeDiesDownToATrail)
{
    BecomeBall();
    Dosk_Settings::s_eGameType = 8;
    for (u32 uHash : {C::BOOST_PFX_TEMPLATE, C::FIRETRAIL_PFX_TEMPLATE, C::FIREBOOST_PFX_TEMPLATE})
        PfxTest::LoadPlainEffect(uHash);
    const auto Effect = [](u32 uID) { return Orvan_PFX_System::s_xHandler.GetEntityEffect(uID); };
    Place(0.0f, -7.0f);
    // In the bowling the A button starts the boost; elsewhere it makes the ball jump.
    ASSERT_TRUE(Script("1 0 press A\n2 0 release A\n"));
    ASSERT_TRUE(FramesUntil(10, [] { return Dorb()->GetBoostTimer() > 0.0f; }));
    Frame();
    ASSERT_NE(Effect(Dorb()->GetBoostPFX()), nullptr);
    ASSERT_NE(Effect(Dorb()->GetFireBoostPFX()), nullptr);
    // An id of 0 means that no such effect is running.
    EXPECT_EQ(Dorb()->GetFireTrailPFX(), 0u) << "the blaze replaces the trail";
    // Placed in the frame's charge step, before the ball (at 35 a second)
    // and the camera move on.
    EXPECT_LT((Effect(Dorb()->GetFireBoostPFX())->GetPosition() - Dorb()->GetCurrentPosition()).Length(), 1.0f);
    const Dosk_GameCamera* pxCamera = Dorb()->GetGameCamera();
    ASSERT_NE(pxCamera, nullptr);
    EXPECT_NEAR((Effect(Dorb()->GetBoostPFX())->GetPosition() - pxCamera->GetPosition()).Length(), 80.0f, 1.0f);
    // The boost lasts a second at most, 60 frames, so 80 are enough.
    ASSERT_TRUE(FramesUntil(80, [] { return Dorb()->GetBoostTimer() <= 0.0f; }));
    Frame();
    EXPECT_EQ(Dorb()->GetBoostPFX(), 0u);
    EXPECT_EQ(Dorb()->GetFireBoostPFX(), 0u);
    EXPECT_NE(Effect(Dorb()->GetFireTrailPFX()), nullptr) << "the trail again";
    Dosk_Settings::s_eGameType = 0;
}
