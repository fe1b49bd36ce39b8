// The console particle renderer: the quad made of each particle (fades,
// sizes, frames, flips, angles, streaks and orientations), the state and
// vertices it sends, and a headless frame of particles against its golden
// image.
#include "engine/particles/Orvan_PFX_Platform.h"

#include "console/gx/Console_GX.h"
#include "console/gx/Console_GX_Capture.h"
#include "console/os/Console_OS.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Core.h"
#include "engine/core/Orvan_Random.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/files/Orvan_FileAccess.h"
#include "engine/particles/Orvan_PFX_Effect.h"
#include "engine/particles/Orvan_PFX_System.h"
#include "engine/particles/Orvan_PFX_Templates.h"
#include "engine/platform/Orvan_GX.h"
#include "engine/platform/Orvan_Vela_Video.h"
#include "engine/render/Orvan_Camera.h"
#include "engine/render/Orvan_Render.h"
#include "engine/render/Orvan_Texture_Management.h"
#include "tests/console/gx/GXGolden.h"
#include "tests/support/CameraRestorer.h"
#include "tests/support/TestDisc.h"
#include "tools/TPLWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace GX = Console::GX;

namespace
{
typedef Orvan_PFX_Particle_Template PT;

template <class T> void Constant(Orvan_Graph<T>& rxCurve, const T& xValue) { rxCurve.TakeSamples(new T[1]{xValue}, 1); }

// A white particle template of half-size 1 that lives 1 s.
void Plain(PT& t)
{
    Constant(t.m_xColour, Orvan_RGBA(1, 1, 1, 1));
    Constant(t.m_xSize, 1.0f);
    Constant(t.m_xRotation, 0.0f);
    Constant(t.m_xSizeVariation, 0.0f);
    t.m_fLifetime = 1.0f;
    t.m_iTexture = 0;
}

void Frames(PT& t, std::initializer_list<Orvan_PFX_TextureFrame> xFrames)
{
    delete[] t.m_pxFrames;
    t.m_pxFrames = new Orvan_PFX_TextureFrame[xFrames.size()];
    t.m_uFrameCount = static_cast<u32>(xFrames.size());
    u32 i = 0;
    for (const Orvan_PFX_TextureFrame& f : xFrames)
        t.m_pxFrames[i++] = f;
}

Orvan_PFX_Particle At(float x, float y, float z, float fAge = 0.0f, float fRandom = 0.0f)
{
    return Orvan_PFX_Particle{{x, y, z}, {0, 0, 0}, fAge, fRandom};
}

class Quads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_Random::Initialise();
        Orvan_Camera::SetCameraIndex(0);
        Orvan_Camera::SetToDefaults();
        Orvan_Camera::SetPosition({0, 0, 0});
        Orvan_Camera::SetOrientation(Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1));
        Plain(m_xTemplate);
    }
    bool Make(const Orvan_PFX_Particle& p, const Orvan_Matrix_3x3* pxOrientation = nullptr, float fScale = 1.0f)
    {
        const Orvan_PFX_QuadSource xSource{&m_xTemplate, &m_xColour, 0, fScale, pxOrientation};
        return Orvan_PFX_MakeQuad(xSource, p, m_xQuad);
    }
    u32 Alpha() const { return m_xQuad.uColour & 0xFF; }

    PT m_xTemplate;
    Orvan_RGBA m_xColour{0.5f, 0.25f, 1.0f, 1.0f};
    Orvan_PFX_Quad m_xQuad{};
};

void ExpectCorner(const Orvan_PFX_Quad& q, int i, float x, float y, float z)
{
    EXPECT_NEAR(q.axCorner[i].x, x, 1e-4f) << "corner " << i;
    EXPECT_NEAR(q.axCorner[i].y, y, 1e-4f) << "corner " << i;
    EXPECT_NEAR(q.axCorner[i].z, z, 1e-4f) << "corner " << i;
}
} // namespace

