/*
 * Checks animation controllers: leaves that run a timer over one animation, groups that keep them
 * in an ordered chain, and the blends that sit between neighbours. The fixture registers one skin
 * and four animations by name, and the tests find them again by hash. Timer, event and bone tests
 * drive a leaf on its own, while chain, tween and lifetime tests put leaves in a model and step it
 * frame by frame. A state change is a request that a later timer update carries out, so many
 * checks read the pending state first and the real state a frame later. The frame number is a
 * static counter shared by all the tests.
 */
#include "engine/animation/Orvan_AnimationController.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_Hierarchy_Anim.h"
#include "tests/engine/animation/AnimationTestSupport.h"

#include <cmath>
#include <vector>

namespace
{
using namespace HierarchyWriter;
using Leaf = Orvan_AnimationController_Animation;
using Group = Orvan_AnimationController_Group;
using Controller = Orvan_AnimationController;

const float H = std::sqrt(0.5f);
// Components run x, y, z, w, so this is the rotation that turns nothing.
const Orvan_Quat I(0, 0, 0, 1);

// Builds the rotation from the sine and cosine of half the angle, so xAxis must have unit length.
// A quarter turn about z gives (0, 0, 0.7071, 0.7071).
Orvan_Quat About(const Orvan_Vector_3& xAxis, float fAngle)
{
    const float s = std::sin(fAngle / 2);
    return {xAxis.x * s, xAxis.y * s, xAxis.z * s, std::cos(fAngle / 2)};
}
Orvan_Quat AboutY(float fAngle) { return About({0, 1, 0}, fAngle); }
Orvan_Quat AboutZ(float fAngle) { return About({0, 0, 1}, fAngle); }

// The sign of the dot product tells whether the two lie in opposite halves of the sphere; if so, b
// is negated before the components are compared. Without this a right result could fail on sign
// alone.
void ExpectQuat(const Orvan_Quat& a, const Orvan_Quat& b, float fTolerance = 2e-5f)
{
    // q and -q are one rotation.
    const float s = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, s * b.x, fTolerance);
    EXPECT_NEAR(a.y, s * b.y, fTolerance);
    EXPECT_NEAR(a.z, s * b.z, fTolerance);
    EXPECT_NEAR(a.w, s * b.w, fTolerance);
}

void ExpectVector(const Orvan_Vector_3& a, const Orvan_Vector_3& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

// Each event has its own bit, so the set crossed in a frame can be compared as one mask.
constexpr u32 EVENT_EARLY = 0x1, EVENT_LATE = 0x2, EVENT_MIDDLE_POINT = 0x4, EVENT_END_POINT = 0x8,
              EVENT_MIDDLE = 0x10;

// A skin of a root and two mirrored side bones, and animations on it: one
// second each unless said otherwise.
class Controllers : public AnimationTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first. The skin chunk must be added before the lookup by hash
        // below, which would otherwise have nothing to find.
        AnimationTest::SetUp();
        Skin k;
        k.xName = "body";
        k.xParents = {0, 0, 0};
        k.xFrames = {{{0, 0, 0}, I}, {{1, 0, 0}, I}, {{-1, 0, 0}, I}};
        // Maps each bone to its mirror partner: the root to itself, bones 1 and 2 to each other.
        k.xMirror = {0, 2, 1};
        ASSERT_EQ(AddSkinChunk(k), 1);
        m_pxSkin = Orvan_Animation_System::s_xHandler.GetSkinByHash(Orvan_GetHashID("body"));

        Anim a = Walk("walk");
        // Start and end are fractions of the animation. The two entries with equal ends are point
        // events, which follow a stricter rule than ranges. The point at 0.5 lies inside the range
        // 0.4 to 0.6, so tests can tell the two rules apart.
        a.xFlagRanges = {{EVENT_EARLY, 0.1f, 0.2f},
                         {EVENT_LATE, 0.9f, 0.95f},
                         {EVENT_MIDDLE_POINT, 0.5f, 0.5f},
                         {EVENT_END_POINT, 1.0f, 1.0f},
                         {EVENT_MIDDLE, 0.4f, 0.6f}};
        ASSERT_EQ(AddAnimChunk(a), 1);
        Anim d = Walk("nod");
        d.uFlags = ANIM_DELTA;
        ASSERT_EQ(AddAnimChunk(d), 1);
        Anim s = Walk("still");
        // Rotation and position keys both go, so bone 1 has nothing to play while bones 0 and 2
        // keep their tracks.
        s.xTracks[1].xKeys.clear();
        s.xTracks[1].xPositions.clear();
        ASSERT_EQ(AddAnimChunk(s), 1);
        // Rest-relative keys made on a skeleton whose side bones were twice as long.
        Anim r = Walk("relative");
        r.uFlags = ANIM_MOVEMENT_SCALES | 0x100 | 0x200;
        // One divisor per bone for its position keys; the third is too small to be applied.
        r.xMovementScales = {1.0f, 2.0f, 0.005f};
        ASSERT_EQ(AddAnimChunk(r), 1);
    }

    // Root: identity to a quarter about y, moving 2 along z. Bone 1: a
    // quarter about z, at (1, 0, 0). Bone 2: a quarter about y, at (-2, 0, 0).
    static Anim Walk(const char* pszName)
    {
        Anim a;
        a.xName = pszName;
        a.uBones = 3;
        a.fDuration = 1.0f;
        // Rotations carry a time with each key. The root has two positions, so it travels, while
        // the side bones have one and stay put. Halfway through, the root has turned an eighth and
        // stands at z = 1, the figures that many tests below rely on.
        a.xTracks = {
            {{{I, 0.0f}, {AboutY(M_PI / 2), 1.0f}}, false, {{0, 0, 0}, {0, 0, 2}}},
            {{{I, 0.0f}, {AboutZ(M_PI / 2), 1.0f}}, true, {{1, 0, 0}}},
            {{{I, 0.0f}, {AboutY(M_PI / 2), 1.0f}}, true, {{-2, 0, 0}}},
        };
        return a;
    }

    // A leaf of a model, started.
    Leaf* Start(Orvan_Animation& rxModel, u32 uID, const char* pszAnim, u32 uFlags = 1, u32 uKey = 0,
                Orvan_AnimationBlend* pxBlend = nullptr)
    {
        // A null parent puts the leaf in the model's root group. The blend is handed over with the
        // leaf, so callers don't delete it. With no blend given, one of full weight is made,
        // because passing null would replace the children already there.
        Leaf* pxLeaf = rxModel.CreateControllerAnimation(uID, uFlags, uKey, Orvan_GetHashID(pszAnim),
                                                         pxBlend ? pxBlend : new Orvan_AnimationBlend(1.0f), nullptr);
        // Creation can be refused, and the null then goes back to the caller. Playing is merely
        // requested here; the next timer update takes it up.
        if (pxLeaf != nullptr)
            pxLeaf->ChangeState(Leaf::STATE_PLAYING);
        return pxLeaf;
    }

    // Raises the shared frame number before the update, so the controllers run under the number of
    // the new frame.
    void NextFrame(Orvan_Animation& rxModel, float dt)
    {
        ++Orvan_Timers::s_uFrameNumber;
        rxModel.UpdateTimers(dt, false);
    }

    // Follows the next links from the first child, so the result shows the order of the chain as
    // well as its keys.
    static std::vector<u32> Keys(const Group& rxGroup)
    {
        std::vector<u32> xKeys;
        for (const Controller* p = rxGroup.GetFirstChild(); p != nullptr; p = p->GetNextController())
            xKeys.push_back(p->GetOrderKey());
        return xKeys;
    }

    // Looked up in the handler and borrowed; the fixture doesn't delete it.
    Orvan_Hierarchy_Skin* m_pxSkin = nullptr;
};
} // namespace

