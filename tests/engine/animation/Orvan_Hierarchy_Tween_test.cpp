/*
 * Checks the tween store, which gathers weighted bone poses, a bounding box and root motion over a
 * pass. Each test sizes a store with SetNumberOfBones, applies weighted writes and reads the
 * values back. Whether a write starts from nothing or from the value already there hangs on a
 * valid bit per bone or a flag per root-motion value, so the order of calls matters and later
 * expectations build on earlier ones. RestSkin supplies the rest pose where one is needed.
 */
#include "engine/animation/Orvan_Hierarchy_Tween.h"

#include "engine/animation/Orvan_Hierarchy_Skin.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const float H = std::sqrt(0.5f);
const Orvan_Quat IDENTITY(0, 0, 0, 1);
const Orvan_Quat QUARTER_Y(0, H, 0, H); // a quarter turn about y

// Compares component by component, so q and -q do not match although they are the same rotation;
// the expected values therefore pin the sign as well.
void ExpectQuat(const Orvan_Quat& a, const Orvan_Quat& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
    EXPECT_NEAR(a.w, b.w, fTolerance);
}

void ExpectVector(const Orvan_Vector_3& a, const Orvan_Vector_3& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

Orvan_Quat AboutY(float fAngle)
{
    return {0, std::sin(fAngle / 2), 0, std::cos(fAngle / 2)};
}

// A skin of four bones whose rest frames are one unit along x, turned a
// quarter about y.
struct RestSkin
{
    RestSkin()
    {
        xSkin.m_uNumBones = 4;
        xSkin.m_pxRestFrames = axFrames;
        for (auto& rxFrame : axFrames)
            rxFrame = {{1, 0, 0}, QUARTER_Y};
        xSkin.m_xBoundingBox = {-1, 1, -2, 2, -3, 3};
    }
    // The frames are a member of this struct, so the skin drops its pointer to them before its own
    // destructor runs.
    ~RestSkin() { xSkin.m_pxRestFrames = nullptr; }
    Orvan_Hierarchy_Bone_RestFrame axFrames[4];
    Orvan_Hierarchy_Skin xSkin;
};
} // namespace

TEST(TweenStore, APassWithTheSameCountKeepsLastFramesValues)
{
    Orvan_Hierarchy_Tween t;
    ASSERT_TRUE(t.SetNumberOfBones(3));
    t.BlendVelocity({1, 2, 3}, 1.0f);
    t.SetFlag(Orvan_Hierarchy_Tween::FLAG_ADDITIVE, true);
    t.m_xBoundingBox = {1, 2, 3, 4, 5, 6};
    t.SetBonePositionValid(2);

    ASSERT_TRUE(t.SetNumberOfBones(3));
    // The second call starts a new pass: bone 2 loses its valid bit, while the flags and the box
    // carry over.
    EXPECT_FALSE(t.IsBonePositionValid(2));
    EXPECT_EQ(t.GetFlags(), Orvan_Hierarchy_Tween::FLAG_VELOCITY_VALID | Orvan_Hierarchy_Tween::FLAG_ADDITIVE);
    EXPECT_EQ(t.m_xBoundingBox.fMaxZ, 6.0f);

    // A new count resets everything, the additive flag included.
    ASSERT_TRUE(t.SetNumberOfBones(4));
    EXPECT_EQ(t.GetNumberOfBones(), 4u);
    EXPECT_EQ(t.GetFlags(), 0u);
    EXPECT_EQ(t.m_xBoundingBox.fMaxZ, 0.0f);
    EXPECT_EQ(t.m_xAngularVelocityAxis, Orvan_Vector_3(0, 0, 1));
    ExpectQuat(t.m_xMovementOffsetRotation, IDENTITY);

    // Beyond the two valid words the store stays empty and ignores writes.
    EXPECT_FALSE(t.SetNumberOfBones(65));
    EXPECT_EQ(t.GetNumberOfBones(), 0u);
    t.BlendBoneData(64, Orvan_Vector_3(1, 1, 1), 1.0f);
    t.SetBonePositionValid(64);
    EXPECT_FALSE(t.IsBonePositionValid(64));
    EXPECT_EQ(t.GetBoneData(0), nullptr);
}

