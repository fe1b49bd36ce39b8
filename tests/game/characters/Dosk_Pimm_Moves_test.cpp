// Pimm's moves and their graph: the glide's fall cap, speed and heading,
// the wings' boost cycle and flak hit, the wall climb's filter and climb
// animations, the wire grab's choice of wire and its sliding, the grapple's
// throw and flight; and the graph his client half builds.
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_Movement_System.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/actors/Dosk_Player_Ledge_Moves.h"
#include "game/characters/Dosk_Pimm_Grapple_Moves.h"
#include "game/characters/Dosk_Pimm_Moves.h"
#include "game/characters/Dosk_Pimm_WallClimb_Moves.h"
#include "game/characters/Dosk_Pimm_WireGrab_Moves.h"
#include "tests/game/characters/PimmTestSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using namespace PimmTestSupport;
typedef Dosk_Pimm_Move_Glide Glide;
typedef Dosk_Pimm_Move_Wings Wings;

// Adds to the common fixture what a move needs to run by itself: a body whose jump velocity can be
// set, a model with markers, a place at the origin and a movement system apart from the client's
// own. The tests call ShouldStart, Start, Update and Finish by hand, so nothing moves between two
// calls unless the test moves it.
class PimmMoves : public PimmTest
{
protected:
    void SetUp() override
    {
        PimmTest::SetUp();
        m_pxClient->GiveBody();
        m_pxClient->GiveModel();
        m_pxClient->Place({0, 0, 0});
        // One frame at 60 a second. The frame counts in the tests below are worked out from this
        // step: 70 updates are 1.17 s and 6 updates are 0.1 s.
        Orvan_Timers::s_fGameTime = 1.0f / 60.0f;
        // A system of its own, so that no other move takes over.
        m_pxSystem = new Dosk_Movement_System(m_pxClient);
    }
    void TearDown() override
    {
        // The system was built on the client, so it is deleted before the base fixture's teardown
        // runs.
        delete m_pxSystem;
        // Done here for the whole fixture, so a test that loads attractors leaves none behind even
        // when an assertion ends it early.
        Orvan_Attractor_System::Shutdown();
        PimmTest::TearDown();
    }
    // Sets the whole button mask and has the client read it at once. The mask stays in the
    // controls until the next call, so a button counts as held through later updates.
    void Buttons(u32 uButtons)
    {
        Controls().m_uButtons = uButtons;
        m_pxClient->UpdateCommandData();
    }
    // The body's own jump velocity, with y pointing down: a positive y is a fall and a negative
    // one a rise.
    Orvan_Vector_3 JumpVelocity() const
    {
        Orvan_Vector_3 j;
        m_pxClient->GetPhysicsObject()->GetActorJumpVelocity(j);
        return j;
    }
    // The hashes of the moves that may follow, in list order, so that a comparison also checks the
    // order. A null entry becomes 0, which the graph test counts to find a link to a move that was
    // not made.
    static std::vector<u32> Hashes(const Dosk_Move* pxMove)
    {
        std::vector<u32> x;
        for (const Dosk_Move* p : pxMove->GetNextMoves())
            x.push_back(p != nullptr ? p->GetHash() : 0);
        return x;
    }

    Dosk_Movement_System* m_pxSystem = nullptr;
};

