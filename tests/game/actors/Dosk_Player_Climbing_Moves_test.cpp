// The attractor move base and the climbing moves: the attach correction and
// placement, the camera bit, the start message's attractor; the ladder's
// limits, rung snapping and the rules by which each ladder move starts,
// speeds up and ends; ledge grabs, the hang pose and letting go; pole reach
// and the approach snapped to eighths of a turn.
#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/entity/Orvan_Attractor_System.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "game/actors/Dosk_ClientEntity_Player.h"
#include "game/actors/Dosk_Player_Jump_Moves.h"
#include "game/actors/Dosk_Player_Ladder_Moves.h"
#include "game/actors/Dosk_Player_Ledge_Moves.h"
#include "game/actors/Dosk_Player_Pole_Moves.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/game/actors/ActorTestSupport.h"
#include "tests/game/actors/AttractorTestSupport.h"

#include <cmath>

namespace
{
typedef Dosk_ClientEntity_Player P;
const Orvan_Quat I(0, 0, 0, 1);
const Orvan_Matrix_3x3 FACING_Z(1, 0, 0, 0, 1, 0, 0, 0, 1);
constexpr u32 LADDER = 5;
// The hands: 1.6 above the origin, 0.3 ahead.
const Orvan_Vector_3 HANDS(0.0f, -1.6f, 0.3f);
constexpr u32 LEDGE = 40, CORNER = 41, SHORT_LEDGE = 42, POLE = 50;
// Gather() looks up each of these in the loaded level, so an id added here needs an attractor in
// SetUp(), and an attractor not listed here is never put in the cache.
constexpr u32 ALL[] = {LADDER, 6, LEDGE, CORNER, SHORT_LEDGE, POLE};

// A player whose place, stick, ground and type are written by the test. UpdateCommandData() does
// nothing, so these values stay until the test changes them.
class LadderPlayer : public Dosk_ClientEntity_Player
{
public:
    void UpdateCommandData() override {}
    void MakeSystem() { m_pxMovementSystem = new Dosk_Movement_System(this); }
    void GiveBody() { m_pxPhysicsObject = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR); }
    void GiveModel() { m_xShapeInstance.SetAnimation(new Orvan_Animation("climber"), Orvan_GetHashID("climber")); }
    void Place(const Orvan_Vector_3& p, const Orvan_Matrix_3x3& R = FACING_Z)
    {
        // Written to the entity and to its shape instance together, so that the markers on the
        // model and the player's own position agree.
        m_xPosition = p;
        m_xOrientation = R;
        m_xShapeInstance.SetNewPosAndOri(p, R);
    }
    // The stick as read this frame, and the world direction it moves in.
    void Stick(float x, float y, const Orvan_Vector_3& w = Orvan_Vector_3(0, 0, 0))
    {
        m_xInputDirection = Orvan_Vector_2(x, y);
        m_fMovementSpeed = std::sqrt(x * x + y * y);
        m_xWorldInputDirection = w;
    }
    // Down is positive y, so the ground lies at the player's height plus fBelow. Call this after
    // Place(), as it works from the current position.
    void Ground(float fBelow) { m_fShadowY = GetCurrentPosition().y + fBelow; }
    void SetCharacterType(u32 uType) { m_eCharacterType = uType; }
};