TEST(TweenStore, ValueAtATimeWritesTakeAnUnwrittenBoneAsNothing)
{
    RestSkin s;
    Orvan_Hierarchy_Tween t;
    ASSERT_TRUE(t.SetNumberOfBones(4));

    // A quarter of the position, not a quarter of the way from the rest pose.
    t.BlendBoneData(0, Orvan_Vector_3(4, 0, 0), 0.25f);
    // 4 * 0.25 = 1; a blend from the rest pose's x of 1 would give 1 + 0.25 * (4 - 1) = 1.75.
    ExpectVector(t.GetBoneData(0)->m_xPosition, {1, 0, 0});
    t.EnsureBonePositionValid(1, s.xSkin);
    t.BlendBoneData(1, Orvan_Vector_3(5, 0, 0), 0.25f);
    ExpectVector(t.GetBoneData(1)->m_xPosition, {2, 0, 0});

    // An unwritten rotation is a weighted turn from identity, by the sign of w.
    t.BlendBoneData(2, Orvan_Quat(0, -H, 0, -H), 0.5f);
    ExpectQuat(t.GetBoneData(2)->m_xOrientation, AboutY(M_PI / 4));
    t.AddBoneData(3, Orvan_Quat(0, 0, 0, 0), 1.0f);
    ExpectQuat(t.GetBoneData(3)->m_xOrientation, {0, 0, 0, 0}); // zero length stays

    // A written bone: add composes, blend interpolates the short way.
    t.SetBonePositionValid(2);
    t.AddBoneData(2, AboutY(M_PI / 4), 1.0f);
    ExpectQuat(t.GetBoneData(2)->m_xOrientation, QUARTER_Y);
    t.AddBoneData(2, AboutY(M_PI / 2), 0.5f);
    ExpectQuat(t.GetBoneData(2)->m_xOrientation, AboutY(3 * M_PI / 4));
    t.GetBoneData(2)->m_xOrientation = QUARTER_Y;
    // Target and stored value are the same rotation with opposite signs. A plain average of the
    // two would be zero; the short way leaves the bone where it is.
    t.BlendBoneData(2, Orvan_Quat(0, -H, 0, -H), 0.5f);
    ExpectQuat(t.GetBoneData(2)->m_xOrientation, QUARTER_Y);
    t.BlendBoneData(2, IDENTITY, 0.5f);
    ExpectQuat(t.GetBoneData(2)->m_xOrientation, AboutY(M_PI / 4));
    // Within about two degrees the interpolation is linear.
    const Orvan_Quat xNear = AboutY(0.01f);
    t.GetBoneData(2)->m_xOrientation = IDENTITY;
    t.BlendBoneData(2, xNear, 0.5f);
    const float fLength = std::sqrt(0.25f * xNear.y * xNear.y + std::pow(0.5f + 0.5f * xNear.w, 2.0f));
    ExpectQuat(t.GetBoneData(2)->m_xOrientation, {0, 0.5f * xNear.y / fLength, 0, (0.5f + 0.5f * xNear.w) / fLength}, 1e-7f);
}

TEST(TweenStore, RootMotionValues)
{
    Orvan_Hierarchy_Tween t;
    ASSERT_TRUE(t.SetNumberOfBones(1));
    EXPECT_EQ(t.BlendEmptyVelocity(0.5f), 0);
    EXPECT_FALSE(t.GetFlags() & Orvan_Hierarchy_Tween::FLAG_VELOCITY_VALID);
    t.BlendVelocity({4, 0, 0}, 0.5f);
    ExpectVector(t.m_xVelocity, {2, 0, 0});
    EXPECT_EQ(t.BlendEmptyVelocity(0.5f), 1);
    ExpectVector(t.m_xVelocity, {1, 0, 0});

    // At weight 1 the axes sum (renormalised) and the angle is replaced.
    t.AddAngularVelocity({1, 0, 0}, 2.0f, 1.0f);
    t.AddAngularVelocity({0, 1, 0}, 3.0f, 1.0f);
    // The first add found no valid axis, so the default (0, 0, 1) leaves no trace. The sum (1, 1,
    // 0) has length sqrt(2), which makes x and y equal to H.
    ExpectVector(t.m_xAngularVelocityAxis, {H, H, 0});
    EXPECT_EQ(t.m_fAngularVelocity, 3.0f);
    t.BlendAngularVelocity({0, 0, 1}, 1.0f, 0.0f);
    EXPECT_EQ(t.m_fAngularVelocity, 3.0f); // weight 0 keeps the angle
    EXPECT_EQ(t.BlendEmptyAngularVelocity(0.5f), 1);
    EXPECT_EQ(t.m_fAngularVelocity, 1.5f);

    t.BlendMovementOffset({2, 0, 0}, QUARTER_Y, 0.5f);
    ExpectVector(t.m_xMovementOffsetPosition, {1, 0, 0});
    ExpectQuat(t.m_xMovementOffsetRotation, AboutY(M_PI / 4));
    EXPECT_EQ(t.BlendEmptyMovementOffset(1.0f), 1);
    ExpectQuat(t.m_xMovementOffsetRotation, IDENTITY);

    // Boxes blend clamped, add scaled.
    t.m_xBoundingBox = {0, 2, 0, 2, 0, 2};
    // The weight is clamped to 0, so the box stays at 2. The later steps give 2 + 0.5 * (4 - 2) =
    // 3 and then 3 + 0.5 * 4 = 5.
    t.BlendBoundingBox({2, 4, 2, 4, 2, 4}, -1.0f);
    EXPECT_EQ(t.m_xBoundingBox.fMaxX, 2.0f);
    t.BlendBoundingBox({2, 4, 2, 4, 2, 4}, 0.5f);
    EXPECT_EQ(t.m_xBoundingBox.fMaxX, 3.0f);
    t.AddBoundingBox({2, 4, 2, 4, 2, 4}, 0.5f);
    EXPECT_EQ(t.m_xBoundingBox.fMaxX, 5.0f);
}

