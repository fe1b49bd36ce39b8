// Hierarchy actors: the model made from the cutscene's skin name with its
// first animation, its clock tied to the cutscene's, the animation requests
// of events timed from that clock, and the model gone at the end; the
// animation events that drive them.
#include "engine/cutscene/Orvan_Cutscene_Actor.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_Animation_PrimaryWrapper.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_Event.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/support/TestDisc.h"
#include "tools/CutsceneWriter.h"

namespace
{
using Hierarchy = Orvan_ClientCutscene_Actor_Hierarchy;

// Adds a one-actor cutscene to the animation fixture. Load reads m_xEvents and m_uActorFlags while
// it writes the file, so a test sets them before calling it; m_pxCutscene then points at the
// cutscene that Step drives.
class HierarchyActors : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        Orvan_FileAccess::Initialise();
        Orvan_Timers::s_fGameTimeScale = 1.0f;
        HierarchyWriter::Skin k;
        k.xName = "body";
        k.xParents = {0};
        k.xFrames = {{}};
        // A fatal assertion in SetUp makes gtest skip the test body, so no test runs with the skin
        // or an animation missing.
        ASSERT_EQ(AddSkinChunk(k), 1);
        // The two animations differ only in name, so the tests tell them apart by the hash of the
        // primary animation.
        for (const char* psz : {"walk", "wave"})
        {
            HierarchyWriter::Anim a;
            a.xName = psz;
            a.fDuration = 2.0f;
            a.xTracks = {{{{{0, 0, 0, 1}, 0.0f}}, true, {{0, 0, 0}}}};
            ASSERT_EQ(AddAnimChunk(a), 1);
        }
    }
    void TearDown() override
    {
        // The cutscenes go before the base fixture is torn down, because their actors may still
        // own models made from its skin and animations.
        Orvan_Cutscene_System::Reset();
        Orvan_FileAccess::Shutdown();
        // Step leaves its last delta in this global; zero keeps it from reaching the next test.
        Orvan_Timers::s_fGameTime = 0.0f;
        AnimationTest::TearDown();
    }
    // A cutscene of one hierarchy actor on a still track, naming the skin
    // and animation tables' entries.
    Hierarchy* Load(const char* pszName, i32 iSkin, std::vector<std::string> xSkins = {"body"})
    {
        // Index 0 is "walk", 1 is "wave" and 2 an empty name, which the tests use as an entry that
        // cannot be played and as a free slot.
        CutsceneWriter::Cutscene c = CutsceneWriter::HierarchyCutscene(pszName, iSkin, xSkins, {"walk", "wave", ""});
        c.xEvents = m_xEvents;
        c.xActors[0].uFlags = m_uActorFlags;
        ChunkFileWriter w;
        CutsceneWriter::AddCutscene(w, c);
        m_xDisc.Write("cut.orvBE", w.FinishPlainFile());
        LoadOrvanFile("cut.orvBE");
        // A refused cutscene is not in the store and gives null. A name already loaded would find
        // the earlier cutscene instead, so tests that load several give each its own name.
        m_pxCutscene = Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(Orvan_GetHashID(pszName));
        return m_pxCutscene ? dynamic_cast<Hierarchy*>(m_pxCutscene->GetActor(0)) : nullptr;
    }
    void Step(float fDeltaTime)
    {
        // The negative argument makes Update take its step from s_fGameTime, so Step(0.25f) moves
        // the clock on by 0.25 s at a time scale of 1.
        Orvan_Timers::s_fGameTime = fDeltaTime;
        m_pxCutscene->Update(-1.0f);
    }
    static float PrimaryTimer(const Hierarchy* p)
    {
        // The timer is a fraction of the animation's length, not seconds: 0.5 s of a 2 s animation
        // adds 0.5 / 2 = 0.25.
        return p->GetPrimary().GetTimer(static_cast<int>(p->GetPrimary().GetPrimaryID()));
    }

    TestDisc m_xDisc;
    Orvan_Cutscene* m_pxCutscene = nullptr;
    std::vector<CutsceneWriter::Event> m_xEvents;
    u32 m_uActorFlags = 0;
};
} // namespace