// Provides a one-bone climber with hand markers, six attractors and a player with body and model.
// A test builds moves with Make(), places the player, fills the cache with Gather() and asks
// ShouldStart(), which leaves the chosen attractor pending for Start() to take over. The moves are
// called directly, without the system's own frame.
class LadderMoves : public ActorTest::Fixture
{
protected:
    void SetUp() override
    {
        ActorTest::Fixture::SetUp();
        // The animation system comes first, then skin, markers and attractors, and the player
        // last: its model is built on the skin "climber", which must be loaded by then.
        Orvan_Animation_System::Initialise();
        HierarchyWriter::Skin k;
        k.xName = "climber";
        k.xParents = {0};
        k.xFrames = {{{0, 0, 0}, I}};
        ASSERT_EQ(AddSkinChunk(k), 1);
        ChunkFileWriter w;
        HierarchyWriter::AddMarkers(w, "climber",
                                    {{HANDS, FACING_Z, 0, "ladder"},
                                     {{0, -2.0f, 0.3f}, FACING_Z, 0, "hold"},
                                     {{-0.4f, -1.0f, 0.3f}, FACING_Z, 0, "side"},
                                     {{0, -1.2f, 0.3f}, FACING_Z, 0, "pole"}});
        ASSERT_EQ(ProcessChunk<Orvan_Chunk_Hierarchy_MarkerPoints>(w), 1);

        Orvan_Attractor_System::Initialise();
        // Lower end at the floor (y 0), upper end 4 up; the climber stands
        // on the -z side facing +z.
        AttractorWriter::Level xLevel;
        AttractorWriter::Attractor a;
        a.uType = Dosk_Move_Ladder::TYPE;
        a.fRadius = 0.5f;
        a.xStart = {0, 0, 0};
        a.xEnd = {0, -4, 0};
        a.uID = LADDER;
        a.xNormal = {0, 0, -1};
        xLevel.xCompiled.push_back(a);
        // The record is used again, so type, radius and normal carry over from the first ladder.
        // This second one, at x 20, serves the test in which a start message names another ladder
        // than the pending one.
        a.uID = 6;
        a.xStart = {20, 0, 0};
        a.xEnd = {20, -4, 0};
        xLevel.xCompiled.push_back(a);
        // A ledge 2 long facing -z, one round its right-hand corner facing
        // +x, one 0.6 long, and a pole 5 tall.
        const struct
        {
            u32 uType, uID;
            // These share the radius of 0.5 set for the ladder. The ledges lie at y -2, the height
            // of the hold marker for a player at y 0, and the corner ledge begins where the first
            // one ends, at (102, -2, 0).
            Orvan_Vector_3 xStart, xEnd, xNormal;
        } axMore[] = {{Dosk_Move_Ledge::TYPE, LEDGE, {100, -2, 0}, {102, -2, 0}, {0, 0, -1}},
                      {Dosk_Move_Ledge::TYPE, CORNER, {102, -2, 0}, {102, -2, 2}, {1, 0, 0}},
                      {Dosk_Move_Ledge::TYPE, SHORT_LEDGE, {120, -2, 0}, {120.6f, -2, 0}, {0, 0, -1}},
                      {Dosk_Move_Pole::TYPE, POLE, {200, 0, 0}, {200, -5, 0}, {0, 0, -1}}};
        for (const auto& m : axMore)
        {
            a.uType = m.uType;
            a.uID = m.uID;
            a.xStart = m.xStart;
            a.xEnd = m.xEnd;
            a.xNormal = m.xNormal;
            xLevel.xCompiled.push_back(a);
        }
        ASSERT_EQ(ActorTest::LoadAttractors(xLevel), 1);

        Orvan_Entity_System::NextClientGuid = 2000;
        m_pxPlayer = new LadderPlayer();
        m_pxPlayer->MakeSystem();
        m_pxPlayer->GiveBody();
        m_pxPlayer->GiveModel();
        // The markers the climbing moves ask for by their own hashes.
        Orvan_Hierarchy_Skin* pxSkin = m_pxPlayer->GetAnimation()->GetSkin();
        ASSERT_NE(pxSkin, nullptr);
        for (u32 i = 0; i < pxSkin->m_uNumMarkers; ++i)
        {
            // A reference into the loaded skin, so the assignment below changes the marker itself.
            // Three markers were loaded under plain names and get the hashes the moves look for;
            // the ladder marker keeps its own. This has to happen before a move asks for a marker.
            u32& ruHash = pxSkin->m_pxMarkers[i].m_uNameHash;
            ruHash = ruHash == Orvan_GetHashID("hold")   ? Dosk_Move_Ledge::MARKER_HOLD
                     : ruHash == Orvan_GetHashID("side") ? Dosk_Move_Ledge::MARKER_SIDE
                     : ruHash == Orvan_GetHashID("pole") ? Dosk_Move_Pole::MARKER_HANDS
                                                         : ruHash;
        }
        m_pxSystem = m_pxPlayer->GetMovementSystem();
        m_pxPlayer->Place({0, 0, -0.4f});
    }
    void TearDown() override
    {
        // The player goes before the systems whose skin and attractors it uses, and these are shut
        // down in the reverse order of SetUp().
        delete m_pxPlayer;
        Orvan_Attractor_System::Shutdown();
        Orvan_Animation_System::Shutdown();
        ActorTest::Fixture::TearDown();
    }
    // The attractors near the player, as the system's frame gathers them.
    void Gather()
    {
        // Hands over all six whatever their distance from the player, so reach is judged by the
        // move and not by the cache.
        for (u32 uID : ALL)
            Dosk_Movement_System::_AttractorMove_CacheCallback(m_pxSystem,
                                                              Orvan_Attractor_System::s_pxInstance->FindAttractor(uID));
    }
    template <class T> T* Make()
    {
        T* pxMove = new T(m_pxSystem);
        Gather();
        return pxMove;
    }
    LadderPlayer* m_pxPlayer = nullptr;
    Dosk_Movement_System* m_pxSystem = nullptr;
};
} // namespace

