// Beams, decals and shards drawn through the capture backend: what each
// sends per camera, the shapes and colours of the vertices, the state they
// set, and what happens with nothing to draw.
#include "engine/core/Orvan_Timers.h"
#include "engine/effects/Orvan_Beam_System.h"
#include "engine/effects/Orvan_Decal_System.h"
#include "engine/effects/Orvan_Shard_System.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_TiledTextureManagement.h"
#include "tests/support/RenderFrameFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace GX = Console::GX;

namespace
{
// Both cameras stand at the origin with the default orientation and are active, so one shape in
// view normally gives a draw for each. Tests that want a single camera cut the count to one or
// make camera 1 inactive.
class EffectsDrawing : public RenderFrameFixture
{
protected:
    void SetUp() override
    {
        Orvan_Camera::SetNumberOfCameras(2);
        for (unsigned int c : {1u, 0u})
        {
            Orvan_Camera::SetCameraIndex(c);
            Orvan_Camera::SetToDefaults();
            Orvan_Camera::SetPosition(Orvan_Vector_3(0, 0, 0));
            Orvan_Camera::s_axCameraStorage[c].m_bActive = true;
        }
        StartFrame(false);
        Orvan_Beam_System::Reset();
        Orvan_Shard_System::Initialise();
        Orvan_TiledTextureInfo xTile;
        xTile.m_fLeftU = 0.0f, xTile.m_fTopV = 0.0f, xTile.m_fRightU = 0.5f, xTile.m_fLowerV = 0.25f;
        m_xTemplate.m_iTileHandle = Orvan_TiledTextureManagement::AddTile(0xBEA5, xTile);
        // Near and far colours differ, but each start value equals its end value, so the expected
        // colours and widths hold whichever of the two a render uses or mixes.
        m_xTemplate.m_fStartRadius = m_xTemplate.m_fEndRadius = 0.5f;
        m_xTemplate.m_xNearStart = m_xTemplate.m_xNearEnd = {1.0f, 0.5f, 0.0f, 1.0f};
        m_xTemplate.m_xFarStart = m_xTemplate.m_xFarEnd = {0.0f, 0.0f, 1.0f, 0.2f};
        // The set-up above may have recorded calls, and a test that expects no calls at all needs
        // an empty capture to begin with.
        Clear();
    }
    void TearDown() override
    {
        Orvan_Beam_System::Reset();
        Orvan_Shard_System::Shutdown();
        Orvan_Decal_System::Reset();
        Orvan_TiledTextureManagement::Shutdown();
        Orvan_Camera::SetNumberOfCameras(1);
        Orvan_Timers::s_fGameTime = 0.0f;
        RenderFrameFixture::TearDown();
    }
    static void Clear()
    {
        GX::DrawDone();
        GX::Capture::Clear();
    }
    static const std::vector<GX::Capture::Draw>& Drawn()
    {
        GX::DrawDone();
        return GX::Capture::Draws();
    }
    Orvan_Beam_Template m_xTemplate;
};

// Packs a captured vertex colour with red in the top byte and alpha in the lowest: 255, 128, 0,
// 255 becomes 0xFF8000FF. Each shifted byte is widened to u32 first, since 128 or more shifted
// left by 24 would not fit in an int.
u32 Word(const GX::Vertex& v)
{
    const uint8_t* c = v.aauColor[0];
    return u32{c[0]} << 24 | u32{c[1]} << 16 | u32{c[2]} << 8 | c[3];
}
} // namespace

