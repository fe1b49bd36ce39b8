// Effects made from templates: emission volumes, the particle integration,
// sources emitting and ageing, and entity effects through their states.
#include "engine/effects/Orvan_Photon_System.h"
#include "engine/effects/Orvan_PerlinNoise_System.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/particles/Orvan_PFX_Source.h"
#include "tests/engine/particles/PfxTestSupport.h"

#include <cmath>

using namespace PfxChunkWriter;
using namespace PfxTest;

namespace
{
typedef Orvan_PFX_Source_Template ST;
typedef Orvan_PFX_Effect_Template ET;
typedef Orvan_PFX_Effect E;

constexpr u32 PARTICLE = 1, SOURCE = 2, EFFECT = 3;

// Compares bit for bit in effect, with no tolerance, so it suits matrices that are passed on
// unchanged and not ones that were calculated.
bool Same(const Orvan_Matrix_3x3& a, const Orvan_Matrix_3x3& b)
{
    for (int i = 0; i < 9; ++i)
        if (a.m[i] != b.m[i])
            return false;
    return true;
}

// A test loads its templates, makes an effect from them and moves time on with Frame. Tests that
// load twice call Reset in between, after which pointers to earlier effects must not be used.
class Effects : public Fixture
{
protected:
    // One particle template (life in seconds), one source template and an
    // effect of that one source, all written as chunks and read.
    static void Load(const SourceTemplate& s, const EffectTemplate& e, float fLife = 10.0f)
    {
        ParticleTemplate p;
        p.fLifetime = fLife;
        ChunkFileWriter w;
        AddParticleTemplate(w, PARTICLE, p);
        AddSourceTemplate(w, SOURCE, s);
        AddEffectTemplate(w, EFFECT, e);
        LoadChunks(w.Finish());
        ASSERT_NE(Orvan_PFX_System::GetEffectTempByHash(EFFECT), nullptr);
    }
    // The curves are constant so that counts can be worked out by hand. uParticleCount caps the
    // source at 64 live particles, whatever the rate asks for.
    static SourceTemplate Source(float fRate, u32 uFlags = 0, float fDuration = 1.0f)
    {
        SourceTemplate s;
        s.uParticleTemplate = PARTICLE;
        s.xEmissionRate = Constant(fRate);
        s.uFlags = uFlags;
        s.afFloats[0] = fDuration;
        s.uParticleCount = 64;
        return s;
    }
    static EffectTemplate Effect(float fDuration, u32 uFlags = 0)
    {
        EffectTemplate e;
        e.xSources.resize(1);
        e.xSources[0].uSourceTemplate = SOURCE;
        e.fDuration = fDuration;
        e.uFlags = uFlags;
        return e;
    }
    // The handler owns the effect and frees it once it is finished, so the pointer is only good
    // while the effect lives; a test that runs past that point keeps the ID instead.
    static Orvan_PFX_Entity_Effect* Make(unsigned short usFlags = 0x000F, const Orvan_Vector_3& xAt = {0, 0, 0})
    {
        const unsigned int uID = Orvan_PFX_Entity_Effect::Create(xAt, IDENTITY, EFFECT, nullptr, usFlags);
        return Orvan_PFX_System::s_xHandler.GetEntityEffect(uID);
    }
};
} // namespace