TEST_F(PimmMoves, GlideCapsTheFallAndFliesAlongItsHeading)
{
    for (u32 uLevel : {1u, 2u})
    {
        SCOPED_TRACE(uLevel);
        Dosk_PlayerUpgrades::SetPimmGlideLevel(uLevel);
        // What the two levels differ in: level 1 falls at up to 5.1 and flies at up to 5.0, level
        // 2 falls at up to 3.4 and flies at up to 8.0.
        const float fCap = uLevel == 1 ? 5.1f : 3.4f, fTop = uLevel == 1 ? 5.0f : 8.0f;
        // Constructing a move enters it in its system, so the second pass fetches the same glide
        // by hash. That pass also shows that a glide made at level 1 takes on the level 2 limits.
        Glide* pxGlide = uLevel == 1 ? new Glide(m_pxSystem) : static_cast<Glide*>(m_pxSystem->GetMove(Glide::HASH));
        // 12 is above both caps, so a later value of 5.1 or 3.4 can come only from the cap.
        m_pxClient->GetPhysicsObject()->SetActorJumpVelocity({0, 12, 0});
        Buttons(0);
        EXPECT_FALSE(pxGlide->ShouldStart(nullptr)) << "the button is not held";
        Buttons(Dosk_Player::BUTTON_GLIDE);
        ASSERT_TRUE(pxGlide->ShouldStart(nullptr));
        ASSERT_TRUE(pxGlide->Start(nullptr));
        EXPECT_EQ(m_pxClient->GetHeroFormTime(), 30.0f) << "in the hero form";
        // Still falling fast in the first frame (no physics steps here).
        m_pxClient->GetPhysicsObject()->SetActorJumpVelocity({0, 12, 0});
        // Full stick forward with the heading at 0, which is along +z, so the z of the velocity
        // read below equals the forward speed.
        m_pxClient->Stick(0, 1, {0, 0, 1});
        m_pxClient->m_fAirControlHeading = 0.0f;
        pxGlide->Update();
        EXPECT_NEAR(JumpVelocity().y, fCap, 1e-5f) << "capped in its first frame";
        // With the update above this makes 71 frames, or 1.18 s: enough for the one second of
        // acceleration, with the rest showing that the speed stops at the top.
        for (int i = 0; i < 70; ++i)
            pxGlide->Update();
        EXPECT_NEAR(pxGlide->GetForwardSpeed(), fTop, 1e-4f) << "full stick reaches the top speed in a second";
        m_pxClient->Stick(0, -1, {0, 0, -1});
        // From +fTop to -fTop is twice the first leg, two seconds at the same rate; 130 frames are
        // 2.17 s.
        for (int i = 0; i < 130; ++i)
            pxGlide->Update();
        EXPECT_NEAR(pxGlide->GetForwardSpeed(), -fTop, 1e-4f) << "and backwards";
        Orvan_Vector_3 v;
        pxGlide->GetVelocity(v);
        EXPECT_NEAR(v.z, -fTop, 1e-4f);
        // Released: finished, gravity back.
        Buttons(0);
        EXPECT_TRUE(pxGlide->HasFinished());
        pxGlide->Finish();
        EXPECT_EQ(m_pxClient->GetCameraPitchBias(), 0.0f);
        // Drops the hero form so that the second pass's check for 30 seconds tests its own Start.
        m_pxClient->DismissVigilo();
    }
    // Rising or slower than 0.1: no glide; without the upgrade neither.
    Glide* pxGlide = static_cast<Glide*>(m_pxSystem->GetMove(Glide::HASH));
    Buttons(Dosk_Player::BUTTON_GLIDE);
    m_pxClient->GetPhysicsObject()->SetActorJumpVelocity({0, 0.09f, 0});
    EXPECT_FALSE(pxGlide->ShouldStart(nullptr));
    // A fall of 2 is fast enough, so the refusal below comes from the cleared upgrade flag alone.
    m_pxClient->GetPhysicsObject()->SetActorJumpVelocity({0, 2, 0});
    Dosk_PlayerUpgrades::SetAllFlags(Dosk_PlayerUpgrades::DEFAULT_FLAGS & ~0x04000000u);
    EXPECT_FALSE(pxGlide->ShouldStart(nullptr));
}

TEST_F(PimmMoves, GlideRisesInAnUpdraft)
{
    Glide* pxGlide = new Glide(m_pxSystem);
    // A fall of 3 is under the plain cap of 5.1 and would be left as it is. With the updraft the
    // cap becomes 5.1 - 8.0 = -2.9, and he is set rising at 2.9.
    m_pxClient->GetPhysicsObject()->SetActorJumpVelocity({0, 3, 0});
    Buttons(Dosk_Player::BUTTON_GLIDE);
    ASSERT_TRUE(pxGlide->Start(nullptr));
    m_pxClient->GetPhysicsObject()->SetActorJumpVelocity({0, 3, 0});
    m_pxClient->SetUpdraftInfluence(-8.0f);
    pxGlide->Update();
    EXPECT_NEAR(JumpVelocity().y, 5.1f - 8.0f, 1e-5f) << "the cap below 0 lifts him";
}