// The choice of strip or fans depends on the cosine between beam and view, and the middle rows
// bracket its limit: 10 / sqrt(100 + 0.447 x 0.447) is 0.999 and still a strip, while 10 /
// sqrt(100 + 0.1 x 0.1) is 0.99995 and already two fans.
TEST_F(EffectsDrawing, ABeamSeenFromTheSideIsOneStripAndEndOnTwoFans)
{
    const struct
    {
        const char* szCase;
        Orvan_Vector_3 xEnd;
        GX::Primitive ePrimitive;
        size_t uDraws;
    } axCases[] = {
        // Camera 0 looks down +z; a beam across the view, and one along it.
        {"across", {2, 0, 10}, GX::PRIM_TRIANGLESTRIP, 1},
        {"0.999 aligned", {0.447f, 0, 10 + 10}, GX::PRIM_TRIANGLESTRIP, 1},
        {"0.99995 aligned", {0.1f, 0, 10 + 10}, GX::PRIM_TRIANGLEFAN, 2},
        {"straight at the camera", {0, 0, 20}, GX::PRIM_TRIANGLEFAN, 2},
    };
    Orvan_Camera::SetNumberOfCameras(1);
    for (const auto& c : axCases)
    {
        Orvan_Beam_System::Reset();
        ASSERT_NE(Orvan_Beam_System::CreateBeam(Orvan_Vector_3(0, 0, 10), c.xEnd, m_xTemplate), nullptr) << c.szCase;
        Clear();
        Orvan_Beam_System::Render();
        const auto& d = Drawn();
        ASSERT_EQ(d.size(), c.uDraws) << c.szCase;
        EXPECT_EQ(d[0].ePrimitive, c.ePrimitive) << c.szCase;
        EXPECT_EQ(d[0].uFormat, 3) << c.szCase;
        // A beam exactly along the view has no sideways direction of its own, which is where
        // normalising a zero-length vector would put NaN or infinity into the positions.
        for (const auto& x : d)
            for (const GX::Vertex& v : x.axVertices)
                EXPECT_TRUE(std::isfinite(v.afPos[0]) && std::isfinite(v.afPos[1])) << c.szCase;
    }
}

TEST_F(EffectsDrawing, TheStripCarriesTheEndsColoursAndTheTilesDiagonal)
{
    Orvan_Camera::SetNumberOfCameras(1);
    Orvan_Beam* p = Orvan_Beam_System::CreateBeam(Orvan_Vector_3(-2, 0, 10), Orvan_Vector_3(2, 0, 10), m_xTemplate);
    ASSERT_NE(p, nullptr);
    p->m_uFlags |= Orvan_Beam::FLAG_HOLD;
    const int iTriangles = Orvan_Render::s_aiNumberOfTrianglesRendered[10];
    Orvan_Beam_System::Render();
    ASSERT_EQ(Drawn().size(), 1u);
    const auto& v = Drawn()[0].axVertices;
    ASSERT_EQ(v.size(), 6u);
    // Near colour (1, 0.5, 0, 1) and far (0, 0, 1, 0.2): bytes rounded.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Word(v[i]), 0xFF8000FFu) << i;
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(Word(v[i]), 0x0000FF33u) << i;
    // The tile spans 0 to 0.5 in S and 0 to 0.25 in T. The beam follows its diagonal: vertex 0 is
    // the corner (0, 0), vertex 5 the corner (0.5, 0.25), and the four between are the midpoints
    // of the tile's sides.
    const float afS[6] = {0, 0, 0.25f, 0.25f, 0.5f, 0.5f}, afT[6] = {0, 0.125f, 0, 0.25f, 0.125f, 0.25f};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ(v[i].aafTex[0][0], afS[i]) << i;
        EXPECT_FLOAT_EQ(v[i].aafTex[0][1], afT[i]) << i;
    }
    // The strip lies in the plane of its ends, facing the camera, with a
    // tip a radius beyond each end.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(v[i].afPos[2], 10.0f, 1e-4f) << i;
    EXPECT_NEAR(std::fabs(v[0].afPos[0] - (-2.0f)), 0.5f, 1e-4f);
    EXPECT_NEAR(std::fabs(v[5].afPos[0] - 2.0f), 0.5f, 1e-4f);
    EXPECT_EQ(Orvan_Render::s_aiNumberOfTrianglesRendered[10], iTriangles + 4);
    EXPECT_EQ(p->m_uFlags & Orvan_Beam::FLAG_HOLD, 0u) << "a render clears the hold";
    // Current() is the state left after the render, unlike the xState stored with each draw.
    EXPECT_FALSE(GX::Capture::Current().bZUpdate == false) << "depth writes back on after the beams";
}