TEST_F(Controllers, TimerTargetLoopsAndEnds)
{
    Leaf xLeaf(1, Controller::FLAG_LOOP | 1, 0, Orvan_GetHashID("walk"));
    ASSERT_NE(xLeaf.GetAnimation(), nullptr);
    EXPECT_EQ(xLeaf.GetSpeed(), 1.0f);
    // The target counts whole loops: 2.25 is two passes of a one-second animation and a quarter of
    // a third, which takes nine updates of 0.25.
    xLeaf.SetParametricTargetTime(2.25f);
    xLeaf.ChangeState(Leaf::STATE_PLAYING);
    // Two whole loops, then the end at 0.25; the time left counts down throughout.
    float fLeft = 3.0f;
    for (int i = 0; i < 9; ++i)
    {
        // ChangeState has merely left a request, so it is still pending before the first update.
        // That update consumes it, and later passes find none.
        EXPECT_EQ(xLeaf.GetPendingState(), i == 0 ? i32{Leaf::STATE_PLAYING} : Leaf::NO_STATE);
        xLeaf.UpdateTimers(0.25f, false);
        EXPECT_LT(xLeaf.GetTimeUntilFinished(), fLeft) << i;
        fLeft = xLeaf.GetTimeUntilFinished();
    }
    // Quarters are exact in binary, so nine additions and two wraps give exactly 0.25 and the
    // comparison needs no tolerance.
    EXPECT_EQ(xLeaf.GetTimer(), 0.25f);
    EXPECT_EQ(xLeaf.GetTimeUntilFinished(), 0.0f);
    EXPECT_EQ(xLeaf.GetPendingState(), Leaf::STATE_ENDED);
    // The update that reached the target asked for the end; this one carries it out and must not
    // move the timer.
    xLeaf.UpdateTimers(0.25f, false);
    EXPECT_TRUE(xLeaf.IsFinished());
    EXPECT_EQ(xLeaf.GetTimer(), 0.25f);

    // A looping window of no length holds the timer at its start.
    Leaf xStuck(2, Controller::FLAG_LOOP | 1, 0, Orvan_GetHashID("walk"));
    // The start is set before the end, because an end is checked against the start in force at
    // that moment.
    xStuck.SetParametricStartTime(0.5f);
    xStuck.SetParametricEndTime(0.5f);
    xStuck.SetParametricEndTime(0.4f); // below the start: ignored
    xStuck.SetParametricTimer(0.5f, false);
    xStuck.ChangeState(Leaf::STATE_PLAYING);
    for (int i = 0; i < 3; ++i)
    {
        // A step of 0.3 would pass the end at 0.5, and wrapping by a window of length zero has to
        // leave the timer where it was.
        xStuck.UpdateTimers(0.3f, false);
        EXPECT_EQ(xStuck.GetTimer(), 0.5f);
    }
}