TEST_F(PimmMoves, WingsBoostCycle)
{
    Dosk_Settings::s_eGameType = C::GAME_TYPE_WINGS;
    Wings* pxWings = new Wings(m_pxSystem);
    ASSERT_TRUE(pxWings->Start(nullptr));
    EXPECT_EQ(pxWings->GetSpeed(), 15.0f);
    EXPECT_TRUE(m_pxClient->GetLockCameraBehind());
    // An eighth of a second is exact in binary, so timers summed from it reach 1 and 5 seconds
    // exactly and the frame counts below have no rounding in them.
    Orvan_Timers::s_fGameTime = 0.125f;
    // The boost button stays held for the rest of the test; the cooldown alone decides when the
    // next boost comes.
    Buttons(1u << 20);
    pxWings->Update();
    EXPECT_EQ(pxWings->GetSpeed(), 40.0f);
    EXPECT_EQ(pxWings->GetBoostCooldown(), 5.0f);
    // One second at 40; from the frame it ends, 1.0 a frame: 25 frames to 15.
    u32 uFast = 0;
    // The first boosted update was made above, so 7 more at 40 make 8 updates of 0.125 s, one
    // second. The update that ends this loop has already slowed him to 39.
    for (pxWings->Update(); pxWings->GetSpeed() == 40.0f && uFast < 20; pxWings->Update())
        ++uFast;
    EXPECT_EQ(uFast, 7u);
    // Starts at 1 to count the slowing update that ended the loop above: 25 steps of 1.0 take him
    // from 40 to 15. The limit of 100 keeps a broken slowdown from hanging the test.
    u32 uSlowing = 1;
    while (pxWings->GetSpeed() > 15.0f && uSlowing < 100)
    {
        pxWings->Update();
        ++uSlowing;
    }
    EXPECT_EQ(uSlowing, 25u);
    // Held through the cooldown: the next boost comes 5 s after the first.
    for (int i = 0; i < 7; ++i)
    {
        pxWings->Update();
        EXPECT_EQ(pxWings->GetSpeed(), 15.0f);
    }
    // Updates since the first boost: 7 fast, 25 slowing, 7 at 15 and this one, 40 in all, and 40 *
    // 0.125 s is the 5 s cooldown.
    pxWings->Update();
    EXPECT_EQ(pxWings->GetSpeed(), 40.0f);
}

TEST_F(PimmMoves, WingsSteerAndAFlakHitHoldsTheBoost)
{
    Dosk_Settings::s_eGameType = C::GAME_TYPE_WINGS;
    Wings* pxWings = new Wings(m_pxSystem);
    ASSERT_TRUE(pxWings->Start(nullptr));
    // The tilts are angles in radians: 0.3 turns him and 0.2 pitches him. At speed 15 this gives y
    // = 15 * 0.1987 = 2.98 and x = 15 * 0.9801 * 0.2955 = 4.34.
    Controls().m_fTilt1 = 0.3f;
    Controls().m_fTilt2 = 0.2f;
    Buttons(0);
    pxWings->Update();
    Orvan_Vector_3 v;
    pxWings->GetVelocity(v);
    EXPECT_NEAR(v.y, 15.0f * std::sin(0.2f), 1e-4f) << "tilt down dives (y points down)";
    EXPECT_NEAR(v.x, 15.0f * std::cos(-0.2f) * std::sin(0.3f), 1e-4f);
    EXPECT_TRUE(Deliver(*m_pxClient, C::MSG_FLAK_HIT, std::vector<u8>(4, 0)));
    Buttons(1u << 20);
    pxWings->Update();
    EXPECT_EQ(pxWings->GetSpeed(), 15.0f) << "no boost while hit";
}

