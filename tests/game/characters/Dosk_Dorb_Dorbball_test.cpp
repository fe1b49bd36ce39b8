// Dorb's soft ball skin on its own: a ball skin of 43 bones on a sphere,
// stepped as the client draws it, in open air, over a floor and against a
// wall; what it must hold is its rest shape, bounded bulges and squashes,
// no particle behind a surface it faces, and no bad number whatever it is
// given.
#include "game/characters/Dosk_Dorb_Dorbball.h"

#include "engine/animation/Orvan_Animation.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "tests/engine/animation/AnimationTestSupport.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <cmath>
#include <memory>

namespace PEW = PhysicsEnvironmentWriter;

namespace
{
typedef Dosk_Dorb_Dorbball B;
constexpr u32 N = B::PARTICLES;
constexpr float RADIUS = 0.6f;
constexpr float FRAME = 1.0f / 60.0f;
const Orvan_Matrix_3x3 IDENTITY(1, 0, 0, 0, 1, 0, 0, 0, 1);

Orvan_Matrix_3x3 Yaw(float a)
{
    const float c = std::cos(a), s = std::sin(a);
    return Orvan_Matrix_3x3(c, 0, s, 0, 1, 0, -s, 0, c);
}

bool Finite(const Orvan_Vector_3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

class DorbballSkin : public AnimationTest
{
protected:
    void SetUp() override
    {
        AnimationTest::SetUp();
        Orvan_Physics_Environment::Reset();
        Orvan_Timers::s_fGameTime = FRAME;
        B::s_bUseEnvCache = true;
        // Bone 0 the centre, 1 to 42 spread over a sphere (a spiral), all
        // children of the centre.
        HierarchyWriter::Skin k;
        k.xName = "dorbball";
        k.xParents.assign(N, 0);
        k.xFrames.resize(N);
        for (u32 i = 1; i < N; ++i)
        {
            const float y = 1.0f - 2.0f * (static_cast<float>(i) - 0.5f) / static_cast<float>(N - 1);
            const float r = std::sqrt(1.0f - y * y), a = 2.39996f * static_cast<float>(i);
            k.xFrames[i].xPosition = Orvan_Vector_3(r * std::cos(a), y, r * std::sin(a)) * RADIUS;
        }
        ASSERT_EQ(AddSkinChunk(k), 1);
        m_pxBall = std::make_unique<B>(Orvan_GetHashID("dorbball"));
    }
    void TearDown() override
    {
        m_pxBall.reset();
        Orvan_Physics_Environment::Reset();
        B::s_bUseEnvCache = true;
        AnimationTest::TearDown();
    }
    // A floor at y 0 (the ball's centre above it has a negative y), and
    // optionally a wall at x 0.5 facing the ball, or facing away.
    static void LoadWorld(bool bWall, bool bWallFacesBall = true)
    {
        PEW::World w;
        PEW::Sector s;
        s.xFaces = {PEW::FloorQuad(s, {0.0f, 0.0f, 0.0f}, 10.0f)};
        if (bWall)
        {
            const u16 v = static_cast<u16>(s.xVertices.size());
            s.xVertices.push_back({0.5f, -3.0f, -3.0f});
            s.xVertices.push_back({0.5f, -3.0f, 3.0f});
            s.xVertices.push_back({0.5f, 3.0f, 3.0f});
            s.xVertices.push_back({0.5f, 3.0f, -3.0f});
            PEW::Face f;
            f.c = bWallFacesBall ? std::array<u16, 4>{v, static_cast<u16>(v + 1), static_cast<u16>(v + 2),
                                                      static_cast<u16>(v + 3)}
                                 : std::array<u16, 4>{static_cast<u16>(v + 3), static_cast<u16>(v + 2),
                                                      static_cast<u16>(v + 1), v};
            s.xFaces.push_back(f);
        }
        w.xSectors = {s};
        const PEW::Layout L = PEW::Build(w);
        const std::vector<u8> xBody = PEW::Body(L);
        ASSERT_EQ(Orvan_Physics_Environment::s_xZone.Process(xBody.data(), static_cast<u32>(xBody.size()),
                                                             PEW::Header(L, xBody.size())),
                  1);
    }
    // The largest distance of a particle from where a rigid ball would hold it.
    float Deformation(const Orvan_Vector_3& P, const Orvan_Matrix_3x3& R) const
    {
        float fMax = 0.0f;
        for (u32 i = 0; i < N; ++i)
            fMax = std::fmax(fMax, (m_pxBall->GetParticle(i) - (R * m_pxBall->GetRestParticle(i) + P)).Length());
        return fMax;
    }
    bool AllFinite() const
    {
        for (u32 i = 0; i < N; ++i)
            if (!Finite(m_pxBall->GetParticle(i)) || !Finite(m_pxBall->GetLocalParticle(i)))
                return false;
        return true;
    }
    std::unique_ptr<B> m_pxBall;
};
} // namespace

TEST_F(DorbballSkin, InOpenAirADisplacedSkinClosesThreeQuartersOfItsWayBackEachFrame)
{
    const Orvan_Vector_3 P0(0.0f, -5.0f, 0.0f);
    m_pxBall->Render(P0, IDENTITY, 2000, 0.0f);
    EXPECT_LT(Deformation(P0, IDENTITY), 1e-5f) << "placed at rest";
    // The ball jumps a unit and turns: the skin is left behind.
    const Orvan_Vector_3 P1(1.0f, -5.0f, 0.0f);
    const Orvan_Matrix_3x3 R1 = Yaw(0.7f);
    float fBefore = 0.0f;
    for (u32 i = 0; i < N; ++i)
        fBefore = std::fmax(fBefore, (m_pxBall->GetParticle(i) - (R1 * m_pxBall->GetRestParticle(i) + P1)).Length());
    for (int iFrame = 0; iFrame < 8; ++iFrame)
    {
        m_pxBall->Render(P1, R1, 2000, 0.0f);
        const float fAfter = Deformation(P1, R1);
        EXPECT_NEAR(fAfter, 0.25f * fBefore, 1e-4f + 1e-3f * fBefore) << "frame " << iFrame;
        fBefore = fAfter;
    }
    EXPECT_LT(Deformation(P1, R1), 1e-4f) << "back in its rest shape";
}

TEST_F(DorbballSkin, OverTheFloorBulgesAndSquashesStayBoundedAndAboveIt)
{
    LoadWorld(false);
    // Sunk a little into the floor, as a ball resting on its box is.
    const float fSunk = 0.1f;
    const Orvan_Vector_3 P(0.0f, -(RADIUS - fSunk), 0.0f);
    m_pxBall->Render(P, IDENTITY, 2000, 0.0f);
    // A slam's squash, fading over a few frames, then the ball at rest.
    const float afSquash[] = {1.0f, 1.0f, 0.8f, 0.5f, 0.2f, 0.0f};
    float fLargest = 0.0f;
    for (int iFrame = 0; iFrame < 60; ++iFrame)
    {
        const float s = iFrame < 6 ? afSquash[iFrame] : 0.0f;
        m_pxBall->Render(P, IDENTITY, 2000, s);
        for (u32 i = 0; i < N; ++i)
            EXPECT_LE(m_pxBall->GetParticle(i).y, 1e-4f) << "particle " << i << " under the floor, frame " << iFrame;
        // The lag keeps at most four frames' pushes; a push is the bulge plus
        // half the squash times the reach.
        fLargest = std::fmax(fLargest, Deformation(P, IDENTITY));
        EXPECT_LE(Deformation(P, IDENTITY), 4.0f * (B::BULGE + B::SQUASH_SPREAD * 2.0f * RADIUS) + fSunk + 1e-3f);
    }
    EXPECT_GT(fLargest, 0.1f) << "the slam shows";
    // At rest the lower half stays bulged out and the top holds its place.
    m_pxBall->Render(P, IDENTITY, 2000, 0.0f);
    for (u32 i = 1; i < N; ++i)
    {
        const Orvan_Vector_3& xRest = m_pxBall->GetRestParticle(i);
        const Orvan_Vector_3& xLocal = m_pxBall->GetLocalParticle(i);
        const float fRestOut = std::hypot(xRest.x, xRest.z), fOut = std::hypot(xLocal.x, xLocal.z);
        if (-xRest.y >= 0.5f)
        {
            EXPECT_NEAR(fOut, fRestOut, 1e-4f) << "top particle " << i;
        }
        else if (xRest.y > 0.2f && xRest.y < RADIUS - 2.0f * fSunk && fRestOut > 0.1f)
        {
            EXPECT_GT(fOut, fRestOut + 0.01f) << "lower particle " << i;
        }
    }
    EXPECT_NEAR(m_pxBall->GetFloorPosition().y, 0.0f, 1e-4f);
}

TEST_F(DorbballSkin, AWallItFacesStopsTheSkinOnEitherCollisionPath)
{
    struct Case
    {
        bool bCache;
        bool bFacing;
    };
    const Case axCases[] = {{true, true}, {false, true}, {true, false}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << "cache " << c.bCache << ", facing " << c.bFacing);
        Orvan_Physics_Environment::Reset();
        LoadWorld(true, c.bFacing);
        B::s_bUseEnvCache = c.bCache;
        m_pxBall = std::make_unique<B>(Orvan_GetHashID("dorbball"));
        const Orvan_Vector_3 P(0.0f, -2.0f, 0.0f);
        for (int iFrame = 0; iFrame < 10; ++iFrame)
            m_pxBall->Render(P, IDENTITY, 2000, 0.0f);
        float fFurthest = -1.0f;
        for (u32 i = 0; i < N; ++i)
            fFurthest = std::fmax(fFurthest, m_pxBall->GetParticle(i).x);
        if (c.bFacing)
        {
            EXPECT_NEAR(fFurthest, 0.5f, 1e-3f) << "flattened on the wall";
        }
        else
        {
            EXPECT_NEAR(fFurthest, RADIUS, 0.05f) << "a face seen from behind holds nothing back";
        }
    }
}

