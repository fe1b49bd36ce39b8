/*
 * Checks how hip and head angles turn the bones of a posable model. ChainPosable supplies the
 * array that maps posing slots to bones, and Pose runs the steps in the order they need: make the
 * rest pose, set the root by hand, then update bones 1 to 6. The tests compare the resulting local
 * orientations with turns built about a single axis.
 */
#include "engine/animation/Orvan_Animation_Posable.h"

#include "tests/engine/animation/AnimationTestSupport.h"

#include <cmath>

namespace
{
using namespace HierarchyWriter;

Orvan_Quat About(const Orvan_Vector_3& xAxis, float fAngle)
{
    Orvan_Quat q;
    q.FromRotation(fAngle, xAxis);
    return q;
}

void ExpectQuat(const Orvan_Quat& a, const Orvan_Quat& b)
{
    // A quaternion and its negation are the same rotation, so b is flipped when the dot product is
    // negative.
    const float s = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, s * b.x, 1e-5f);
    EXPECT_NEAR(a.y, s * b.y, 1e-5f);
    EXPECT_NEAR(a.z, s * b.z, 1e-5f);
    EXPECT_NEAR(a.w, s * b.w, 1e-5f);
}

// A chain of seven bones posed through the whole index array.
class ChainPosable : public Orvan_Animation_Posable
{
public:
    explicit ChainPosable(const char* pszSkin) : Orvan_Animation_Posable(pszSkin) {}
    const u32* GetPosableBoneIndexArray() const override { return m_pauBones; }
    // Borrowed, not owned: the array must outlive the call to Pose. Null switches posing off.
    const u32* m_pauBones = nullptr;
};

class Posable : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        Skin k;
        k.xName = "spine";
        k.xParents = {0, 0, 1, 2, 3, 4, 5};
        k.xFrames.resize(7);
        ASSERT_EQ(AddSkinChunk(k), 1);
    }

    // The pose made (rest pose, no controllers), then the bones turned.
    static void Pose(ChainPosable& rxModel, const Orvan_Quat& xRoot = {0, 0, 0, 1})
    {
        rxModel.UpdateBoundingBox({0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1});
        rxModel.m_uBoneDataStamp = Orvan_Animation::STALE;
        rxModel.GetTweenStore().GetBoneData(0)->m_xOrientation = xRoot;
        rxModel.UpdateBoneData(1, 6);
    }

    static Orvan_Quat Bone(ChainPosable& rxModel, u32 uBone)
    {
        return rxModel.GetTweenStore().GetBoneData(uBone)->m_xOrientation;
    }
};
} // namespace

TEST_F(Posable, TheSpineSharesTheHipTurnAndTheHeadTakesItsOwn)
{
    const u32 auThree[] = {0, 1, 2, 3, 4, 5, 6};
    // 0xFFFFFFFF marks a slot without a bone; here the third spine slot is empty.
    const u32 auTwo[] = {0, 1, 2, 3, 0xFFFFFFFFu, 5, 6};
    const Orvan_Vector_3 Y(0, 1, 0), X(1, 0, 0);
    ChainPosable xModel("spine");
    EXPECT_TRUE(xModel.m_bPosable);
    xModel.m_pauBones = auThree;
    xModel.SetHipOrient({0, static_cast<float>(M_PI / 2), 0});
    Pose(xModel);
    // With three spine bones the hip turn is split 10, 30 and 60 per cent: of pi/2 that is pi/20,
    // 3pi/20 and 3pi/10.
    ExpectQuat(Bone(xModel, 2), About(Y, M_PI / 20));
    ExpectQuat(Bone(xModel, 3), About(Y, 3 * M_PI / 20));
    ExpectQuat(Bone(xModel, 4), About(Y, 3 * M_PI / 10));
    ExpectQuat(Bone(xModel, 6), {0, 0, 0, 1});

    // Two spine bones take 10 and 30 per cent; the head turns about y, then x.
    xModel.m_pauBones = auTwo;
    xModel.SetHipOrient({0, 1.0f, 0});
    xModel.SetHeadOrient({0.5f, 0.25f, 0});
    Pose(xModel);
    ExpectQuat(Bone(xModel, 3), About(Y, 0.3f));
    ExpectQuat(Bone(xModel, 4), {0, 0, 0, 1});
    ExpectQuat(Bone(xModel, 6), About(Y, 0.25f) * About(X, 0.5f));

    // The turns are about the model's axes, whatever the bones above do.
    const Orvan_Quat xTilt = About(X, 1.0f);
    xModel.m_pauBones = auThree;
    xModel.ResetAllOrientations();
    xModel.SetHipOrient({0, 2.0f, 0});
    Pose(xModel, xTilt);
    // Bone 2 is stored relative to its parent, so the tilt is multiplied back in. 0.2 is 10 per
    // cent of 2.0.
    ExpectQuat(xTilt * Bone(xModel, 2), About(Y, 0.2f) * xTilt);

    // No array, no posing; a copy takes the angles along.
    xModel.m_pauBones = nullptr;
    Pose(xModel);
    ExpectQuat(Bone(xModel, 2), {0, 0, 0, 1});
    ChainPosable xCopy("spine");
    xCopy.Copy(&xModel, true, true, true);
    EXPECT_EQ(xCopy.GetHipOrient().y, 2.0f);
}
