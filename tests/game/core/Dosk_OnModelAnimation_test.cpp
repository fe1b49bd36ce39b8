// The characters' posable model, the effect attachment and the on-model
// animation: posing tables, effects moved and started at their marker, the
// angles from which a camera sees the head, the hair's weights, eyelids and
// eyelashes, and view copies that stop none of the model's effects.
#include "game/core/Dosk_OnModelAnimation_System.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/animation/Orvan_AnimationBlend.h"
#include "engine/animation/Orvan_AnimationController.h"
#include "engine/animation/Orvan_Hierarchy_Tween.h"
#include "engine/particles/Orvan_PFX_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/render/Orvan_Camera.h"
#include "game/core/Dosk_Animation_Posable.h"
#include "game/core/Dosk_AnimationAttachment_PFX.h"
#include "game/render/Dosk_PFX_Effect.h"
#include "tests/engine/animation/AnimationTestSupport.h"

namespace
{
using OnModel = Dosk_OnModelAnimation_System;
constexpr float PI = 3.14159265f;
const Orvan_Matrix_3x3 I{1, 0, 0, 0, 1, 0, 0, 0, 1};

// n bones in a chain, each one unit above its parent; markers as named.
void LoadSkin(const char* pszName, u32 n, std::vector<std::string> xMarkers = {})
{
    HierarchyWriter::Skin k;
    k.xName = pszName;
    for (u32 i = 0; i < n; ++i)
    {
        k.xParents.push_back(i == 0 ? 0 : i - 1);
        k.xFrames.push_back({{0, i == 0 ? 0.0f : -1.0f, 0}, {0, 0, 0, 1}});
    }
    ASSERT_EQ(AddSkinChunk(k), 1);
    if (xMarkers.empty())
        return;
    std::vector<HierarchyWriter::Marker> xPoints;
    for (const std::string& x : xMarkers)
        xPoints.push_back({{0, -0.5f, 0.2f}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, n - 1, x});
    ChunkFileWriter w;
    HierarchyWriter::AddMarkers(w, pszName, xPoints);
    ASSERT_EQ(ProcessChunk<Orvan_Chunk_Hierarchy_MarkerPoints>(w), 1);
}

void ExpectQuat(const Orvan_Quat& a, const Orvan_Quat& b, const char* pszWhat)
{
    // q and -q are one rotation.
    const float s = (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, s * b.x, 1e-5f) << pszWhat;
    EXPECT_NEAR(a.y, s * b.y, 1e-5f) << pszWhat;
    EXPECT_NEAR(a.z, s * b.z, 1e-5f) << pszWhat;
    EXPECT_NEAR(a.w, s * b.w, 1e-5f) << pszWhat;
}

Orvan_Quat About(const Orvan_Vector_3& xAxis, float fAngle)
{
    const float s = std::sin(0.5f * fAngle);
    return {xAxis.x * s, xAxis.y * s, xAxis.z * s, std::cos(0.5f * fAngle)};
}

// An effect that records where it was put and how often it was started.
class RecordingEffect : public Orvan_PFX_Effect
{
public:
    RecordingEffect() : Orvan_PFX_Effect(0x000F) {}
    void Render() override {}
    void Update() override {}
    void SetPosition(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3&, bool) override { m_xAt = xPosition; }
    void Start() override { ++m_iStarts; }
    Orvan_Vector_3 m_xAt{0.0f, 0.0f, 0.0f};
    int m_iStarts = 0;
};

using GamePosing = AnimationTest;
} // namespace