TEST_F(Effects, VolumesGivePointsInsideOrOnThemAndKeepTheirRecords)
{
    Orvan_PFX_Volume xPoint;
    // A point volume needs no random numbers, so a null generator is allowed for it.
    EXPECT_EQ(xPoint.GeneratePointInVolume(nullptr), Orvan_Vector_3(0, 0, 0));
    Orvan_PFX_Volume xFlat;
    xFlat.m_iKind = Orvan_PFX_Volume::KIND_BOX;
    // Box data is a lower and an upper bound for each axis in turn. Equal bounds on x make the box
    // flat, and each point must then have x exactly 2.
    const f32 afBox[6] = {2, 2, -1, 1, 0, 5};
    std::copy(afBox, afBox + 6, xFlat.m_afData);
    Orvan_PFX_Volume xShell;
    xShell.m_iKind = Orvan_PFX_Volume::KIND_SPHERE;
    xShell.m_uFlags = Orvan_PFX_Volume::FLAG_SURFACE;
    xShell.m_afData[0] = 2;
    Orvan_PFX_Volume xBall = xShell;
    xBall.m_uFlags = 0;
    Orvan_PFX_Volume xEgg;
    xEgg.m_iKind = Orvan_PFX_Volume::KIND_ELLIPSOID;
    xEgg.m_uFlags = Orvan_PFX_Volume::FLAG_SURFACE;
    const f32 afAxes[3] = {1, 2, 3};
    std::copy(afAxes, afAxes + 3, xEgg.m_afData);
    Orvan_RandomGenerator g;
    for (int i = 0; i < 200; ++i)
    {
        const Orvan_Vector_3 b = xFlat.GeneratePointInVolume(&g);
        EXPECT_EQ(b.x, 2.0f);
        EXPECT_TRUE(b.y >= -1 && b.y <= 1 && b.z >= 0 && b.z <= 5);
        EXPECT_NEAR(xShell.GeneratePointInVolume(&g).Length(), 2.0f, 1e-4f);
        EXPECT_LE(xBall.GeneratePointInVolume(&g).Length(), 2.0f);
        const Orvan_Vector_3 e = xEgg.GeneratePointInVolume(&g);
        // On the surface (x/1)^2 + (y/2)^2 + (z/3)^2 is 1, which gives the divisors 4 and 9.
        EXPECT_NEAR(e.x * e.x + e.y * e.y / 4 + e.z * e.z / 9, 1.0f, 1e-4f);
    }
    // Records: kind, flags and the floats the kind uses, read back whole.
    struct Case
    {
        i32 iKind;
        u32 uBytes;
    };
    // Kind and flags take 8 bytes and each float 4: a box has six (32), a sphere one (12), an
    // ellipsoid three (20). A point and the unknown kind 9 have none.
    for (const Case& c : {Case{0, 8}, Case{1, 32}, Case{2, 12}, Case{3, 20}, Case{9, 8}})
    {
        SCOPED_TRACE(c.iKind);
        Orvan_PFX_Volume v;
        v.m_iKind = c.iKind;
        v.m_uFlags = Orvan_PFX_Volume::FLAG_ORIENTED;
        // Six different values, so a float that is swapped or skipped shows up in the comparison.
        for (int k = 0; k < 6; ++k)
            v.m_afData[k] = static_cast<float>(k + 1);
        EXPECT_EQ(v.GetChunkBufferSize(), c.uBytes);
        u8 aucBytes[40] = {};
        Orvan_RecordCodec w = Orvan_RecordCodec::Writer(aucBytes, aucBytes + sizeof(aucBytes));
        v.Describe(w);
        EXPECT_EQ(w.GetPosition(), c.uBytes);
        Orvan_PFX_Volume r;
        // The reader gets exactly the bytes written, so reading even one float too many would
        // clear Ok().
        Orvan_RecordCodec x = Orvan_RecordCodec::Reader(aucBytes, aucBytes + c.uBytes);
        r.Describe(x);
        ASSERT_TRUE(x.Ok());
        EXPECT_EQ(r.m_iKind, c.iKind == 9 ? 0 : c.iKind) << "an unknown kind reads as a point";
        EXPECT_EQ(r.m_uFlags, v.m_uFlags);
        for (u32 k = 0; k < Orvan_PFX_Volume::DataFloats(c.iKind); ++k)
            EXPECT_EQ(r.m_afData[k], v.m_afData[k]);
    }
}