TEST_F(PimmMoves, ClimbAnimationsByStick)
{
    // An offset of 0.05 on one axis still counts as none, giving a straight climb up (150) or
    // sideways (157). An x of 0.1 beside a y of 0.5 gives 139, the same answer as a centred stick.
    const struct
    {
        float x, y;
        u32 uAnim;
    } axCases[] = {{0.05f, 0.5f, 150}, {0, -0.5f, 153}, {-0.5f, 0, 156}, {0.5f, 0.05f, 157}, {-0.5f, 0.5f, 151},
                   {0.5f, 0.5f, 152},   {-0.5f, -0.5f, 154}, {0.5f, -0.5f, 155}, {0, 0, 139},   {0.1f, 0.5f, 139}};
    for (const auto& c : axCases)
        EXPECT_EQ(Dosk_Pimm_Move_WallClimb_Climb::ChooseAnim(c.x, c.y), c.uAnim) << c.x << ", " << c.y;
}

TEST_F(PimmMoves, WallFilterAsksFacingPlaneAndReach)
{
    // Pimm at the origin facing +z; his wall marker 1.0 up and 0.3 ahead.
    const Orvan_Vector_3 M(0.0f, -1.0f, 0.3f);
    struct Case
    {
        const char* pszName;
        Orvan_Vector_3 xNormal, xThrough;
        float fStickY;
        bool bPasses;
    };
    // He faces +z, so a normal's z is the cosine of the angle between the two: -0.5 is exactly 120
    // degrees and passes, -0.49 is about 119.3 and does not. The wall at y -1.6 runs 0.6 above the
    // marker, beyond its radius of 0.5, until the stick's step up brings it into reach.
    const Case axCases[] = {
        {"facing into it", {0, 0, -1}, M, 0, true},
        {"at exactly 120 degrees", {0.8660254f, 0, -0.5f}, M, 0, true},
        {"turned further away", {0.8717798f, 0, -0.49f}, M, 0, false},
        {"0.6 from the plane", {0, 0, -1}, {0, -1, 0.6f}, 0, false},
        {"out of reach", {0, 0, -1}, {0, -1.6f, 0.3f}, 0, false},
        {"reached by the stick's step", {0, 0, -1}, {0, -1.6f, 0.3f}, 1, true},
    };
    AttractorWriter::Level xLevel;
    // One wall for each case, numbered from 300 in table order. All are loaded together, and the
    // second loop walks the same numbers to find its own.
    u32 uID = 300;
    for (const Case& c : axCases)
    {
        AttractorWriter::Attractor a;
        a.uType = Dosk_Pimm_Move_WallClimb::TYPE;
        a.uID = uID++;
        a.fRadius = 0.5f;
        // Along the wall, level.
        const Orvan_Vector_3 xAlong(-c.xNormal.z, 0.0f, c.xNormal.x);
        // The wall's line runs one unit to each side of the given point, so the ends are not what
        // decides a case.
        a.xStart = c.xThrough - xAlong;
        a.xEnd = c.xThrough + xAlong;
        a.xNormal = c.xNormal;
        xLevel.xCompiled.push_back(a);
    }
    ASSERT_TRUE(LoadAttractors(xLevel));
    uID = 300;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // A new system and move for each case, so no pending attractor is carried over from the
        // case before. The callback is handed this case's wall alone.
        Dosk_Movement_System xSystem(m_pxClient);
        auto* pxRest = new Dosk_Pimm_Move_WallClimb_Rest(&xSystem);
        Dosk_Movement_System::_AttractorMove_CacheCallback(&xSystem,
                                                           Orvan_Attractor_System::s_pxInstance->FindAttractor(uID));
        m_pxClient->Stick(0, c.fStickY);
        EXPECT_EQ(pxRest->ShouldStart(nullptr), c.bPasses);
        // The move must also remember the wall it accepted, and must hold no such id after a
        // refusal.
        EXPECT_EQ(pxRest->GetPendingAttractorID() == uID, c.bPasses);
        ++uID;
    }
}