TEST_F(HierarchyActors, TheModelRunsOnTheCutscenesClock)
{
    Hierarchy* p = Load("clock", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetAnimation(), nullptr) << "no model before the cutscene starts";
    m_pxCutscene->Initialise();
    ASSERT_NE(p->GetAnimation(), nullptr);
    EXPECT_EQ(p->GetPrimary().GetPrimaryAnimHashID(), Orvan_GetHashID("walk"));

    Step(0.25f);
    EXPECT_FLOAT_EQ(p->GetAnimationClock(), m_pxCutscene->GetCurrentTime());
    // Taken after the first step, so the later comparisons measure only what Render and the second
    // step add, not where the animation began.
    const float fTimer = PrimaryTimer(p);
    // Drawing in the same frame advances nothing more.
    p->Render();
    EXPECT_FLOAT_EQ(PrimaryTimer(p), fTimer);
    Step(0.5f);
    // Half a second of a two-second animation.
    EXPECT_NEAR(PrimaryTimer(p) - fTimer, 0.25f, 1e-4f);

    // A secondary animation by index; an empty name or no model gives -1.
    EXPECT_NE(p->PlaySecondaryAnimation(1, m_pxCutscene->GetCurrentTime(), 0, 1.0f, 0.0f, true), -1);
    // Entry 2 is the empty name, so this fails although the index is inside the table and the
    // model exists.
    EXPECT_EQ(p->PlaySecondaryAnimation(2, 0.0f, 0, 1.0f, 0.0f, false), -1);
    // The primary animation is checked straight afterwards with no Step between, so the change has
    // to take hold within the call.
    p->ChangeAnimation(1, m_pxCutscene->GetCurrentTime(), 0, 0.0f);
    EXPECT_EQ(p->GetPrimary().GetPrimaryAnimHashID(), Orvan_GetHashID("wave"));

    m_pxCutscene->Finish();
    EXPECT_EQ(p->GetAnimation(), nullptr) << "the end of the cutscene deletes the model";
    // The same index 1 played before Finish; only the missing model makes it fail now.
    EXPECT_EQ(p->PlaySecondaryAnimation(1, 0.0f, 0, 1.0f, 0.0f, false), -1);
    m_pxCutscene->Initialise();
    EXPECT_NE(p->GetAnimation(), nullptr) << "a restart makes it again";
}

TEST_F(HierarchyActors, NoSkinNoModelButTheActorStillMoves)
{
    struct Case
    {
        i32 iSkin;
        std::vector<std::string> xSkins;
        bool bModel;
    };
    // Only an index of -1 or an empty name means no model. A name that matches no skin still gives
    // one, and index 99 falls back to entry 0, which names "body".
    const Case axCases[] = {
        {-1, {"body"}, false},
        {0, {""}, false},
        {0, {"nobody"}, true}, // a model without a skin of the name
        {99, {"body"}, true},  // outside the table: entry 0
    };
    int i = 0;
    for (const Case& c : axCases)
    {
        // Earlier cutscenes stay in the store and a repeated name is refused, so the counter keeps
        // each row from testing the first row's actor again.
        const std::string xName = "noskin" + std::to_string(i++);
        Hierarchy* p = Load(xName.c_str(), c.iSkin, c.xSkins);
        ASSERT_NE(p, nullptr) << xName;
        m_pxCutscene->Initialise();
        EXPECT_EQ(p->GetAnimation() != nullptr, c.bModel) << xName;
        Step(0.5f);
        EXPECT_FLOAT_EQ(p->GetTime(), 0.5f) << xName;
        // For the first two rows this draws an actor that has no model, which has to pass without
        // one.
        p->Render();
        m_pxCutscene->Finish();
    }
}

TEST_F(HierarchyActors, DrawFlagsFollowTheRenderFlagsAndTheCutscene)
{
    Hierarchy* p = Load("flags", 0);
    ASSERT_NE(p, nullptr);
    struct Case
    {
        u32 uRender, uCutsceneFlags, uDraw;
    };
    // 0x01000000 is there in each row. Render flag 1 adds 0x40000000 and flag 2 adds 0x02000000,
    // so 3 gives 0x43000000; the last row's remaining 0x20000000 comes with the cutscene's
    // no-culling flag.
    const Case axCases[] = {
        {0, 0, 0x01000000u},
        {1, 0, 0x41000000u},
        {2, 0, 0x03000000u},
        {3, Orvan_Cutscene::FLAG_NO_MODULE_CULLING, 0x63000000u},
    };
    for (const Case& c : axCases)
    {
        // Both fields are overwritten whole, so no row inherits flags from the one before. The
        // cutscene is never started: the draw flags do not need a model.
        p->m_uRenderFlags = c.uRender;
        m_pxCutscene->m_uFlags = c.uCutsceneFlags;
        EXPECT_EQ(p->GetDrawFlags(), c.uDraw) << c.uRender;
    }
}

namespace
{
// The flags travel in u0 and the animation index in i0. "hero" has to be the name
// HierarchyCutscene gives its actor, since the event finds its actor by name.
CutsceneWriter::Event AnimationEvent(u32 uType, float fTime, u32 uFlags, i32 iIndex)
{
    CutsceneWriter::Event e;
    e.uType = uType;
    e.fTime = fTime;
    e.xActorName = "hero";
    e.u0 = uFlags;
    e.i0 = iIndex;
    return e;
}
} // namespace