TEST_F(EffectsDrawing, AllBeamsOfAFrameDrawInTheModeOfTheFirstForEveryCamera)
{
    Orvan_Beam* a = Orvan_Beam_System::CreateBeam(Orvan_Vector_3(-2, 0, 10), Orvan_Vector_3(2, 0, 10), m_xTemplate);
    Orvan_Beam* b = Orvan_Beam_System::CreateBeam(Orvan_Vector_3(-2, 1, 10), Orvan_Vector_3(2, 1, 10), m_xTemplate);
    // The modes differ so that a blend set for each beam would show up in the draws of b.
    a->m_uTranslucencyMode = 1;
    b->m_uTranslucencyMode = 5;
    Orvan_Beam_System::Render();
    ASSERT_EQ(Drawn().size(), 4u) << "two beams, two cameras";
    for (const auto& d : Drawn())
    {
        EXPECT_EQ(d.xState.eBlendSrc, GX::BL_SRCALPHA);
        EXPECT_EQ(d.xState.eBlendDst, GX::BL_INVSRCALPHA) << "alpha blending, the first beam's";
    }
    Clear();
    Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_BEAMS] = false;
    Orvan_Beam_System::Render();
    Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_BEAMS] = true;
    // Looking at the calls, not just the draws, also shows that a switched-off system sets no
    // state.
    EXPECT_TRUE(GX::Capture::Calls().empty()) << "switched off";
}

TEST_F(EffectsDrawing, DecalBuffersDrawForEachActiveCameraPulledTowardTheViewer)
{
    Orvan_Decal_System::Render();
    EXPECT_TRUE(GX::Capture::Calls().empty()) << "an empty chain sets nothing";

    Orvan_Camera::s_axCameraStorage[1].m_bActive = false;
    // Static, because the buffer keeps a pointer to it and the chain lives until TearDown resets
    // the decal system if an ASSERT leaves the test early.
    static const Orvan_Decal_Template s_xTemplate;
    auto* pxFirst = new Orvan_GX_DecalBuffer;
    pxFirst->m_uTriangles = 3;
    pxFirst->m_pxTemplate = &s_xTemplate;
    pxFirst->m_pxNext = new Orvan_GX_DecalBuffer;
    pxFirst->m_pxNext->m_uTriangles = 1;
    for (u32 i = 0; i < 5; ++i)
        pxFirst->m_aafVertices[i][0] = static_cast<float>(i);
    // The chain now belongs to the decal system, whose Reset frees it; pxFirst must not be used
    // after that.
    g_pxFirstDecalBuffer = pxFirst;

    const int iTriangles = Orvan_Render::s_aiNumberOfTrianglesRendered[10];
    Orvan_Decal_System::Render();
    const auto& d = Drawn();
    ASSERT_EQ(d.size(), 2u) << "two buffers, one active camera";
    // A strip of n triangles has n + 2 vertices: 3 give 5 and 1 gives 3. Each x was set to its
    // index, so a fifth vertex reading 4 shows the strip was sent to its end.
    EXPECT_EQ(d[0].axVertices.size(), 5u);
    EXPECT_EQ(d[1].axVertices.size(), 3u);
    EXPECT_EQ(d[0].ePrimitive, GX::PRIM_TRIANGLESTRIP);
    EXPECT_EQ(d[0].axVertices[4].afPos[0], 4.0f);
    // In a perspective divide this term adds a constant to the depth, so leaving it out shifts
    // depths by the same amount whatever the distance. It must come back afterwards, or later
    // draws would be shifted too.
    EXPECT_EQ(d[0].xState.afProjection[2][2], 0.0f) << "the depth scale term dropped";
    EXPECT_FALSE(d[0].xState.bZUpdate);
    EXPECT_NE(GX::Capture::Current().afProjection[2][2], 0.0f) << "the projection loaded back";
    EXPECT_EQ(Orvan_Render::s_aiNumberOfTrianglesRendered[10], iTriangles + 4);

    Clear();
    Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_DECALS] = false;
    Orvan_Decal_System::Render();
    Orvan_Render::s_abSystemEnabled[Orvan_Render::SYSTEM_DECALS] = true;
    EXPECT_TRUE(GX::Capture::Calls().empty());
    Orvan_Decal_System::Reset();
    EXPECT_EQ(g_pxFirstDecalBuffer, nullptr) << "a reset frees the chain";
    Orvan_Camera::s_axCameraStorage[1].m_bActive = true;
}