TEST_F(PimmMoves, WireSortTiesAndPrefersTheHeldNearerWire)
{
    AttractorWriter::Level xLevel;
    const struct
    {
        u32 uID;
        float fY;
    } axWires[] = {{400, -1.5f}, {401, -1.2f}, {402, -1.2f}, {403, -9.0f}, {404, -9.5f}};
    for (const auto& w : axWires)
    {
        AttractorWriter::Attractor a;
        a.uType = Dosk_Pimm_Move_WireGrab::TYPE;
        a.uID = w.uID;
        a.fRadius = 0.5f;
        a.xStart = {-5, w.fY, 0};
        a.xEnd = {5, w.fY, 0};
        xLevel.xCompiled.push_back(a);
    }
    ASSERT_TRUE(LoadAttractors(xLevel));
    // The grip 1.5 up at the origin: 400 holds it on its axis, 401 and 402
    // hold it 0.3 off theirs, 403 and 404 do not.
    m_pxClient->Place({0.3f, 0, 0});
    Orvan_Vector_3 xGrip;
    // Shows that the grip marker resolves on this model, without which the distances below would
    // mean nothing. The sort does not use this copy; it takes the grip stored by the move's own
    // test.
    ASSERT_TRUE(Dosk_Move_Attractor::GetMarker(m_pxClient, Dosk_Pimm_Move_WireGrab::MARKER_GRIP, xGrip, true));
    const auto W = [](u32 uID) { return Orvan_Attractor_System::s_pxInstance->FindAttractor(uID); };
    // The callback has the form qsort asks for: it is given the addresses of two array elements,
    // which are themselves pointers. It has no argument for the grip, so that must be stored
    // beforehand.
    const auto Compare = [&](u32 a, u32 b) {
        const Orvan_Attractor_Compiled* pa = W(a);
        const Orvan_Attractor_Compiled* pb = W(b);
        return Dosk_Pimm_Move_WireGrab::WireGrabSortCallback(&pa, &pb);
    };
    // Run the wire test once to store the grip for the sort.
    Dosk_Pimm_Move_WireGrab_Idle* pxIdle = new Dosk_Pimm_Move_WireGrab_Idle(m_pxSystem);
    pxIdle->ShouldStart(nullptr);
    // Both orders of a pair are checked, because a comparison that is not the exact reverse of
    // itself would leave the sorted order undefined. 400 is on the axis at distance 0 and goes
    // before 401 at 0.3.
    EXPECT_LT(Compare(400, 401), 0);
    EXPECT_GT(Compare(401, 400), 0);
    EXPECT_EQ(Compare(401, 402), 0) << "equal distances tie both ways";
    EXPECT_EQ(Compare(403, 404), 0) << "two that do not hold it tie";
    EXPECT_LT(Compare(402, 403), 0);
    EXPECT_GT(Compare(404, 400), 0);
}