TEST_F(Controllers, DelaysNegativeDelaysAndStateRequests)
{
    // A negative delay starts the animation part-way in, at the delay divided by the duration: 0.5
    // / 2 = 0.25. When that passes the end, a loop wraps 1.5 to 0.5, while a leaf that doesn't
    // loop stops at 1.0.
    const struct
    {
        bool bLoop;
        float fDuration, fDelay, fTimer;
    } axDelays[] = {
        {true, 2.0f, -0.5f, 0.25f}, {false, 2.0f, -0.5f, 0.25f}, {true, 1.0f, -1.5f, 0.5f}, {false, 1.0f, -1.5f, 1.0f},
    };
    for (const auto& c : axDelays)
    {
        Leaf xLeaf(1, (c.bLoop ? Controller::FLAG_LOOP : 0u) | 1, 0, Orvan_GetHashID("walk"));
        // The duration goes in first, since the delay is turned into a timer position with the
        // duration current at that time.
        xLeaf.SetDuration(c.fDuration);
        xLeaf.SetTimeDelay(c.fDelay);
        EXPECT_FLOAT_EQ(xLeaf.GetTimer(), c.fTimer) << c.bLoop << " " << c.fDelay;
        EXPECT_FLOAT_EQ(xLeaf.GetPlayed(), c.fTimer);
    }
    // A delay eats into the first frame that outlasts it.
    Leaf xLate(1, 1, 0, Orvan_GetHashID("walk"));
    // The first 0.25 leaves 0.05 of the delay. The second spends that and moves the timer by the
    // remaining 0.2.
    xLate.SetTimeDelay(0.3f);
    xLate.ChangeState(Leaf::STATE_PLAYING);
    xLate.UpdateTimers(0.25f, false);
    EXPECT_EQ(xLate.GetTimer(), 0.0f);
    xLate.UpdateTimers(0.25f, false);
    EXPECT_FLOAT_EQ(xLate.GetTimer(), 0.2f);

    // Each row gives the state, the pending request, the new request, the result and what is
    // pending afterwards. A request of 0 is granted to a playing leaf and may replace a pending 1,
    // but not a pending 2. A request of 1 does replace a pending 2. A refused request leaves the
    // pending one as it was.
    const struct
    {
        Leaf::State eState;
        i32 iPending;
        u32 uRequest;
        int iResult;
        i32 iPendingAfter;
    } axRequests[] = {
        {Leaf::STATE_PAUSED, -1, 0, 0, -1},  {Leaf::STATE_PLAYING, -1, 0, 1, 0}, {Leaf::STATE_ENDED, -1, 0, 0, -1},
        {Leaf::STATE_PLAYING, 1, 0, 1, 0},   {Leaf::STATE_PLAYING, 2, 0, 0, 2},  {Leaf::STATE_PLAYING, 2, 1, 1, 1},
        {Leaf::STATE_PLAYING, -1, 1, 0, -1}, {Leaf::STATE_PAUSED, -1, 1, 1, 1},  {Leaf::STATE_ENDED, -1, 1, 1, 1},
        {Leaf::STATE_ENDED, -1, 2, 1, 2},    {Leaf::STATE_PAUSED, -1, 3, 0, -1},
    };
    for (const auto& c : axRequests)
    {
        Leaf xLeaf(1, 1, 0, 0);
        // Both fields are written directly, so each combination can be set up without running
        // updates to reach it.
        xLeaf.m_eState = c.eState;
        xLeaf.m_iPendingState = c.iPending;
        EXPECT_EQ(xLeaf.ChangeState(static_cast<Leaf::State>(c.uRequest)), c.iResult)
            << c.eState << " " << c.iPending << " " << c.uRequest;
        EXPECT_EQ(xLeaf.GetPendingState(), c.iPendingAfter);
    }
}

TEST_F(Controllers, EventsAndSoundsCrossedInAFrame)
{
    const u32 uWalk = Orvan_GetHashID("walk");
    // A range event is reported when the span moved over overlaps it, even if the timer stands
    // still inside it. A point event has to lie in the span, counting the old position but not the
    // new one, so 0.3 to 0.5 misses the point at 0.5 and 0.5 to 0.55 catches it.
    const struct
    {
        u32 uFlags;
        // Backwards, the played position is 1 minus the timer. Moving the timer from 0.85 through
        // the wrap to 0.15 plays 0.15 down to 0, then 1 down to 0.85, which meets the early range,
        // the end point and the late range.
        float fFrom, fTo; // timer positions; played runs backwards with 0x20000
        u32 uEvents;
    } axCases[] = {
        {0, 0.3f, 0.7f, EVENT_MIDDLE_POINT | EVENT_MIDDLE},
        // A point event at the new position waits for the next frame's range.
        {0, 0.3f, 0.5f, EVENT_MIDDLE},
        {0, 0.5f, 0.55f, EVENT_MIDDLE_POINT | EVENT_MIDDLE},
        {0, 0.5f, 0.5f, EVENT_MIDDLE},
        // Wraps: both sides, none in the gap.
        {Controller::FLAG_LOOP, 0.85f, 0.15f, EVENT_LATE | EVENT_END_POINT | EVENT_EARLY},
        {Controller::FLAG_LOOP | Controller::FLAG_BACKWARDS, 0.85f, 0.15f, EVENT_EARLY | EVENT_LATE | EVENT_END_POINT},
        {Controller::FLAG_LOOP | Controller::FLAG_BACKWARDS, 0.15f, 0.85f, EVENT_EARLY | EVENT_MIDDLE_POINT | EVENT_MIDDLE},
    };
    for (const auto& c : axCases)
    {
        Leaf xLeaf(1, c.uFlags | 1, 0, uWalk);
        // The first call drops the old position, so the span starts at fFrom. The second keeps it,
        // so the span runs from fFrom to fTo. Swapping the two flags would lose the span.
        xLeaf.SetParametricTimer(c.fFrom, false);
        xLeaf.SetParametricTimer(c.fTo, true);
        EXPECT_EQ(xLeaf.GetFlagsForLastFrame(), c.uEvents) << c.uFlags << " " << c.fFrom << " " << c.fTo;
    }

    // The point event at the end fires in the frame that reaches the end.
    Leaf xEnding(1, 1, 0, uWalk);
    // 0.9 plus 0.2 passes the end, so the leaf stops at 1.0. As it doesn't loop, this is the last
    // chance for the point at 1.0, and the new position counts as crossed here.
    xEnding.SetParametricTimer(0.9f, false);
    xEnding.ChangeState(Leaf::STATE_PLAYING);
    xEnding.UpdateTimers(0.2f, false);
    EXPECT_EQ(xEnding.GetPlayed(), 1.0f);
    EXPECT_EQ(xEnding.GetFlagsForLastFrame(), EVENT_LATE | EVENT_END_POINT);
    EXPECT_TRUE(xEnding.IsSoundKeyCrossed(1.0f));
    xEnding.UpdateTimers(0.2f, false);
    EXPECT_EQ(xEnding.GetFlagsForLastFrame(), 0u); // standing at the end: no point event fires
    EXPECT_FALSE(xEnding.IsSoundKeyCrossed(1.0f));

    // Sounds: closed at the previous position, open at the new one.
    const struct
    {
        u32 uFlags;
        // Backward rows use played positions for their keys: timer 0.3 to 0.7 plays 0.7 down to
        // 0.3, so a key at 0.7 sounds and one at 0.3 waits.
        float fFrom, fTo;
        std::vector<float> xPlayed, xSilent;
    } axSounds[] = {
        {0, 0.3f, 0.7f, {0.3f, 0.5f}, {0.7f, 0.2f, 0.8f}},
        {Controller::FLAG_LOOP, 0.85f, 0.15f, {0.85f, 0.9f, 1.0f, 0.0f, 0.1f}, {0.15f, 0.5f, 0.8f}},
        {Controller::FLAG_BACKWARDS, 0.3f, 0.7f, {0.7f, 0.5f}, {0.3f, 0.2f}},
        {Controller::FLAG_LOOP | Controller::FLAG_BACKWARDS, 0.85f, 0.15f, {0.1f, 0.0f, 0.14f, 0.9f, 1.0f}, {0.84f, 0.5f}},
        // At the end of a window that loops the end will be crossed again.
        {Controller::FLAG_LOOP, 0.8f, 1.0f, {0.8f}, {1.0f}},
    };
    for (const auto& c : axSounds)
    {
        Leaf xLeaf(1, c.uFlags | 1, 0, uWalk);
        // As with the events, the first call sets where the span starts and the second where it
        // ends.
        xLeaf.SetParametricTimer(c.fFrom, false);
        xLeaf.SetParametricTimer(c.fTo, true);
        for (float t : c.xPlayed)
            EXPECT_TRUE(xLeaf.IsSoundKeyCrossed(t)) << c.uFlags << " " << c.fFrom << " " << t;
        for (float t : c.xSilent)
            EXPECT_FALSE(xLeaf.IsSoundKeyCrossed(t)) << c.uFlags << " " << c.fFrom << " " << t;
        // Setting the timer without keeping the previous position crosses nothing.
        xLeaf.SetParametricTimer(0.75f, false);
        // No flags are expected because 0.75, or 0.25 when played backwards, lies outside every
        // range of the walk. Inside a range, a resting timer would still report that event.
        EXPECT_EQ(xLeaf.GetFlagsForLastFrame(), 0u);
        EXPECT_FALSE(xLeaf.IsSoundKeyCrossed(0.75f));
    }
}

