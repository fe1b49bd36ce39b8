#include "engine/animation/Orvan_AnimationAttachment.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment_Corona.h"
#include "engine/animation/Orvan_AnimationAttachment_PFX.h"
#include "engine/effects/Orvan_Corona_System.h"
#include "engine/particles/Orvan_PFX_Entity_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/physics/Orvan_LOS.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/engine/particles/PfxTestSupport.h"

#include <cmath>

namespace
{
using namespace HierarchyWriter;
using Attachment = Orvan_AnimationAttachment;
using ChildAttachment = Orvan_AnimationAttachment_Animation;

const float H = std::sqrt(0.5f);
const Orvan_Quat I(0, 0, 0, 1);
const Orvan_Quat QUARTER_Z(0, 0, H, H);
const Orvan_Matrix_3x3 IDENTITY{1, 0, 0, 0, 1, 0, 0, 0, 1};

void ExpectVector(const Orvan_Vector_3& a, const Orvan_Vector_3& b, float fTolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}

void ExpectMatrix(const Orvan_Matrix_3x3& a, const Orvan_Matrix_3x3& b)
{
    EXPECT_TRUE(a.ApproximatelyEquals(b, 1e-5f));
}

Orvan_Matrix_3x3 MatrixOf(const Orvan_Quat& q)
{
    Orvan_Matrix_3x3 M;
    q.ToMatrix(M);
    return M;
}

// A model that counts its deletions.
class CountedModel : public Orvan_Animation
{
public:
    CountedModel(const char* pszSkin, int* piDeleted) : Orvan_Animation(pszSkin), m_piDeleted(piDeleted) {}
    ~CountedModel() override { ++*m_piDeleted; }
    int* m_piDeleted;
};

// A body of three bones (the second turned a quarter about z) with a hand
// marker on its last bone, a marker without a bone and one on the root; a
// hat of two bones with a feather marker; a pin with a tip marker.
class Attachments : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        Skin k;
        k.xName = "body";
        k.xParents = {0, 0, 1};
        k.xFrames = {{{0, 0, 0}, I}, {{1, 0, 0}, QUARTER_Z}, {{1, 0, 0}, I}};
        ASSERT_EQ(AddSkinChunk(k), 1);
        Load("body", {{{1, 0, 0}, IDENTITY, 2, "hand"}, {{0, 5, 0}, IDENTITY, 0xFFFFFFFFu, "top"},
                      {{0, 0, 0}, IDENTITY, 0, "hip"}},
             {{{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f}}, {{0, 1, -0.1f, 0.1f, -0.1f, 0.1f}},
              {{0, 1, -0.1f, 0.1f, -0.1f, 0.1f}, 0x40000000u}});
        k.xName = "hat";
        k.xParents = {0, 0};
        k.xFrames = {{{0, 0, 0}, I}, {{0, 1, 0}, I}};
        ASSERT_EQ(AddSkinChunk(k), 1);
        Load("hat", {{{0, 0, 0}, IDENTITY, 1, "feather"}},
             {{{-0.2f, 0.2f, 0, 0.2f, -0.2f, 0.2f}}, {{-0.2f, 0.2f, 0, 0.2f, -0.2f, 0.2f}, 0}});
        k.xName = "pin";
        k.xParents = {0};
        k.xFrames = {{}};
        ASSERT_EQ(AddSkinChunk(k), 1);
        Load("pin", {{{0, 0, 3}, IDENTITY, 0xFFFFFFFFu, "tip"}}, {{{-1, 1, -1, 1, -1, 1}}});
    }

    static void Load(const char* pszSkin, const std::vector<Marker>& xMarkers, const std::vector<SectionBox>& xBoxes)
    {
        ChunkFileWriter w;
        AddMarkers(w, pszSkin, xMarkers);
        ASSERT_EQ(ProcessChunk<Orvan_Chunk_Hierarchy_MarkerPoints>(w), 1);
        ChunkFileWriter b;
        AddSectionBoxes(b, pszSkin, xBoxes);
        ASSERT_EQ(ProcessChunk<Orvan_Chunk_Hierarchy_SectionBBs>(b), 1);
    }

    // Makes the model's pose (its first marker's query does it).
    static void Pose(const Orvan_Animation& rxModel) { rxModel.GetMarkerLocation(0, nullptr, nullptr, false); }

    static u32 Hash(const char* pszName) { return Orvan_GetHashID(pszName); }
};
} // namespace