TEST_F(PimmMoves, GrappleThrowNeedsTheUpgradeTargetAndButton)
{
    AttractorWriter::Level xLevel;
    AttractorWriter::Attractor a;
    a.uType = Orvan_Attractor_Compiled::TYPE_GRAPPLE;
    a.uID = 500;
    // Six units above him and to the side. The height must drop out of the turn: the level
    // direction is (4, 0, 8) / 8.944 = (0.4472, 0, 0.8944), checked at the end.
    a.xStart = a.xEnd = {4, -6, 8};
    xLevel.xCompiled.push_back(a);
    ASSERT_TRUE(LoadAttractors(xLevel));
    m_pxClient->UpdateGrappleAttractors();
    ASSERT_EQ(m_pxClient->GetGrappleTarget(), 500u);
    Dosk_Pimm_Move_GrappleThrow* pxThrow = new Dosk_Pimm_Move_GrappleThrow(m_pxSystem);
    Buttons(Dosk_Player::BUTTON_GRAPPLE);
    EXPECT_FALSE(pxThrow->ShouldStart(nullptr)) << "the default upgrades have no grapple";
    Dosk_PlayerUpgrades::SetAllFlags(Dosk_PlayerUpgrades::DEFAULT_FLAGS | 0x02000000u);
    EXPECT_TRUE(pxThrow->ShouldStart(nullptr));
    // Any use target other than 999, the id for none, takes the button first. It is put back to
    // 999 before the next check so that the missing button alone refuses the throw.
    m_pxClient->SetUseTarget(3000);
    EXPECT_FALSE(pxThrow->ShouldStart(nullptr)) << "a use claims the button";
    m_pxClient->SetUseTarget(999);
    Buttons(0);
    EXPECT_FALSE(pxThrow->ShouldStart(nullptr));
    Buttons(Dosk_Player::BUTTON_GRAPPLE);
    ASSERT_TRUE(pxThrow->Start(nullptr));
    Orvan_Matrix_3x3 R;
    // Elements 2, 5 and 8 are the matrix's third column, the direction he faces.
    Orvan_Quat(pxThrow->GetTargetOri()).ToMatrix(R);
    EXPECT_NEAR(R.m[2], 0.4472136f, 1e-4f) << "turned to the point, level";
    EXPECT_NEAR(R.m[5], 0.0f, 1e-5f);
    EXPECT_NEAR(R.m[8], 0.8944272f, 1e-4f);
}

TEST_F(PimmMoves, GrappleFlightEndsThereBlockedOrPushedBackButNeverTimesOut)
{
    AttractorWriter::Level xLevel;
    AttractorWriter::Attractor a;
    a.uType = Orvan_Attractor_Compiled::TYPE_GRAPPLE;
    a.uID = 501;
    a.xStart = a.xEnd = {0, 0, 10};
    xLevel.xCompiled.push_back(a);
    ASSERT_TRUE(LoadAttractors(xLevel));
    Dosk_PlayerUpgrades::SetAllFlags(Dosk_PlayerUpgrades::DEFAULT_FLAGS | 0x02000000u);
    m_pxClient->UpdateGrappleAttractors();
    ASSERT_EQ(m_pxClient->GetGrappleTarget(), 501u);
    Dosk_Pimm_Move_GrappleFly* pxFly = new Dosk_Pimm_Move_GrappleFly(m_pxSystem);
    ASSERT_TRUE(pxFly->ShouldStart(nullptr)) << "no button asked";
    ASSERT_TRUE(pxFly->Start(nullptr));
    EXPECT_TRUE(m_pxClient->HasGrappleBeam());
    // Not moving towards the point: a tenth of a second, then it ends; the
    // base's stuck and time-out rules never do.
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(pxFly->Update(), pxFly) << "frame " << i;
    // Limits this large can never be reached in play, so the flight ends by its own rules and not
    // by those of the base move.
    EXPECT_GE(pxFly->GetStuckTime(), 1.0e29f);
    EXPECT_GE(pxFly->GetTimeOut(), 1.0e29f);
    // The sixth update without progress: 6/60 s is the tenth of a second allowed. Update answers
    // with the move to go on with, and null means that the flight is over.
    EXPECT_EQ(pxFly->Update(), nullptr);
    EXPECT_FALSE(m_pxClient->HasGrappleBeam()) << "the beam goes with the flight";
    // Arrived within 0.5.
    ASSERT_TRUE(pxFly->Start(nullptr));
    m_pxClient->Place({0, 0, 9.49f});
    EXPECT_FALSE(pxFly->HasFinished()) << "0.51 away";
    m_pxClient->Place({0, 0, 9.51f});
    EXPECT_TRUE(pxFly->HasFinished()) << "0.49 away";
    pxFly->Finish();
    // Pushed back one frame: finished at the next test.
    m_pxClient->Place({0, 0, 5});
    ASSERT_TRUE(pxFly->Start(nullptr));
    m_pxClient->Place({0, 0, 4});
    // At z 4 he is 6 from the point after starting 5 from it. The update notes the lost ground,
    // and HasFinished reports it when asked next.
    pxFly->Update();
    EXPECT_TRUE(pxFly->HasFinished());
}