TEST_F(LadderMoves, TheFamilysNumbers)
{
    struct Row
    {
        Dosk_Move_Attractor* pxMove;
        u32 uFlags, uAttractorFlags, uMarker;
    };
    // The flag words are compared whole, so a single changed bit fails its row. Entering from the
    // top is the one row with neither attractor flags nor a marker.
    const Row axRows[] = {
        {new Dosk_Move_LadderEnter(m_pxSystem), 0x93038000, 0xA0000000, 0xBDD14422},
        {new Dosk_Move_LadderEnterJump(m_pxSystem), 0x91138000, 0xA0000000, 0xBDD14422},
        {new Dosk_Move_LadderRest(m_pxSystem), 0xF1138000, 0xA0000000, 0xBDD14422},
        {new Dosk_Move_LadderClimbUp(m_pxSystem), 0x91138000, 0xA0000000, 0xBDD14422},
        {new Dosk_Move_LadderSlideDown(m_pxSystem), 0xF1138000, 0xA0000000, 0xBDD14422},
        {new Dosk_Move_LadderSlideStop(m_pxSystem), 0x910B8000, 0x20000000, 0xBDD14422},
        {new Dosk_Move_LadderExitBottom(m_pxSystem), 0xD1038040, 0xA0000000, 0xBDD14422},
        {new Dosk_Move_LadderExitTop(m_pxSystem), 0xB1038000, 0x20000000, 0xBDD14422},
        {new Dosk_Move_LadderEnterTop(m_pxSystem), 0x91038000, 0, 0}};
    for (const Row& r : axRows)
    {
        EXPECT_EQ(r.pxMove->GetFlags(), r.uFlags) << std::hex << r.pxMove->GetHash();
        EXPECT_EQ(r.pxMove->GetAttractorFlags(), r.uAttractorFlags) << std::hex << r.pxMove->GetHash();
        EXPECT_EQ(r.pxMove->GetMarkerHash(), r.uMarker);
        EXPECT_EQ(m_pxSystem->GetMove(r.pxMove->GetHash()), r.pxMove);
    }
    EXPECT_EQ(Orvan_GetHashID("ladder"), Dosk_Move_Ladder::TYPE);
}

TEST_F(LadderMoves, TheLaddersLimitsAndTheFrontFilter)
{
    auto* pxRest = Make<Dosk_Move_LadderRest>();
    ASSERT_TRUE(pxRest->ShouldStart(nullptr));
    EXPECT_EQ(pxRest->GetPendingAttractorID(), LADDER);
    // Both limits are heights of the player's origin. At the top the hands are on the upper end,
    // -4 + 1.6 = -2.4; at the bottom the origin is 0.2 above the lower end. They do not decide
    // whether the ladder is usable: the accepted rows at y 0 and 0.2 lie below the bottom limit.
    EXPECT_FLOAT_EQ(pxRest->GetBottomLimit(), -0.2f);
    EXPECT_FLOAT_EQ(pxRest->GetTopLimit(), -2.4f);
    struct Row
    {
        Orvan_Vector_3 xAt;
        Orvan_Matrix_3x3 R;
        bool bUsable;
        const char* pszWhy;
    };
    // The hands are 0.3 ahead, so the first row has them 0.1 from the ladder's axis. In the
    // fourth, at z -1.2, they are 0.9 away, beyond the radius of 0.5.
    const Row axRows[] = {
        {{0, 0, -0.4f}, FACING_Z, true, "in front, facing it"},
        {{0, 0, -0.4f}, Orvan_Matrix_3x3(-1, 0, 0, 0, 1, 0, 0, 0, -1), false, "facing away"},
        {{0, 0, 0.4f}, FACING_Z, false, "behind the ladder"},
        {{0, 0, -1.2f}, FACING_Z, false, "hands out of reach"},
        {{0, 0.2f, -0.4f}, FACING_Z, true, "hands 0.5 lowered still on it"},
        {{0, 4.0f, -0.4f}, FACING_Z, false, "below the lower end"}};
    for (const Row& r : axRows)
    {
        m_pxPlayer->Place(r.xAt, r.R);
        Gather();
        EXPECT_EQ(pxRest->ShouldStart(nullptr), r.bUsable) << r.pszWhy;
    }
}

TEST_F(LadderMoves, RungSnapping)
{
    // Rungs every 0.25 up from the lower end at y 0 (bottom limit -0.2).
    const struct
    {
        // Heights are negative upwards: -1.1 lies between the rungs at -1.0 and -1.25 and goes to
        // the lower one, while a value already on a rung stays.
        float fHands, fSnapped;
    } axRows[] = {{-0.3f, -0.25f}, {-0.25f, -0.25f}, {-1.0f, -1.0f}, {-1.1f, -1.0f}};
    for (const auto& r : axRows)
        EXPECT_NEAR(Dosk_Move_Ladder::SnapToRung(r.fHands, -0.2f), r.fSnapped, 1e-6f) << r.fHands;
}

