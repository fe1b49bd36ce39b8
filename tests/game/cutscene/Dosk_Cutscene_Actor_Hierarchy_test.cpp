// The game's hierarchy actor: chosen for every hierarchy actor, its face
// set-up by skin tried on each drawn frame until the face animation is
// there, one pass for skins without a set-up, and its set-up forgotten at
// the end of the cutscene.
#include "game/cutscene/Dosk_Cutscene_Actor_Hierarchy.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/animation/Orvan_AnimationAttachment.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/cutscene/Orvan_Cutscene.h"
#include "engine/cutscene/Orvan_Cutscene_System.h"
#include "engine/files/Orvan_ChunkLoading_System.h"
#include "engine/files/Orvan_FileAccess.h"
#include "game/core/Dosk_AnimationAttachment_PFX.h"
#include "game/core/Dosk_OnModelAnimation_System.h"
#include "game/cutscene/Dosk_Cutscene.h"
#include "game/npc/Dosk_ClientActor_Buddy.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tests/support/TestDisc.h"
#include "tools/CutsceneWriter.h"

namespace
{
using Actor = Dosk_ClientCutscene_Actor_Hierarchy;

class GameHierarchyActors : public AnimationTest
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp makes gtest skip the test body but still run TearDown.
        AnimationTest::SetUp();
        Orvan_FileAccess::Initialise();
        Orvan_Timers::s_fGameTimeScale = 1.0f;
        // The allocator is a static function pointer shared by the whole process, so its value is
        // kept before the hooks go in and TearDown can put it back.
        m_pfnSaved = Orvan_Cutscene_Actor::Project_AllocateActor;
        Dosk_Cutscene::InstallHooks();
        // The smallest skins that will load: a single parent entry and a single default frame
        // each. No face animation is added here, so each test decides when one appears.
        for (const char* psz : {"dorb", "pimm", "trune", "crate"})
        {
            HierarchyWriter::Skin k;
            k.xName = psz;
            k.xParents = {0};
            k.xFrames = {{}};
            ASSERT_EQ(AddSkinChunk(k), 1);
        }
        AddAnimation("idle");
    }
    void TearDown() override
    {
        // Undoes SetUp from the cutscenes outwards. The actors hold animations built on the base
        // fixture's skins, so they go first and the base class goes last.
        Orvan_Cutscene_System::Reset();
        // Only the actor hook has a saved value to return to. The cutscene hook is simply cleared.
        Orvan_Cutscene_Actor::Project_AllocateActor = m_pfnSaved;
        Orvan_Cutscene::Project_AllocateCutscene = nullptr;
        Orvan_FileAccess::Shutdown();
        // The game clock is static too, so time that passed in one test must not be the start time
        // of the next.
        Orvan_Timers::s_fGameTime = 0.0f;
        AnimationTest::TearDown();
    }
    // Adds a one-second animation with one track, enough for the one-bone skins: a single key (0,
    // 0, 0, 1) at time 0. The set-up finds a face animation by its name, so its movement does not
    // matter here.
    static void AddAnimation(const char* pszName)
    {
        HierarchyWriter::Anim a;
        a.xName = pszName;
        a.fDuration = 1.0f;
        a.xTracks = {{{{{0, 0, 0, 1}, 0.0f}}, true, {{0, 0, 0}}}};
        ASSERT_EQ(AddAnimChunk(a), 1);
    }
    // A playing cutscene of one hierarchy actor wearing the skin.
    Actor* Start(const char* pszSkin)
    {
        // The counter keeps names, and so their hashes, apart within a test. The first test makes
        // cut_dorb0, cut_pimm1, cut_trune2 and cut_crate3, and starting one skin twice would still
        // give two names.
        const CutsceneWriter::Cutscene c = CutsceneWriter::HierarchyCutscene(
            std::string("cut_") + pszSkin + std::to_string(m_iCount++), 0, {pszSkin}, {"idle"});
        ChunkFileWriter w;
        CutsceneWriter::AddCutscene(w, c);
        // Each start writes over the same file and loads it straight away. The cutscenes are told
        // apart by the hash of their name, not by the file.
        m_xDisc.Write("cut.orvBE", w.FinishPlainFile());
        LoadOrvanFile("cut.orvBE");
        m_pxCutscene = Orvan_Cutscene_System::s_xHandler.GetCutsceneByHash(Orvan_GetHashID(c.xName.c_str()));
        // gtest's ASSERT macros only work in functions that return void, so a failed load is
        // reported as null and the caller asserts on it.
        if (!m_pxCutscene)
            return nullptr;
        m_pxCutscene->Initialise();
        // The cast gives null when the allocator made some other class, so the caller's null check
        // also proves that the game's class was chosen.
        return dynamic_cast<Actor*>(m_pxCutscene->GetActor(0));
    }

    TestDisc m_xDisc;
    // The cutscene of the latest Start. The tests end it through this pointer, and TearDown's
    // Reset clears the system it came from.
    Orvan_Cutscene* m_pxCutscene = nullptr;
    Orvan_Cutscene_Actor* (*m_pfnSaved)(int, bool, Orvan_Cutscene*) = nullptr;
    int m_iCount = 0;
};
} // namespace