TEST_F(Quads, BillboardsFaceTheCameraWithTheirColourPacked)
{
    Constant(m_xTemplate.m_xColour, Orvan_RGBA(1.0f, 0.5f, 0.0f, 0.2f));
    Constant(m_xTemplate.m_xSize, 2.0f);
    ASSERT_TRUE(Make(At(1, 2, 10)));
    ExpectCorner(m_xQuad, 0, -1, 0, 10);
    ExpectCorner(m_xQuad, 1, 3, 0, 10);
    ExpectCorner(m_xQuad, 2, 3, 4, 10);
    ExpectCorner(m_xQuad, 3, -1, 4, 10);
    // 0.5 and 0.2 of 255 round half away from zero: 128 and 51.
    EXPECT_EQ(m_xQuad.uColour, 0xFF800033u);
    EXPECT_EQ(m_xQuad.afU[0], 0.0f);
    EXPECT_EQ(m_xQuad.afU[1], 1.0f);
    EXPECT_EQ(m_xQuad.afV[3], 1.0f);

    // Lit: the colour argument multiplies red, green and blue; the size
    // variation and the effect's scale shrink and grow it.
    m_xTemplate.m_uFlags = PT::FLAG_LIT | PT::FLAG_SCALED | PT::FLAG_FIXED_ANGLE;
    Constant(m_xTemplate.m_xSizeVariation, 0.5f);
    ASSERT_TRUE(Make(At(0, 0, 10, 0.0f, 0.5f), nullptr, 3.0f));
    EXPECT_EQ(m_xQuad.uColour, 0x80200033u);
    ExpectCorner(m_xQuad, 2, 4.5f, 4.5f, 10); // 2 x 3 x (1 - 0.5 x 0.5)
}

TEST_F(Quads, NearAndFarFadesScaleAlphaAndSkipFadedParticles)
{
    struct Case
    {
        u32 uFlag;
        float fDistance;
        bool bDrawn;
        u32 uAlpha;
    };
    m_xTemplate.m_fNearFadeBegin = 2.0f;
    m_xTemplate.m_fNearFadeZero = 1.0f;
    m_xTemplate.m_fFarFadeBegin = 10.0f;
    m_xTemplate.m_fFarFadeZero = 20.0f;
    const Case axCases[] = {
        {PT::FLAG_NEAR_FADE, 1.5f, true, 128}, {PT::FLAG_NEAR_FADE, 0.5f, false, 0},
        {PT::FLAG_NEAR_FADE, 5.0f, true, 255}, {PT::FLAG_FAR_FADE, 15.0f, true, 128},
        {PT::FLAG_FAR_FADE, 25.0f, false, 0},  {PT::FLAG_FAR_FADE, 0.5f, true, 255},
        {0, 0.5f, true, 255},                  {0, 25.0f, true, 255},
    };
    for (const Case& c : axCases)
    {
        m_xTemplate.m_uFlags = c.uFlag;
        EXPECT_EQ(Make(At(0, 0, c.fDistance)), c.bDrawn) << c.uFlag << " at " << c.fDistance;
        if (c.bDrawn)
        {
            EXPECT_EQ(Alpha(), c.uAlpha) << c.uFlag << " at " << c.fDistance;
        }
    }
}

TEST_F(Quads, FramesByKeyTimeByRateAndLooping)
{
    Frames(m_xTemplate, {{0, 0, 0.25f, 1, 0.0f}, {0.25f, 0, 0.5f, 1, 0.3f}, {0.5f, 0, 0.75f, 1, 0.6f},
                         {0.75f, 0, 1, 1, 0.9f}});
    struct Case
    {
        u32 uFlags;
        float fRate, fAge;
        float fU0;
    };
    const Case axCases[] = {
        {0, 1, 0.0f, 0.0f},
        {0, 1, 0.45f, 0.25f},
        {0, 1, 0.95f, 0.75f},
        {PT::FLAG_FRAMES_BY_RATE | PT::FLAG_FRAMES_REPEAT, 10, 0.0f, 0.0f},
        {PT::FLAG_FRAMES_BY_RATE | PT::FLAG_FRAMES_REPEAT, 10, 0.55f, 0.25f}, // frame 5 of 4 loops to 1
        {PT::FLAG_FRAMES_BY_RATE, 10, 0.55f, 0.75f},                          // held at the last
        {PT::FLAG_FRAMES_BY_RATE, 10, 0.25f, 0.5f},
    };
    for (const Case& c : axCases)
    {
        m_xTemplate.m_uFlags = c.uFlags;
        m_xTemplate.m_fFrameRate = c.fRate;
        ASSERT_TRUE(Make(At(0, 0, 5, c.fAge)));
        EXPECT_EQ(m_xQuad.afU[0], c.fU0) << c.uFlags << " at " << c.fAge;
    }
    // Keeping the frame's aspect: a quarter-wide frame makes a narrow quad.
    m_xTemplate.m_uFlags = PT::FLAG_KEEP_ASPECT;
    ASSERT_TRUE(Make(At(0, 0, 5)));
    ExpectCorner(m_xQuad, 2, 0.25f, 1, 5);
}