TEST_F(Controllers, BonesRootFlagsAndBox)
{
    // At 0.5 the walk's root has turned by pi / 4 and moved to z = 1. A full flag takes that part
    // of the root at full strength whatever the weight; without it the weight of 0.3 applies,
    // giving 0.3 * pi / 4 and z = 0.3.
    const struct
    {
        u32 uFlags;
        float fTurn, fZ; // bone 0 at played 0.5 blended at 0.3
    } axRoot[] = {
        {Controller::FLAG_ROOT_POSITION_FULL | Controller::FLAG_ROOT_ORIENTATION_FULL, M_PI / 4, 1.0f},
        {Controller::FLAG_ROOT_POSITION_FULL, 0.3f * M_PI / 4, 1.0f},
        {Controller::FLAG_ROOT_ORIENTATION_FULL, M_PI / 4, 0.3f},
        {0, 0.3f * M_PI / 4, 0.3f},
    };
    for (const auto& c : axRoot)
    {
        // A new tween for each row, so that nothing blended by the last row shows through. It
        // needs its bone count before any blending.
        Orvan_Hierarchy_Tween t;
        ASSERT_TRUE(t.SetNumberOfBones(3));
        Leaf xLeaf(1, c.uFlags | 1, 0, Orvan_GetHashID("walk"));
        xLeaf.SetParametricTimer(0.5f, false);
        // The last bone asked for, 99, is beyond the skin's three, so the range has to be cut to
        // the bones that exist.
        EXPECT_EQ(xLeaf.BlendBoneData(*m_pxSkin, 0, 99, 0.3f, &t), 1);
        ExpectQuat(t.GetBoneData(0)->m_xOrientation, AboutY(c.fTurn));
        ExpectVector(t.GetBoneData(0)->m_xPosition, {0, 0, c.fZ});
        // The other bones blend over the rest pose.
        ExpectQuat(t.GetBoneData(1)->m_xOrientation, AboutZ(0.3f * M_PI / 4));
        // The rest position is -1 and the key -2, so a weight of 0.3 moves the bone 0.3 of the
        // way: -1 - 0.3 = -1.3.
        ExpectVector(t.GetBoneData(2)->m_xPosition, {-1.3f, 0, 0});
    }

    // Mirrored: each bone from its partner's keys, then mirrored.
    Orvan_Hierarchy_Tween t;
    ASSERT_TRUE(t.SetNumberOfBones(3));
    Leaf xMirror(1, Controller::FLAG_MIRROR | 1, 0, Orvan_GetHashID("walk"));
    xMirror.SetParametricTimer(1.0f, false);
    xMirror.BlendBoneData(*m_pxSkin, 0, 2, 1.0f, &t);
    // Bone 1 reads bone 2's quarter turn about y and its position (-2, 0, 0). Mirroring across x
    // negates turns about y and z and flips x, which gives the opposite turn and x = 2.
    ExpectQuat(t.GetBoneData(1)->m_xOrientation, AboutY(-M_PI / 2));
    ExpectVector(t.GetBoneData(1)->m_xPosition, {2, 0, 0});
    ExpectQuat(t.GetBoneData(2)->m_xOrientation, AboutZ(-M_PI / 2));

    // A bone without keys is left alone; at exactly 0 the first keys stand.
    ASSERT_TRUE(t.SetNumberOfBones(3));
    // Setting the bone count again must clear the valid marks even though the count is unchanged,
    // or bone 1 would still look valid from the mirrored pass.
    Leaf xStill(2, 1, 0, Orvan_GetHashID("still"));
    xStill.BlendBoneData(*m_pxSkin, 0, 2, 1.0f, &t);
    EXPECT_TRUE(t.IsBonePositionValid(0));
    EXPECT_FALSE(t.IsBonePositionValid(1));
    ExpectVector(t.GetBoneData(2)->m_xPosition, {-2, 0, 0});

    // Rest-relative keys from a skeleton of other bone lengths.
    ASSERT_TRUE(t.SetNumberOfBones(3));
    Leaf xRelative(3, 1, 0, Orvan_GetHashID("relative"));
    xRelative.SetParametricTimer(1.0f, false);
    // Bone 1 rests at 1 and adds its key of 1 divided by 2, giving 1.5. Bone 2 rests at -1 and
    // adds its key of -2 undivided, giving -3.
    xRelative.BlendBoneData(*m_pxSkin, 0, 2, 1.0f, &t);
    ExpectVector(t.GetBoneData(1)->m_xPosition, {1.5f, 0, 0});  // rest + key / 2
    ExpectVector(t.GetBoneData(2)->m_xPosition, {-3.0f, 0, 0}); // scale below 0.01 unused

    // The box of an animation without one: the rest box carried by bone 0.
    m_pxSkin->m_xBoundingBox = {-1, 1, 0, 2, -1, 1};
    ASSERT_TRUE(t.SetNumberOfBones(3));
    Leaf xBox(4, 1, 0, Orvan_GetHashID("walk"));
    xBox.SetParametricTimer(0.5f, false);
    EXPECT_EQ(xBox.BlendBoundingBox(*m_pxSkin, 1.0f, &t), 1);
    // The box limits are listed as pairs of minimum and maximum for x, y and z. The root's eighth
    // turn about y swings the corners of the 2 by 2 base out to sqrt(2) from its centre, and the
    // move to z = 1 puts the lowest z at 1 - sqrt(2). Height is unaffected.
    const float r = std::sqrt(2.0f);
    EXPECT_NEAR(t.m_xBoundingBox.fMaxX, r, 1e-5f);
    EXPECT_NEAR(t.m_xBoundingBox.fMinZ, 1 - r, 1e-5f);
    EXPECT_NEAR(t.m_xBoundingBox.fMaxY, 2, 1e-5f);
    // The box depends on the root's pose, so blending the box fills in bone 0 as well, with no
    // call to BlendBoneData.
    EXPECT_TRUE(t.IsBonePositionValid(0));
}

