// Cutscene attachments: their records by kind and the chunks refused, the
// switch at the start, by events and at the end, a second model linked to
// the carrier's, a carried actor placed at the marker and drawn by its
// carrier, shapes handed to the shape renderer, and the flat writers of the
// cutscene's records.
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
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Shape_System.h"
#include "engine/render/Orvan_SortedRender.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/support/TestDisc.h"
#include "tools/CutsceneWriter.h"
#include "tools/ShapeWriter.h"

#include <functional>

namespace
{
using Hierarchy = Orvan_Cutscene_Actor_Hierarchy;
using A = Orvan_Cutscene_Attachment;

// Makes an attachment record with the fields common to the kinds; tests add what their kind needs.
// The id is what events and ActivateAttachment use to address it, and "hand" is the marker that
// SetUp gives to the skin "body".
CutsceneWriter::Attachment Carried(u32 uKind, u32 uID, const char* pszMarker = "hand")
{
    CutsceneWriter::Attachment x;
    x.uKind = uKind;
    x.uID = uID;
    x.xMarker = pszMarker;
    return x;
}

// Puts the models on the test disc before each test: the skins "body" and "prop", a marker on the
// first and the animation "idle". The cutscenes are written and loaded by the tests, which refer
// to these models by name.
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
        // The marker stands one unit above the origin with an identity matrix, so whatever hangs
        // on it is expected at (0, 1, 0).
        HierarchyWriter::AddMarkers(w, "body", {{{0, 1, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 0xFFFFFFFFu, "hand"}});
        HierarchyWriter::Anim a;
        a.xName = "idle";
        // One identity rotation and one zero position: the pose does not move the marker, and the
        // expected positions stay the same at any time.
        a.xTracks = {{{{{0, 0, 0, 1}, 0.0f}}, true, {{0, 0, 0}}}};
        HierarchyWriter::AddAnim(w, a);
        m_xDisc.Write("models.orvBE", w.FinishPlainFile());
        ASSERT_TRUE(LoadOrvanFile("models.orvBE"));
    }
    void TearDown() override
    {
        // Cutscenes go first, while the shape system and the models their actors refer to are
        // still up. The active flag and the game time are static and would otherwise carry over
        // into the next test.
        Orvan_Cutscene_System::Reset();
        Orvan_SortedRender::m_bActive = false;
        Orvan_Shape_System::Shutdown();
        Orvan_FileAccess::Shutdown();
        Orvan_Timers::s_fGameTime = 0.0f;
        AnimationTest::TearDown();
    }
    // The carrier "hero" (skin "body") with the attachments, a camera target
    // "box" to carry, and the events.
    Orvan_Cutscene* Load(const char* pszName, std::vector<CutsceneWriter::Attachment> xAttachments,
                         std::vector<CutsceneWriter::Event> xEvents = {}, std::optional<i32> iAnnounced = {})
    {
        // Actor 0 is the hero. The lists give the indices that records use: model 1 is "prop" and
        // animation 0 is "idle".
        CutsceneWriter::Cutscene c = CutsceneWriter::HierarchyCutscene(pszName, 0, {"body", "prop"}, {"idle"});
        CutsceneWriter::Actor& rxHero = c.xActors[0];
        // iAnnounced lets a test claim a count that differs from the records written. The size
        // must be read here, before the next line moves the vector away.
        rxHero.iAttachments = iAnnounced.value_or(static_cast<i32>(xAttachments.size()));
        rxHero.xAttachments = std::move(xAttachments);
        CutsceneWriter::Actor xBox;
        xBox.xName = "box";
        xBox.xTracks = rxHero.xTracks;
        // Adding an actor may move the vector's storage, so rxHero must not be used from here on;
        // its tracks were copied to the box before.
        c.xActors.push_back(xBox);
        c.xEvents = std::move(xEvents);
        ChunkFileWriter w;
        CutsceneWriter::AddCutscene(w, c);
        m_xDisc.Write("cut.orvBE", w.FinishPlainFile());
        LoadOrvanFile("cut.orvBE");
        return Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(Orvan_GetHashID(pszName));
    }
    // The cast is unchecked: actor 0 has to be the hierarchy actor, as it is in the cutscenes
    // written here.
    static Hierarchy* Hero(const Orvan_Cutscene* p) { return static_cast<Hierarchy*>(p->GetActor(0)); }
    // Advances the cutscene by fDeltaTime through the static game time. Steps add up: 0.5 and then
    // 0.75 bring it to 1.25 s.
    static void Step(Orvan_Cutscene* p, float fDeltaTime)
    {
        Orvan_Timers::s_fGameTime = fDeltaTime;
        p->Update(-1.0f);
    }
    // Counts the attachments that carry a model of their own; entries in the list without one are
    // passed over.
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
    // Upper case on purpose, unlike the actor "box": the record has to keep its text as written.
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
    // Model, actor, corona and effect take slots 0 to 3. The refused kind uses up no slot, so the
    // old entity record lands in slot 4 and fills the last of the five announced.
    ASSERT_EQ(pxHero->GetAttachmentCount(), 5);
    // The casts show that each kind made an object of its own class; a wrong class would give
    // null.
    const auto* pxModel = dynamic_cast<const Orvan_Cutscene_Attachment_Hierarchy*>(pxHero->GetAttachment(0));
    ASSERT_NE(pxModel, nullptr);
    EXPECT_EQ(pxModel->m_iModelIndex, 1);
    EXPECT_EQ(pxModel->GetAttachmentID(), 7u);
    EXPECT_STREQ(dynamic_cast<const Orvan_Cutscene_Attachment_Actor*>(pxHero->GetAttachment(1))->m_xTargetName.GetText(),
                 "BOX");
    const auto* pxCorona = dynamic_cast<const Orvan_Cutscene_Attachment_Corona*>(pxHero->GetAttachment(2));
    ASSERT_NE(pxCorona, nullptr);
    EXPECT_FLOAT_EQ(pxCorona->m_fSize, 2.0f);
    // The record sets no texture, which reads back as -1 and not as index 0.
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
    // Pairs of attachment id and action. Action 2 switches 8 off, action 0 leaves 7 as it is, and
    // id 99 belongs to no attachment, so its pair must do no harm to the others.
    xControl.xPairs = {{8, 2}, {7, 0}, {99, 1}};
    Orvan_Cutscene* p = Load("switch", {xModel, xActor}, {xOn, xControl});
    ASSERT_NE(p, nullptr);
    Hierarchy* pxHero = Hero(p);
    Orvan_Cutscene_Actor* pxBox = p->GetActor(1);
    // Attachments take their starting state here: the prop, with its flags at 0, stays off and has
    // no linked model, while the box is carried from the first moment.
    p->Initialise();
    ASSERT_NE(pxHero->GetAnimation(), nullptr);
    EXPECT_FALSE(pxHero->GetAttachment(0)->IsActive());
    EXPECT_TRUE(pxHero->GetAttachment(1)->IsActive());
    EXPECT_TRUE(pxBox->IsCarried());
    EXPECT_EQ(LinkedModels(pxHero->GetAnimation()), 0u);