TEST_F(DorbballSkin, BadNumbersLeaveTheSkinWhole)
{
    LoadWorld(false);
    const Orvan_Vector_3 P(0.0f, -RADIUS, 0.0f);
    m_pxBall->Render(P, IDENTITY, 2000, 0.0f);
    const float fNaN = std::nanf("");
    const float fInf = INFINITY;
    m_pxBall->Render(Orvan_Vector_3(fNaN, 0.0f, 0.0f), IDENTITY, 2000, 0.0f);
    m_pxBall->Render(P, Orvan_Matrix_3x3(fNaN, 0, 0, 0, 1, 0, 0, 0, 1), 2000, 0.0f);
    m_pxBall->Render(P, IDENTITY, 2000, fNaN);
    m_pxBall->Render(P, IDENTITY, 2000, fInf);
    EXPECT_TRUE(AllFinite());
    EXPECT_LT(Deformation(P, IDENTITY), 1.0f);
    // A flattened orientation puts every particle on the centre.
    for (int iFrame = 0; iFrame < 3; ++iFrame)
        m_pxBall->Render(P, Orvan_Matrix_3x3(0, 0, 0, 0, 0, 0, 0, 0, 0), 2000, 1.0f);
    EXPECT_TRUE(AllFinite());
    m_pxBall->Render(P, IDENTITY, 2000, 0.0f);
    EXPECT_TRUE(AllFinite());
    // A skin of one bone: every particle at the centre, every spring empty.
    HierarchyWriter::Skin k;
    k.xName = "point";
    k.xParents = {0};
    k.xFrames.resize(1);
    ASSERT_EQ(AddSkinChunk(k), 1);
    B xPoint(Orvan_GetHashID("point"));
    for (int iFrame = 0; iFrame < 3; ++iFrame)
        xPoint.Render(P, IDENTITY, 2000, 1.0f);
    for (u32 i = 0; i < N; ++i)
        EXPECT_TRUE(Finite(xPoint.GetParticle(i)));
    // No skin at all.
    B xNone(Orvan_GetHashID("no such skin"));
    xNone.Render(P, IDENTITY, 2000, 0.0f);
    EXPECT_TRUE(Finite(xNone.GetParticle(5)));
}

