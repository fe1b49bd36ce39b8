// Cutscene attachments: their records by kind and the chunks refused, the
// switch at the start, by events and at the end, a second model linked to
// the carrier's, and a carried actor placed at the marker and drawn by its
// carrier.
#include "engine/cutscene/Orvan_Cutscene_Attachment.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_Actor.h"
#include "engine/cutscene/Orvan_Cutscene_Event.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/support/TestDisc.h"
#include "tools/CutsceneWriter.h"

namespace
{
using Hierarchy = Orvan_Cutscene_Actor_Hierarchy;
using A = Orvan_Cutscene_Attachment;

CutsceneWriter::Attachment Carried(u32 uKind, u32 uID, const char* pszMarker = "hand")
{
    CutsceneWriter::Attachment x;
    x.uKind = uKind;
    x.uID = uID;
    x.xMarker = pszMarker;
    return x;
}

class CutsceneAttachments : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        Orvan_FileAccess::Initialise();
        Orvan_Timers::s_fGameTimeScale = 1.0f;
        ChunkFileWriter w;
        for (const char* psz : {"body", "prop"})
        {
            HierarchyWriter::Skin k;
            k.xName = psz;
            k.xParents = {0};
            k.xFrames = {{}};
            HierarchyWriter::AddSkin(w, k);
        }
        HierarchyWriter::AddMarkers(w, "body", {{{0, 1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0xFFFFFFFFu, "hand"}});
        HierarchyWriter::Anim a;
        a.xName = "idle";
        a.xTracks = {{{{{0, 0, 0, 1}, 0.0f}}, true, {{0, 0, 0}}}};
        HierarchyWriter::AddAnim(w, a);
        m_xDisc.Write("models.orvBE", w.FinishPlainFile());
        ASSERT_TRUE(LoadOrvanFile("models.orvBE"));
    }
    void TearDown() override
    {
        Orvan_Cutscene_System::Reset();
        Orvan_FileAccess::Shutdown();
        Orvan_Timers::s_fGameTime = 0.0f;
        AnimationTest::TearDown();
    }
    // The carrier "hero" (skin "body") with the attachments, a camera target
    // "box" to carry, and the events.
    Orvan_Cutscene* Load(const char* pszName, std::vector<CutsceneWriter::Attachment> xAttachments,
                         std::vector<CutsceneWriter::Event> xEvents = {}, std::optional<i32> iAnnounced = {})
    {
        CutsceneWriter::Cutscene c = CutsceneWriter::HierarchyCutscene(pszName, 0, {"body", "prop"}, {"idle"});
        CutsceneWriter::Actor& rxHero = c.xActors[0];
        rxHero.iAttachments = iAnnounced.value_or(static_cast<i32>(xAttachments.size()));
        rxHero.xAttachments = std::move(xAttachments);
        CutsceneWriter::Actor xBox;
        xBox.xName = "box";
        xBox.xTracks = rxHero.xTracks;
        c.xActors.push_back(xBox);
        c.xEvents = std::move(xEvents);
        ChunkFileWriter w;
        CutsceneWriter::AddCutscene(w, c);
        m_xDisc.Write("cut.orvBE", w.FinishPlainFile());
        LoadOrvanFile("cut.orvBE");
        return Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(Orvan_GetHashID(pszName));
    }
    static Hierarchy* Hero(const Orvan_Cutscene* p) { return static_cast<Hierarchy*>(p->GetActor(0)); }
    static void Step(Orvan_Cutscene* p, float fDeltaTime)
    {
        Orvan_Timers::s_fGameTime = fDeltaTime;
        p->Update(-1.0f);
    }
    static u32 LinkedModels(const Orvan_Animation* pxModel)
    {
        u32 n = 0;
        for (const Orvan_AnimationAttachment* a = pxModel->GetFirstAttachment(); a; a = a->m_pxNext)
            n += a->GetAttachedAnimation() ? 1 : 0;
        return n;
    }

    TestDisc m_xDisc;
};
} // namespace