TEST_F(Attachments, MarkersAndBonesInTheModelAndWorldFrames)
{
    Orvan_Animation xBody("body");
    xBody.m_xWorldPosition = {10, 0, 0};
    xBody.m_xWorldOrientation = QUARTER_Z;
    Orvan_Vector_3 p{7, 7, 7};
    Orvan_Matrix_3x3 M;
    EXPECT_FALSE(xBody.GetBoneLocation(2, &p, &M, false)); // no pose yet
    for (int iBad : {-1, 3})
        EXPECT_FALSE(xBody.GetMarkerLocation(iBad, &p, &M, false));
    EXPECT_EQ(p, Orvan_Vector_3(7, 7, 7));

    ASSERT_TRUE(xBody.GetMarkerLocation(0, &p, &M, false));
    ExpectVector(p, {1, 2, 0});
    ExpectMatrix(M, MatrixOf(QUARTER_Z));
    ASSERT_TRUE(xBody.GetMarkerLocation(0, &p, &M, true));
    ExpectVector(p, {8, 1, 0});
    ASSERT_TRUE(xBody.GetMarkerLocation(1, &p, &M, false)); // no bone: as stored
    ExpectVector(p, {0, 5, 0});
    ExpectMatrix(M, IDENTITY);
    ASSERT_TRUE(xBody.GetBoneLocation(2, &p, nullptr, true));
    ExpectVector(p, {9, 1, 0});

    // A pose held in world space: the same world place either way.
    Orvan_Hierarchy_Tween& rxPose = xBody.GetTweenStore();
    rxPose.SetPositionDataInWorldspace(true);
    rxPose.GetBoneData(2)->m_xPosition = {20, 0, 0};
    rxPose.GetBoneData(2)->m_xOrientation = I;
    Orvan_Vector_3 xWorld, xModel;
    ASSERT_TRUE(xBody.GetMarkerLocation(0, &xWorld, nullptr, true));
    ExpectVector(xWorld, {21, 0, 0});
    ASSERT_TRUE(xBody.GetMarkerLocation(0, &xModel, nullptr, false));
    Orvan_Vector_3 xBack;
    QUARTER_Z.RotateVector(xModel, xBack);
    ExpectVector(xBack + xBody.m_xWorldPosition, xWorld);
    // A marker whose bone the pose lacks counts as one without a bone.
    ASSERT_TRUE(rxPose.SetNumberOfBones(2));
    rxPose.SetPositionDataValid(true);
    ASSERT_TRUE(xBody.GetMarkerLocation(0, &p, nullptr, false));
    ExpectVector(p, {1, 0, 0});
}