TEST_F(Controllers, AnEndedLeafGoesTwoFramesAfterItsEnd)
{
    Orvan_Animation xModel("body");
    Leaf* pxLeaf = Start(xModel, 7, "walk", Controller::FLAG_DESTROY_WHEN_FINISHED | 1);
    // Moves from 0 to 0.5, over the early range and into the middle one. The point at exactly 0.5
    // is left for the next frame.
    NextFrame(xModel, 0.5f);
    EXPECT_EQ(xModel.GetFlagsForAllAnimsLastFrame(), EVENT_EARLY | EVENT_MIDDLE);
    // Only active leaves report what they crossed.
    pxLeaf->Deactivate();
    EXPECT_EQ(xModel.GetFlagsForAllAnimsLastFrame(), 0u);
    pxLeaf->Activate();
    NextFrame(xModel, 0.5f); // frame N: the end is reached
    EXPECT_EQ(pxLeaf->GetPendingState(), Leaf::STATE_ENDED);
    // The point event at 0.5, where the last frame stopped, comes with this one.
    EXPECT_EQ(xModel.GetFlagsForAllAnimsLastFrame(), EVENT_MIDDLE_POINT | EVENT_MIDDLE | EVENT_LATE | EVENT_END_POINT);
    // Frame N + 1 turns the request into the ended state, and the model can still find the leaf.
    // Frame N + 2 removes it.
    NextFrame(xModel, 0.5f);
    EXPECT_TRUE(pxLeaf->IsFinished());
    EXPECT_EQ(xModel.GetControllerAnimationFromHash(7), pxLeaf);
    // The model destroys the leaf in this update, so pxLeaf must not be used after it.
    NextFrame(xModel, 0.5f);
    EXPECT_EQ(xModel.GetControllerAnimationFromHash(7), nullptr);
    EXPECT_EQ(xModel.GetRootGroup().GetNumberOfChildren(), 0u);

    // End messages: accepted only by endable leaves, and then passed down the chain.
    Leaf* pxFirst = Start(xModel, 1, "walk", Controller::FLAG_ENDABLE | 1);
    Leaf* pxSecond = Start(xModel, 2, "walk", 1);
    Leaf* pxThird = Start(xModel, 3, "walk", Controller::FLAG_ENDABLE | 1);
    // A refusal returns 0 and leaves the flags as they were, so the leaf isn't marked for
    // destruction either.
    EXPECT_EQ(pxSecond->HandleMessage(Controller::MESSAGE_END_IF_ENDABLE, nullptr), 0);
    EXPECT_EQ(pxSecond->GetFlags(), 1u);
    // The message starts at the last leaf and travels towards the first. The third accepts it and
    // gains the destroy flag that it was created without. The first is endable too, so its still
    // playing shows that the message never reached it.
    EXPECT_EQ(pxThird->HandleMessage(Controller::MESSAGE_END_CHAIN, nullptr), 1);
    EXPECT_EQ(pxThird->GetPendingState(), Leaf::STATE_ENDED);
    EXPECT_NE(pxThird->GetFlags() & Controller::FLAG_DESTROY_WHEN_FINISHED, 0u);
    EXPECT_EQ(pxSecond->GetPendingState(), Leaf::STATE_PLAYING); // refused: the chain stops here
    EXPECT_EQ(pxFirst->GetPendingState(), Leaf::STATE_PLAYING);
}