TEST_F(LadderMoves, EnteringFromTheGroundNeedsTheStickTowardTheLadder)
{
    auto* pxEnter = Make<Dosk_Move_LadderEnter>();
    // The stick counts from 0.1 on, that value included. Pushing away from the ladder, towards -z,
    // is refused; pushing sideways, at a right angle to it, still starts.
    const struct
    {
        float fMagnitude;
        Orvan_Vector_3 w;
        bool bStarts;
    } axRows[] = {{0.0f, {0, 0, 0}, false}, {0.09f, {0, 0, 1}, false}, {0.1f, {0, 0, 1}, true},
                  {1.0f, {0, 0, -1}, false}, {1.0f, {1, 0, 0}, true}};
    for (const auto& r : axRows)
    {
        m_pxPlayer->Stick(0, r.fMagnitude, r.w);
        EXPECT_EQ(pxEnter->ShouldStart(nullptr), r.bStarts) << r.fMagnitude << " " << r.w.z;
    }
    // Started: the hands are placed on the ladder, facing it.
    m_pxPlayer->Stick(0, 1, {0, 0, 1});
    ASSERT_TRUE(pxEnter->ShouldStart(nullptr));
    ASSERT_TRUE(pxEnter->Start(nullptr));
    EXPECT_EQ(pxEnter->GetAttractorID(), LADDER);
    EXPECT_EQ(pxEnter->GetPendingAttractorID(), Dosk_Move_Attractor::NO_ATTRACTOR);
    // With the hands on the axis at z 0 and 0.3 ahead of the player, the player stands at -0.3.
    // The height is unchanged because the hands were already between the two ends.
    EXPECT_NEAR(pxEnter->GetTargetPos().z, -0.3f, 1e-5f);
    EXPECT_NEAR(pxEnter->GetTargetPos().y, 0.0f, 1e-5f);
    // Starting raises this bit on the body and Abort() takes it away again, so a climb cut short
    // does not leave it behind.
    EXPECT_EQ(m_pxPlayer->GetPhysicsObject()->GetFlagsOfPolysToIgnore() & 0x800, 0x800);
    pxEnter->Abort();
    EXPECT_EQ(m_pxPlayer->GetPhysicsObject()->GetFlagsOfPolysToIgnore() & 0x800, 0);
}

TEST_F(LadderMoves, AttachPullsTheHandsOntoTheSegment)
{
    auto* pxRest = Make<Dosk_Move_LadderRest>();
    auto* pxSlide = Make<Dosk_Move_LadderSlideDown>();
    m_pxPlayer->Place({0, -1.0f, -0.4f});
    Gather();
    m_pxPlayer->Stick(0, -1);
    ASSERT_TRUE(pxSlide->ShouldStart(nullptr));
    ASSERT_TRUE(pxSlide->Start(nullptr));
    // Hands 0.1 off the axis in z and 0.2 in x: the correction takes it all in one second.
    m_pxPlayer->Place({0.2f, -1.0f, -0.4f});
    // The hands are at (0.2, -2.6, -0.1) and the nearest point of the ladder is (0, -2.6, 0), so
    // the correction adds (-0.2, 0, 0.1). It has no part along the ladder and leaves the speed of
    // the slide alone.
    Orvan_Vector_3 v(0, 0, 0);
    pxSlide->ApplyAttractorVelocityCorrection(v);
    EXPECT_NEAR(v.x, -0.2f, 1e-5f);
    EXPECT_NEAR(v.y, 0.0f, 1e-5f);
    EXPECT_NEAR(v.z, 0.1f, 1e-5f);
    // Exactly on the axis: nothing changes.
    m_pxPlayer->Place({0, -1.0f, -0.3f});
    v = Orvan_Vector_3(1, 2, 3);
    pxSlide->ApplyAttractorVelocityCorrection(v);
    EXPECT_NEAR(v.x, 1.0f, 1e-5f);
    EXPECT_NEAR(v.z, 3.0f, 1e-5f);
    // A place that would put the hands beyond an end snaps them to it.
    Orvan_Vector_3 xPlaced;
    // Here the hands would be at -6.6, above the upper end, so they are set to -4 and the player
    // to -4 + 1.6. In the second case they would be at 1.4, below the lower end, and snap to 0,
    // which puts the player at 1.6.
    pxSlide->AlignMarkerWithAttractor(Dosk_Move_Ladder::MARKER_HANDS, FACING_Z, {0, -5.0f, -0.3f}, xPlaced);
    EXPECT_NEAR(xPlaced.y, -4.0f + 1.6f, 1e-5f);
    pxSlide->AlignMarkerWithAttractor(Dosk_Move_Ladder::MARKER_HANDS, FACING_Z, {1, 3.0f, -0.3f}, xPlaced);
    EXPECT_NEAR(xPlaced.y, 1.6f, 1e-5f);
    EXPECT_NEAR(xPlaced.x, 0.0f, 1e-5f);
    pxSlide->Abort();
    // Rest holds still: no correction at all.
    ASSERT_TRUE(pxRest->ShouldStart(nullptr));
    ASSERT_TRUE(pxRest->Start(nullptr));
    pxRest->GetVelocity(v);
    EXPECT_EQ(v, Orvan_Vector_3(0, 0, 0));
}