    Step(p, 0.5f);
    EXPECT_FLOAT_EQ(pxBox->GetPosition().y, 1.0f) << "the box sits at the hand marker";
    // The time is now 1.25 s, past the event at 1 s but short of the control at 2 s, so only the
    // prop has changed.
    Step(p, 0.75f);
    EXPECT_TRUE(pxHero->GetAttachment(0)->IsActive()) << "switched on by its event";
    EXPECT_EQ(LinkedModels(pxHero->GetAnimation()), 1u) << "the prop hangs on the carrier's model";
    // 2.25 s passes the control. The box is let go, and the prop must still be on.
    Step(p, 1.0f);
    EXPECT_FALSE(pxHero->GetAttachment(1)->IsActive()) << "switched off by the control";
    EXPECT_FALSE(pxBox->IsCarried());
    EXPECT_TRUE(pxHero->GetAttachment(0)->IsActive()) << "an entry without action does nothing";

    p->Finish();
    // The prop was on until now, so this shows that finishing switches attachments off and lets go
    // of their models.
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
    // ActivateAttachment takes an id but GetAttachment a slot: id 2 is the record in slot 1. The
    // request is refused, not queued, which is why it has to be made again once the first carrier
    // has let go.
    pxHero->ActivateAttachment(2, true);
    EXPECT_FALSE(pxHero->GetAttachment(1)->IsActive()) << "the box is carried already";
    pxHero->ActivateAttachment(1, false);
    pxHero->ActivateAttachment(2, true);
    EXPECT_TRUE(pxHero->GetAttachment(1)->IsActive());
    EXPECT_TRUE(p->GetActor(1)->IsCarried());
    p->Finish();
}