TEST(TweenStore, StoreMergesCopyWhatTheTargetLacksAndWeighWhatItHas)
{
    RestSkin s;
    Orvan_Hierarchy_Tween xChild, xParent;
    ASSERT_TRUE(xChild.SetNumberOfBones(4));
    ASSERT_TRUE(xParent.SetNumberOfBones(4));
    // Bone 1 is left out of the child, and the fill below leaves bone 3 out of the parent, so the
    // merge meets bones that one side lacks as well as a shared one.
    for (u32 b : {0u, 2u, 3u})
    {
        xChild.GetBoneData(b)->m_xPosition = {10, 0, 0};
        xChild.GetBoneData(b)->m_xOrientation = QUARTER_Y;
        xChild.SetBonePositionValid(b);
    }
    xChild.m_xBoundingBox = {0, 10, 0, 10, 0, 10};
    xParent.FillBoneDataWithRestPose(0, 2, s.xSkin);
    xParent.m_xBoundingBox = {0, 0, 0, 0, 0, 0};

    xChild.BlendBoneData(1, 3, 0.2f, xParent);
    // Both sides have bone 2: 1 + 0.2 * (10 - 1) = 2.8.
    ExpectVector(xParent.GetBoneData(2)->m_xPosition, {2.8f, 0, 0});
    EXPECT_TRUE(xParent.IsBonePositionValid(3));
    ExpectVector(xParent.GetBoneData(3)->m_xPosition, {10, 0, 0}); // copied unweighted
    ExpectVector(xParent.GetBoneData(1)->m_xPosition, {1, 0, 0});  // the child lacks it

    // No short cut at weight 1: an add composes at full weight.
    xChild.AddBoneData(2, 2, 1.0f, xParent);
    ExpectVector(xParent.GetBoneData(2)->m_xPosition, {12.8f, 0, 0});
    ExpectQuat(xParent.GetBoneData(2)->m_xOrientation, AboutY(M_PI));
    xChild.BlendBoundingBox(0.5f, xParent);
    EXPECT_EQ(xParent.m_xBoundingBox.fMaxX, 5.0f);

    // Root motion: an invalid source fades the target's value.
    xParent.BlendVelocity({4, 0, 0}, 1.0f);
    // The child has no valid velocity, so the parent keeps 1 - 0.25 of its 4. The add that follows
    // contributes nothing, and once the child holds 8 it gives 3 + 0.25 * 8 = 5.
    xChild.BlendVelocity(0.25f, xParent);
    ExpectVector(xParent.m_xVelocity, {3, 0, 0});
    xChild.AddVelocity(0.25f, xParent);
    ExpectVector(xParent.m_xVelocity, {3, 0, 0});
    xChild.BlendVelocity({8, 0, 0}, 1.0f);
    xChild.AddVelocity(0.25f, xParent);
    ExpectVector(xParent.m_xVelocity, {5, 0, 0});
}

TEST(TweenStore, RestPoseFillsAndCopies)
{
    RestSkin s;
    Orvan_Hierarchy_Tween t;
    ASSERT_TRUE(t.SetNumberOfBones(4));
    t.SetFlag(Orvan_Hierarchy_Tween::FLAG_ADDITIVE, true);
    t.EnsureBonePositionValid(1, s.xSkin);
    ExpectVector(t.GetBoneData(1)->m_xPosition, {0, 0, 0}); // additive: from nothing
    ExpectQuat(t.GetBoneData(1)->m_xOrientation, IDENTITY);
    t.GetBoneData(2)->m_xPosition = {7, 7, 7};
    t.SetBonePositionValid(2);
    // The range includes both ends. Bone 2 keeps its written position, and bone 3 gets the true
    // rest pose even in an additive store, unlike EnsureBonePositionValid above.
    t.FillBoneDataWithRestPose(1, 3, s.xSkin);
    ExpectVector(t.GetBoneData(2)->m_xPosition, {7, 7, 7});
    ExpectVector(t.GetBoneData(3)->m_xPosition, {1, 0, 0});
    EXPECT_FALSE(t.IsBonePositionValid(0));
    t.FillBoundingBoxWithRestPose(s.xSkin);
    EXPECT_EQ(t.m_xBoundingBox.fMinZ, -3.0f);
    ExpectQuat(t.GetBoneData(0)->m_xOrientation, QUARTER_Y);

    t.ResetVelocityFlags();
    Orvan_Hierarchy_Tween xCopy;
    xCopy.Copy(&t);
    EXPECT_EQ(xCopy.m_uCountAndFlags, t.m_uCountAndFlags);
    ExpectVector(xCopy.GetBoneData(2)->m_xPosition, {7, 7, 7});
    EXPECT_FALSE(xCopy.IsBonePositionValid(2)); // valid bits belong to the pass
}