TEST_F(HierarchyActors, AnimationEventsByTheirFlags)
{
    struct Case
    {
        u32 uFlags;
        i32 iIndex;
        const char* pszPrimary;
        bool bNoMovement;
    };
    // The low bit is set in each row, so what separates the first two is the top bits: 0x40000000
    // sets m_bNoMovement and 0x80000000 leaves it clear.
    const Case axCases[] = {
        {0x40000001u, 1, "wave", true},  // no movement, looping
        {0x80000001u, 1, "wave", false}, // between two positions
        {0x00000001u, -1, "walk", false}, // no animation: nothing changes
    };
    int i = 0;
    for (const Case& c : axCases)
    {
        const std::string xName = "change" + std::to_string(i++);
        m_xEvents = {AnimationEvent(Orvan_Cutscene_Event::TYPE_ANIMATION_CHANGE, 0.5f, c.uFlags, c.iIndex)};
        Hierarchy* p = Load(xName.c_str(), 0);
        ASSERT_NE(p, nullptr);
        m_pxCutscene->Initialise();
        // The clock stops at 0.25, short of the event at 0.5, to show that "walk" is untouched
        // until then; the next step takes it to 0.75.
        Step(0.25f);
        EXPECT_EQ(p->GetPrimary().GetPrimaryAnimHashID(), Orvan_GetHashID("walk"));
        Step(0.5f);
        EXPECT_EQ(p->GetPrimary().GetPrimaryAnimHashID(),
                  Orvan_GetHashID(c.pszPrimary))
            << c.uFlags;
        EXPECT_EQ(p->m_bNoMovement, c.bNoMovement) << c.uFlags;
        m_pxCutscene->Finish();
    }
}

TEST_F(HierarchyActors, ASecondaryAnimationGoesAfterItsDurationUnlessOpenEnded)
{
    CutsceneWriter::Event xTimed = AnimationEvent(Orvan_Cutscene_Event::TYPE_SECONDARY_ANIMATION, 3.0f, 0, 1);
    xTimed.f4 = 2.0f;
    // f4 keeps its default here, and that missing duration is the only difference from the timed
    // event.
    CutsceneWriter::Event xOpen = AnimationEvent(Orvan_Cutscene_Event::TYPE_SECONDARY_ANIMATION, 3.0f, 0, 1);
    m_xEvents = {xTimed, xOpen};
    Hierarchy* p = Load("layers", 0);
    ASSERT_NE(p, nullptr);
    auto* pxTimed = static_cast<Orvan_Cutscene_Event_SecondaryAnimation*>(m_pxCutscene->GetEvent(0));
    auto* pxOpen = static_cast<Orvan_Cutscene_Event_SecondaryAnimation*>(m_pxCutscene->GetEvent(1));
    m_pxCutscene->Initialise();
    Step(3.0f);
    // Fired at 3.0 with two seconds to run, the layer ends at 5.0. The steps below bring the clock
    // to 4.99, where the handle is still held, and then to 5.01, where it is gone.
    EXPECT_NE(pxTimed->m_iHandle, -1);
    EXPECT_EQ(pxOpen->m_iHandle, -1) << "an open-ended layer is left to itself";
    Step(1.99f);
    EXPECT_NE(pxTimed->m_iHandle, -1);
    Step(0.02f);
    EXPECT_EQ(pxTimed->m_iHandle, -1) << "gone once the clock reaches fire time + duration";
    m_pxCutscene->Finish();
}