TEST_F(Controllers, ChainsKeepTheirOrder)
{
    Orvan_Animation xModel("body");
    Group& rxRoot = xModel.GetRootGroup();
    Orvan_AnimationBlend* pxFirstBlend = new Orvan_AnimationBlend(0.5f);
    // The first child has no neighbour before it to mix with. pxFirstBlend is therefore gone after
    // this call and must not be used again.
    Start(xModel, 1, "walk", 1, 0x8001, pxFirstBlend); // the first child's blend is deleted
    Start(xModel, 2, "walk", 1, 0);
    Start(xModel, 3, "walk", 1, 0x8000);
    EXPECT_EQ(rxRoot.GetFirstChild()->GetBlendToPreviousController(), nullptr);
    Orvan_AnimationBlend* pxBlend = new Orvan_AnimationBlend(0.25f);
    Start(xModel, 4, "walk", 1, 0x8000, pxBlend);
    // Higher keys come first, and an equal key goes behind those already there. The IDs now stand
    // in the order 1, 3, 4, 2.
    EXPECT_EQ(Keys(rxRoot), (std::vector<u32>{0x8001, 0x8000, 0x8000, 0}));
    EXPECT_EQ(xModel.GetControllerAnimationFromHash(4)->GetBlendToPreviousController(), pxBlend);
    EXPECT_EQ(xModel.GetControllerAnimationFromHash(4)->GetPreviousController()->GetID(), 3u);
    // A higher key goes first, and its blend mixes the old first over it.
    Orvan_AnimationBlend* pxTop = new Orvan_AnimationBlend(0.75f);
    Leaf* pxNew = Start(xModel, 5, "walk", 1, 0x9000, pxTop);
    EXPECT_EQ(rxRoot.GetFirstChild(), pxNew);
    // The new first child has nothing before it, so its blend goes into the link behind it and has
    // the old first as its next controller.
    EXPECT_EQ(pxTop->GetNextController()->GetID(), 1u);
    EXPECT_EQ(rxRoot.GetNumberOfChildren(), 5u);

    // Removing: the first, then a middle child, whose neighbours join.
    Orvan_AnimationBlend* pxThirdsBlend = xModel.GetControllerAnimationFromHash(3)->GetBlendToPreviousController();
    // With 5 gone, 1 is first again and must lose the blend that joined the two. Destroying 3 then
    // links 4 to 1, and 4 keeps its own blend. From there on pxThirdsBlend serves merely as an
    // address to compare.
    EXPECT_EQ(xModel.DestroyController(5), 1);
    EXPECT_EQ(xModel.GetControllerAnimationFromHash(1)->GetBlendToPreviousController(), nullptr);
    EXPECT_EQ(xModel.DestroyController(3), 1);
    EXPECT_EQ(xModel.GetControllerAnimationFromHash(4)->GetPreviousController()->GetID(), 1u);
    EXPECT_EQ(xModel.GetControllerAnimationFromHash(4)->GetBlendToPreviousController(), pxBlend);
    EXPECT_NE(pxBlend, pxThirdsBlend);
    EXPECT_EQ(Keys(rxRoot), (std::vector<u32>{0x8001, 0x8000, 0}));
    EXPECT_EQ(rxRoot.GetLastChild()->GetID(), 2u);
    // Without a blend a new child replaces them all.
    xModel.CreateControllerAnimation(6, 1, 0x10, 0, nullptr, nullptr);
    // The low key of 0x10 makes no difference here, as a missing blend overrides the order. The
    // leaf count below shows that the replaced leaves were destroyed as well as unlinked.
    EXPECT_EQ(rxRoot.GetNumberOfChildren(), 1u);
    EXPECT_EQ(xModel.m_xAnimationControllers.GetCount(), 1u);
    EXPECT_EQ(rxRoot.GetFirstChild(), rxRoot.GetLastChild());

    // A controller already in a chain, even as an only child without
    // blends, or the group itself, is refused and nothing changes.
    Controller* pxOnly = rxRoot.GetFirstChild();
    // This blend lives on the stack, so a refused call must neither keep it nor delete it.
    Orvan_AnimationBlend xKept(0.5f);
    EXPECT_EQ(rxRoot.AddChildController(*pxOnly, &xKept), 0);
    EXPECT_EQ(rxRoot.AddChildController(*pxOnly, nullptr), 0);
    EXPECT_EQ(rxRoot.AddChildController(rxRoot, &xKept), 0);
    // Its key of 0x20 puts the group ahead of the leaf with 0x10, so the leaf stays last and still
    // has no next controller.
    Group* pxGroup = xModel.CreateControllerGroup(7, 1, 0x20, new Orvan_AnimationBlend(1.0f), nullptr);
    ASSERT_NE(pxGroup, nullptr);
    EXPECT_EQ(pxGroup->AddChildController(*pxOnly, &xKept), 0);
    EXPECT_EQ(rxRoot.GetNumberOfChildren(), 2u);
    EXPECT_EQ(pxGroup->GetNumberOfChildren(), 0u);
    EXPECT_EQ(pxOnly->GetNextController(), nullptr);
    EXPECT_EQ(pxOnly->GetBlendToNextController(), nullptr);
    EXPECT_EQ(xKept.GetNextController(), nullptr);
}

TEST_F(Controllers, GroupsCombineTheirChildren)
{
    Orvan_Animation xModel("body");
    Start(xModel, 1, "walk", 1, 0x8000);
    Group* pxGroup = xModel.CreateControllerGroup(50, Controller::FLAG_GROUP_IGNORE_END | 1, 0,
                                                  new Orvan_AnimationBlend(1.0f), nullptr);
    Leaf* pxNod = xModel.CreateControllerAnimation(51, Controller::FLAG_ENDABLE | 1, 0, Orvan_GetHashID("nod"),
                                                   nullptr, pxGroup);
    pxNod->ChangeState(Leaf::STATE_PLAYING);
    // The group accepts the message but doesn't pass the end on, so its child keeps playing
    // although it is endable. With its end ignored, the group reports 1.0e30 as the time left.
    EXPECT_EQ(pxGroup->HandleMessage(Controller::MESSAGE_END_CHAIN, nullptr), 1);
    EXPECT_EQ(pxNod->GetPendingState(), Leaf::STATE_PLAYING);
    EXPECT_EQ(pxGroup->GetTimeUntilFinished(), 1.0e30f);

    // All children additive: the group adds its result over the walk beneath.
    for (int i = 0; i < 2; ++i)
    {
        // Two frames of 0.25 bring both leaves to 0.5. The walk turns bone 1 by pi / 4 and the nod
        // adds another pi / 4, making a quarter turn. Positions add in the same way: 1 + 1 = 2.
        // Timers are advanced before the box and the bones, which read them.
        NextFrame(xModel, 0.25f);
        xModel.UpdateBoundingBox({0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1});
        ASSERT_TRUE(xModel.UpdateBoneData(0, 2));
    }
    EXPECT_TRUE(pxGroup->IsDelta());
    ExpectQuat(xModel.GetTweenStore().GetBoneData(1)->m_xOrientation, AboutZ(M_PI / 2));
    ExpectVector(xModel.GetTweenStore().GetBoneData(1)->m_xPosition, {2, 0, 0});
    ExpectVector(xModel.GetTweenStore().GetBoneData(0)->m_xPosition, {0, 0, 2}); // 1 + 1 along z
    // One blended child makes it blend.
    Leaf* pxWalk = xModel.CreateControllerAnimation(52, 1, 0, Orvan_GetHashID("walk"),
                                                    new Orvan_AnimationBlend(1.0f), pxGroup);
    pxWalk->ChangeState(Leaf::STATE_PLAYING);
    // Updating the timers is enough for the group to notice its new child and stop being additive;
    // no bones are blended in between.
    NextFrame(xModel, 0.25f);
    EXPECT_FALSE(pxGroup->IsDelta());

    // Deactivating drops the store unless the group keeps it.
    EXPECT_EQ(pxGroup->GetTweenStore().GetNumberOfBones(), 3u);
    pxGroup->Deactivate();
    EXPECT_EQ(pxGroup->GetTweenStore().GetNumberOfBones(), 0u);
    EXPECT_FALSE(pxGroup->IsActive());
    // The root group is of the keeping kind, so the model's store still has its three bones after
    // this.
    xModel.GetRootGroup().Deactivate();
    EXPECT_EQ(xModel.GetTweenStore().GetNumberOfBones(), 3u);
}

