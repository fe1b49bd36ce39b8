// The game's particle effects: outline modes and ids from the effect
// template, and particle objects pinned to points.
#include "game/render/Dosk_PFX_Effect.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "game/render/Dosk_SpecialFX.h"
#include "tests/engine/particles/PfxTestSupport.h"

using namespace PfxChunkWriter;

namespace
{
typedef Orvan_PFX_Effect_Template ET;
constexpr u32 PARTICLE = 1, SOURCE = 2, EFFECT = 3;

class GameEffects : public PfxTest::Fixture
{
protected:
    // An effect template of that many sources and flags.
    static void Load(u32 uSources, u32 uFlags)
    {
        Orvan_PFX_System::Reset();
        ParticleTemplate p;
        SourceTemplate s;
        s.uParticleTemplate = PARTICLE;
        EffectTemplate e;
        e.xSources.resize(uSources);
        for (EffectSource& rxSource : e.xSources)
            rxSource.uSourceTemplate = SOURCE;
        e.uFlags = uFlags;
        ChunkFileWriter w;
        AddParticleTemplate(w, PARTICLE, p);
        AddSourceTemplate(w, SOURCE, s);
        AddEffectTemplate(w, EFFECT, e);
        PfxTest::LoadChunks(w.Finish());
    }
    static Dosk_PFX_Effect* Made(unsigned int uID)
    {
        return static_cast<Dosk_PFX_Effect*>(Orvan_PFX_System::s_xHandler.GetEffect(uID));
    }
};
} // namespace

TEST_F(GameEffects, OutlineModesAndIdsFollowTheTemplate)
{
    struct Case
    {
        u32 uSources, uFlags;
        bool bTagged;
        u32 uMode;
    };
    const Case axCases[] = {
        {1, 0, false, 0},
        {1, ET::FLAG_OUTLINE_PER_TEMPLATE, true, 0},
        {2, ET::FLAG_OUTLINE_PER_TEMPLATE, true, 1},
        {1, ET::FLAG_OUTLINE_PER_PARTICLE, true, 2},
        {2, ET::FLAG_OUTLINE_EFFECT, true, 0},
    };
    Dosk_SpecialFX::s_uDynamicIDCounter = 255;
    u32 uExpectedCounter = 255;
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.uFlags);
        Load(c.uSources, c.uFlags);
        Dosk_PFX_Effect* p = Made(Dosk_PFX_Effect::Create({0, 0, 0}, PfxTest::IDENTITY, EFFECT, nullptr, 15));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ((p->GetFlags() & Orvan_PFX_Effect::FLAG_PROJECT) != 0, c.bTagged);
        EXPECT_EQ(p->m_uOutlineMode, c.uMode);
        if (c.bTagged)
        {
            // 255, then the counter wraps to 1.
            EXPECT_EQ(p->m_uOutlineID, (uExpectedCounter << 8) | 1u);
            uExpectedCounter = uExpectedCounter == 255 ? 1 : uExpectedCounter + 1;
        }
        else
            EXPECT_EQ(p->m_uOutlineID, 0u);
    }
    // Per template, the low byte is the key's bytes XORed, with bit 0 set.
    Load(2, ET::FLAG_OUTLINE_PER_TEMPLATE);
    Dosk_PFX_Effect* p = Made(Dosk_PFX_Effect::Create({0, 0, 0}, PfxTest::IDENTITY, EFFECT, nullptr, 15));
    ASSERT_NE(p, nullptr);
    p->m_uOutlineID = 0x0501;
    EXPECT_EQ(p->GetOutlineID(0x12345678), 0x0509u);
    p->m_uOutlineMode = Dosk_PFX_Effect::OUTLINE_PER_PARTICLE;
    EXPECT_EQ(p->GetOutlineID(0x12345678), 0x0501u);
    // No template: nothing made.
    EXPECT_EQ(Dosk_PFX_Effect::Create({0, 0, 0}, PfxTest::IDENTITY, 999, nullptr, 15), 0u);
}