TEST_F(Effects, TheIntegrationMovesBouncesPullsAndDrags)
{
    ST s;
    s.m_fRestitution = 0.5f;
    // Half a unit behind the plane y = 0 after the move, falling at 4.
    Orvan_PFX_Particle p{{0, -0.5f + 4.0f * 0.1f, 0}, {0, -4, 0}, 0, 0};
    const Orvan_Vector_3 xPoint(0, 0, 0), xNormal(0, 1, 0);
    E::Integrate(&p, 1, s, nullptr, 1.0f, 0.1f, 0.0f, &xPoint, &xNormal, nullptr);
    // The move takes y from -0.1 to -0.5, and the bounce mirrors that to +0.5 without scaling it.
    // Restitution acts on the speed alone: 4 down becomes 2 up.
    EXPECT_NEAR(p.xPosition.y, 0.5f, 1e-6f) << "moved a whole unit up";
    EXPECT_NEAR(p.xVelocity.y, 2.0f, 1e-6f);

    // Drag 2 over 0.6 s stops a particle; it never turns it round.
    s.m_uFlags = ST::FLAG_DRAG;
    s.m_fDrag = 2.0f;
    p.xVelocity = {3, 0, 0};
    // Plain drag would scale the speed by 1 - 2 x 0.6 = -0.2 and send the particle backwards, so
    // the factor has to stop at 0.
    E::Integrate(&p, 1, s, nullptr, 1.0f, 0.6f, 0.0f, nullptr, nullptr, nullptr);
    EXPECT_EQ(p.xVelocity, Orvan_Vector_3(0, 0, 0));

    // The gravity point pulls at the curve's strength; a constant
    // acceleration only applies without one.
    s.m_uFlags = ST::FLAG_ACCELERATION;
    s.m_xAccelerationVector = {0, 10, 0};
    // A single sample makes the curve constant at 2. The test does not delete the array after
    // handing it to TakeSamples.
    s.m_xAcceleration.TakeSamples(new f32[1]{2.0f}, 1);
    p = {{0, 0, 0}, {0, 0, 0}, 0.5f, 0};
    const Orvan_Vector_3 xGravity(4, 0, 0);
    // The direction to the point is (1, 0, 0), so the speed gained is 2 x 0.5 = 1. The
    // acceleration along y is set as well and must be ignored here.
    E::Integrate(&p, 1, s, nullptr, 1.0f, 0.5f, 0.0f, nullptr, nullptr, &xGravity);
    EXPECT_EQ(p.xVelocity, Orvan_Vector_3(1, 0, 0)) << "strength 2 for half a second, whatever the distance";
    p.xVelocity = {0, 0, 0};
    // Without a gravity point the curve scales the acceleration vector: 10 x 2 x 0.5 = 10 along y.
    E::Integrate(&p, 1, s, nullptr, 1.0f, 0.5f, 0.0f, nullptr, nullptr, nullptr);
    EXPECT_EQ(p.xVelocity, Orvan_Vector_3(0, 10, 0));
    // Persistent particles stay where they are.
    Orvan_PFX_Particle_Template t;
    t.m_uFlags = Orvan_PFX_Particle_Template::FLAG_PERSISTENT;
    // The same acceleration is still set and would bring the speed to 20 if the persistent flag
    // did not hold it.
    E::Integrate(&p, 1, s, &t, 1.0f, 0.5f, 0.0f, nullptr, nullptr, nullptr);
    EXPECT_EQ(p.xVelocity, Orvan_Vector_3(0, 10, 0));
}