TEST_F(LadderMoves, TheCameraBitAndTheStartMessagesAttractor)
{
    auto* pxRest = Make<Dosk_Move_LadderRest>();
    auto* pxStop = Make<Dosk_Move_LadderSlideStop>();
    ASSERT_TRUE(pxRest->ShouldStart(nullptr));
    ASSERT_TRUE(pxRest->Start(nullptr));
    // Start() raises the bit and both ways out have to lower it: Finish() is tried on the rest,
    // Abort() on the slide stop.
    EXPECT_TRUE(m_pxPlayer->GetRequestFlags() & P::REQUEST_LOCK_CAMERA_BEHIND);
    pxRest->Finish();
    EXPECT_FALSE(m_pxPlayer->GetRequestFlags() & P::REQUEST_LOCK_CAMERA_BEHIND);
    ASSERT_TRUE(pxStop->ShouldStart(nullptr));
    ASSERT_TRUE(pxStop->Start(nullptr));
    EXPECT_TRUE(m_pxPlayer->GetRequestFlags() & P::REQUEST_LOCK_CAMERA_BEHIND);
    pxStop->Abort();
    EXPECT_FALSE(m_pxPlayer->GetRequestFlags() & P::REQUEST_LOCK_CAMERA_BEHIND);

    // A start message names the attractor even when another is pending.
    ASSERT_TRUE(pxRest->ShouldStart(nullptr));
    // The attractor's id fills the last four of the 44 bytes, lowest byte last, so byte 43 holds
    // the 6. The 9 goes into the byte just before the id; reading four bytes too early would yield
    // it instead.
    std::vector<u8> x = ActorTest::StartPayload(pxRest->GetHash(), false, false, 44);
    x[43] = 6;
    x[39] = 9;
    const Dosk_Msg_Move_Start xMsg(x.data(), static_cast<u32>(x.size()));
    ASSERT_TRUE(pxRest->Start(&xMsg));
    EXPECT_EQ(pxRest->GetAttractorID(), 6u);
    EXPECT_EQ(pxRest->GetPendingAttractorID(), Dosk_Move_Attractor::NO_ATTRACTOR);
    pxRest->Abort();
    // Started with nothing pending: no attractor, finished at once.
    ASSERT_TRUE(pxRest->Start(nullptr));
    EXPECT_EQ(pxRest->GetAttractor(), nullptr);
    EXPECT_TRUE(pxRest->HasFinished());
    pxRest->Abort();
    // Switched off under the climber: finished.
    ASSERT_TRUE(pxRest->ShouldStart(nullptr));
    ASSERT_TRUE(pxRest->Start(nullptr));
    EXPECT_NE(pxRest->GetAttractor(), nullptr);
    // Changes the live attractor, so this ladder stays off for whatever is added after it in this
    // test.
    Orvan_Attractor_System::s_pxInstance->FindAttractor(LADDER)->m_uFlags = 0;
    EXPECT_TRUE(pxRest->HasFinished());
    pxRest->Abort();
}

TEST_F(LadderMoves, SlidingSpeedsUpOverASecond)
{
    auto* pxSlide = Make<Dosk_Move_LadderSlideDown>();
    m_pxPlayer->Place({0, -1.0f, -0.4f});
    Gather();
    m_pxPlayer->Stick(0, -1);
    ASSERT_TRUE(pxSlide->ShouldStart(nullptr));
    ASSERT_TRUE(pxSlide->Start(nullptr));
    EXPECT_EQ(pxSlide->GetSlideSpeedScale(), 0.0f);
    // The scale grows by the frame's time: 0.25 a frame reaches 1.0 in the fourth, and there it is
    // capped. Centring the stick drops it to 0 at once instead of easing it down.
    Orvan_Timers::s_fGameTime = 0.25f;
    const float afExpected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (float f : afExpected)
    {
        pxSlide->Update();
        EXPECT_FLOAT_EQ(pxSlide->GetSlideSpeedScale(), f);
    }
    m_pxPlayer->Stick(0, 0);
    pxSlide->Update();
    EXPECT_EQ(pxSlide->GetSlideSpeedScale(), 0.0f);
    EXPECT_TRUE(pxSlide->HasFinished()) << "let go";
    pxSlide->Abort();
}