TEST_F(HierarchyActors, OldRecordsPlaceTheirAnimationNamesInTheTable)
{
    CutsceneWriter::Event xNamed = AnimationEvent(Orvan_Cutscene_Event::TYPE_ANIMATION_CHANGE, 1.0f, 1, 0);
    // A version 4 record names its animation in text, so loading has to find a table slot for the
    // name and turn it into an index.
    xNamed.uVersion = 4;
    xNamed.xText = "wave";
    xNamed.xText2 = "Anims\\wave.orv";
    CutsceneWriter::Event xEmpty = xNamed;
    xEmpty.xText = "";
    CutsceneWriter::Event xTexture = AnimationEvent(Orvan_Cutscene_Event::TYPE_TEXTURE_ANIMATION, 1.0f, 3, 7);
    xTexture.f0 = 0.5f;
    m_xEvents = {xNamed, xEmpty, xTexture};
    Hierarchy* p = Load("old", 0);
    ASSERT_NE(p, nullptr);
    const auto* pxNamed = static_cast<const Orvan_Cutscene_Event_AnimationChange*>(m_pxCutscene->GetEvent(0));
    const auto* pxEmpty = static_cast<const Orvan_Cutscene_Event_AnimationChange*>(m_pxCutscene->GetEvent(1));
    EXPECT_EQ(pxNamed->m_iAnimationIndex, 2) << "the first free slot after walk and wave";
    EXPECT_STREQ(m_pxCutscene->GetTable(Orvan_Cutscene::ANIMATION_NAMES).Get(2).GetText(), "wave");
    // The file name lands in slot 0 although the animation name went to slot 2: each table is
    // searched for its own free slot.
    EXPECT_STREQ(m_pxCutscene->GetTable(Orvan_Cutscene::ANIMATION_FILES).Get(0).GetText(), "Anims\\wave.orv");
    EXPECT_EQ(pxEmpty->m_iAnimationIndex, -1);
    // The three written entries count as in use, the empty one included. xNamed adds one and
    // xEmpty adds none, which makes 4.
    EXPECT_EQ(m_pxCutscene->GetTable(Orvan_Cutscene::ANIMATION_NAMES).iInUse, 4);

    m_pxCutscene->Initialise();
    Step(1.5f);
    // All three events lie at 1.0 and fire in the one step. xEmpty comes after xNamed, so its
    // index of -1 must leave "wave" playing.
    EXPECT_EQ(p->GetPrimary().GetPrimaryAnimHashID(), Orvan_GetHashID("wave"));
    EXPECT_EQ(p->GetAnimation()->m_xTextureAnimationController.m_uSequence, 7u);
    EXPECT_FLOAT_EQ(p->GetAnimation()->m_xTextureAnimationController.m_fSpeed, 0.5f);
    m_pxCutscene->Finish();

    // The events give their slots back before the cutscene goes.
    m_pxCutscene->GetEvent(0)->PreDestructionCleanup(m_pxCutscene);
    // Only event 0 was cleaned up, and it held the one added slot, so the count drops from 4 to 3.
    EXPECT_EQ(m_pxCutscene->GetTable(Orvan_Cutscene::ANIMATION_NAMES).iInUse, 3);
}

TEST_F(HierarchyActors, ACollisionBoxFollowsAnActorThatAsksForOne)
{
    // Physics has to be running before the first update, which is where the actor gets its physics
    // object.
    Orvan_Physics_System::Initialise();
    m_uActorFlags = Orvan_Cutscene_Actor::FLAG_COLLISION;
    Orvan_Hierarchy_Skin* pxSkin = Orvan_Animation_System::s_xHandler.GetSkin("body");
    ASSERT_NE(pxSkin, nullptr);
    // The first half needs a skin without a collision object, or the actor would use that one and
    // the box would not be tested.
    ASSERT_EQ(pxSkin->GetCollisionObject(), nullptr);
    Hierarchy* p = Load("solid", 0);
    ASSERT_NE(p, nullptr);
    m_pxCutscene->Initialise();
    Step(0.1f);
    Orvan_Physics_Object* pxObject = p->GetPhysicsObject();
    ASSERT_NE(pxObject, nullptr);
    ASSERT_NE(pxObject->GetCollisionObject(), nullptr) << "a box of the skin's collision bounds";
    EXPECT_EQ(pxObject->GetPosition(), p->GetPosition());
    // The actor gives up its physics object here, so pxObject is not used beyond this line.
    m_pxCutscene->Finish();
    EXPECT_EQ(p->GetPhysicsObject(), nullptr);

    // The skin's own collision object is used as it is.
    pxSkin->SetCollisionBB(Orvan_Bounding_Box(-1.0f, 1.0f, 0.0f, 2.0f, -0.5f, 0.5f));
    m_pxCutscene->Initialise();
    Step(0.1f);
    ASSERT_NE(p->GetPhysicsObject(), nullptr);
    // Comparing pointers shows that the skin's object is shared with the physics object and not
    // copied.
    EXPECT_EQ(p->GetPhysicsObject()->GetCollisionObject(), pxSkin->GetCollisionObject());
    m_pxCutscene->Finish();

    // Without a model there is nothing to collide with: tried again each update.
    Hierarchy* pxGhost = Load("ghost", 0, {"nobody"});
    ASSERT_NE(pxGhost, nullptr);
    m_pxCutscene->Initialise();
    Step(0.1f);
    EXPECT_EQ(pxGhost->GetPhysicsObject(), nullptr);
    Step(0.1f);
    EXPECT_EQ(pxGhost->GetPhysicsObject(), nullptr);
    m_pxCutscene->Finish();
    // The cutscenes go while physics still runs, because their actors may hold objects in it. The
    // Reset in TearDown then finds an empty store.
    Orvan_Cutscene_System::Reset();
    Orvan_Physics_System::Reset();
    Orvan_Physics_System::Shutdown();
}