TEST_F(GamePosing, TheLayoutFollowsTheBoneCount)
{
    struct Case
    {
        const char* pszWhat;
        u32 uBones;
        Orvan_Vector_3 xHip, xHead;
        // Bone and its expected parent-relative turn.
        std::vector<std::pair<u32, Orvan_Quat>> xExpected;
    };
    const Orvan_Vector_3 Y(0, 1, 0), X(1, 0, 0), Z(0, 0, 1);
    const Case axCases[] = {
        {"8 bones: nothing posed", 8, {0.3f, 0.4f, 0}, {0.5f, 0.6f, 0}, {{4, {0, 0, 0, 1}}, {7, {0, 0, 0, 1}}}},
        {"9 bones: bone 4 takes the head", 9, {0.3f, 0.4f, 0}, {0, 0.6f, 0}, {{4, About(Y, 0.6f)}, {5, {0, 0, 0, 1}}}},
        {"hip yaw: half on each spine bone", 12, {0, PI / 2, 0}, {0, 0, 0},
         {{4, About(Y, PI / 4)}, {5, About(Y, PI / 4)}, {9, {0, 0, 0, 1}}}},
        {"hip pitch: half on each spine bone", 12, {PI / 2, 0, 0}, {0, 0, 0},
         {{4, About(X, PI / 4)}, {5, About(X, PI / 4)}}},
        // Yaw first, then the pitch about the yawed axis (0, 0, -1), which in
        // bone 4's own frame is the model axis turned back by its yaw.
        {"hip pitch after a quarter yaw", 12, {0.2f, PI / 2, 0}, {0, 0, 0},
         {{4, About(Z, -0.1f) * About(Y, PI / 4)}}},
        {"no hip: the head bone turns about the model's Y", 10, {0, 0, 0}, {0, 0.3f, 0}, {{9, About(Y, 0.3f)}}},
        {"no angles: nothing turns", 12, {0, 0, 0}, {0, 0, 0}, {{4, {0, 0, 0, 1}}, {9, {0, 0, 0, 1}}}},
    };
    int iSkin = 0;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        const std::string xName = "posed" + std::to_string(iSkin++);
        LoadSkin(xName.c_str(), c.uBones);
        Dosk_Animation_Posable xModel(xName.c_str());
        Orvan_Hierarchy_Tween& rxTween = xModel.GetTweenStore();
        ASSERT_TRUE(rxTween.SetNumberOfBones(c.uBones));
        for (u32 b = 0; b < c.uBones; ++b)
            rxTween.GetBoneData(b)->SetOrientation(Orvan_Quat(0, 0, 0, 1));
        xModel.SetHipOrient(c.xHip);
        xModel.SetHeadOrient(c.xHead);
        xModel.UpdatePosableBones();
        EXPECT_EQ(xModel.GetPosableBoneIndexArray(), nullptr);
        for (const auto& [uBone, xTurn] : c.xExpected)
            ExpectQuat(rxTween.GetBoneData(uBone)->m_xOrientation, xTurn, ("bone " + std::to_string(uBone)).c_str());
    }
    // The head takes the head angles about the model's axes whatever the
    // hip did below it: along its chain it ends turned by the head's yaw
    // after the whole hip pitch.
    LoadSkin("tall", 10);
    Dosk_Animation_Posable xModel("tall");
    Orvan_Hierarchy_Tween& rxTween = xModel.GetTweenStore();
    ASSERT_TRUE(rxTween.SetNumberOfBones(10));
    for (u32 b = 0; b < 10; ++b)
        rxTween.GetBoneData(b)->SetOrientation(Orvan_Quat(0, 0, 0, 1));
    xModel.SetHipOrient({0.4f, 0, 0});
    xModel.SetHeadOrient({0, 0.3f, 0});
    xModel.UpdatePosableBones();
    Orvan_Quat xChain(0, 0, 0, 1);
    for (u32 b : {0u, 1u, 4u, 5u, 8u, 9u})
        xChain = xChain * rxTween.GetBoneData(b)->m_xOrientation;
    ExpectQuat(xChain, About(Y, 0.3f) * About(X, 0.4f), "the head along its chain");
}