// The order inside the loop matters: the first Render has to come before the face animation is
// added, or the retry would never be seen. Animations added for one skin stay loaded for the next,
// which does no harm because every skin asks for a different face name.
TEST_F(GameHierarchyActors, TheFaceIsSetUpOnceItsAnimationIsThere)
{
    struct Case
    {
        const char* pszSkin;
        const char* pszFace; // null: no set-up
    };
    for (const Case& c :
         {Case{"dorb", "dorb_face"}, Case{"pimm", "pimm_face"}, Case{"trune", "trune_face"}, Case{"crate", nullptr}})
    {
        Actor* p = Start(c.pszSkin);
        ASSERT_NE(p, nullptr) << "the game's class for every hierarchy actor";
        ASSERT_NE(p->GetAnimation(), nullptr);
        EXPECT_FALSE(p->IsSetUp()) << "nothing before the first drawn frame";
        p->Render();
        // A skin without a set-up has nothing to wait for, so one drawn frame marks it done and no
        // on-model animation is started.
        if (!c.pszFace)
        {
            EXPECT_TRUE(p->IsSetUp());
            EXPECT_FALSE(p->IsOnModel());
            m_pxCutscene->Finish();
            continue;
        }
        EXPECT_FALSE(p->IsSetUp()) << c.pszSkin << ": no face animation yet, tried again next frame";
        EXPECT_TRUE(p->IsOnModel());
        AddAnimation(c.pszFace);
        // The same actor is drawn again without a restart: the failed first try must have left it
        // able to try once more.
        p->Render();
        EXPECT_TRUE(p->IsSetUp()) << c.pszSkin;
        EXPECT_EQ(p->GetOnModelAnimation(), Orvan_GetHashID(c.pszFace));
        // Bit 2 must be clear on an actor whose flags the test never touched. The next test sets
        // the bit beforehand and expects it to stay.
        EXPECT_EQ(p->m_uRenderFlags & 2, 0u) << "drawn in the second pass";
        m_pxCutscene->Finish();
        EXPECT_FALSE(p->IsSetUp()) << "the next start sets the new model up again";
        EXPECT_FALSE(p->IsOnModel());
    }
}

// The face animation is loaded before the start, so the very first Render completes the set-up and
// no second frame is needed.
TEST_F(GameHierarchyActors, APoseOnlyActorIsSetUpButKeepsItsFlag)
{
    AddAnimation("dorb_face");
    Actor* p = Start("dorb");
    ASSERT_NE(p, nullptr);
    // The flags hold nothing but the value 2, and the check below compares them whole. The set-up
    // may therefore neither clear that bit nor add another.
    p->m_uRenderFlags = 2;
    p->Render();
    EXPECT_TRUE(p->IsSetUp());
    EXPECT_EQ(p->m_uRenderFlags, 2u);
}