TEST_F(PimmMoves, GraphWiresHisMovesAndTheWingsGameHasOnlyTheWings)
{
    // The client's own system, with the graph built for him, and not the fixture's empty one.
    Dosk_Movement_System* S = m_pxClient->GetMovementSystem();
    ASSERT_NE(S, nullptr);
    EXPECT_EQ(S->GetNumInitialMoves(), 11u);
    const u32 FALLING = Dosk_Move_Falling::HASH, LAND = Dosk_Move_Land::HASH;
    EXPECT_EQ(Hashes(S->GetMove(FALLING)),
              (std::vector<u32>{LAND, Glide::HASH, Dosk_Move_LedgeEnterJump::HASH, Dosk_Pimm_Move_WireGrab_Mount::HASH,
                                0xCAE812BCu, 0x1EDDEDE6u, Dosk_Pimm_Move_WallClimb_EnterJump::HASH,
                                Dosk_Pimm_Move_GrappleThrowFall::HASH}));
    EXPECT_EQ(Hashes(S->GetMove(0x6BF41327u)),
              (std::vector<u32>{0xE3F7C0C6u, Dosk_Move_StartJump::HASH, FALLING, Dosk_Pimm_Move_GrappleThrow::HASH,
                                0x3BC33800u}));
    EXPECT_EQ(Hashes(S->GetMove(Dosk_Pimm_Move_WallClimb_Climb::HASH)),
              (std::vector<u32>{Dosk_Pimm_Move_WallClimb_Rest::HASH, Dosk_Pimm_Move_WallClimb_ExitBottom::HASH,
                                Dosk_Move_LedgeEnterWallClimb::HASH, 0xB11B70EFu}));
    EXPECT_EQ(Hashes(S->GetMove(Dosk_Pimm_Move_GrappleFly::HASH)), std::vector<u32>{FALLING});
    EXPECT_EQ(Hashes(S->GetMove(0xD3B98B15u)).at(4), Dosk_Pimm_Move_WallClimb_EnterTop::HASH)
        << "from a ledge down onto the wall";
    // Every list names only moves the graph holds.
    const u32 auMoves[] = {Dosk_Move_StartJump::HASH, LAND, FALLING, Glide::HASH, 0xE366DA00u,
                           Dosk_Pimm_Move_WireGrab_Mount::HASH, Dosk_Pimm_Move_WireGrab_Stop::HASH,
                           Dosk_Pimm_Move_WallClimb_EnterTop::HASH, Dosk_Pimm_Move_GrappleThrowFall::HASH,
                           0xD3B76B12u, Dosk_Move_LedgeEnterWallClimb::HASH};
    // A spot check over moves of different kinds: the move exists, something can follow it, and no
    // link is null.
    for (u32 uMove : auMoves)
    {
        const Dosk_Move* pxMove = S->GetMove(uMove);
        ASSERT_NE(pxMove, nullptr) << std::hex << uMove;
        const std::vector<u32> x = Hashes(pxMove);
        EXPECT_FALSE(x.empty()) << std::hex << uMove;
        EXPECT_EQ(std::count(x.begin(), x.end(), 0u), 0) << std::hex << uMove;
    }

    // In the winged-flight game: the wings alone.
    delete m_pxClient;
    // Set before the new client is made, because the graph is chosen while he is being built. The
    // client made in SetUp keeps the ordinary graph, so he could not be used here.
    Dosk_Settings::s_eGameType = C::GAME_TYPE_WINGS;
    // The constructor takes its id from this static. It is put back right after, so that an entity
    // made later does not get the same id.
    Orvan_Entity_System::NextClientGuid = PIMM;
    m_pxClient = new ClientPimm();
    Orvan_Entity_System::NextClientGuid = Orvan_Entity::NO_GUID;
    S = m_pxClient->GetMovementSystem();
    EXPECT_EQ(S->GetNumInitialMoves(), 1u);
    EXPECT_NE(S->GetMove(Wings::HASH), nullptr);
    EXPECT_EQ(S->GetMove(Dosk_Move_StartJump::HASH), nullptr);
}
} // namespace