TEST_F(Effects, SourcesEmitAtTheirRateOrInABurst)
{
    // 3.5 a second over a 1 s step: three particles that lived 2.5/3.5,
    // 1.5/3.5 and 0.5/3.5 s, and half a particle owed.
    Load(Source(3.5f, 0, 100.0f), Effect(100.0f));
    Orvan_PFX_Entity_Effect* pxEffect = Make();
    ASSERT_NE(pxEffect, nullptr);
    Frame(1.0f);
    Orvan_PFX_Source* pxSource = pxEffect->GetSource(0);
    ASSERT_EQ(pxSource->GetParticleCount(), 3u);
    EXPECT_FLOAT_EQ(pxSource->m_fEmissionAccumulator, 0.5f);
    std::vector<float> afAges;
    // fAge is a fraction of the particle's life; times the 10 s life it gives seconds. The oldest
    // particle comes first.
    for (u32 i = 0; i < 3; ++i)
        afAges.push_back(pxSource->GetParticles()[i].fAge * 10.0f);
    EXPECT_NEAR(afAges[0], 2.5f / 3.5f, 1e-5f);
    EXPECT_NEAR(afAges[1], 1.5f / 3.5f, 1e-5f);
    EXPECT_NEAR(afAges[2], 0.5f / 3.5f, 1e-5f);

    // A burst fills the source on its first step only.
    Orvan_PFX_System::Reset();
    Load(Source(1000.0f, ST::FLAG_BURST, 100.0f), Effect(100.0f));
    pxEffect = Make();
    ASSERT_NE(pxEffect, nullptr);
    Frame(0.1f);
    EXPECT_EQ(pxEffect->GetSource(0)->GetParticleCount(), 64u);
    // Stopping with true kills all 64 particles, so the full count after Start shows that the
    // burst was armed again and not that old particles were left.
    pxEffect->Stop(true);
    pxEffect->Start();
    Frame(0.1f);
    EXPECT_EQ(pxEffect->GetSource(0)->GetParticleCount(), 64u) << "again after a start";
    Frame(0.1f);
    EXPECT_EQ(pxEffect->GetSource(0)->GetParticleCount(), 64u);

    // A source of no duration is inert; one of emission probability 0 drains its owed particles.
    Orvan_PFX_System::Reset();
    // The rate would give five particles in half a second, so a count of 0 can only come from the
    // duration of 0.
    SourceTemplate s = Source(10.0f, 0, 0.0f);
    Load(s, Effect(1.0f));
    pxEffect = Make();
    Frame(0.5f);
    EXPECT_EQ(pxEffect->GetSource(0)->GetParticleCount(), 0u);
    Orvan_PFX_System::Reset();
    s = Source(10.0f, 0, 100.0f);
    s.xEmissionProbability = Constant(0.0f);
    Load(s, Effect(100.0f));
    pxEffect = Make();
    // 10 x 0.55 = 5.5 particles are owed. The five whole ones are taken off although none is made,
    // which leaves 0.5; otherwise the debt would build up and come out at once when the
    // probability rises.
    Frame(0.55f);
    EXPECT_EQ(pxEffect->GetSource(0)->GetParticleCount(), 0u);
    EXPECT_NEAR(pxEffect->GetSource(0)->m_fEmissionAccumulator, 0.5f, 1e-5f);
}

TEST_F(Effects, AnEffectRunsStopsAndGoesWithItsLastParticle)
{
    // Missing template: 0, and a finished effect until the world pass.
    const u32 uBefore = Orvan_PFX_System::s_xHandler.GetEffectCount();
    EXPECT_EQ(Orvan_PFX_Entity_Effect::Create({0, 0, 0}, IDENTITY, 999, nullptr, 0x000F), 0u);
    EXPECT_EQ(Orvan_PFX_System::s_xHandler.GetEffectCount(), uBefore + 1);
    Orvan_PFX_System::Render(ORVAN_PFX_RENDER_TYPE_WORLD);
    EXPECT_EQ(Orvan_PFX_System::s_xHandler.GetEffectCount(), uBefore);

    // A 2 s effect whose particles live 0.5 s: stopping after 2 s, gone once
    // the last particle died.
    Load(Source(20.0f, 0, 2.0f), Effect(2.0f), 0.5f);
    Orvan_PFX_Entity_Effect* pxEffect = Make();
    ASSERT_NE(pxEffect, nullptr);
    const unsigned int uID = pxEffect->GetID();
    int iStoppedAt = 0, iGoneAt = 0;
    for (int iFrame = 1; iFrame <= 200 && !iGoneAt; ++iFrame)
    {
        Frame();
        // The effect is looked up by ID each frame, since pxEffect is no longer valid once the
        // handler has let it go.
        Orvan_PFX_Effect* p = Orvan_PFX_System::s_xHandler.GetEffect(uID);
        if (!p)
            iGoneAt = iFrame;
        else if (!iStoppedAt && p->m_iState == E::STATE_STOPPING)
            iStoppedAt = iFrame;
    }
    // 2 s are 120 frames of 1/60 s. At frame 120 the age is about 1, and it is past it one frame
    // later.
    EXPECT_NEAR(iStoppedAt, 121, 1) << "the frame its age first passes 1";
    // The last particles are born about when the effect stops, and their life of 0.5 s is 30
    // frames.
    EXPECT_NEAR(iGoneAt, iStoppedAt + 30, 2) << "half a second of particles later";

    // Created stopped, it waits for Start; kept, it stays after stopping.
    pxEffect = Make(0x000F | E::FLAG_CREATE_STOPPED | E::FLAG_KEEP_WHEN_STOPPED);
    ASSERT_NE(pxEffect, nullptr);
    EXPECT_EQ(pxEffect->m_iState, E::STATE_STOPPED);
    Frame(0.5f);
    EXPECT_EQ(pxEffect->GetSource(0)->GetParticleCount(), 0u);
    pxEffect->Start();
    Frame(0.5f);
    EXPECT_GT(pxEffect->GetSource(0)->GetParticleCount(), 0u);
    // With the keep flag, killing the effect leaves it stopped rather than finished, so it stays
    // in the handler and could be started again.
    pxEffect->Stop(true);
    EXPECT_EQ(pxEffect->m_iState, E::STATE_STOPPED);
    EXPECT_EQ(pxEffect->GetSource(0)->GetParticleCount(), 0u) << "killed at once";
    Frame();
    EXPECT_EQ(Orvan_PFX_System::s_xHandler.GetEntityEffect(pxEffect->GetID()), pxEffect);
}