TEST_F(Quads, RandomFlipsSwapTheTextureCoordinates)
{
    Frames(m_xTemplate, {{0.1f, 0.2f, 0.3f, 0.4f, 0.0f}});
    m_xTemplate.m_uFlags = PT::FLAG_RANDOM_FLIP | PT::FLAG_FIXED_ANGLE; // fixed angle 0 holds still
    struct Case
    {
        float fRandom;
        bool bSwapU, bSwapV;
    };
    for (const Case& c : {Case{0.1f, false, false}, Case{0.3f, false, true}, Case{0.6f, true, true},
                          Case{0.8f, true, false}})
    {
        ASSERT_TRUE(Make(At(0, 0, 5, 0, c.fRandom)));
        EXPECT_EQ(m_xQuad.afU[0], c.bSwapU ? 0.3f : 0.1f) << c.fRandom;
        EXPECT_EQ(m_xQuad.afU[1], c.bSwapU ? 0.1f : 0.3f) << c.fRandom;
        EXPECT_EQ(m_xQuad.afV[0], c.bSwapV ? 0.4f : 0.2f) << c.fRandom;
        EXPECT_EQ(m_xQuad.afV[3], c.bSwapV ? 0.2f : 0.4f) << c.fRandom;
    }
}

TEST_F(Quads, AnglesFromTheCurveTheFixedAngleAndTheSpinDirection)
{
    // A quarter turn from the rotation curve: right becomes up.
    Constant(m_xTemplate.m_xRotation, 0.25f);
    ASSERT_TRUE(Make(At(0, 0, 5)));
    ExpectCorner(m_xQuad, 1, 1, 1, 5);
    ExpectCorner(m_xQuad, 2, -1, 1, 5);

    // A fixed angle of 90 degrees among 4 orientations: random 0.5 adds a half turn.
    m_xTemplate.m_uFlags = PT::FLAG_FIXED_ANGLE;
    m_xTemplate.m_fFixedAngle = 90.0f;
    m_xTemplate.m_uFixedAngleCount = 4;
    ASSERT_TRUE(Make(At(0, 0, 5, 0, 0.5f)));
    ExpectCorner(m_xQuad, 1, -1, -1, 5);

    // A random angle every draw takes a value from the shared generator,
    // and none while paused.
    m_xTemplate.m_uFlags = PT::FLAG_NEW_ANGLE_EVERY_DRAW;
    const Orvan_RandomGenerator xBefore = Orvan_Random::s_xSharedGenerator;
    ASSERT_TRUE(Make(At(0, 0, 5)));
    EXPECT_NE(xBefore.a, Orvan_Random::s_xSharedGenerator.a);
    Orvan_Timers::s_bSystemPause = true;
    const Orvan_RandomGenerator xPaused = Orvan_Random::s_xSharedGenerator;
    ASSERT_TRUE(Make(At(0, 0, 5)));
    Orvan_Timers::s_bSystemPause = false;
    EXPECT_EQ(xPaused.a, Orvan_Random::s_xSharedGenerator.a);
    ExpectCorner(m_xQuad, 2, 1, 1, 5);

    // Spin direction from the random value's lowest bit.
    m_xTemplate.m_uFlags = PT::FLAG_RANDOM_SPIN;
    Constant(m_xTemplate.m_xRotation, 0.0f);
    float fOdd = 0.125f;
    u32 uBits;
    std::memcpy(&uBits, &fOdd, 4);
    uBits |= 1;
    std::memcpy(&fOdd, &uBits, 4);
    ASSERT_TRUE(Make(At(0, 0, 5, 0, fOdd)));
    const float fTurn = -6.28318531f * fOdd;
    EXPECT_NEAR(m_xQuad.axCorner[1].x, std::cos(fTurn) + std::sin(fTurn), 1e-4f);
}