TEST_F(LadderMoves, TheStickDecidesClimbingSlidingAndGettingOff)
{
    auto* pxClimb = Make<Dosk_Move_LadderClimbUp>();
    auto* pxSlide = Make<Dosk_Move_LadderSlideDown>();
    auto* pxExitBottom = Make<Dosk_Move_LadderExitBottom>();
    auto* pxExitTop = Make<Dosk_Move_LadderExitTop>();
    struct Row
    {
        // At -2.395, 0.005 short of the top limit, there is no room left and the exit takes over;
        // at -2.38 the climb still starts. Exactly at the bottom limit, -0.2, the slide is still
        // chosen even with the ground 0.1 away.
        float x, y, fOwnerY, fGround;
        bool bClimb, bSlide, bExitBottom, bExitTop;
    };
    // In no row do two moves accept: stick, height and ground pick one at most. A new row should
    // keep this, since the moves compete for the same player.
    const Row axRows[] = {
        // Up needs 0.9 and more up than sideways.
        {0, 0.89f, -1.0f, 9, false, false, false, false},
        {0, 0.9f, -1.0f, 9, true, false, false, false},
        {0.9f, 0.9f, -1.0f, 9, false, false, false, false},
        {0, -1, -1.0f, 9, false, true, false, false},
        // At the top: no room to climb, over the top instead.
        {0, 1, -2.4f, 9, false, false, false, true},
        {0, 1, -2.395f, 9, false, false, false, true},
        {0, 1, -2.38f, 9, true, false, false, false},
        // At the bottom: off only with the ground within 0.5.
        {0, -1, -0.1f, 0.5f, false, false, true, false},
        {0, -1, -0.1f, 0.6f, false, false, false, false},
        {0, -1, -0.2f, 0.1f, false, true, false, false}};
    for (const Row& r : axRows)
    {
        m_pxPlayer->Place({0, r.fOwnerY, -0.4f});
        m_pxPlayer->Ground(r.fGround);
        m_pxPlayer->Stick(r.x, r.y);
        Gather();
        const std::string xWhat = std::to_string(r.y) + " at " + std::to_string(r.fOwnerY);
        EXPECT_EQ(pxClimb->ShouldStart(nullptr), r.bClimb) << xWhat;
        EXPECT_EQ(pxSlide->ShouldStart(nullptr), r.bSlide) << xWhat;
        EXPECT_EQ(pxExitBottom->ShouldStart(nullptr), r.bExitBottom) << xWhat;
        EXPECT_EQ(pxExitTop->ShouldStart(nullptr), r.bExitTop) << xWhat;
    }
}

TEST_F(LadderMoves, CatchingTheLadderInTheAir)
{
    auto* pxCatch = Make<Dosk_Move_LadderEnterJump>();
    Orvan_Physics_Object* pxBody = m_pxPlayer->GetPhysicsObject();
    struct Row
    {
        // The y part of the jump velocity, negative on the way up: -1.0 refuses, while 0.0 at the
        // peak and 2.0 in the fall both catch.
        float fOwnerY, fRise;
        bool bCatches;
    };
    // Between the limits (-2.4 to -0.2) and no longer rising.
    const Row axRows[] = {{-1.0f, -1.0f, false}, {-1.0f, 0.0f, true}, {-1.0f, 2.0f, true},
                          {-0.1f, 1.0f, false},  {-2.5f, 1.0f, false}};
    for (const Row& r : axRows)
    {
        m_pxPlayer->Place({0, r.fOwnerY, -0.4f});
        pxBody->SetActorJumpVelocity(Orvan_Vector_3(0, r.fRise, 0));
        Gather();
        EXPECT_EQ(pxCatch->ShouldStart(nullptr), r.bCatches) << r.fOwnerY << " " << r.fRise;
    }
    // Caught with the hands 2.1 above the lower end: they go down to the rung at 2.0.
    m_pxPlayer->Place({0, -0.5f, -0.4f});
    Gather();
    pxBody->SetActorJumpVelocity(Orvan_Vector_3(0, 1, 0));
    ASSERT_TRUE(pxCatch->ShouldStart(nullptr));
    ASSERT_TRUE(pxCatch->Start(nullptr));
    // The hands at -0.5 - 1.6 = -2.1 go to the rung at -2.0, so the player drops by 0.1, from -0.5
    // to -0.4.
    EXPECT_NEAR(pxCatch->GetTargetPos().y, -2.0f + 1.6f, 1e-5f);
    EXPECT_NEAR(pxCatch->GetTargetPos().z, -0.3f, 1e-5f);
    EXPECT_FALSE(pxCatch->HasFinished());
    pxCatch->Abort();
}

namespace
{
// Turned about the vertical so that the facing is (s, 0, c).
Orvan_Matrix_3x3 Facing(float s, float c)
{
    // The facing is the third column, elements 2, 5 and 8. Nothing is normalised, so s and c have
    // to be the sine and cosine of one angle; (0, 1) gives FACING_Z.
    return Orvan_Matrix_3x3(c, 0, s, 0, 1, 0, -s, 0, c);
}
} // namespace