TEST_F(Controllers, ATweenTakesOverAndEndsTheControllerBeneath)
{
    Orvan_Animation xModel("body");
    Leaf* pxOld = Start(xModel, 1, "walk", Controller::FLAG_ENDABLE | Controller::FLAG_LOOP | 1, 0x8000);
    // Half a second to full weight, so each frame of 0.25 adds 0.5.
    auto* pxTween = new Orvan_AnimationBlend_Tween(0.5f, false);
    Start(xModel, 2, "walk", Controller::FLAG_LOOP | 1, 0x8000, pxTween);
    NextFrame(xModel, 0.25f);
    EXPECT_EQ(pxTween->GetState(), Orvan_AnimationBlend_Tween::STATE_TWEENING_IN);
    EXPECT_FLOAT_EQ(pxTween->GetWeight(), 0.5f);
    NextFrame(xModel, 0.25f);
    EXPECT_EQ(pxTween->GetWeight(), 1.0f);
    // Weight 1 comes a frame before the full state: here the change is merely requested, so the
    // old leaf hasn't been told to end yet.
    EXPECT_TRUE(pxTween->IsChangeRequested());
    EXPECT_EQ(pxOld->GetPendingState(), Leaf::NO_STATE);
    NextFrame(xModel, 0.25f); // full: the whole-skeleton leaf ends the one before it
    EXPECT_EQ(pxTween->GetState(), Orvan_AnimationBlend_Tween::STATE_FULL);
    EXPECT_EQ(pxOld->GetPendingState(), Leaf::STATE_ENDED);
    // One frame makes the old leaf ended and the next removes it. It loops, so without the tween's
    // request it would have played on. pxOld must not be used after this.
    NextFrame(xModel, 0.25f);
    NextFrame(xModel, 0.25f);
    EXPECT_EQ(xModel.GetControllerAnimationFromHash(1), nullptr);
    EXPECT_EQ(xModel.GetRootGroup().GetFirstChild()->GetID(), 2u);

    // Tweening out as the controller nears its end.
    Leaf* pxPrevious = new Leaf(10, 1, 0, 0);
    // No tween-in and 0.3 seconds of tween-out. The weight is the time left over 0.3, so 0.15 left
    // gives 0.5.
    Orvan_AnimationBlend_Tween xOut(0.0f, 0.3f, false);
    xOut.m_pxNextController = new Leaf(11, 1, 0, 0);
    // The state sits in the top byte of m_uState. Writing it there starts the blend at full
    // without running a tween-in.
    xOut.m_uState = Orvan_AnimationBlend_Tween::STATE_FULL << 24;
    static_cast<Leaf*>(xOut.m_pxNextController)->m_fTimeUntilFinished = 0.15f;
    xOut.Update(0.02f, *pxPrevious);
    EXPECT_FLOAT_EQ(xOut.GetWeight(), 0.5f);
    static_cast<Leaf*>(xOut.m_pxNextController)->m_fTimeUntilFinished = 0.0f;
    xOut.Update(0.02f, *pxPrevious);
    EXPECT_EQ(xOut.GetState(), Orvan_AnimationBlend_Tween::STATE_TWEENING_OUT);
    EXPECT_EQ(xOut.GetWeight(), 0.0f);
    // The weight was already 0 while the state was still tweening out; it takes one more update to
    // be out.
    xOut.Update(0.02f, *pxPrevious);
    EXPECT_EQ(xOut.GetState(), Orvan_AnimationBlend_Tween::STATE_OUT);

    // A tween-out blend holds its weight until its controller has finished.
    Orvan_AnimationBlend_TweenOut xFade(0.5f);
    Leaf* pxFading = new Leaf(12, Controller::FLAG_ENDABLE | 1, 0, 0);
    xFade.m_pxNextController = pxFading;
    // The fade starts from the weight held at the end, not from 1. Half of the 0.5 seconds takes
    // 0.8 to 0.4, and the other half takes it to 0. By then the leaf is marked for destruction.
    xFade.SetWeight(0.8f);
    xFade.Update(0.25f, *pxPrevious);
    EXPECT_EQ(xFade.GetWeight(), 0.8f);
    pxFading->m_eState = Leaf::STATE_ENDED;
    xFade.Update(0.25f, *pxPrevious);
    EXPECT_FLOAT_EQ(xFade.GetWeight(), 0.4f);
    xFade.Update(0.25f, *pxPrevious);
    EXPECT_EQ(xFade.GetWeight(), 0.0f);
    EXPECT_NE(pxFading->GetFlags() & Controller::FLAG_DESTROY_WHEN_FINISHED, 0u);
    delete pxPrevious;
}