// Updates gather time and step on every fourth call, so the checks come after groups of four. The
// fade life is 0.5, and the long-lived shard the test follows is at index 0 throughout.
TEST_F(EffectsDrawing, ShardsStepEveryFourHundredthsAndFadeWithTheFirstShard)
{
    const int h = Orvan_Shard_System::CreateEffect(0x80FF8000u, -2, 0.5f);
    Orvan_Shard_Effect* p = Orvan_Shard_System::GetEffect(h);
    ASSERT_NE(p, nullptr);
    const Orvan_Vector_3 axCorners[3] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
    const Orvan_Vector_3 axStill[3] = {};
    const float afU[3] = {0, 1, 0}, afV[3] = {0, 0, 1};
    ASSERT_TRUE(p->AddShard(axCorners, axStill, afU, afV, 1.0f));
    // 0.06 outlives one step of 0.04 but not two, so this shard goes on the eighth update.
    ASSERT_TRUE(p->AddShard(axCorners, axStill, afU, afV, 0.06f));
    EXPECT_EQ(Orvan_Shard_System::GetNumberOfActiveShards(), 2);

    // 0.01 s a frame at scale 1: a step every 4 frames, of 0.04 s.
    Orvan_Timers::s_fGameTime = 0.01f;
    Orvan_Timers::s_fGameTimeScale = 1.0f;
    for (int i = 0; i < 3; ++i)
        Orvan_Shard_System::Update();
    EXPECT_FLOAT_EQ(p->m_apxShards[0]->m_fLife, 1.0f);
    Orvan_Shard_System::Update();
    EXPECT_NEAR(p->m_apxShards[0]->m_fLife, 0.96f, 1e-6f);
    EXPECT_EQ(p->m_iShardCount, 2);
    for (int i = 0; i < 4; ++i)
        Orvan_Shard_System::Update();
    EXPECT_EQ(p->m_iShardCount, 1) << "the short one expired";
    EXPECT_EQ(Orvan_Shard_System::GetNumberOfActiveShards(), 1);
    EXPECT_FLOAT_EQ(p->m_afBounds[5], 5.0f);

    // Lifted by 13 x dt each step; the corners themselves stay.
    EXPECT_NEAR(p->m_apxShards[0]->m_axVelocities[0].y, 2 * 13 * 0.04f, 1e-4f);
    // Eight updates have passed, so the next four make exactly one step: 0.29 - 0.04 leaves 0.25,
    // and 0.25 / 0.5 gives the fade of 0.5.
    p->m_apxShards[0]->m_fLife = 0.25f + 0.04f;
    Orvan_Shard_System::Update();
    Orvan_Shard_System::Update();
    Orvan_Shard_System::Update();
    Orvan_Shard_System::Update();
    EXPECT_FLOAT_EQ(p->m_fFade, 0.5f) << "half way through the fade life";
    // Colour 0xAARRGGBB with alpha 0x80 becomes RGB on top, alpha faded:
    // 128 x 0.5 = 64.
    EXPECT_EQ(p->VertexColour(), 0xFF800040u);

    Clear();
    Orvan_Shard_System::Render();
    ASSERT_EQ(Drawn().size(), 2u) << "one triangle for each camera that sees it";
    EXPECT_EQ(Drawn()[0].ePrimitive, GX::PRIM_TRIANGLES);
    EXPECT_EQ(Word(Drawn()[0].axVertices[1]), 0xFF800040u);
    EXPECT_FLOAT_EQ(Drawn()[0].axVertices[1].aafTex[0][0], 1.0f);

    // Its last shard gone, the effect is finished, then let go by a render.
    p->m_apxShards[0]->m_fLife = 0.01f;
    for (int i = 0; i < 4; ++i)
        Orvan_Shard_System::Update();
    // Read before the render below, because that render is what lets the effect go; p is not to be
    // used after it.
    EXPECT_TRUE(p->m_uFlags & Orvan_Shard_Effect::FLAG_FINISHED);
    EXPECT_EQ(Orvan_Shard_System::GetNumberOfActiveShards(), 0);
    Clear();
    Orvan_Shard_System::Render();
    EXPECT_TRUE(Drawn().empty());
    EXPECT_EQ(Orvan_Shard_System::GetEffect(h), nullptr);
}