TEST_F(LadderMoves, LedgeGrabsFacingTheWall)
{
    auto* pxGrab = Make<Dosk_Move_LedgeEnterJump>();
    struct Row
    {
        Orvan_Vector_3 xAt;
        float s, c;
        bool bGrabs;
        const char* pszWhy;
    };
    // The cosine between facing and wall decides: 0.5, which is 60 degrees, still grabs and 0.49
    // does not. In the first row the hands are exactly on the edge.
    const Row axRows[] = {{{101, 0, -0.3f}, 0, 1, true, "square on"},
                          {{101, 0, -0.3f}, 0.8660254f, 0.5f, true, "60 degrees off"},
                          {{101, 0, -0.3f}, 0.8717798f, 0.49f, false, "further off"},
                          {{101, 0, -1.5f}, 0, 1, false, "hands out of reach"},
                          {{101, 0, 0.3f}, 0, 1, false, "behind the edge"}};
    for (const Row& r : axRows)
    {
        m_pxPlayer->Place(r.xAt, Facing(r.s, r.c));
        Gather();
        EXPECT_EQ(pxGrab->ShouldStart(nullptr), r.bGrabs) << r.pszWhy;
    }
    // Rising: no grab yet.
    m_pxPlayer->Place({101, 0, -0.3f});
    m_pxPlayer->GetPhysicsObject()->SetActorJumpVelocity(Orvan_Vector_3(0, -1, 0));
    EXPECT_FALSE(pxGrab->ShouldStart(nullptr));
}

TEST_F(LadderMoves, TheHangPoseKeepsTheHoldPointFromTheEnds)
{
    auto* pxGrab = Make<Dosk_Move_LedgeEnterJump>();
    const struct
    {
        // The hold point stays 0.4 from the ends: 100.1 moves to 100.4 and 101.9 to 101.6. The
        // last ledge is 0.6 long, too short for 0.4 at both ends; there the margin at the start
        // wins, and 120.05 becomes 120.4.
        float x, fHangX;
    } axRows[] = {{100.1f, 100.4f}, {101.0f, 101.0f}, {101.9f, 101.6f}, {120.05f, 120.4f}};
    for (const auto& r : axRows)
    {
        m_pxPlayer->Place({r.x, 0, -0.3f});
        Gather();
        ASSERT_TRUE(pxGrab->ShouldStart(nullptr)) << r.x;
        ASSERT_TRUE(pxGrab->Start(nullptr));
        EXPECT_NEAR(pxGrab->GetTargetPos().x, r.fHangX, 1e-4f) << r.x;
        EXPECT_NEAR(pxGrab->GetTargetPos().z, -0.3f, 1e-5f);
        EXPECT_NEAR(pxGrab->GetTargetPos().y, 0.0f, 1e-5f);
        EXPECT_FALSE(pxGrab->HasFlag(Dosk_Move::FLAG_ALWAYS_CHECK_NEXT_MOVES)) << "the grab runs alone at first";
        pxGrab->Abort();
    }
}

TEST_F(LadderMoves, LettingGoOfALedgeBlocksRegrabbing)
{
    auto* pxRest = Make<Dosk_Move_LedgeRest>();
    auto* pxGrab = Make<Dosk_Move_LedgeEnterJump>();
    auto* pxUp = Make<Dosk_Move_LedgeExitTop>();
    m_pxPlayer->Place({101, 0, -0.3f});
    Gather();
    ASSERT_TRUE(pxRest->ShouldStart(nullptr));
    ASSERT_TRUE(pxRest->Start(nullptr));
    EXPECT_TRUE(m_pxPlayer->GetRequestFlags() & P::REQUEST_LOCK_CAMERA_BEHIND);
    // Pulling up needs the stick up and room at the end of the climb.
    m_pxPlayer->m_xRawStick = Orvan_Vector_2(0, 0.95f);
    EXPECT_FALSE(pxUp->ShouldStart(nullptr)) << "no collision shape";
    m_pxPlayer->m_xRawStick = Orvan_Vector_2(0, -0.91f);
    EXPECT_TRUE(pxRest->HasFinished());
    // Finishing with the stick down withdraws the permission to grab. The player has not moved
    // from a place the grab test accepts, so the refusal below comes from that permission.
    pxRest->Finish();
    EXPECT_FALSE(m_pxPlayer->IsLedgeGrabPermitted());
    EXPECT_FALSE(pxGrab->ShouldStart(nullptr));
}

TEST_F(LadderMoves, CornersTakeOnlyALedgeFacingTheWayOfTravel)
{
    auto* pxCorner = Make<Dosk_Move_LedgeCorner>();
    m_pxPlayer->Place({101.7f, 0, -0.3f});
    Gather();
    // For a player facing +z, right is +x, the way the corner ledge faces. The hold point at 101.7
    // is 0.3 from the corner at 102; from 100.5, further down, it is 1.5 away.
    m_pxPlayer->m_xRawStick = Orvan_Vector_2(0.8f, 0);
    EXPECT_TRUE(pxCorner->ShouldStart(nullptr)) << "right, round the outer corner";
    EXPECT_EQ(pxCorner->GetPendingAttractorID(), LEDGE) << "the ledge being left";
    m_pxPlayer->m_xRawStick = Orvan_Vector_2(-0.8f, 0);
    EXPECT_FALSE(pxCorner->ShouldStart(nullptr)) << "left: no ledge faces that way";
    m_pxPlayer->m_xRawStick = Orvan_Vector_2(0.7f, 0);
    EXPECT_FALSE(pxCorner->ShouldStart(nullptr)) << "not pushed far enough";
    m_pxPlayer->Place({100.5f, 0, -0.3f});
    Gather();
    m_pxPlayer->m_xRawStick = Orvan_Vector_2(0.8f, 0);
    EXPECT_FALSE(pxCorner->ShouldStart(nullptr)) << "too far from the corner";
}