namespace
{
// Names the crate in the shape file and in the records that ask for it; both sides have to use the
// same value.
constexpr u32 CRATE = 0xC0A7E;

// The queued shapes' instances by their place.
std::vector<const Orvan_Shape_Instance*> QueuedShapes()
{
    std::vector<const Orvan_Shape_Instance*> x;
    // The type is checked before the cast because the queue can hold items of other classes. The
    // order of the queue is kept, so index 0 is the first shape queued.
    for (int i = 0; i < Orvan_SortedRender::s_iQueueSize; ++i)
        if (Orvan_SortedRender::s_apxRenderQueue[i]->m_uType == Orvan_SortedRenderItem::TYPE_SHAPE)
            x.push_back(static_cast<const Orvan_SortedRenderItem_Shape*>(Orvan_SortedRender::s_apxRenderQueue[i])->m_pxInstance);
    return x;
}
} // namespace

TEST_F(CutsceneAttachments, ShapesDrawWhereTheirTracksOrTheirCarriersPutThem)
{
    CollisionWriter::CollisionMesh m;
    // A flat square, two units wide, around the origin at height 0.
    m.xVertices = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    m.xPolys = {{0, 1, 2, 3}};
    CollisionWriter::FitBounds(m);
    ChunkFileWriter xShapes;
    ShapeWriter::AddShape(xShapes, {CRATE, &m, true, 0, nullptr});
    m_xDisc.Write("shapes.orvBE", xShapes.FinishPlainFile());
    ASSERT_TRUE(LoadOrvanFile("shapes.orvBE"));
    Orvan_Camera::SetNumberOfCameras(1);
    Orvan_Camera::SetCameraIndex(0);
    Orvan_Camera::SetToDefaults();
    // Ten units back and unturned, the camera has both places in view, the hand at (0, 1, 0) and
    // the track at (5, 0, 0).
    Orvan_Camera::SetPosition({0, 1, -10});
    Orvan_Camera::SetOrientation(Orvan_Euler_3(0, 0, 0));

    // The hero holds a crate in the hand and may carry the shape actor
    // "crate" (at (5, 0, 0) on its own) there too.
    CutsceneWriter::Cutscene c = CutsceneWriter::HierarchyCutscene("shapes", 0, {"body"}, {"idle"});
    // Added to the flags the cutscene already has; it shows up again below as FLAG_0x40 on the
    // crate's instance.
    c.uFlags |= Orvan_Cutscene::FLAG_NO_MODULE_CULLING;
    CutsceneWriter::Attachment xHeld = Carried(A::KIND_SHAPE, 1);
    xHeld.uHash = CRATE;
    CutsceneWriter::Attachment xCarry = Carried(A::KIND_ACTOR, 2);
    xCarry.xText = "crate";
    // Off at the start, so the first pass sees the shape actor on its own track before the hero
    // picks it up.
    xCarry.uFlags = 0;
    c.xActors[0].iAttachments = 2;
    c.xActors[0].xAttachments = {xHeld, xCarry};
    CutsceneWriter::Actor xCrate;
    xCrate.uType = Orvan_Cutscene_Actor::TYPE_SHAPE;
    xCrate.xName = "crate";
    xCrate.uShapeHash = CRATE;
    xCrate.uShapeFlags = Orvan_ClientCutscene_Actor_Shape::SHAPE_FLAG_NO_SHADOW;
    xCrate.xTracks = c.xActors[0].xTracks;
    // These tracks are a copy, so moving each point of the first one to (5, 0, 0) leaves the hero
    // at the origin.
    for (auto& xPoint : xCrate.xTracks[0].xPoints)
        xPoint = {5, 0, 0};
    c.xActors.push_back(xCrate);
    ChunkFileWriter w;
    CutsceneWriter::AddCutscene(w, c);
    m_xDisc.Write("cut.orvBE", w.FinishPlainFile());
    ASSERT_TRUE(LoadOrvanFile("cut.orvBE"));
    Orvan_Cutscene* p = Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(Orvan_GetHashID("shapes"));
    ASSERT_NE(p, nullptr);
    auto* pxCrate = dynamic_cast<Orvan_ClientCutscene_Actor_Shape*>(p->GetActor(1));
    ASSERT_NE(pxCrate, nullptr);
    const Orvan_Shape_Instance& rxCrate = pxCrate->GetShapeInstance();

    p->Initialise();
    EXPECT_TRUE(rxCrate.IsShape());
    EXPECT_TRUE(rxCrate.m_uFlags & Orvan_Shape_Instance::FLAG_NO_SHADOW) << "shape flag 1";
    // Drawing uses the positions of the last update, so a step has to come before the render.
    Step(p, 0.5f);
    Orvan_SortedRender::Start();
    p->Render();
    std::vector<const Orvan_Shape_Instance*> xQueued = QueuedShapes();
    // One shape from the hero's hand and one from the shape actor, in the order of their actors.
    ASSERT_EQ(xQueued.size(), 2u);
    EXPECT_EQ(xQueued[0]->GetPosition(), Orvan_Vector_3(0, 1, 0)) << "the held crate at the hand";
    EXPECT_EQ(xQueued[1], &rxCrate);
    EXPECT_EQ(rxCrate.GetPosition(), Orvan_Vector_3(5, 0, 0)) << "the shape actor on its track";
    EXPECT_TRUE(rxCrate.m_uFlags & Orvan_Shape_Instance::FLAG_0x40) << "the cutscene ignores module linking";
    // The queue is only looked at and not drawn, so the pass is ended by hand before the next
    // Start().
    Orvan_SortedRender::m_bActive = false;

    // Carried, the shape actor is drawn once, by its carrier, at the hand.
    Hero(p)->ActivateAttachment(2, true);
    Step(p, 0.5f);
    Orvan_SortedRender::Start();
    p->Render();
    xQueued = QueuedShapes();
    // Still two: the held crate and the carried actor, both at the hand. A third would mean that
    // the actor also drew itself.
    ASSERT_EQ(xQueued.size(), 2u);
    EXPECT_EQ(xQueued[1], &rxCrate);
    EXPECT_EQ(rxCrate.GetPosition(), Orvan_Vector_3(0, 1, 0));
    Orvan_SortedRender::m_bActive = false;

    // Out of the camera's view nothing is queued.
    Orvan_Camera::SetOrientation(Orvan_Euler_3(0, 3.14159f, 0));
    Orvan_SortedRender::Start();
    p->Render();
    EXPECT_TRUE(QueuedShapes().empty());
    Orvan_SortedRender::m_bActive = false;
    p->Finish();
}