TEST_F(Attachments, MarkersAreFoundDownTheTreeOfAttachedModels)
{
    Orvan_Animation xBody("body"), xHat("hat"), xPin("pin");
    ASSERT_TRUE(xBody.LinkAnimation(&xHat, "hand", false, 7));
    // The feather is the hat's: the pin hangs there, two levels down.
    ASSERT_TRUE(xBody.LinkAnimation(&xPin, "feather", false, 8));
    EXPECT_EQ(xPin.m_pxParent, &xHat);
    EXPECT_EQ(xHat.m_pxParent, &xBody);
    EXPECT_EQ(xBody.GetAttachmentByID(8), xHat.GetFirstAttachment());
    EXPECT_EQ(xBody.GetAttachmentFromMarkerIndex(0)->GetID(), 7);
    EXPECT_EQ(xBody.GetAttachmentByID(9), nullptr);
    for (const Orvan_Animation* pxModel : {&xBody, &xHat, &xPin})
        Pose(*pxModel);

    Orvan_Vector_3 p;
    ASSERT_TRUE(xBody.GetMarkerLocationFromHash(Hash("tip"), &p, nullptr, false, -1));
    ExpectVector(p, {0, 2, 3});
    // An id chooses among the body's own attachments and skips its markers.
    EXPECT_TRUE(xBody.GetMarkerLocationFromHash(Hash("tip"), &p, nullptr, false, 7));
    EXPECT_FALSE(xBody.GetMarkerLocationFromHash(Hash("tip"), &p, nullptr, false, 8));
    EXPECT_FALSE(xBody.GetMarkerLocationFromHash(Hash("hip"), &p, nullptr, false, 7));
    EXPECT_TRUE(xBody.GetMarkerLocation("hip", &p, nullptr, false, -1));

    // No model of the tree has the marker: nothing changes.
    Orvan_Animation xLoose("pin");
    EXPECT_FALSE(xBody.LinkAnimation(&xLoose, "nowhere", false, 9));
    EXPECT_FALSE(xBody.LinkAnimation(nullptr, "hand", false, 9));
    EXPECT_EQ(xLoose.m_pxParent, nullptr);
    EXPECT_EQ(xBody.GetFirstAttachment()->m_pxNext, nullptr);

    // Unlinking two levels down takes only that attachment.
    EXPECT_TRUE(xBody.UnlinkAnimation(&xPin));
    EXPECT_EQ(xPin.m_pxParent, nullptr);
    EXPECT_EQ(xHat.GetFirstAttachment(), nullptr);
    EXPECT_EQ(xBody.GetFirstAttachment()->GetAttachedAnimation(), &xHat);
    EXPECT_FALSE(xBody.UnlinkAnimation(&xPin));
}

TEST_F(Attachments, ChildModelsOutliveOrFollowTheirParentAndClonesOwnTheirs)
{
    int iDeleted = 0;
    Orvan_Animation xKept("hat");
    auto* pxGoes = new CountedModel("hat", &iDeleted);
    auto* pxBody = new Orvan_Animation("body");
    ASSERT_TRUE(pxBody->LinkAnimation(&xKept, "hand", false, 1));
    ASSERT_TRUE(pxBody->LinkAnimation(pxGoes, "top", true, 2));
    EXPECT_TRUE(pxBody->GetFirstAttachment()->m_uFlags & Attachment::FLAG_RAY_TESTED);

    // Copies own every attachment and a copy of every child, nested ones too.
    Orvan_Animation xPin("pin");
    ASSERT_TRUE(xKept.LinkAnimation(&xPin, "feather", false, 3));
    {
        Orvan_Animation xCopy(pxBody);
        int iCopies = 0;
        for (Attachment* pxCopy = xCopy.GetFirstAttachment(); pxCopy != nullptr; pxCopy = pxCopy->m_pxNext, ++iCopies)
        {
            EXPECT_EQ(pxCopy->m_uFlags & 0xE0000000u, 0xE0000000u);
            auto* pxChild = static_cast<ChildAttachment*>(pxCopy);
            EXPECT_TRUE(pxChild->m_bOwnsChild);
            EXPECT_NE(pxChild->m_pxChild, &xKept);
            EXPECT_NE(pxChild->m_pxChild, pxGoes);
            EXPECT_EQ(pxChild->m_pxChild->m_pxParent, &xCopy);
        }
        EXPECT_EQ(iCopies, 2);
        ASSERT_NE(xCopy.GetAttachmentByID(3), nullptr);
        EXPECT_NE(xCopy.GetAttachmentByID(3)->GetAttachedAnimation(), &xPin);
    }
    EXPECT_EQ(iDeleted, 0);
    delete pxBody;
    EXPECT_EQ(iDeleted, 1);
    EXPECT_EQ(xKept.m_pxParent, nullptr);
    EXPECT_EQ(xPin.m_pxParent, &xKept);
}