TEST_F(Quads, StreaksStretchAlongTheMotion)
{
    m_xTemplate.m_uFlags = PT::FLAG_STREAK;
    m_xTemplate.m_fStreakLength = 1.0f;
    Constant(m_xTemplate.m_xSize, 0.5f);
    // Moving right by 0.05 over the trail: extended by that motion at both ends.
    Orvan_PFX_Particle p = At(0, 0, 5, 0.5f);
    p.xVelocity = {0.1f, 0, 0}; // a life of 1 s at age 0.5: 0.5 s of trail
    ASSERT_TRUE(Make(p));
    ExpectCorner(m_xQuad, 1, 0.05f + 0.5f, -0.5f, 5);  // head side: P + D
    ExpectCorner(m_xQuad, 0, -0.10f - 0.5f, -0.5f, 5); // tail side: Q - D
    // Moving left fast: the ends are pushed out by exactly 0.1, the head on the left.
    p.xVelocity = {-4.0f, 0, 0};
    ASSERT_TRUE(Make(p));
    ExpectCorner(m_xQuad, 0, -0.1f - 0.5f, -0.5f, 5);
    ExpectCorner(m_xQuad, 1, 2.0f + 0.1f + 0.5f, -0.5f, 5);
}

TEST_F(Quads, OrientationsFromTheEffectAndFallBackWithoutOne)
{
    // The effect turned a quarter about y: its columns 0 and 2 swap roles.
    const Orvan_Matrix_3x3 xTurned(0, 0, 1, 0, 1, 0, -1, 0, 0);
    struct Case
    {
        u32 uFlag;
        Orvan_Vector_3 xRight, xUp;
    };
    const Case axCases[] = {
        {0x00080000u, {0, 1, 0}, {1, 0, 0}},   // columns 1 and 2
        {0x00040000u, {0, 0, -1}, {1, 0, 0}},  // columns 0 and 2
        {0x00020000u, {0, 0, -1}, {0, 1, 0}},  // columns 0 and 1
        {PT::FLAG_UPRIGHT_TO_EFFECT, {1, 0, 0}, {1, 0, 0}},
        {PT::FLAG_UPRIGHT_TO_CAMERA, {0, 1, 0}, {0, 1, 0}},
    };
    m_xTemplate.m_uFlags = PT::FLAG_FIXED_ANGLE;
    for (const Case& c : axCases)
    {
        m_xTemplate.m_uFlags = PT::FLAG_FIXED_ANGLE | c.uFlag;
        ASSERT_TRUE(Make(At(0, 0, 5), &xTurned));
        const Orvan_Vector_3 xC2 = m_xQuad.axCorner[2] - Orvan_Vector_3(0, 0, 5);
        const Orvan_Vector_3 xWant = c.xRight + c.xUp;
        EXPECT_NEAR(xC2.x, xWant.x, 1e-5f) << c.uFlag;
        EXPECT_NEAR(xC2.y, xWant.y, 1e-5f) << c.uFlag;
        EXPECT_NEAR(xC2.z, xWant.z, 1e-5f) << c.uFlag;
        // Without an orientation: a billboard.
        ASSERT_TRUE(Make(At(0, 0, 5)));
        ExpectCorner(m_xQuad, 2, 1, 1, 5);
    }
}