TEST_F(LadderMoves, PoleApproachesSnapToEighthsOfATurn)
{
    const float PI = 3.14159265f;
    const struct
    {
        Orvan_Vector_3 l;
        // Yaw is measured from +z towards +x. The second row points 30 degrees round, nearer to 45
        // than to 0, and the fourth 150, nearer to 135 than to 180. Straight back gives 0, while a
        // hair to the side of it gives PI.
        float fYaw;
    } axRows[] = {{{0, 0, 1}, 0},           {{0.5f, 0, 0.866f}, PI / 4}, {{-1, 0, 0}, -PI / 2},
                  {{0.5f, 0, -0.866f}, 3 * PI / 4}, {{0.01f, 0, -0.99995f}, PI}, {{0, 0, -1}, 0}};
    for (const auto& r : axRows)
        EXPECT_FLOAT_EQ(Dosk_Move_Pole_EnterBottom::SnapApproachYaw(r.l), r.fYaw) << r.l.x << " " << r.l.z;

    auto* pxGrab = new Dosk_Move_Pole_EnterBottom(m_pxSystem, Dosk_Move_Pole_EnterBottom::HASH);
    // From the front: facing the pole's face; the hands go on its axis.
    m_pxPlayer->Place({200, 0, -0.3f});
    Gather();
    m_pxPlayer->Stick(0, 1, {0, 0, 1});
    ASSERT_TRUE(pxGrab->ShouldStart(nullptr));
    Orvan_Matrix_3x3 R;
    // ShouldStart() already works out the target, so it can be read before Start(). Element 8 is
    // the z part of the facing, and element 2, used for the approach from the side, its x part.
    pxGrab->GetTargetOri().ToMatrix(R);
    EXPECT_NEAR(R[8], 1.0f, 1e-5f);
    EXPECT_NEAR(pxGrab->GetTargetPos().z, -0.3f, 1e-5f);
    // From the side: a quarter turn.
    m_pxPlayer->Place({199.7f, 0, 0}, Facing(1, 0));
    m_pxPlayer->Stick(0, 1, {1, 0, 0});
    ASSERT_TRUE(pxGrab->ShouldStart(nullptr));
    pxGrab->GetTargetOri().ToMatrix(R);
    EXPECT_NEAR(R[2], 1.0f, 1e-5f);
    EXPECT_NEAR(pxGrab->GetTargetPos().x, 199.7f, 1e-5f);
    // Pushing away from the pole, or too gently: no grab.
    m_pxPlayer->Stick(0, 1, {-1, 0, 0});
    EXPECT_FALSE(pxGrab->ShouldStart(nullptr));
    m_pxPlayer->Stick(0, 0.4f, {1, 0, 0});
    EXPECT_FALSE(pxGrab->ShouldStart(nullptr));
}

TEST_F(LadderMoves, TheBallCharacterReachesFurtherForAPole)
{
    auto* pxRest = Make<Dosk_Move_Pole_Rest>();
    EXPECT_FALSE(pxRest->CanJumpExitUp());
    const struct
    {
        // With the hands 0.3 ahead, the rows put them 0.55, 0.65, 0.65 and 0.75 from the pole.
        // Type 0 reaches 0.55 but not 0.65, type 1 reaches 0.65 but not 0.75.
        float z;
        u32 uType;
        bool bReaches;
    } axRows[] = {{-0.85f, 0, true}, {-0.95f, 0, false}, {-0.95f, 1, true}, {-1.05f, 1, false}};
    for (const auto& r : axRows)
    {
        m_pxPlayer->SetCharacterType(r.uType);
        m_pxPlayer->Place({200, 0, r.z});
        Gather();
        EXPECT_EQ(pxRest->ShouldStart(nullptr), r.bReaches) << r.z << " type " << r.uType;
    }
    // The bottom limit lies 0.4 above the lower end. Unlike the ladder's, the top limit is the
    // upper end itself, -5, with no allowance for the height of the hands.
    EXPECT_FLOAT_EQ(pxRest->GetBottomLimit(), -0.4f);
    EXPECT_FLOAT_EQ(pxRest->GetTopLimit(), -5.0f);
}