TEST_F(Effects, MovingAndTurningTheEffect)
{
    EffectTemplate e = Effect(10.0f);
    const EffectSource xFirst = e.xSources[0];
    e.xSources.push_back(xFirst);
    e.xSources[1].xOffset = {0, 0, 1};
    // Only the second source is put in group 2, so a turn of that group can be told from a turn of
    // the whole effect.
    e.xSources[1].uGroup = 2;
    Load(Source(10.0f, 0, 10.0f), e);
    Orvan_PFX_Entity_Effect* pxEffect = Make();
    ASSERT_NE(pxEffect, nullptr);
    pxEffect->SetPosition({1, 0, 0}, IDENTITY, false);
    EXPECT_EQ(pxEffect->m_xDisplacement, Orvan_Vector_3(1, 0, 0));
    // The source's place is the effect's position plus its own offset: (1, 0, 0) + (0, 0, 1).
    EXPECT_EQ(pxEffect->GetSource(1)->m_xPosition, Orvan_Vector_3(1, 0, 1));
    pxEffect->SetPosition({50, 0, 0}, IDENTITY, true);
    EXPECT_EQ(pxEffect->m_xDisplacement, Orvan_Vector_3(0, 0, 0)) << "a teleport gives no speed";
    const Orvan_Bounding_Box& b = pxEffect->GetBoundingBox();
    // The box must still reach back to the origin after the jump to 50, since particles may remain
    // along the way.
    EXPECT_TRUE(b.fMinX <= 0 && b.fMaxX >= 50) << "the box covers where it has been";
    // A quarter turn about y for group 2 only.
    const Orvan_Matrix_3x3 xTurn(0, 0, 1, 0, 1, 0, -1, 0, 0);
    pxEffect->SetOrientation(xTurn, 2);
    EXPECT_TRUE(Same(*pxEffect->GetOrientation(), IDENTITY));
    // The turn also swings the source's offset round the effect, from (0, 0, 1) to (1, 0, 0),
    // which gives 50 + 1 = 51. The first source and the effect's own orientation stay as they
    // were.
    EXPECT_EQ(pxEffect->GetSource(1)->m_xPosition, Orvan_Vector_3(51, 0, 0));
    EXPECT_TRUE(Same(pxEffect->GetSource(0)->m_xOrientation, IDENTITY));
    pxEffect->SetAge(0.5f);
    EXPECT_EQ(pxEffect->GetSource(0)->m_fAge, 0.5f);
}

TEST_F(Effects, TurbulencePushesParticlesOnceTheNoiseExists)
{
    ST s;
    s.m_uFlags = ST::FLAG_TURBULENCE;
    s.m_fTurbulenceFrequency = 0.37f;
    s.m_xTurbulence.TakeSamples(new f32[1]{10.0f}, 1);
    // The positions are spread off whole numbers, because Perlin noise is 0 at the points of its
    // lattice.
    Orvan_PFX_Particle axParticles[8];
    for (int i = 0; i < 8; ++i)
        axParticles[i] = {{0.3f + 1.7f * i, -0.6f * i, 2.1f + 0.9f * i}, {0, 0, 0}, 0.5f, 0};
    Orvan_PerlinNoise_System::Initialise();
    E::Integrate(axParticles, 8, s, nullptr, 1.0f, 0.1f, 1.25f, nullptr, nullptr, nullptr);
    float fPushed = 0.0f;
    for (const Orvan_PFX_Particle& p : axParticles)
    {
        // Still where it was (it moved at its old speed, 0); each axis took
        // 10 x 0.1 x the noise at the other two coordinates and the clock.
        const Orvan_Vector_3 Q = p.xPosition * 0.37f;
        // With 10 x 0.1 = 1 the speed gained equals the noise value itself. The x axis samples it
        // at (y, z, clock), so a particle's own x has no part in its push along x.
        EXPECT_NEAR(p.xVelocity.x, Orvan_PerlinNoise_System::GetNoise(Orvan_Vector_3(Q.y, Q.z, 1.25f), nullptr), 1e-4f);
        fPushed += p.xVelocity.Length();
    }
    // Had the noise been 0 everywhere, the comparisons above would have passed without any push;
    // this rules that out.
    EXPECT_GT(fPushed, 0.05f);
}