namespace
{
// A registered effect whose batches the test hands over itself.
class Batch : public Orvan_PFX_Effect
{
public:
    // Seen by cameras 0 to 3 (the low four flags).
    explicit Batch(u16 usFlags = 0x000F) : Orvan_PFX_Effect(usFlags) {}
    void Render() override {}
    void Update() override {}
};

// The frame cycle over a disc with two particle textures.
class Drawing : public ::testing::Test
{
protected:
    void Start(bool bPixels)
    {
        // A soft white disc, and a two-colour disc with a clear outside.
        TPLWriterImage xSoft{32, 32, GX::TF_RGBA8};
        xSoft.texels = TPLWriter_Tile(GX::TF_RGBA8, 32, 32, [](u32 x, u32 y, void*) -> u64 {
            const float dx = (static_cast<float>(x) - 15.5f) / 16.0f, dy = (static_cast<float>(y) - 15.5f) / 16.0f;
            const float f = std::fmax(0.0f, 1.0f - std::sqrt(dx * dx + dy * dy));
            const u32 v = static_cast<u32>(255.0f * f * f);
            return 0xFF000000u | (v << 16) | (v << 8) | v;
        }, nullptr);
        TPLWriterImage xHalves{16, 16, GX::TF_RGBA8};
        xHalves.texels = TPLWriter_Tile(GX::TF_RGBA8, 16, 16, [](u32 x, u32 y, void*) -> u64 {
            return x < 8 ? 0xFFFFFFFFu : 0xFF404040u;
        }, nullptr);
        xHalves.minFilter = 0;
        m_xDisc.Write("graphics/soft.tpl", TPLWriter_Write({xSoft}));
        m_xDisc.Write("graphics/halves.tpl", TPLWriter_Write({xHalves}));
        Console::OS::GetHostSettings().bHeadless = true;
        if (bPixels)
        {
            char acPath[] = "/tmp/dosk_particles_XXXXXX";
            const int iFile = mkstemp(acPath);
            ASSERT_GE(iFile, 0);
            close(iFile);
            m_sShot = acPath;
            Orvan_Vela_Video::s_szScreenshotPath = m_sShot;
        }
        else
            Orvan_Vela_Video::s_bCaptureCommands = true;
        Orvan_Core::PlatformInitialise();
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_FileAccess::Initialise();
        Orvan_Texture_Management::Initialise();
        Orvan_GX::Initialise();
        Orvan_GX::LoadWhiteTexture();
        m_iSoft = Orvan_Texture_Management::AddTextureWithResetGroup("soft", 1, nullptr);
        m_iHalves = Orvan_Texture_Management::AddTextureWithResetGroup("halves", 1, nullptr);
        Orvan_Texture_Management::LoadTextures();
        Orvan_Random::Initialise();
        for (unsigned int uCamera : {1u, 0u})
        {
            Orvan_Camera::SetCameraIndex(uCamera);
            Orvan_Camera::SetToDefaults();
        }
        Orvan_PFX_System::Initialise();
        Orvan_Timers::s_uFrameNumber = 100;
        Orvan_Render::BeginFrame();
        Orvan_Render::CurrentStates.Prime();
    }
    void TearDown() override
    {
        // A test that does not end the frame Start began leaves it holding the
        // rendering lock.
        for (u32 u = Orvan_GX::g_xRenderingMutex.GetLockCount(); u > 0; --u)
            Orvan_GX::UnlockMutex();
        Orvan_PFX_System::Shutdown();
        Orvan_GX::Shutdown();
        Orvan_Texture_Management::Shutdown();
        Orvan_FileAccess::Shutdown();
        Orvan_Core::PlatformShutdown();
        Orvan_Vela_Video::s_bCaptureCommands = false;
        Orvan_Vela_Video::s_szScreenshotPath.clear();
        if (!m_sShot.empty())
            std::remove(m_sShot.c_str());
    }
    // Draws the particles as one batch of the effect.
    static void Draw(Batch& rxEffect, const PT& t, std::initializer_list<Orvan_PFX_Particle> xParticles)
    {
        std::vector<Orvan_PFX_Particle> x(xParticles);
        Orvan_PFX_System::Platform_BeginRender();
        rxEffect.RenderParticles(x.data(), static_cast<unsigned int>(x.size()), &t, Orvan_RGBA(1, 1, 1, 1), nullptr);
    }

    TestDisc m_xDisc;
    std::string m_sShot;
    CameraRestorer m_xCameras;
    int m_iSoft = -1;
    int m_iHalves = -1;
};
} // namespace