TEST_F(Controllers, FollowingKeepsAControllerOnTheTimerBeforeIt)
{
    Orvan_Animation xModel("body");
    Leaf* pxLeader = Start(xModel, 1, "walk", Controller::FLAG_LOOP | 1);
    Orvan_AnimationBlend* pxBlend = new Orvan_AnimationBlend(1.0f);
    // Set before the blend is handed over, so the follower follows from its first frame.
    pxBlend->m_bFollow = 1;
    Leaf* pxFollower = Start(xModel, 2, "walk", Controller::FLAG_LOOP | 1, 0, pxBlend);
    NextFrame(xModel, 0.25f);
    NextFrame(xModel, 0.25f);
    EXPECT_EQ(pxLeader->GetTimer(), 0.5f);
    // The follower took the leader's timer each frame and stands paused.
    EXPECT_EQ(pxFollower->GetTimer(), 0.5f);
    EXPECT_EQ(pxFollower->GetState(), Leaf::STATE_PAUSED);
    // Once the leader is gone the follower plays on its own.
    xModel.DestroyController(1);
    // A follow message without data must leave the leaf able to answer the next one; its result
    // isn't checked. pxLeader is gone by now and must not be used.
    pxFollower->HandleMessage(Controller::MESSAGE_FOLLOW, nullptr);
    Controller::FollowData xData{1, 0.25f};
    EXPECT_EQ(pxFollower->HandleMessage(Controller::MESSAGE_FOLLOW, &xData), 1);
    EXPECT_EQ(pxFollower->GetPendingState(), Leaf::STATE_PLAYING);
}

TEST_F(Controllers, AControllerMayGoInsideAWalkOfItsOwnTree)
{
    Orvan_Animation xModel("body");
    Group* pxGroup = xModel.CreateControllerGroup(20, 1, 0, nullptr, nullptr);
    for (u32 uID : {21u, 22u, 23u})
        xModel.CreateControllerAnimation(uID, 1, 0, 0, new Orvan_AnimationBlend(1.0f), pxGroup);
    xModel.CreateControllerAnimation(30, 1, 0, 0, new Orvan_AnimationBlend(1.0f), nullptr);
    static int s_iVisits;
    // The callback captures nothing, so it counts in a static, which has to be reset in case the
    // test is repeated in one run.
    s_iVisits = 0;
    // Each visit destroys the leaf it is given, and the first one the whole group.
    xModel.m_xAnimationControllers.Traverse(
        [](unsigned int uKey, Leaf** ppxLeaf, void* pModel) {
            // An entry may come up with no leaf behind it, as the walk goes on over leaves
            // destroyed on the way. It isn't counted as a visit.
            if (*ppxLeaf == nullptr)
                return true;
            ++s_iVisits;
            Orvan_Animation* pxModel = static_cast<Orvan_Animation*>(pModel);
            EXPECT_EQ(pxModel->DestroyController(uKey), 1);
            // The result is ignored because the group is already gone if a second visit takes
            // place.
            pxModel->DestroyController(20);
            // Creation is refused while the tree is walked.
            EXPECT_EQ(pxModel->CreateControllerAnimation(40, 1, 0, 0, nullptr, nullptr), nullptr);
            return true;
        },
        &xModel);
    // Visiting any of 21, 22 and 23 destroys the group with all three, which leaves at most leaf
    // 30 to visit. If 30 comes first, the group goes with that visit and the count is 1.
    EXPECT_LE(s_iVisits, 2);
    EXPECT_EQ(xModel.m_xAnimationControllers.GetCount(), 0u);
    EXPECT_EQ(xModel.m_xGroupControllers.GetCount(), 0u);
    EXPECT_EQ(xModel.GetRootGroup().GetNumberOfChildren(), 0u);
    // Creation works again once the walk is over, and the ID of a destroyed leaf can be reused.
    EXPECT_NE(xModel.CreateControllerAnimation(21, 1, 0, 0, nullptr, nullptr), nullptr);
}

TEST_F(Controllers, DuplicatesCarryTheLiveState)
{
    Orvan_Animation xSource("body");
    Start(xSource, 1, "walk", 1, 0x8000);
    auto* pxTween = new Orvan_AnimationBlend_Tween(0.5f, 0.2f, true);
    Leaf* pxLeaf = Start(xSource, 2, "walk", 1, 0x8000, pxTween);
    NextFrame(xSource, 0.25f);
    // Set after the leaf has run a frame, so the copy has to take it from the live leaf and not
    // from what the leaf was created with.
    pxLeaf->SetParametricTargetTime(0.75f);

    Orvan_Animation xCopy(&xSource);
    Leaf* pxCopy = xCopy.GetControllerAnimationFromHash(2);
    ASSERT_NE(pxCopy, nullptr);
    EXPECT_EQ(pxCopy->GetTimer(), pxLeaf->GetTimer());
    EXPECT_EQ(pxCopy->m_fTarget, 0.75f);
    EXPECT_EQ(pxCopy->GetState(), Leaf::STATE_PLAYING);
    // The copy must keep the blend's derived type; a plain blend would lose the tween's state, its
    // tween-out time and its progress of 0.25 / 0.5.
    auto* pxTweenCopy = dynamic_cast<Orvan_AnimationBlend_Tween*>(pxCopy->GetBlendToPreviousController());
    ASSERT_NE(pxTweenCopy, nullptr);
    EXPECT_EQ(pxTweenCopy->GetWeight(), 0.5f);
    EXPECT_EQ(pxTweenCopy->m_uState, pxTween->m_uState);
    EXPECT_EQ(pxTweenCopy->m_fTweenOut, 0.2f);
    EXPECT_TRUE(pxTweenCopy->IsFollowing());

    // A model that refuses the leaf gets nothing, and the copied blend is not kept.
    Orvan_Animation xTaken("body");
    Start(xTaken, 2, "walk");
    // The model already has a leaf with ID 2, so it refuses the copy, and its own leaf must stay
    // its sole child.
    EXPECT_EQ(pxLeaf->Duplicate(&xTaken), nullptr);
    EXPECT_EQ(xTaken.GetRootGroup().GetNumberOfChildren(), 1u);
}