namespace
{
u32 DynamicPhotons()
{
    u32 uCount = 0;
    Orvan_Photon_System::ForEachDynamicPhoton([&uCount](Orvan_Photon&) { ++uCount; });
    return uCount;
}
} // namespace

TEST_F(Effects, LightsFollowTheEffectOrEachParticleAndGoWithIt)
{
    Orvan_Photon_System::Initialise();
    EffectTemplate e = Effect(10.0f, ET::FLAG_LIGHTS);
    e.xLightColour = Constant(Orvan_RGBA(1.0f, 0.5f, 0.25f, 1.0f));
    e.xLightRange = Constant(4.0f);
    Load(Source(20.0f, 0, 10.0f), e, 2.0f);
    Orvan_PFX_Entity_Effect* pxOne = Make(0x000F, {1, 2, 3});
    ASSERT_NE(pxOne, nullptr);
    ASSERT_EQ(pxOne->GetLightCount(), 1u);
    const Orvan_Photon* pxLight = pxOne->GetLight(0);
    ASSERT_NE(pxLight, nullptr);
    EXPECT_EQ(pxLight->m_xPosition, Orvan_Vector_3(1, 2, 3));
    EXPECT_EQ(pxLight->m_afColour[1], 0.5f);
    EXPECT_EQ(pxLight->m_fRange, 4.0f);
    // The light is not checked until after Frame, since it takes its new place in the effect's
    // update.
    pxOne->SetPosition({4, 5, 6}, false);
    Frame();
    EXPECT_EQ(pxLight->m_xPosition, Orvan_Vector_3(4, 5, 6));
    // An effect asked to carry no lights has none.
    EXPECT_EQ(Make(0x000F | E::FLAG_NO_LIGHTS)->GetLightCount(), 0u);
    EXPECT_EQ(DynamicPhotons(), 1u);
    // No frame follows: a killed effect must give its light back within the call, not at the next
    // update.
    pxOne->Stop(true);
    EXPECT_EQ(DynamicPhotons(), 0u) << "killed, its light goes";

    // One light per particle, at each particle, as many as live.
    e.uFlags = ET::FLAG_LIGHTS | ET::FLAG_LIGHT_PER_PARTICLE;
    Orvan_PFX_System::Reset();
    Load(Source(20.0f, 0, 10.0f), e, 2.0f);
    Orvan_PFX_Entity_Effect* pxEach = Make(0x000F, {0, 0, 5});
    ASSERT_NE(pxEach, nullptr);
    // 30 frames are half a second, enough for about ten particles at 20 a second. They live 2 s,
    // so none has died yet and the count only grows.
    for (int i = 0; i < 30; ++i)
        Frame();
    const Orvan_PFX_Source* pxSource = pxEach->GetSource(0);
    ASSERT_GT(pxSource->GetParticleCount(), 0u);
    Frame();
    // The lights took their places before this frame's particles moved.
    EXPECT_LE(pxEach->GetLightCount(), pxSource->GetParticleCount());
    // At 20 a second a frame adds a third of a particle, so at most one can be born after the
    // lights were placed, and the lights are at most one behind.
    EXPECT_GE(pxEach->GetLightCount() + 1, pxSource->GetParticleCount());
    EXPECT_EQ(DynamicPhotons(), pxEach->GetLightCount());
    // Reset must return every light along with the effects. It comes before the photon system's
    // Shutdown, while the lights can still be given back and counted.
    Orvan_PFX_System::Reset();
    EXPECT_EQ(DynamicPhotons(), 0u);
    Orvan_Photon_System::Shutdown();
}