TEST_F(Drawing, EachVisibleCameraGetsAQuadPerParticleWithTheTemplatesState)
{
    Start(false);
    PT t;
    Plain(t);
    t.m_iTexture = m_iSoft;
    t.m_uTranslucencyMode = 5;
    // Effects belong to the registry, which deletes them.
    Batch& xEffect = *new Batch;
    xEffect.SetBoundingBox({-50, 50, -50, 50, -50, 50});
    Orvan_Camera::SetNumberOfCameras(2);
    const size_t uBefore = GX::Capture::Draws().size();
    const u32 uParticlesBefore = Orvan_Render::s_uNumParticlesRendered;
    // The second particle is faded out (near fade) and not sent.
    t.m_uFlags = PT::FLAG_NEAR_FADE;
    t.m_fNearFadeBegin = 2.0f;
    t.m_fNearFadeZero = 1.0f;
    Draw(xEffect, t, {At(0, 0, 10), At(0, 0, 0.5f), At(1, 1, 12)});
    Orvan_Camera::SetNumberOfCameras(1);
    const size_t uDraws = GX::Capture::Draws().size() - uBefore;
    const u8 ucCameras = xEffect.GetCameraFlags(true);
    const size_t uSeeing = (ucCameras & 1) + ((ucCameras >> 1) & 1);
    ASSERT_GE(uSeeing, 1u);
    EXPECT_EQ(uDraws, 2 * uSeeing);
    EXPECT_EQ(Orvan_Render::s_uNumParticlesRendered - uParticlesBefore, 3 * uSeeing) << "faded ones count too";
    const GX::Capture::Draw& d = GX::Capture::Draws().back();
    EXPECT_EQ(d.ePrimitive, GX::PRIM_QUADS);
    ASSERT_EQ(d.axVertices.size(), 4u);
    EXPECT_EQ(d.axVertices[2].afPos[0], 2.0f);
    EXPECT_EQ(d.axVertices[2].afPos[2], 12.0f);
    EXPECT_FALSE(d.xState.bZUpdate) << "translucent particles write no depth";
    EXPECT_TRUE(d.xState.bZCompare);
    EXPECT_EQ(Orvan_Render::CurrentStates.GetTextureIndex(0), m_iSoft);
    EXPECT_EQ(Orvan_Render::CurrentStates.m_eTranslucencyMode, ORVAN_TRANSLUCENCY_ADDITIVE);

    // An opaque template writes depth and tests alpha; a skybox-depth effect
    // passes every depth test.
    t.m_uTranslucencyMode = 0;
    Batch& xAlways = *new Batch(0x000F | 0x0800);
    xAlways.SetBoundingBox({-50, 50, -50, 50, -50, 50});
    Draw(xAlways, t, {At(0, 0, 10)});
    const GX::Capture::Draw& o = GX::Capture::Draws().back();
    EXPECT_TRUE(o.xState.bZUpdate);
    EXPECT_EQ(o.xState.eAlphaComp0, GX::CMP_GREATER);
    EXPECT_EQ(o.xState.eZFunc, GX::CMP_ALWAYS);
}

namespace
{
// A project effect (flag 0x2000) whose batches the game tags, or does not
// (its outline pass is off).
class TaggedBatch : public Batch
{
public:
    explicit TaggedBatch(bool bTags, bool bPerParticle = false, u16 usFlags = 0x000F | FLAG_PROJECT)
        : Batch(usFlags), m_bTags(bTags), m_bPerParticle(bPerParticle)
    {
    }
    bool Project_BeginTagBatch(const Orvan_PFX_Particle_Template*, TagBatch& rxBatch) const override
    {
        ++m_uAsked;
        rxBatch = {0x40FE0400u, 0x50, m_bPerParticle};
        return m_bTags;
    }
    bool m_bTags;
    bool m_bPerParticle;
    mutable u32 m_uAsked = 0;
};

u32 ColourWord(const GX::Vertex& v)
{
    const uint8_t* c = v.aauColor[0];
    return u32{c[0]} << 24 | u32{c[1]} << 16 | u32{c[2]} << 8 | c[3];
}
} // namespace

// In tag mode a batch writes the game's tag (the id's low bits added in
// blue through konstant 1) as an opaque, alpha-tested surface that writes
// depth; particles of a per-particle batch take ids two apart, wrapping in
// their byte. Without tags, or on an effect that is not the game's, the
// batch keeps its colours and its template's blending.
TEST_F(Drawing, TagModeWritesTheGamesTagsInsteadOfColours)
{
    Start(false);
    PT t;
    Plain(t);
    t.m_iTexture = m_iSoft;
    t.m_uTranslucencyMode = 5;
    struct Case
    {
        bool bTags, bPerParticle;
        u32 auColours[3];
    };
    const u32 uPlain = 0xFFFFFFFFu;
    const Case axCases[] = {
        {true, false, {0x40FE0400u, 0x40FE0400u, 0x40FE0400u}},
        {true, true, {0x40FE0400u, 0x40000400u, 0x40020400u}},
        {false, false, {uPlain, uPlain, uPlain}},
    };
    for (const Case& c : axCases)
    {
        TaggedBatch& xEffect = *new TaggedBatch(c.bTags, c.bPerParticle);
        xEffect.SetBoundingBox({-50, 50, -50, 50, -50, 50});
        const size_t uBefore = GX::Capture::Draws().size();
        Draw(xEffect, t, {At(0, 0, 10), At(1, 0, 10), At(2, 0, 10)});
        EXPECT_EQ(xEffect.m_uAsked, 1u);
        ASSERT_EQ(GX::Capture::Draws().size() - uBefore, 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            const GX::Capture::Draw& d = GX::Capture::Draws()[uBefore + i];
            for (const GX::Vertex& v : d.axVertices)
                EXPECT_EQ(ColourWord(v), c.auColours[i]) << c.bTags << c.bPerParticle << " particle " << i;
        }
        const GX::Capture::Draw& d = GX::Capture::Draws().back();
        EXPECT_EQ(d.xState.bZUpdate, c.bTags) << "tags write depth";
        EXPECT_EQ(d.xState.eAlphaComp0, c.bTags ? GX::CMP_GREATER : GX::CMP_ALWAYS);
        EXPECT_EQ(Orvan_Render::CurrentStates.m_eTranslucencyMode,
                  c.bTags ? ORVAN_TRANSLUCENCY_NONE : ORVAN_TRANSLUCENCY_ADDITIVE);
        if (c.bTags)
        {
            EXPECT_EQ(d.xState.uNumTevStages, 2);
            EXPECT_EQ(d.xState.axKColors[1].b, 0x50) << "the line id's bits in blue";
            EXPECT_EQ(d.xState.axStages[0].eKColorSel, GX::KCSEL_K1);
        }
    }
    // An effect that is not a project effect is never asked.
    TaggedBatch& xPlain = *new TaggedBatch(true, false, 0x000F);
    xPlain.SetBoundingBox({-50, 50, -50, 50, -50, 50});
    Draw(xPlain, t, {At(0, 0, 10)});
    EXPECT_EQ(xPlain.m_uAsked, 0u);
    EXPECT_EQ(ColourWord(GX::Capture::Draws().back().axVertices[0]), uPlain);
}