TEST_F(GamePosing, EffectAttachmentsMoveStartStopAndClone)
{
    Orvan_PFX_System::Initialise();
    LoadSkin("holder", 2, {"hand"});
    Orvan_Animation xBody("holder");
    RecordingEffect* pxEffect = new RecordingEffect;
    const u32 uEffect = pxEffect->GetID();

    // Wrapped without ownership: deleted once the effect is gone, never stopped by it.
    auto* pxWrapped = new Dosk_AnimationAttachment_PFX(uEffect, false);
    EXPECT_EQ(pxWrapped->GetPFXFlags(), Dosk_AnimationAttachment_PFX::PFX_DELETE_WHEN_GONE);
    EXPECT_FALSE(pxWrapped->NeedsDeleting());
    ASSERT_TRUE(pxWrapped->LinkAttachment(&xBody, "hand", true));
    pxWrapped->SetID(50016);
    Orvan_Vector_3 xHand;
    ASSERT_TRUE(xBody.GetMarkerLocationFromHash(Orvan_GetHashID("hand"), &xHand, nullptr, true, -1));
    xBody.Render({0, 0, 0}, I, 0x02000000u);
    EXPECT_EQ(pxEffect->m_iStarts, 0) << "a wrapped effect is not started";
    EXPECT_NEAR(pxEffect->m_xAt.y, -1.5f, 1e-5f) << "moved to the marker at each draw";

    // An owning one; and one made from a template that does not exist.
    auto* pxStarting = new Dosk_AnimationAttachment_PFX(uEffect, true);
    ASSERT_TRUE(pxStarting->LinkAttachment(&xBody, "hand", true));
    pxStarting->SetID(50069);
    auto* pxMade = new Dosk_AnimationAttachment_PFX(0x1234u, static_cast<unsigned short>(0));
    EXPECT_EQ(pxMade->GetEffectID(), 0u) << "no template: no effect";
    EXPECT_EQ(pxMade->GetPFXFlags(), Dosk_AnimationAttachment_PFX::PFX_DELETE_WHEN_GONE |
                                         Dosk_AnimationAttachment_PFX::PFX_START_AT_NEXT_DRAW);
    EXPECT_TRUE(pxMade->NeedsDeleting());
    delete pxMade;

    // A view copy's clones share the effect, never start it, and after the
    // safeguard stop nothing of the model's when they go.
    Dosk_Animation_Posable xCopy("holder");
    auto* pxSafeguarded = new Dosk_AnimationAttachment_PFX(uEffect, true);
    ASSERT_TRUE(pxSafeguarded->LinkAttachment(&xBody, "hand", true));
    pxSafeguarded->SetID(50009);
    xCopy.Copy(&xBody, true, true, true);
    OnModel::SafeguardPFX(&xCopy);
    int iCount = 0;
    for (const Orvan_AnimationAttachment* p = xCopy.GetFirstAttachment(); p != nullptr; p = p->m_pxNext, ++iCount)
    {
        const auto* pxClone = dynamic_cast<const Dosk_AnimationAttachment_PFX*>(p);
        ASSERT_NE(pxClone, nullptr);
        EXPECT_EQ(pxClone->GetEffectID(), uEffect);
        EXPECT_EQ(pxClone->GetPFXFlags(), Dosk_AnimationAttachment_PFX::PFX_DELETE_WHEN_GONE);
        // 50009 is made safe; 50016 and 50069 are not on the list.
        EXPECT_EQ((p->m_uFlags & Orvan_AnimationAttachment::FLAG_DESTROY_PAYLOAD) != 0, p->GetID() != 50009)
            << p->GetID();
    }
    EXPECT_EQ(iCount, 3);
    xCopy.Copy(&xBody, true, true, false);
    EXPECT_EQ(pxEffect->m_iState, Orvan_PFX_Effect::STATE_FINISHED) << "the clones of 50016 and 50069 own it";
    pxEffect->m_iState = Orvan_PFX_Effect::STATE_RUNNING;
    // The owning attachment stops the effect as it goes; then the wrapped
    // one asks to go once the effect has gone.
    pxStarting->UnlinkAttachment(true);
    EXPECT_EQ(pxEffect->m_iState, Orvan_PFX_Effect::STATE_FINISHED);
    Orvan_PFX_System::Shutdown();
    EXPECT_TRUE(pxWrapped->NeedsDeleting());
}

TEST_F(GamePosing, AParticleObjectHangsAtItsMarkerOrNotAtAll)
{
    Orvan_PFX_System::Initialise();
    LoadSkin("beaded", 2, {"neck"});
    Orvan_Animation xBody("beaded");
    const Orvan_Vector_3 axBeads[2] = {{0, -0.1f, 0}, {0, -0.2f, 0}};
    // Early in a run and late, when ids no longer fit a signed int.
    for (const u32 uFirst : {1u, 0x80000000u})
    {
        Orvan_PFX_System::s_uNextEffectID = uFirst;
        const int iAttachment = uFirst == 1u ? 50019 : 50022;
        const u32 uHung = Dosk_AnimationAttachment_PFX::AttachParticleObject(
            &xBody, axBeads, 2, 0x1234u, Orvan_GetHashID("neck"), iAttachment, 0x125Du);
        ASSERT_EQ(uHung, uFirst);
        const auto* pxHung = dynamic_cast<const Dosk_AnimationAttachment_PFX*>(xBody.GetAttachmentByID(iAttachment));
        ASSERT_NE(pxHung, nullptr);
        EXPECT_EQ(pxHung->GetEffectID(), uHung);
        const auto* pxEffect = dynamic_cast<const Dosk_PFX_Effect*>(Orvan_PFX_System::s_xHandler.GetEffect(uHung));
        ASSERT_NE(pxEffect, nullptr);
        EXPECT_EQ(pxEffect->m_uOutlineID, 0x125Du);
    }

    // No such marker or no model: nothing hangs.
    const u32 uLost = Dosk_AnimationAttachment_PFX::AttachParticleObject(&xBody, axBeads, 2, 0x1234u,
                                                                         Orvan_GetHashID("wrist"), 50020);
    EXPECT_EQ(uLost, ORVAN_PFX_ID_NONE);
    EXPECT_EQ(xBody.GetAttachmentByID(50020), nullptr);
    EXPECT_EQ(Dosk_AnimationAttachment_PFX::AttachParticleObject(nullptr, axBeads, 2, 0x1234u, 0, 50021),
              ORVAN_PFX_ID_NONE);
    Orvan_PFX_System::Shutdown();
}