TEST_F(Attachments, PlacesFollowTheMarkerAndTheCacheRules)
{
    Orvan_Animation xBody("body"), xHat("hat");
    xBody.m_xWorldPosition = {0, 0, 5};
    ASSERT_TRUE(xBody.LinkAnimation(&xHat, "hand", false, 1));
    Attachment* pxAttachment = xBody.GetFirstAttachment();
    Orvan_Vector_3 p;
    Orvan_Matrix_3x3 M;
    EXPECT_FALSE(pxAttachment->GetPosition(&p, &M)); // the pose was never made
    Pose(xBody);
    ASSERT_TRUE(pxAttachment->GetPosition(&p, &M));
    ExpectVector(p, {1, 2, 0});
    ASSERT_TRUE(pxAttachment->GetWorldRelativePosition(&p, &M));
    ExpectVector(p, {1, 2, 5});
    ExpectMatrix(M, MatrixOf(QUARTER_Z));

    // A fixed world orientation stays whatever the parent does; the position follows.
    pxAttachment->SetWorldRelativeOrientation(I);
    xBody.m_xWorldOrientation = QUARTER_Z;
    ASSERT_TRUE(pxAttachment->GetWorldRelativePosition(&p, &M));
    ExpectMatrix(M, IDENTITY);
    ExpectVector(p, {-2, 1, 5});

    // The child's own root movement carries it, in the marker's frame.
    Orvan_Hierarchy_Tween& rxChildPose = xHat.GetTweenStore();
    ASSERT_TRUE(rxChildPose.SetNumberOfBones(2));
    rxChildPose.BlendMovementOffset({1, 0, 0}, I, 1.0f);
    xHat.m_uBoundingBoxStamp = xHat.m_uUpdateTimerFrameStamp;
    pxAttachment->m_uFlags &= ~Attachment::FLAG_FIXED_ORIENTATION;
    xBody.IncrementUpdateTimerFrameStamp(); // a new pose: every cache is stale
    xBody.UpdateBoneData(1, 2);
    ASSERT_TRUE(pxAttachment->GetParentRelativePosition(&p, nullptr));
    ExpectVector(p, {1, 3, 0});

    // Spheres grow only for what lies outside them.
    Orvan_Vector_3 xCentre{0, 0, 0};
    float fRadius = 10.0f;
    xHat.m_xBoundingSphereCentre = {1, 0, 0};
    xHat.m_fBoundingSphereRadius = 1.0f;
    pxAttachment->UpdateBoundingSphere(xCentre, fRadius);
    EXPECT_EQ(fRadius, 10.0f);
    xHat.m_xBoundingSphereCentre = {20, 0, 0};
    pxAttachment->UpdateBoundingSphere(xCentre, fRadius);
    ExpectVector(xCentre, {10, 0, 0});
    EXPECT_FLOAT_EQ(fRadius, 15.5f);

    // The hidden bit lives in the forced render flags; an attachment out of
    // its parent's list is not taken out of it again.
    pxAttachment->SetHidden(true);
    EXPECT_EQ(pxAttachment->m_uRenderFlagsSet, Attachment::RENDER_HIDDEN);
    ChildAttachment xStray(&xHat, false);
    xStray.m_pxParent = &xBody;
    xStray.UnlinkAttachment();
    EXPECT_EQ(xBody.GetFirstAttachment(), pxAttachment);
    EXPECT_EQ(xHat.m_pxParent, &xBody);
    xStray.m_pxParent = nullptr;
}