TEST_F(EffectsDrawing, PausedShardsStepOnWhateverTimeGathered)
{
    const int h = Orvan_Shard_System::CreateEffect(0xFFFFFFFFu, -2, 0.0f);
    Orvan_Shard_Effect* p = Orvan_Shard_System::GetEffect(h);
    const Orvan_Vector_3 axCorners[3] = {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}};
    const Orvan_Vector_3 axStill[3] = {};
    const float afUV[3] = {};
    ASSERT_TRUE(p->AddShard(axCorners, axStill, afUV, afUV, 1.0f));
    // While paused, a single update steps at once on the 0.001 s gathered, without waiting for the
    // fourth frame: 1 - 0.001 = 0.999.
    Orvan_Timers::s_bSystemPause = true;
    Orvan_Timers::s_fGameTime = 0.001f;
    Orvan_Shard_System::Update();
    Orvan_Timers::s_bSystemPause = false;
    EXPECT_NEAR(p->m_apxShards[0]->m_fLife, 0.999f, 1e-6f);
    Orvan_Timers::s_fGameTime = 0.0f;
    Orvan_Shard_System::Update();
    EXPECT_NEAR(p->m_apxShards[0]->m_fLife, 0.999f, 1e-6f) << "no time, no step";
}

// A step works in order: it slows fast corners in x and z, pulls spread edges together, then adds
// 13 x dt to y. It does not shorten the life, which is why the last part can still expect 3.
TEST(ShardVelocities, FastCornersSlowAcrossAndSpreadEdgesPullTogether)
{
    Orvan_Shard s;
    s.m_fLife = 3.0f;
    s.m_axVelocities[0] = {4, 0, 2};
    s.m_axVelocities[1] = {20, 0, 0};
    s.m_axVelocities[2] = {0, 0, 0};
    s.StepVelocities(0.1f);
    // Halved in x and z: (2, 0, 1) and (10, 0, 0); corner 2 still. Edge 0-1
    // differs by 8 (kept), edge 1-2 by 10 (kept, not above 10), edge 2-0 by
    // sqrt(5) (kept). Then lifted by 1.3.
    EXPECT_FLOAT_EQ(s.m_axVelocities[0].x, 2.0f);
    EXPECT_FLOAT_EQ(s.m_axVelocities[1].x, 10.0f);
    EXPECT_FLOAT_EQ(s.m_axVelocities[2].y, 1.3f);
    // Corner 2 does not move, and the other two, at about 2.2 and 10, are too fast to count as
    // slow, so no rest begins.
    EXPECT_FLOAT_EQ(s.m_fRestTimer, 0.0f);

    s.m_axVelocities[0] = {0, 0, 0};
    s.m_axVelocities[1] = {24, 0, 0};
    s.m_axVelocities[2] = {0, 0, 0};
    // The edges are taken in turn, each seeing the result of the one before. Edge 0-1 is 12 apart,
    // so each end moves by 3, a quarter of that; edge 1-2 then measures 9. Measured from the
    // unpulled 12, it would be above 10 and pulled as well.
    s.StepVelocities(0.1f);
    // 24 halves to 12: edge 0-1 pulls (3, 9); edge 1-2 (9 apart) is kept.
    EXPECT_FLOAT_EQ(s.m_axVelocities[0].x, 3.0f);
    EXPECT_FLOAT_EQ(s.m_axVelocities[1].x, 9.0f);

    // Two slow moving corners put the shard to rest for its life.
    s.m_axVelocities[0] = {0.5f, 0, 0};
    s.m_axVelocities[1] = {0.5f, 0, 0};
    s.m_axVelocities[2] = {0, 0, 0};
    s.StepVelocities(0.1f);
    EXPECT_FLOAT_EQ(s.m_fRestTimer, 3.0f);
}