// While the outline pass runs, a batch of an outlined effect carries its
// tag: the template's red at age 0 as colour index, the id's low byte as tag
// id, outlined, and the id's next three bits for blue; per particle in the
// per-particle mode. Without the pass it keeps its colours.
TEST_F(GameEffects, BatchesCarryTheirTagWhileTheOutlinePassRuns)
{
    Load(1, ET::FLAG_OUTLINE_PER_PARTICLE);
    Dosk_PFX_Effect* p = Made(Dosk_PFX_Effect::Create({0, 0, 0}, PfxTest::IDENTITY, EFFECT, nullptr, 15));
    ASSERT_NE(p, nullptr);
    p->m_uOutlineID = 0x0D01;
    Orvan_PFX_Particle_Template t;
    t.m_xColour.TakeSamples(new Orvan_RGBA[1]{Orvan_RGBA(0.5f, 1.0f, 1.0f, 1.0f)}, 1);
    Orvan_PFX_Effect::TagBatch xBatch{};
    EXPECT_FALSE(p->Project_BeginTagBatch(&t, xBatch)) << "no pass, no tags";

    Orvan_CommandConsole::EarlyInitialise();
    Dosk_Vela_SpecialFX::InitialiseOutlinePass();
    ASSERT_TRUE(Dosk_SpecialFX::IsOutlinePassActive());
    ASSERT_TRUE(p->Project_BeginTagBatch(&t, xBatch));
    EXPECT_EQ(xBatch.uColour, 0x7F010400u) << "index 127, tag id 1, outlined";
    EXPECT_EQ(xBatch.ucKonstBlue, 0x50) << "bits 8 to 10 of 0x0D01";
    EXPECT_TRUE(xBatch.bPerParticle);
    EXPECT_EQ(Dosk_Vela_SpecialFX::s_uCurrentDynamicID, 0x0Du);
    Dosk_Vela_SpecialFX::ShutdownOutlinePass();
    Orvan_CommandConsole::Shutdown();
}

TEST_F(GameEffects, ParticleObjectsFollowTheirPointsAndNeverAge)
{
    Load(1, 0);
    Orvan_Vector_3 axPoints[3] = {{0, 0, 0}, {1, 0, 0}, {0, -2, 5}};
    const u32 uID = Dosk_PFX_ParticleObject::Create(axPoints, 3, EFFECT, 15);
    ASSERT_NE(uID, ORVAN_PFX_ID_NONE);
    auto* p = static_cast<Dosk_PFX_ParticleObject*>(Orvan_PFX_System::s_xHandler.GetEffect(uID));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetParticleCount(), 3u);
    EXPECT_NE(p->GetParticleTemplate(), nullptr);
    EXPECT_EQ(p->GetParticles()[2].fAge, 0.5f);
    // The owner's table may go: the object keeps its own copy.
    axPoints[1] = {100, 100, 100};
    p->SetPosition({1, 2, 3}, PfxTest::IDENTITY, false);
    EXPECT_EQ(p->GetParticles()[1].xPosition, Orvan_Vector_3(2, 2, 3));
    EXPECT_EQ(p->GetParticles()[2].xPosition, Orvan_Vector_3(1, 0, 8));
    const Orvan_Bounding_Box& b = p->GetBoundingBox();
    EXPECT_EQ(b.fMinX, 1.0f);
    EXPECT_EQ(b.fMaxX, 2.0f);
    EXPECT_EQ(b.fMinY, 0.0f);
    EXPECT_EQ(b.fMaxY, 2.0f);
    EXPECT_EQ(b.fMinZ, 3.0f);
    EXPECT_EQ(b.fMaxZ, 8.0f);
    // Turned a quarter about z: x goes to y.
    p->SetPosition({0, 0, 0}, Orvan_Matrix_3x3(0, -1, 0, 1, 0, 0, 0, 0, 1), false);
    EXPECT_NEAR(p->GetParticles()[1].xPosition.y, 1.0f, 1e-6f);
    for (int i = 0; i < 120; ++i)
        Frame();
    EXPECT_EQ(Orvan_PFX_System::s_xHandler.GetEffect(uID), p) << "it never ends by itself";
    EXPECT_EQ(p->GetParticles()[2].fAge, 0.5f);
    // Disabled, it no longer moves its particles.
    p->m_uEnabled = 0;
    p->SetPosition({9, 9, 9}, PfxTest::IDENTITY, false);
    EXPECT_NEAR(p->GetParticles()[1].xPosition.y, 1.0f, 1e-6f);
}