TEST_F(Attachments, BoneOffsetsAndStickyChildren)
{
    Orvan_Animation xBody("body"), xPin("pin");
    Pose(xBody);
    // A model-frame place kept relative to bone 2.
    ASSERT_TRUE(xBody.LinkAnimation_BoneRelativeObjectSpace(&xPin, {1, 3, 0}, I, 2, false, 4));
    auto* pxOffset = static_cast<Orvan_AnimationAttachment_BoneRelativeAnimation*>(xBody.GetFirstAttachment());
    ExpectVector(pxOffset->GetBoneRelativePosition(), {2, 0, 0});
    EXPECT_EQ(pxOffset->GetBoneID(), 2);
    EXPECT_FALSE(pxOffset->m_uFlags & Attachment::FLAG_RAY_TESTED);
    Orvan_Vector_3 p;
    Orvan_Matrix_3x3 M;
    ASSERT_TRUE(pxOffset->GetParentRelativePosition(&p, &M));
    ExpectVector(p, {1, 3, 0});
    ExpectMatrix(M, IDENTITY);
    EXPECT_FALSE(xBody.LinkAnimation_BoneRelativeObjectSpace(&xPin, {0, 0, 0}, I, 3, false, 5));
    EXPECT_TRUE(xBody.UnlinkAnimation(&xPin));

    // Sticky: the pin's point one above its root stays on the body's top marker.
    Orvan_Animation xStuck("pin");
    xStuck.m_xWorldPosition = {5, 0, 0};
    Pose(xStuck);
    auto* pxSticky = new Orvan_AnimationAttachment_Sticky(&xStuck, false, 0, {5, 1, 0});
    ASSERT_TRUE(pxSticky->LinkAttachment(&xBody, "top", true));
    xBody.UpdateTimers(0.0f, true);
    EXPECT_EQ(pxSticky->m_uBoneAndState & 0xC000u, 0xC000u);
    ExpectVector(pxSticky->m_xStickyPoint, {0, 1, 0});
    ASSERT_TRUE(pxSticky->GetParentRelativePosition(&p, nullptr));
    ExpectVector(p, {0, 4, 0});
    // A clone is a plain child model at the marker.
    Orvan_Animation xCopy(&xBody);
    EXPECT_EQ(dynamic_cast<Orvan_AnimationAttachment_Sticky*>(xCopy.GetFirstAttachment()), nullptr);

    // A next time step of 0 makes one update of the child stand still.
    pxSticky->SetNextTimeStep(0.0f);
    xStuck.m_xTextureAnimationController.m_fSpeed = 1.0f;
    xBody.UpdateTimers(0.5f, true);
    EXPECT_EQ(xStuck.m_xTextureAnimationController.m_fTime, 0.0f);
    xBody.UpdateTimers(0.5f, true);
    EXPECT_EQ(xStuck.m_xTextureAnimationController.m_fTime, 0.5f);
}

namespace
{
// An effect that is not an entity effect: it keeps the place it is given.
class LooseEffect : public Orvan_PFX_Effect
{
public:
    LooseEffect() : Orvan_PFX_Effect(0x000F) {}
    void Render() override {}
    void Update() override {}
    void SetPosition(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3&, bool) override { m_xAt = xPosition; }
    Orvan_Vector_3 m_xAt{0.0f, 0.0f, 0.0f};
};
} // namespace