TEST_F(DorbballSkin, StoppedTimeFollowsRigidlyAndAResetTakesTheLastShapeToTheNewPlace)
{
    LoadWorld(false);
    const Orvan_Vector_3 P(0.0f, -RADIUS, 0.0f);
    for (int iFrame = 0; iFrame < 30; ++iFrame)
        m_pxBall->Render(P, IDENTITY, 2000, 0.0f);
    Orvan_Vector_3 axShape[N];
    for (u32 i = 0; i < N; ++i)
        axShape[i] = m_pxBall->GetLocalParticle(i);
    // Time stands still: the ball moves and turns, the shape does not change.
    Orvan_Timers::s_fGameTime = 0.0f;
    m_pxBall->Render(Orvan_Vector_3(2.0f, -RADIUS, 1.0f), Yaw(1.0f), 2000, 0.0f);
    for (u32 i = 0; i < N; ++i)
        EXPECT_LT((m_pxBall->GetLocalParticle(i) - axShape[i]).Length(), 1e-6f) << i;
    // A teleport with a reset: the last shape at the new place, unstretched.
    Orvan_Timers::s_fGameTime = FRAME;
    const Orvan_Vector_3 Q(30.0f, -RADIUS, -20.0f);
    m_pxBall->Reset();
    Orvan_Timers::s_fGameTime = 0.0f;
    m_pxBall->Render(Q, IDENTITY, 2000, 0.0f);
    for (u32 i = 0; i < N; ++i)
        EXPECT_LT((m_pxBall->GetParticle(i) - (axShape[i] + Q)).Length(), 1e-5f) << i;
}