TEST_F(CutsceneAttachments, RecordsByKindAndChunksRefused)
{
    CutsceneWriter::Attachment xModel = Carried(A::KIND_HIERARCHY, 7);
    xModel.iModel = 1;
    xModel.iAnimation = 0;
    CutsceneWriter::Attachment xActor = Carried(A::KIND_ACTOR, 8);
    xActor.xText = "BOX";
    CutsceneWriter::Attachment xCorona = Carried(A::KIND_CORONA, 9);
    xCorona.afCorona = {0.1f, 0.2f, 0.3f, 2.0f};
    CutsceneWriter::Attachment xEffect = Carried(A::KIND_PFX, 10);
    xEffect.uHash = 0xABCD;
    CutsceneWriter::Attachment xOld = Carried(A::KIND_ENTITY, 99);
    xOld.uVersion = 0; // no id or flags: id 0, flags 1
    xOld.uHash = 4242;
    CutsceneWriter::Attachment xOdd = Carried(6, 11);
    // Five announced: the odd kind is refused, and the shape after them finds
    // no slot.
    Orvan_Cutscene* p = Load("records", {xModel, xActor, xCorona, xEffect, xOdd, xOld, Carried(A::KIND_SHAPE, 12)}, {}, 5);
    ASSERT_NE(p, nullptr);
    Hierarchy* pxHero = Hero(p);
    ASSERT_EQ(pxHero->GetAttachmentCount(), 5);
    const auto* pxModel = dynamic_cast<const Orvan_Cutscene_Attachment_Hierarchy*>(pxHero->GetAttachment(0));
    ASSERT_NE(pxModel, nullptr);
    EXPECT_EQ(pxModel->m_iModelIndex, 1);
    EXPECT_EQ(pxModel->GetAttachmentID(), 7u);
    EXPECT_STREQ(dynamic_cast<const Orvan_Cutscene_Attachment_Actor*>(pxHero->GetAttachment(1))->m_xTargetName.GetText(),
                 "BOX");
    const auto* pxCorona = dynamic_cast<const Orvan_Cutscene_Attachment_Corona*>(pxHero->GetAttachment(2));
    ASSERT_NE(pxCorona, nullptr);
    EXPECT_FLOAT_EQ(pxCorona->m_fSize, 2.0f);
    EXPECT_EQ(pxCorona->m_iTexture, -1);
    EXPECT_EQ(dynamic_cast<const Orvan_Cutscene_Attachment_PFX*>(pxHero->GetAttachment(3))->m_uEffectHash, 0xABCDu);
    const auto* pxOld = dynamic_cast<const Orvan_Cutscene_Attachment_Entity*>(pxHero->GetAttachment(4));
    ASSERT_NE(pxOld, nullptr);
    EXPECT_EQ(pxOld->GetAttachmentID(), 0u);
    EXPECT_EQ(pxOld->m_uAttachmentFlags, 1u);
    EXPECT_EQ(pxOld->m_uEntityGUID, 4242u);
}

TEST_F(CutsceneAttachments, SwitchedAtStartByEventsAndAtTheEnd)
{
    CutsceneWriter::Attachment xModel = Carried(A::KIND_HIERARCHY, 7);
    xModel.iModel = 1;
    xModel.iAnimation = 0;
    xModel.uFlags = 0; // off at the start
    CutsceneWriter::Attachment xActor = Carried(A::KIND_ACTOR, 8);
    xActor.xText = "box";
    CutsceneWriter::Event xOn;
    xOn.uType = Orvan_Cutscene_Event::TYPE_ATTACHMENT_ON;
    xOn.xActorName = "hero";
    xOn.fTime = 1.0f;
    xOn.u0 = 7;
    CutsceneWriter::Event xControl;
    xControl.uType = Orvan_Cutscene_Event::TYPE_ATTACHMENT_CONTROL;
    xControl.xActorName = "hero";
    xControl.fTime = 2.0f;
    xControl.xPairs = {{8, 2}, {7, 0}, {99, 1}};
    Orvan_Cutscene* p = Load("switch", {xModel, xActor}, {xOn, xControl});
    ASSERT_NE(p, nullptr);
    Hierarchy* pxHero = Hero(p);
    Orvan_Cutscene_Actor* pxBox = p->GetActor(1);
    p->Initialise();
    ASSERT_NE(pxHero->GetAnimation(), nullptr);
    EXPECT_FALSE(pxHero->GetAttachment(0)->IsActive());
    EXPECT_TRUE(pxHero->GetAttachment(1)->IsActive());
    EXPECT_TRUE(pxBox->IsCarried());
    EXPECT_EQ(LinkedModels(pxHero->GetAnimation()), 0u);

    Step(p, 0.5f);
    EXPECT_FLOAT_EQ(pxBox->GetPosition().y, 1.0f) << "the box sits at the hand marker";
    Step(p, 0.75f);
    EXPECT_TRUE(pxHero->GetAttachment(0)->IsActive()) << "switched on by its event";
    EXPECT_EQ(LinkedModels(pxHero->GetAnimation()), 1u) << "the prop hangs on the carrier's model";
    Step(p, 1.0f);
    EXPECT_FALSE(pxHero->GetAttachment(1)->IsActive()) << "switched off by the control";
    EXPECT_FALSE(pxBox->IsCarried());
    EXPECT_TRUE(pxHero->GetAttachment(0)->IsActive()) << "an entry without action does nothing";

    p->Finish();
    EXPECT_FALSE(pxHero->GetAttachment(0)->IsActive());
    EXPECT_EQ(pxHero->GetAttachment(0)->GetModel(), nullptr);
}

TEST_F(CutsceneAttachments, AnActorHasOneCarrierAtATime)
{
    CutsceneWriter::Attachment xFirst = Carried(A::KIND_ACTOR, 1);
    xFirst.xText = "box";
    CutsceneWriter::Attachment xSecond = Carried(A::KIND_ACTOR, 2);
    xSecond.xText = "box";
    xSecond.uFlags = 0;
    Orvan_Cutscene* p = Load("carriers", {xFirst, xSecond});
    ASSERT_NE(p, nullptr);
    p->Initialise();
    Hierarchy* pxHero = Hero(p);
    pxHero->ActivateAttachment(2, true);
    EXPECT_FALSE(pxHero->GetAttachment(1)->IsActive()) << "the box is carried already";
    pxHero->ActivateAttachment(1, false);
    pxHero->ActivateAttachment(2, true);
    EXPECT_TRUE(pxHero->GetAttachment(1)->IsActive());
    EXPECT_TRUE(p->GetActor(1)->IsCarried());
    p->Finish();
}