TEST(OnModelAnimation, CameraAnglesRoundTheHead)
{
    struct Case
    {
        Orvan_Vector_3 l;
        float fPitch, fYaw;
    };
    const float r = 0.5f * std::sqrt(3.0f);
    const Case axCases[] = {
        {{0, 0, 5}, 0, 0},     {{0, 0, -5}, 0, PI},      {{5, 0, 0}, 0, PI / 2},  {{0, -r, 0.5f}, PI / 3, 0},
        {{0, -1, 0}, PI / 2, 0}, {{0, 1, 0}, -PI / 2, -PI}, {{0, 0, 0}, 0, 0},
    };
    for (const Case& c : axCases)
    {
        const Orvan_Euler_3 a = OnModel::AnglesFromDirection(c.l);
        EXPECT_NEAR(a.x, c.fPitch, 1e-5f) << c.l.x << " " << c.l.y << " " << c.l.z;
        EXPECT_NEAR(std::fabs(a.y), std::fabs(c.fYaw), 1e-5f) << c.l.x << " " << c.l.y << " " << c.l.z;
    }
}

TEST(OnModelAnimation, HairProportionsFollowPitchAndYaw)
{
    struct Case
    {
        float fPitch, fYaw; // yaw as a fraction of a turn
        float fLevel, fMiddle, fNegNear, fNegFar, fPosNear, fPosFar;
    };
    const Case axCases[] = {
        {-PI / 4, 0.1f, 0, 1, 1, 0, 0, 0},
        {-PI / 6, 0.1f, 1.0f / 3, 2.0f / 3, 2.0f / 3, 0, 0, 0},
        {PI / 2, 0.5f, 0, 0, 0, 0, 1, 1},
        {PI / 2, 0.4f, 0, 0, 0, 0, 1, 1},
        {5 * PI / 16, 0.5f, 0, 0.75f, 0, 0, 1, 0},
        {5 * PI / 16, 0.2f, 0, 0.75f, 0, 0, 1, 0.25f},
        {-5 * PI / 16, 0.6f, 0, 0.75f, 1, 0.25f, 0, 0},
        {-5 * PI / 16, 0.0f, 0, 0.75f, 1, 0.0f, 0, 0},
        {0, 0.3f, 1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.fPitch << " " << c.fYaw);
        float y, l, m, nf, nn, pn, pf;
        OnModel::CalculateHairProportions(Orvan_Euler_3(c.fPitch, c.fYaw * 2 * PI, 0), y, l, m, nf, nn, pn, pf);
        EXPECT_NEAR(y, c.fYaw, 1e-5f);
        EXPECT_NEAR(l, c.fLevel, 1e-5f);
        EXPECT_NEAR(m, c.fMiddle, 1e-5f);
        EXPECT_NEAR(nn, c.fNegNear, 1e-5f);
        EXPECT_NEAR(nf, c.fNegFar, 1e-5f);
        EXPECT_NEAR(pn, c.fPosNear, 1e-5f);
        EXPECT_NEAR(pf, c.fPosFar, 1e-5f);
    }
}