TEST_F(Attachments, ParticleEffectsAndCoronas)
{
    Orvan_PFX_System::Initialise();
    PfxTest::LoadPlainEffect(Hash("embers"));
    Orvan_Animation xBody("body");
    Orvan_PFX_Handler& rxEffects = Orvan_PFX_System::s_xHandler;
    const u32 uEffect = Orvan_PFX_Entity_Effect::Create(
        {0, 0, 0}, PfxTest::IDENTITY, Hash("embers"), nullptr, 0x000F | Orvan_PFX_Effect::FLAG_CREATE_STOPPED);
    Orvan_PFX_Entity_Effect* pxEffect = rxEffects.GetEntityEffect(uEffect);
    ASSERT_NE(pxEffect, nullptr);
    LooseEffect* pxLoose = new LooseEffect;
    const u32 uLoose = pxLoose->GetID();

    auto* pxMarker = new Orvan_AnimationAttachment_PFX(uEffect, true);
    pxMarker->m_xEffect.m_uEffectFlags |= Orvan_AttachedEffect::START_AT_NEXT_UPDATE;
    ASSERT_TRUE(pxMarker->LinkAttachment(&xBody, "hand", true));
    xBody.UpdateTimers(0.1f, true);
    EXPECT_EQ(pxEffect->m_iState, Orvan_PFX_Effect::STATE_STOPPED); // no place before the pose is made
    Pose(xBody);
    xBody.UpdateTimers(0.1f, true);
    xBody.UpdateTimers(0.1f, true);
    EXPECT_EQ(pxEffect->m_iState, Orvan_PFX_Effect::STATE_RUNNING);
    ExpectVector(pxEffect->GetPosition(), {1, 2, 0});

    // Only entity effects at markers; any effect at a bone offset.
    auto* pxWrongKind = new Orvan_AnimationAttachment_PFX(uLoose, false);
    auto* pxOnBone = new Orvan_AnimationAttachment_BoneRelativePFX(uLoose, false);
    EXPECT_TRUE(pxWrongKind->NeedsDeleting());
    EXPECT_FALSE(pxOnBone->NeedsDeleting());
    delete pxWrongKind;
    ASSERT_TRUE(pxOnBone->LinkAttachment_BoneRelative(&xBody, {0, 0, 1}, I, 0, true));
    xBody.UpdateTimers(0.1f, true);
    ExpectVector(pxLoose->m_xAt, {0, 0, 1});

    // Two copies move one effect; deleting one with the destroy bit ends it.
    Orvan_Animation xCopy(&xBody);
    auto* pxCopied = static_cast<Orvan_AnimationAttachment_PFX*>(xCopy.GetAttachmentFromMarkerIndex(0));
    ASSERT_NE(pxCopied, nullptr);
    EXPECT_EQ(pxCopied->GetEffectID(), uEffect);
    EXPECT_EQ(pxCopied->m_xEffect.m_uEffectFlags, Orvan_AttachedEffect::DELETE_WHEN_GONE);
    pxCopied->UnlinkAttachment(true);
    EXPECT_EQ(pxEffect->m_iState, Orvan_PFX_Effect::STATE_FINISHED);
    // Once its pass has destroyed the effect, the parent's update deletes its attachment.
    Orvan_PFX_System::Render(ORVAN_PFX_RENDER_TYPE_WORLD);
    xBody.UpdateTimers(0.1f, true);
    EXPECT_EQ(xBody.GetAttachmentFromMarkerIndex(0), nullptr);
    EXPECT_EQ(xBody.GetFirstAttachment(), pxOnBone);
    // An effect the attachment cannot make asks for its deletion at once.
    Orvan_AnimationAttachment_PFX xUnmade(Hash("sparks"), static_cast<unsigned short>(0));
    EXPECT_EQ(xUnmade.GetEffectID(), 0u);
    EXPECT_TRUE(xUnmade.NeedsDeleting());
    Orvan_PFX_System::Shutdown();

    // Coronas: placed and turned each draw, their own copy for a clone.
    Orvan_Corona_Handler& rxCoronas = Orvan_Corona_System::s_xHandler;
    const int iCorona = rxCoronas.CreateCorona();
    auto* pxCorona = new Orvan_AnimationAttachment_Corona(iCorona, true);
    ASSERT_TRUE(pxCorona->LinkAttachment(&xBody, "hand", true));
    pxCorona->Render(0u);
    const Orvan_Corona* pxPlaced = rxCoronas.GetCorona(iCorona);
    ExpectVector(pxPlaced->m_xPosition, {1, 2, 0});
    ExpectVector(pxPlaced->m_xDirection, {0, 0, 1});
    EXPECT_TRUE(pxPlaced->m_uFlags & Orvan_Corona::FLAG_PLACED);
    {
        Orvan_Animation xWithCorona(&xBody);
        auto* pxCopy = static_cast<Orvan_AnimationAttachment_Corona*>(xWithCorona.GetAttachmentFromMarkerIndex(0));
        ASSERT_NE(pxCopy, nullptr);
        EXPECT_NE(pxCopy->m_iCorona, iCorona);
        EXPECT_NE(rxCoronas.GetCorona(pxCopy->m_iCorona), nullptr);
    }
    pxCorona->OnParentDeletion();
    EXPECT_EQ(pxCorona->m_iCorona, -1);
    EXPECT_EQ(rxCoronas.GetCorona(iCorona), nullptr);
    rxCoronas.DestroyAllCoronas();
}