TEST_F(GameHierarchyActors, TrunesHairAndNecklaceHangOnTheirMarkers)
{
    AddAnimation("trune_face");
    // The skin's markers, by the hashes the set-up looks for.
    Orvan_Hierarchy_Skin* pxSkin = Orvan_Animation_System::s_xHandler.GetSkin("trune");
    ASSERT_NE(pxSkin, nullptr);
    // The three hair markers have consecutive values counted up from MARKER_HAIR_1. With the
    // necklace that makes four markers, one for each line expected below.
    const u32 auMarkers[] = {Actor::MARKER_HAIR_1, Actor::MARKER_HAIR_1 + 1, Actor::MARKER_HAIR_1 + 2,
                             Actor::MARKER_TRUNE_NECKLACE};
    pxSkin->m_uNumMarkers = 4;
    // The markers are written straight into the loaded skin, which keeps the array. This has to
    // happen before Render, because that is when the set-up looks for them.
    pxSkin->m_pxMarkers = new Orvan_Hierarchy_Marker_Point[4];
    for (u32 i = 0; i < 4; ++i)
        pxSkin->m_pxMarkers[i].m_uNameHash = auMarkers[i];
    Actor* p = Start("trune");
    ASSERT_NE(p, nullptr);
    p->Render();
    ASSERT_TRUE(p->IsSetUp());
    // Walks the model's linked list and counts every attachment whatever its type. A set-up that
    // hung anything else on the model, or hung a line twice, would break the count of four.
    u32 uLines = 0;
    for (const Orvan_AnimationAttachment* a = p->GetAnimation()->GetFirstAttachment(); a; a = a->m_pxNext)
        ++uLines;
    EXPECT_EQ(uLines, 4u) << "three hair lines and the necklace";
    EXPECT_NE(p->GetAnimation()->GetAttachmentByID(static_cast<int>(Actor::NECKLACE_ID)), nullptr);
    m_pxCutscene->Finish();
}

TEST_F(GameHierarchyActors, YelaGetsHerHairEyelashesAndNecklaceAtOnce)
{
    // Hair and eyelashes are models with skins of their own, so they must be loaded beside the
    // body before the set-up can attach them.
    for (const char* psz : {"yela", "yela_hair", "yela_eyelashes"})
    {
        HierarchyWriter::Skin k;
        k.xName = psz;
        k.xParents = {0};
        k.xFrames = {{}};
        ASSERT_EQ(AddSkinChunk(k), 1);
    }
    Orvan_Hierarchy_Skin* pxSkin = Orvan_Animation_System::s_xHandler.GetSkin("yela");
    ASSERT_NE(pxSkin, nullptr);
    const u32 auMarkers[] = {Dosk_OnModelAnimation_System::MARKER_HAIR, Dosk_OnModelAnimation_System::MARKER_HEAD,
                             Dosk_ClientActor_BuddyYela::MARKER_NECKLACE};
    pxSkin->m_uNumMarkers = 3;
    pxSkin->m_pxMarkers = new Orvan_Hierarchy_Marker_Point[3];
    for (u32 i = 0; i < 3; ++i)
        pxSkin->m_pxMarkers[i].m_uNameHash = auMarkers[i];
    Actor* p = Start("yela");
    ASSERT_NE(p, nullptr);
    // No face animation has been added, yet one Render is enough. The other faces in these tests
    // stay unfinished until theirs is loaded.
    p->Render();
    EXPECT_TRUE(p->IsSetUp()) << "her face needs no animation of its own";
    EXPECT_TRUE(p->IsOnModel());
    const Orvan_Animation* pxModel = p->GetAnimation();
    const Orvan_AnimationAttachment* pxHair = pxModel->GetAttachmentByID(Dosk_OnModelAnimation_System::ID_YELA_HAIR);
    ASSERT_NE(pxHair, nullptr);
    ASSERT_NE(pxHair->GetAttachedAnimation(), nullptr);
    // Compares skin pointers, so the attached model must wear the very skin loaded as yela_hair,
    // not just any skin.
    EXPECT_EQ(pxHair->GetAttachedAnimation()->GetSkin(), Orvan_Animation_System::s_xHandler.GetSkin("yela_hair"));
    EXPECT_NE(pxModel->GetAttachmentByID(Dosk_OnModelAnimation_System::ID_EYELASHES), nullptr);
    // Hair and eyelashes hang in the same list as the necklace. The cast counts only effect
    // attachments, adding 1 for a match and 0 otherwise, so the total is 1 although the list is
    // longer.
    u32 uLines = 0;
    for (const Orvan_AnimationAttachment* a = pxModel->GetFirstAttachment(); a; a = a->m_pxNext)
        uLines += dynamic_cast<const Dosk_AnimationAttachment_PFX*>(a) != nullptr;
    EXPECT_EQ(uLines, 1u) << "the necklace";
    m_pxCutscene->Finish();
    EXPECT_FALSE(p->IsSetUp());
}