TEST_F(GamePosing, TheOnModelControllerFollowsTheCameraAndEyesBlink)
{
    LoadSkin("face", 3, {"head", "l_eyelid", "r_eyelid"});
    LoadSkin("lid", 1);
    HierarchyWriter::Anim a;
    a.xName = "turn";
    a.uBones = 3;
    HierarchyWriter::Track t;
    t.xKeys = {{{0, 0, 0, 1}, 0.0f}};
    t.xPositions = {{0, 0, 0}};
    a.xTracks = {t, t, t};
    ASSERT_EQ(AddAnimChunk(a), 1);
    Dosk_Animation_Posable xModel("face");
    const u32 uTurn = Orvan_GetHashID("turn");
    // A base animation first: the on-model controller then has a blend.
    ASSERT_NE(xModel.CreateControllerAnimation(77, 1, 5, uTurn, new Orvan_AnimationBlend(1.0f), nullptr), nullptr);
    EXPECT_FALSE(OnModel::InitOnModelAnim(&xModel, Orvan_GetHashID("absent"), 0, 5, nullptr));
    Orvan_Animation* pxViewCopy = nullptr;
    ASSERT_TRUE(OnModel::InitOnModelAnim(&xModel, uTurn, 0, 5, &pxViewCopy));
    ASSERT_NE(pxViewCopy, nullptr);
    EXPECT_EQ(pxViewCopy->m_uEntityGUID, 5u);
    Orvan_AnimationController_Animation* pxController = xModel.GetControllerAnimationFromHash(uTurn);
    ASSERT_NE(pxController, nullptr);

    // One camera: the model alone; the camera at the head's side (its +x)
    // looks along -x: a quarter turn round the head.
    Orvan_Camera::SetNumberOfCameras(1);
    Orvan_Camera::SetCameraIndex(0);
    xModel.m_xWorldPosition = {0, 0, 0};
    xModel.m_xWorldOrientation = Orvan_Quat(0, 0, 0, 1);
    Orvan_Vector_3 P;
    ASSERT_TRUE(xModel.GetMarkerLocationFromHash(OnModel::MARKER_HEAD, &P, nullptr, true, -1));
    Orvan_Camera::SetPosition(P - Orvan_Vector_3(4, 0, 0));
    OnModel::UpdateOnModelAnim(&xModel, uTurn, pxViewCopy, -1, nullptr);
    EXPECT_NEAR(pxController->GetAdjustedAnimPlayed(), 0.25f, 1e-4f);
    ASSERT_NE(pxController->GetBlendToPreviousController(), nullptr);
    EXPECT_NEAR(pxController->GetBlendToPreviousController()->GetWeight(), 1.0f, 1e-5f);
    EXPECT_EQ(pxViewCopy->GetControllerAnimationFromHash(uTurn), nullptr) << "not refreshed with one camera";

    // Eyelids shown to close the eyes, the eyelashes hidden, and back.
    xModel.m_uProjectData = 0x2A7; // line id 0xA7, fading
    ASSERT_TRUE(OnModel::AttachEyelids(&xModel, Orvan_GetHashID("lid"), Orvan_GetHashID("lid"), 50000, 50001));
    OnModel::AttachEyelashes(&xModel, Orvan_GetHashID("lid"), 50008);
    ASSERT_NE(xModel.GetAttachmentByID(50008), nullptr);
    // Eyelids and eyelashes carry the model's line id and flags: no outline
    // is drawn between them and the face.
    for (int iID : {50000, 50001, 50008})
        EXPECT_EQ(xModel.GetAttachmentByID(iID)->GetAttachedAnimation()->m_uProjectData, xModel.m_uProjectData) << iID;
    auto Hidden = [&](int iID) { return xModel.GetAttachmentByID(iID)->IsHidden(); };
    xModel.m_iTextureOverride = 7;
    OnModel::CloseEyes(&xModel);
    EXPECT_FALSE(Hidden(50000));
    EXPECT_FALSE(Hidden(50001));
    EXPECT_TRUE(Hidden(50008));
    EXPECT_EQ(xModel.GetAttachmentByID(50000)->GetAttachedAnimation()->m_iTextureOverride, 7);
    OnModel::OpenEyes(&xModel);
    EXPECT_TRUE(Hidden(50000));
    EXPECT_FALSE(Hidden(50008));
    // Without the blueprint forced expressions change nothing at all.
    unsigned int uLeft = 0, uRight = 0;
    EXPECT_TRUE(OnModel::UpdateForcedEyeAttachments(&xModel, uLeft, uRight, true, false, 0x80, 0xBAD));
    EXPECT_EQ(uLeft, 0u);
    EXPECT_TRUE(Hidden(50000));

    // Two cameras: the view copy is refreshed from the model and driven by
    // camera 1, which sees the head from its back (its -z side is the
    // camera's side when the head looks along +z): half a turn.
    Orvan_Camera::SetNumberOfCameras(2);
    Orvan_Camera::SetCameraIndex(1);
    Orvan_Camera::SetPosition(P + Orvan_Vector_3(0, 0, 4));
    OnModel::UpdateOnModelAnim(&xModel, uTurn, pxViewCopy, -1, nullptr);
    EXPECT_EQ(Orvan_Camera::GetCameraIndex(), 1u) << "the last camera stays current";
    const Orvan_AnimationController_Animation* pxCopied = pxViewCopy->GetControllerAnimationFromHash(uTurn);
    ASSERT_NE(pxCopied, nullptr);
    EXPECT_NEAR(pxCopied->GetAdjustedAnimPlayed(), 0.5f, 1e-4f);
    EXPECT_NE(pxViewCopy->GetAttachmentByID(50008), nullptr) << "the copy carries clones of the eyelids";
    Orvan_Camera::SetNumberOfCameras(1);
    Orvan_Camera::SetCameraIndex(0);
    delete pxViewCopy;
}