TEST_F(Attachments, RaysMeetBonesSpheresAndAttachedModels)
{
    Orvan_Animation xBody("body"), xHat("hat");
    Orvan_LOS_InputData xRay({1, 0.5f, 5}, {0, 0, -1}, 999, 100.0f);
    Orvan_LOS_OutputData xOut;
    xOut.m_fFraction = 100.0f;
    // Before the pose: one sphere of the skin's radius, lowered by bone 0's box.
    Orvan_LOS_InputData xDown({0, -10, 0}, {0, 1, 0}, 999, 100.0f);
    ASSERT_TRUE(xBody.LOSTest({0, 0, 0}, IDENTITY, &xDown, &xOut));
    EXPECT_EQ(xOut.m_iBoneIndex, -1);
    EXPECT_NEAR(xOut.m_fFraction, 10.0f - 1.0f - xBody.GetSkin()->m_fRadius, 1e-4f);

    Pose(xBody);
    xOut = Orvan_LOS_OutputData();
    xOut.m_fFraction = 100.0f;
    ASSERT_TRUE(xBody.LOSTest({0, 0, 0}, IDENTITY, &xRay, &xOut));
    EXPECT_EQ(xOut.m_iBoneIndex, 1);
    EXPECT_NEAR(xOut.m_fFraction, 4.9f, 1e-5f);
    ExpectVector(xOut.m_xNormal, {0, 0, 1});
    // Scaled boxes.
    xRay.m_uOptions = Orvan_LOS_InputData::OPTION_SCALED_BONE_BOXES;
    xRay.m_xBoneBoxScale = {1, 1, 2};
    xOut.m_fFraction = 100.0f;
    ASSERT_TRUE(xBody.LOSTest({0, 0, 0}, IDENTITY, &xRay, &xOut));
    EXPECT_NEAR(xOut.m_fFraction, 4.8f, 1e-5f);
    // The sphere alone.
    xRay.m_uOptions = Orvan_LOS_InputData::OPTION_SPHERES_ONLY;
    xOut.m_fFraction = 100.0f;
    ASSERT_TRUE(xBody.LOSTest({0, 0, 0}, IDENTITY, &xRay, &xOut));
    EXPECT_EQ(xOut.m_iBoneIndex, -1);
    EXPECT_LT(xOut.m_fFraction, 4.9f);

    // A ray past the body's own sphere still meets the model on its hand.
    ASSERT_TRUE(xBody.LinkAnimation(&xHat, "hand", false, 6));
    Pose(xHat);
    xHat.UpdateBoundingBox({1, 2, 0}, MatrixOf(QUARTER_Z));
    xBody.m_fBoundingSphereRadius = 0.1f;
    Orvan_LOS_InputData xAtHat({0.9f, 2.1f, 5}, {0, 0, -1}, 999, 100.0f);
    xOut = Orvan_LOS_OutputData();
    xOut.m_fFraction = 100.0f;
    ASSERT_TRUE(xBody.LOSTest({0, 0, 0}, IDENTITY, &xAtHat, &xOut));
    EXPECT_EQ(xOut.m_iBoneIndex, 2);
    EXPECT_EQ(xOut.m_iAttachmentID, 6);
    EXPECT_NEAR(xOut.m_fFraction, 4.8f, 1e-5f);
}