TEST_F(Drawing, AFrameOfParticlesMatchesItsGoldenImage)
{
    Start(true);
    ASSERT_EQ(GX::GetBackend(), GX::BACKEND_GL) << GX::GetInitError();
    Orvan_Camera::SetPosition({0, 0, 0});
    Batch& xEffect = *new Batch;
    xEffect.SetBoundingBox({-50, 50, -50, 50, -50, 50});
    // Additive soft glows in three colours and sizes.
    PT xGlow;
    Plain(xGlow);
    xGlow.m_iTexture = m_iSoft;
    xGlow.m_uTranslucencyMode = 5;
    xGlow.m_uFlags = PT::FLAG_FIXED_ANGLE;
    Draw(xEffect, xGlow, {At(-3, -1.5f, 10), At(-1.2f, -1.6f, 9)});
    Constant(xGlow.m_xColour, Orvan_RGBA(1.0f, 0.4f, 0.1f, 1.0f));
    Constant(xGlow.m_xSize, 1.6f);
    Draw(xEffect, xGlow, {At(1.5f, -1.5f, 10), At(3.5f, -1.0f, 12)});
    // Alpha-blended two-tone squares turned by the rotation curve.
    PT xCard;
    Plain(xCard);
    xCard.m_iTexture = m_iHalves;
    xCard.m_uTranslucencyMode = 1;
    Constant(xCard.m_xColour, Orvan_RGBA(0.3f, 0.9f, 0.4f, 0.8f));
    Constant(xCard.m_xSize, 0.8f);
    Constant(xCard.m_xRotation, 0.125f);
    Draw(xEffect, xCard, {At(-2.5f, 2.0f, 10), At(0.0f, 2.0f, 10, 0.0f, 0.125f)});
    // A streak moving up and to the right.
    PT xStreak;
    Plain(xStreak);
    xStreak.m_iTexture = m_iSoft;
    xStreak.m_uTranslucencyMode = 5;
    xStreak.m_uFlags = PT::FLAG_STREAK;
    xStreak.m_fStreakLength = 1.0f;
    Constant(xStreak.m_xColour, Orvan_RGBA(0.4f, 0.6f, 1.0f, 1.0f));
    Constant(xStreak.m_xSize, 0.3f);
    Orvan_PFX_Particle xFast = At(3.0f, 1.5f, 10, 0.5f);
    xFast.xVelocity = {3.0f, -2.0f, 0};
    Draw(xEffect, xStreak, {xFast});
    Orvan_Render::EndFrame();
    Orvan_GX::Shutdown();
    std::vector<uint8_t> xPixels;
    int iWidth = 0, iHeight = 0;
    ASSERT_TRUE(GX::ReadPNG(m_sShot.c_str(), xPixels, iWidth, iHeight));
    EXPECT_TRUE(GXTest::MatchesGolden("particles", xPixels, iWidth, iHeight, 2, 0.002));
}