TEST_F(CutsceneAttachments, TheFlatWritersLayOutTheRecordsAsRead)
{
    // Every kind of record, written by the tools in the newest layout, read,
    // then laid out again by the flat writers.
    CutsceneWriter::Cutscene c = CutsceneWriter::HierarchyCutscene("flat", 0, {"body", "prop"}, {"idle"});
    CutsceneWriter::Attachment xModel = Carried(A::KIND_HIERARCHY, 7);
    xModel.iModel = 1;
    xModel.iAnimation = 0;
    xModel.xSecondName = "spare";
    CutsceneWriter::Attachment xShape = Carried(A::KIND_SHAPE, 8);
    xShape.uHash = CRATE;
    CutsceneWriter::Attachment xActor = Carried(A::KIND_ACTOR, 9);
    xActor.xText = "target";
    CutsceneWriter::Attachment xEntity = Carried(A::KIND_ENTITY, 10);
    xEntity.uHash = 4242;
    CutsceneWriter::Attachment xCorona = Carried(A::KIND_CORONA, 11, "");
    xCorona.afCorona = {0.1f, 0.2f, 0.3f, 2.0f};
    xCorona.uCoronaFlags = 0;
    CutsceneWriter::Attachment xEffect = Carried(A::KIND_PFX, 12);
    xEffect.uHash = 0xABCD;
    const std::vector<CutsceneWriter::Attachment> xAttachments = {xModel, xShape, xActor, xEntity, xCorona, xEffect};
    c.xActors[0].iAttachments = static_cast<i32>(xAttachments.size());
    c.xActors[0].xAttachments = xAttachments;
    c.xActors[0].uRenderFlags = 3;
    c.xActors[0].uTextureHash = 0x7E47;
    CutsceneWriter::Actor xCamera;
    xCamera.uType = Orvan_Cutscene_Actor::TYPE_CAMERA;
    xCamera.xName = "camera";
    xCamera.xTargetName = "target";
    xCamera.bShake = true;
    xCamera.uGUID = 77;
    CutsceneWriter::Actor xTarget;
    xTarget.xName = "target";
    xTarget.uFlags = 3;
    xTarget.uHiddenGUID = 1234;
    CutsceneWriter::Actor xShapeActor;
    xShapeActor.uType = Orvan_Cutscene_Actor::TYPE_SHAPE;
    xShapeActor.xName = "crate";
    xShapeActor.uShapeHash = CRATE;
    xShapeActor.uShapeFlags = 0;
    CutsceneWriter::Actor xNameless;
    // Each actor is given the hero's tracks and then copied into the cutscene. The order, with the
    // hero in front, is the one auActorSizes and the loop over the actors rely on.
    for (CutsceneWriter::Actor* a : {&xCamera, &xTarget, &xShapeActor, &xNameless})
    {
        a->xTracks = c.xActors[0].xTracks;
        c.xActors.push_back(*a);
    }
    CutsceneWriter::Event xAnimation;
    xAnimation.uType = Orvan_Cutscene_Event::TYPE_ANIMATION_CHANGE;
    xAnimation.xActorName = "hero";
    xAnimation.u0 = 0x10001;
    xAnimation.f0 = 0.25f;
    xAnimation.i0 = 0;
    xAnimation.f1 = 0.5f;
    xAnimation.f2 = 0.75f;
    // Starts from the animation event's fields and adds two more, so the two layouts share their
    // first values.
    CutsceneWriter::Event xSecondary = xAnimation;
    xSecondary.uType = Orvan_Cutscene_Event::TYPE_SECONDARY_ANIMATION;
    xSecondary.f3 = 0.5f;
    xSecondary.f4 = 2.0f;
    CutsceneWriter::Event xFade;
    xFade.uType = Orvan_Cutscene_Event::TYPE_FADE;
    xFade.xTriggerActorName = "hero";
    xFade.uTriggerMask = 4;
    xFade.uFlags = Orvan_Cutscene_Event::FLAG_NOT_WHILE_JUMPING;
    xFade.iCondition = 3;
    xFade.f0 = 1.0f;
    xFade.f3 = 2.0f;
    xFade.u0 = 1;
    CutsceneWriter::Event xOn;
    xOn.uType = Orvan_Cutscene_Event::TYPE_ATTACHMENT_ON;
    xOn.xActorName = "hero";
    xOn.u0 = 7;
    CutsceneWriter::Event xControl;
    xControl.uType = Orvan_Cutscene_Event::TYPE_ATTACHMENT_CONTROL;
    xControl.xActorName = "hero";
    xControl.xPairs = {{7, 1}, {8, 3}};
    CutsceneWriter::Event xTarget2;
    xTarget2.uType = Orvan_Cutscene_Event::TYPE_CHANGE_CAMERA_TARGET;
    xTarget2.xActorName = "camera";
    xTarget2.xText = "crate";
    CutsceneWriter::Event xMarker;
    // None of the events sets a time, so they share the writer's default. The comparison below
    // goes by index and needs them to load in this order.
    c.xEvents = {xAnimation, xSecondary, xFade, xOn, xControl, xTarget2, xMarker};
    ChunkFileWriter w;
    CutsceneWriter::AddCutscene(w, c);
    m_xDisc.Write("flat.orvBE", w.FinishPlainFile());
    ASSERT_TRUE(LoadOrvanFile("flat.orvBE"));
    const Orvan_Cutscene* p = Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(Orvan_GetHashID("flat"));
    ASSERT_NE(p, nullptr);

    // The body of the one chunk the tool wrote (its header skipped).
    const auto Body = [](const std::function<void(ChunkFileWriter&)>& fnAdd, u32 uHeaderBytes) {
        ChunkFileWriter x;
        fnAdd(x);
        const std::vector<u8> xContent = x.Finish(false);
        const u32 uSize = Orvan_BE_ReadU32(&xContent[4]);
        return std::vector<u8>(xContent.begin() + uHeaderBytes, xContent.begin() + uSize);
    };
    // Lets a flat writer fill a buffer and cuts it to the bytes the pointer moved over. The buffer
    // has 8 bytes more than the stated size, so a small overrun shows up as a longer result. The
    // 0xEE filling exposes bytes that were skipped and never written.
    const auto Flat = [](u32 uSize, const std::function<void(char*&)>& fnSave) {
        std::vector<u8> x(uSize + 8, 0xEE);
        char* q = reinterpret_cast<char*>(x.data());
        fnSave(q);
        x.resize(static_cast<size_t>(q - reinterpret_cast<char*>(x.data())));
        return x;
    };
    // Name sizes as chunk strings: "hero" 8, "camera" 8 with target 8,
    // "target" 8, "crate" 8, no name 4.
    const u32 auActorSizes[] = {8 + 40, 8 + 12 + 8 + 32, 8 + 12, 8 + 20, 4 + 12};
    ASSERT_EQ(p->GetActorCount(), 5);
    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE(i);
        const Orvan_Cutscene_Actor* pxActor = p->GetActor(i);
        CutsceneWriter::Actor xRecord = c.xActors[static_cast<size_t>(i)];
        // Tracks and attachments are taken out of this copy so that the actor's own record is
        // compared alone; the cutscene's list keeps them.
        xRecord.xTracks.clear();
        xRecord.xAttachments.clear();
        const std::vector<u8> xTool = Body([&](ChunkFileWriter& x) { CutsceneWriter::AddActor(x, xRecord); }, 24);
        EXPECT_EQ(pxActor->GetChunkSize(), auActorSizes[i]);
        EXPECT_EQ(Flat(pxActor->GetChunkSize(), [&](char*& q) { pxActor->SaveToChunk(q); }), xTool);
    }
    const Hierarchy* pxHero = Hero(p);
    ASSERT_EQ(pxHero->GetAttachmentCount(), 6);
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        const A* pxAttachment = pxHero->GetAttachment(i);
        // Attachments have 20 bytes ahead of the body, not the 24 of actors and events.
        const std::vector<u8> xTool =
            Body([&](ChunkFileWriter& x) { CutsceneWriter::AddAttachment(x, xAttachments[static_cast<size_t>(i)]); }, 20);
        EXPECT_EQ(pxAttachment->GetChunkSize(), xTool.size()) << "the body alone";
        EXPECT_EQ(Flat(pxAttachment->GetChunkSize(), [&](char*& q) { pxAttachment->SaveToChunk(q); }), xTool);
    }
    ASSERT_EQ(p->GetEventCount(), static_cast<int>(c.xEvents.size()));
    for (int i = 0; i < p->GetEventCount(); ++i)
    {
        SCOPED_TRACE(i);
        const Orvan_Cutscene_Event* pxEvent = p->GetEvent(i);
        const std::vector<u8> xTool =
            Body([&](ChunkFileWriter& x) { CutsceneWriter::AddEvent(x, c.xEvents[static_cast<size_t>(i)]); }, 24);
        // Unlike an attachment's size, an event's includes its chunk header, although SaveToChunk
        // writes the body alone. The buffer is therefore larger than needed, and Flat cuts it to
        // what was written before the bytes are compared.
        EXPECT_EQ(pxEvent->GetChunkSize(), xTool.size() + Orvan_Cutscene_Event::CHUNK_HEADER_BYTES)
            << "the chunk header counts";
        EXPECT_EQ(Flat(pxEvent->GetChunkSize(), [&](char*& q) { pxEvent->SaveToChunk(q); }), xTool);
    }
}
