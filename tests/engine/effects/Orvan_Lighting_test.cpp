// Static lights and photons: the dynamic photon pool, the photon list of a
// box, the LITE chunk with its static photons, the light samples of the
// GISN chunk and a moving object's lighting solution.
#include "engine/core/Orvan_Random.h"
#include "engine/effects/Orvan_GI_Solution.h"
#include "engine/effects/Orvan_Lighting_Solution.h"
#include "engine/effects/Orvan_Lighting_System.h"
#include "engine/effects/Orvan_Photon_System.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tools/LightingChunkWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
typedef Orvan_Photon_System PS;
typedef Orvan_Lighting_System LS;

// The systems under test keep their state in statics, so each test starts from a reset lighting
// system with no photons, lights or samples. The helpers write a chunk in memory and process it,
// or put photons straight into the dynamic pool.
class Lighting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Orvan_GI_Solution::Initialise();
        LS::Initialise();
        LS::Reset();
    }
    void TearDown() override
    {
        // The reset lets go of the loaded lights and photons while the system is still up; the
        // shutdowns then run in the reverse order of SetUp.
        LS::Reset();
        LS::Shutdown();
        Orvan_GI_Solution::Shutdown();
    }
    // Finishes the writer's content, reads the chunk header from its front and hands the rest to
    // the chunk as a stream. The result is the chunk's own: 1 for accepted, 0 for refused.
    template <class T> static int Process(ChunkFileWriter& rxWriter, u32 uHeaderLength)
    {
        const std::vector<u8> xContent = rxWriter.Finish(false);
        T xChunk = ChunkHeaderOf<T>(xContent, uHeaderLength);
        Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xContent.data() + uHeaderLength),
                                          static_cast<u32>(xContent.size() - uHeaderLength));
        return xChunk.Process(xStream);
    }
    static int LoadLights(const LightingChunkWriter::Lights& x)
    {
        ChunkFileWriter xWriter;
        LightingChunkWriter::AddLights(xWriter, x);
        return Process<Orvan_Chunk_Lights>(xWriter, Orvan_Chunk_Lights::HEADER_LENGTH);
    }
    static int LoadSamples(const LightingChunkWriter::Samples& x)
    {
        ChunkFileWriter xWriter;
        LightingChunkWriter::AddSamples(xWriter, x);
        return Process<Orvan_Chunk_GI_Solution>(xWriter, Orvan_Chunk_GI_Solution::HEADER_LENGTH);
    }
    // Makes a photon that shines in red only, so its influence at its own position is simply
    // fStrength and the other channels of a result must stay 0. The pool owns it.
    static Orvan_Photon* Photon(const Orvan_Vector_3& xPosition, f32 fRange, f32 fStrength, u32 uFlags = 0)
    {
        Orvan_Photon* p = PS::CreatePhoton();
        p->m_xPosition = xPosition;
        p->m_fRange = fRange;
        p->m_afColour[0] = fStrength;
        p->m_afColour[1] = p->m_afColour[2] = 0.0f;
        // Added to the flags CreatePhoton has set, so the photon stays on.
        p->m_uFlags |= uFlags;
        return p;
    }
    // Reads the static list that the last query left behind; the next query overwrites it.
    static std::vector<f32> Influences()
    {
        std::vector<f32> x;
        for (u32 i = 0; i < PS::NumberOfLocalPhotons; ++i)
            x.push_back(PS::LocalPhotons[i].fInfluence);
        return x;
    }
    // A white light at intensity 255, which becomes a static photon of 0.5 in each channel.
    static Orvan_Light Light(const Orvan_Vector_3& xPosition, f32 fRange, u32 uFlags)
    {
        Orvan_Light l;
        l.m_xPosition = xPosition;
        l.m_afColour[0] = l.m_afColour[1] = l.m_afColour[2] = 1.0f;
        l.m_fIntensity = 255.0f;
        l.m_fRange = fRange;
        l.m_uFlags = uFlags;
        return l;
    }
    const Orvan_Bounding_Box UNIT{-1, 1, -1, 1, -1, 1};
    const Orvan_Vector_3 ORIGIN{0, 0, 0};
};
} // namespace

TEST_F(Lighting, PhotonHandlesComeFromTheNewestBlockWithRoom)
{
    std::vector<Orvan_Photon*> xMade;
    // A block has 16 slots, so the 17th photon needs a second one.
    for (int i = 0; i < 17; ++i)
        xMade.push_back(PS::CreatePhoton());
    EXPECT_EQ(xMade[0]->m_iHandle, 0);
    EXPECT_EQ(xMade[15]->m_iHandle, 15);
    EXPECT_EQ(xMade[16]->m_iHandle, 16) << "a second block";
    EXPECT_EQ(xMade[16]->m_uFlags, u32(Orvan_Photon::FLAG_ON));
    PS::DestroyPhoton(xMade[5]);
    // The freed slot 5 is in the older block and is passed over while the newer one still has
    // slots.
    EXPECT_EQ(PS::CreatePhoton()->m_iHandle, 17) << "the newer block has room";
    // Empties the pool, so the pointers in xMade must not be used from here on and handles start
    // at 0 again.
    PS::Reset();
    std::vector<Orvan_Photon*> xOne;
    for (int i = 0; i < 8; ++i)
        xOne.push_back(PS::CreatePhoton());
    PS::DestroyPhoton(xOne[5]);
    // A null pointer is accepted and does nothing.
    PS::DestroyPhoton(nullptr);
    // With a single block the freed slot is used again before the untouched slots 8 to 15.
    EXPECT_EQ(PS::CreatePhoton()->m_iHandle, 5);
    // A stale pointer to a slot given out again takes nothing with it.
    Orvan_Photon xStale = *xOne[5];
    // The copy carries handle 5 but is not the object in that slot, so the handle alone must not
    // be enough to free it. Eight made, one destroyed and one made again leave 8.
    PS::DestroyPhoton(&xStale);
    int iLive = 0;
    PS::ForEachDynamicPhoton([&](Orvan_Photon&) { ++iLive; });
    EXPECT_EQ(iLive, 8);
}

TEST_F(Lighting, PhotonListsKeepTheStrongest)
{
    // All of them sit at the query's centre, where the influence is the full strength. They are
    // made out of order to show that the list sorts them.
    for (f32 f : {0.2f, 0.9f, 0.5f, 0.0f, 0.7f})
        Photon(ORIGIN, 10.0f, f);
    PS::MakePhotonListForBoundingBox(UNIT, ORIGIN, true, true, 3, true);
    EXPECT_EQ(Influences(), (std::vector<f32>{0.9f, 0.7f, 0.5f}));
    // Off, destroyed, rangeless and too far photons are not offered.
    Orvan_Photon* pxOff = Photon(ORIGIN, 10.0f, 5.0f);
    // The photons that must stay out have strengths from 5 to 8, above all the others, so one that
    // slipped in would head the list.
    pxOff->m_uFlags = 0;
    PS::DestroyPhoton(Photon(ORIGIN, 10.0f, 6.0f));
    Photon(ORIGIN, 0.0f, 7.0f);
    // Its range reaches down to x = 10, while the box ends at 1.
    Photon({20, 0, 0}, 10.0f, 8.0f);
    // At 1.5 ranges from the centre, its cube still touching the box: influence 0.
    Photon({3, 0, 0}, 2.0f, 9.0f);
    // The limit is now well above the number of photons, so the list shows everything that was
    // offered. The photon at x = 3 with range 2 reaches exactly to the box's face at 1; past its
    // range the influence stops at 0 and does not go negative.
    PS::MakePhotonListForBoundingBox(UNIT, ORIGIN, true, true, 32, true);
    // Of the two zeros, one is the photon of strength 0 and the other the one beyond its range: an
    // influence of 0 does not keep a photon out.
    EXPECT_EQ(Influences(), (std::vector<f32>{0.9f, 0.7f, 0.5f, 0.2f, 0.0f, 0.0f}));
    // Box-limited: only where the limit box meets the query (touching counts).
    Orvan_Photon* pxLimited = Photon(ORIGIN, 10.0f, 3.0f, Orvan_Photon::FLAG_BOX_LIMITED);
    // The limit box meets the query box in the single corner (1, 1, 1), which is enough.
    pxLimited->m_xBox = {1, 5, 1, 5, 1, 5};
    PS::MakePhotonListForBoundingBox(UNIT, ORIGIN, true, true, 1, true);
    EXPECT_EQ(Influences(), std::vector<f32>{3.0f});
    // A gap of 0.01 on one axis shuts the photon out, and the next strongest takes the only place.
    pxLimited->m_xBox = {1.01f, 5, 1, 5, 1, 5};
    PS::MakePhotonListForBoundingBox(UNIT, ORIGIN, true, true, 1, true);
    EXPECT_EQ(Influences(), std::vector<f32>{0.9f});
    // The world's list skips photons that do not light the world.
    pxLimited->m_uFlags = Orvan_Photon::FLAG_ON | Orvan_Photon::FLAG_NO_WORLD_LIGHTING;
    // The flags were assigned afresh without FLAG_BOX_LIMITED, so the box that misses no longer
    // matters and only the new flag can keep the photon out. The first false asks for the world's
    // list; with true, below, the photon is back.
    PS::MakePhotonListForBoundingBox(UNIT, ORIGIN, false, true, 1, true);
    EXPECT_EQ(Influences(), std::vector<f32>{0.9f});
    PS::MakePhotonListForBoundingBox(UNIT, ORIGIN, true, true, 1, true);
    EXPECT_EQ(Influences(), std::vector<f32>{3.0f});
}

TEST_F(Lighting, AFullListReplacesItsWeakestFirstEntry)
{
    std::vector<Orvan_Photon*> xEqual;
    // One more than the 32 entries asked for below, spread over three blocks: 16, 16 and 1.
    for (int i = 0; i < 33; ++i)
        xEqual.push_back(Photon(ORIGIN, 10.0f, 1.0f));
    PS::MakePhotonListForBoundingBox(UNIT, ORIGIN, false, true, 32, true);
    // The photon offered last, xEqual[0], is no stronger than the entries already there, so it
    // does not get in.
    ASSERT_EQ(PS::NumberOfLocalPhotons, 32u);
    // Offered newest block first, each from its last photon down.
    EXPECT_EQ(PS::LocalPhotons[0].pxPhoton, xEqual[32]);
    EXPECT_EQ(PS::LocalPhotons[1].pxPhoton, xEqual[31]);
    EXPECT_EQ(PS::LocalPhotons[31].pxPhoton, xEqual[1]);
    // The last one offered, stronger, takes the place of the first entry.
    xEqual[0]->m_afColour[0] = 2.0f;
    PS::MakePhotonListForBoundingBox(UNIT, ORIGIN, false, true, 32, true);
    ASSERT_EQ(PS::NumberOfLocalPhotons, 32u);
    // All 32 entries were equally weak, so the first of them, xEqual[32], gave way and is no
    // longer in the list.
    EXPECT_EQ(PS::LocalPhotons[0].pxPhoton, xEqual[0]);
    EXPECT_EQ(PS::LocalPhotons[1].pxPhoton, xEqual[31]) << "equal influences keep their order";
    EXPECT_EQ(PS::LocalPhotons[31].pxPhoton, xEqual[1]);
}

TEST_F(Lighting, LightChunksMakeAmbientsAndStaticPhotons)
{
    LightingChunkWriter::Lights x;
    x.afAmbient[0] = 30.0f;
    x.afEntityAmbient[0] = 1.0f;
    x.afEntityAmbient[1] = 0.5f;
    // Any value here that is not 0 should do; 7 shows that the flag need not be 1.
    x.uHemisphere = 7;
    x.afBottomAmbient[2] = 0.25f;
    ASSERT_EQ(LoadLights(x), 1);
    EXPECT_EQ(LS::AmbientR, 30.0f);
    // One byte each for red, green and blue from the top down: 1.0 gives FF, 0.5 gives 127.5
    // rounded up to 80, and 0 gives 00.
    EXPECT_EQ(LS::s_uEntityAmbientRGB, 0x00FF8000u);
    EXPECT_TRUE(LS::s_bUseHemisphereAmbient);
    EXPECT_EQ(LS::s_fBottomAmbientB, 0.25f);
    // A chunk without lights is accepted, and neither storage nor a tree is made for photons.
    EXPECT_EQ(PS::s_uNumberOfStaticPhotons, 0u);
    EXPECT_EQ(PS::s_pxStaticPhotonStorage, nullptr);
    EXPECT_EQ(PS::s_pxStaticPhotonTree, nullptr);
    // A channel outside 0 to 1 stays in its own byte.
    x.afEntityAmbient[0] = 2.0f;
    x.afEntityAmbient[2] = -1.0f;
    ASSERT_EQ(LoadLights(x), 1);
    // 2.0 is held at FF and -1.0 at 00. Without the limits, they would spill into the neighbouring
    // bytes.
    EXPECT_EQ(LS::s_uEntityAmbientRGB, 0x00FF8000u);
    // So do infinities, and NaN counts as 0.
    x.afEntityAmbient[0] = std::numeric_limits<float>::infinity();
    x.afEntityAmbient[1] = std::nanf("");
    x.afEntityAmbient[2] = -std::numeric_limits<float>::infinity();
    ASSERT_EQ(LoadLights(x), 1);
    // Positive infinity gives FF, NaN gives 00 and negative infinity gives 00.
    EXPECT_EQ(LS::s_uEntityAmbientRGB, 0x00FF0000u);

    Orvan_Light xShadow = Light({0, 0, 0}, 5.0f, Orvan_Light::FLAG_ENTITY_LIGHT | Orvan_Light::FLAG_SHADOW_VOLUME);
    xShadow.m_fShadowStrength = 0.6f;
    Orvan_Light xBoxed = Light({0, 0, 0}, 5.0f, Orvan_Light::FLAG_ENTITY_LIGHT | Orvan_Light::FLAG_BOX_LIMITED);
    xBoxed.m_xBox = {-1, 1, -1, 1, -1, 1};
    // Two of the five make no static photon: one lacks the entity light flag and one has a range
    // of 0. The others keep their order, so the storage holds the plain, the shadow and the boxed
    // light.
    x.xLights = {Light({1, 0, 0}, 5.0f, Orvan_Light::FLAG_ENTITY_LIGHT), Light({0, 0, 0}, 5.0f, 0),
                 Light({0, 0, 0}, 0.0f, Orvan_Light::FLAG_ENTITY_LIGHT), xShadow, xBoxed};
    ASSERT_EQ(LoadLights(x), 1);
    // The lights themselves are all kept, including the two without a photon.
    EXPECT_EQ(LS::NumberOfActiveLights, 5);
    ASSERT_EQ(PS::s_uNumberOfStaticPhotons, 3u);
    const Orvan_Photon* p = PS::s_pxStaticPhotonStorage;
    EXPECT_EQ(p[0].m_afColour[0], 0.5f);
    EXPECT_EQ(p[0].m_uFlags, u32(Orvan_Photon::FLAG_ON | Orvan_Photon::FLAG_STATIC));
    // A shadow light's photon carries its shadow strength in place of a colour.
    EXPECT_EQ(p[1].m_afColour[2], 0.6f);
    EXPECT_EQ(p[1].m_uFlags, u32(Orvan_Photon::FLAG_ON | Orvan_Photon::FLAG_STATIC | Orvan_Photon::FLAG_SHADOW_VOLUME));
    EXPECT_EQ(p[2].m_uFlags, u32(Orvan_Photon::FLAG_ON | Orvan_Photon::FLAG_STATIC | Orvan_Photon::FLAG_BOX_LIMITED));
    // A query: the plain light joins, the shadow light lowers the scale.
    PS::MakePhotonListForBoundingBox(UNIT, ORIGIN, true, false, 3, true);
    // The plain and the boxed light. The shadow light does not take a place in the list.
    EXPECT_EQ(PS::NumberOfLocalPhotons, 2u);
    // The shadow light stands at the query's centre and works at full strength: 1 - 0.6 = 0.4.
    EXPECT_FLOAT_EQ(PS::s_fShadowVolumeScale, 0.4f);
    // With ranges of 5, none of the photons reaches a box that starts at 8 on every axis.
    const Orvan_Bounding_Box xFar{8, 9, 8, 9, 8, 9};
    PS::MakePhotonListForBoundingBox(xFar, {8.5f, 8.5f, 8.5f}, true, false, 3, true);
    EXPECT_EQ(PS::NumberOfLocalPhotons, 0u);
    // The scale is worked out anew for each query, so the 0.4 of the one before must not linger.
    EXPECT_EQ(PS::s_fShadowVolumeScale, 1.0f);

    LS::Reset();
    EXPECT_EQ(LS::AmbientR, 20.0f);
    EXPECT_EQ(LS::s_uEntityAmbientRGB, 0u);
    EXPECT_FALSE(LS::s_bUseHemisphereAmbient);
    EXPECT_EQ(PS::s_uNumberOfStaticPhotons, 0u);
    EXPECT_EQ(LS::LightStorage, nullptr);
}

TEST_F(Lighting, StrongShadowLightsDarkenToNothing)
{
    LightingChunkWriter::Lights x;
    Orvan_Light xShadow = Light({0, 0, 0}, 5.0f, Orvan_Light::FLAG_ENTITY_LIGHT | Orvan_Light::FLAG_SHADOW_VOLUME);
    // 1 - 1.5 would be -0.5; the scale has to stop at 0, as a negative one would turn light into
    // its opposite.
    xShadow.m_fShadowStrength = 1.5f;
    x.xLights = {xShadow};
    ASSERT_EQ(LoadLights(x), 1);
    PS::MakePhotonListForBoundingBox(UNIT, ORIGIN, true, true, 3, true);
    EXPECT_EQ(PS::s_fShadowVolumeScale, 0.0f);
}

TEST_F(Lighting, LightChunksThatDoNotFitAreRefused)
{
    LightingChunkWriter::Lights x;
    x.xLights = {Light({0, 0, 0}, 5.0f, Orvan_Light::FLAG_ENTITY_LIGHT)};
    ASSERT_EQ(LoadLights(x), 1);
    EXPECT_EQ(PS::s_uNumberOfStaticPhotons, 1u);
    // More lights claimed than the chunk holds: nothing changes.
    x.iClaimedCount = 2;
    // A changed ambient in a chunk that is refused shows whether the count is checked before
    // anything is written: the old 20 must still be there.
    x.afAmbient[0] = 99.0f;
    EXPECT_EQ(LoadLights(x), 0);
    EXPECT_EQ(LS::AmbientR, 20.0f);
    EXPECT_EQ(LS::NumberOfActiveLights, 1);
    // A count this large overflows 32 bits once multiplied by the size of a light, so a careless
    // size check could let it pass.
    x.iClaimedCount = 0x7FFFFFFF;
    EXPECT_EQ(LoadLights(x), 0);
    // Past the limit: the first 2048 are kept, without static photons.
    x.iClaimedCount = -1;
    x.xLights.assign(2049, Light({0, 0, 0}, 5.0f, Orvan_Light::FLAG_ENTITY_LIGHT));
    // Unlike a chunk that is too short, this one returns 0 and still leaves its mark: the lights
    // up to the limit replace the old ones.
    EXPECT_EQ(LoadLights(x), 0);
    EXPECT_EQ(LS::NumberOfActiveLights, 2048);
    EXPECT_EQ(PS::s_uNumberOfStaticPhotons, 0u);
    // A second chunk starts afresh.
    x.xLights.resize(3);
    EXPECT_EQ(LoadLights(x), 1);
    EXPECT_EQ(LS::NumberOfActiveLights, 3);
    // The 2048 lights from before are replaced, not added to, and the static photons are made
    // again.
    EXPECT_EQ(PS::s_uNumberOfStaticPhotons, 3u);
}

namespace
{
// A sample tree over random points, split on alternating axes at medians.
void Build(std::vector<LightingChunkWriter::Sample>& rxTree, std::vector<LightingChunkWriter::Sample> xPoints, u32 uNode,
           u32 uDepth)
{
    // Nodes are numbered from 1, and the children of node n are 2n and 2n + 1. A node past the end
    // of the tree is dropped with all its points, so the caller has to make the tree large enough.
    if (xPoints.empty() || uNode >= rxTree.size())
        return;
    const u32 uAxis = uDepth % 3;
    std::sort(xPoints.begin(), xPoints.end(),
              [uAxis](const auto& a, const auto& b) { return a.afPosition[uAxis] < b.afPosition[uAxis]; });
    // The lower median. Of 15 points, the one at index 7 is taken and 7 go to each side, then 3
    // and 1, which fills the nodes 1 to 15 without a gap.
    const size_t uMid = (xPoints.size() - 1) / 2;
    LightingChunkWriter::Sample s = xPoints[uMid];
    s.uAxis = uAxis;
    // The axis is packed into the y coordinate. The point in the tree keeps the altered y, and the
    // test below measures its distances from that one.
    s.afPosition[1] = LightingChunkWriter::WithAxis(s.afPosition[1], uAxis);
    rxTree[uNode] = s;
    // The median itself goes to neither side; it is already stored in this node.
    Build(rxTree, {xPoints.begin(), xPoints.begin() + static_cast<long>(uMid)}, 2 * uNode, uDepth + 1);
    Build(rxTree, {xPoints.begin() + static_cast<long>(uMid) + 1, xPoints.end()}, 2 * uNode + 1, uDepth + 1);
}
} // namespace

TEST_F(Lighting, StaticIrradianceBlendsTheSixNearestSamples)
{
    Orvan_SphericalHarmonics_Order2_RGB r;
    Orvan_GI_Solution::s_xHandler.GetStaticIrradiance(r, ORIGIN);
    // Without samples the answer is a fixed fallback with -1 here, which later tests use to tell
    // it from a loaded solution.
    EXPECT_EQ(r.m_af[0][2], -1.0f) << "no samples";
    EXPECT_EQ(r.m_af[1][0], 0.0f);

    LightingChunkWriter::Samples x;
    EXPECT_EQ(LoadSamples(x), 0) << "no samples";
    // A tree of 15 full nodes over points with coefficient 0 = its index.
    Orvan_RandomGenerator xRandom;
    xRandom.Reset();
    std::vector<LightingChunkWriter::Sample> xPoints(15);
    for (size_t i = 0; i < xPoints.size(); ++i)
    {
        for (f32& f : xPoints[i].afPosition)
            f = xRandom.GetFloat01() * 10.0f;
        // With the index as the value, the blend is a weighted mean of indices and shows which
        // samples were taken.
        xPoints[i].aucCoefficients[0] = static_cast<u8>(i);
        // The same in every sample, so any blend must decode to 1 + 200 x 0.5 = 101. Coefficient 5
        // is read back as entry 1 of channel 1.
        xPoints[i].aucCoefficients[5] = 200;
    }
    // Record 0 is not part of the tree, so 15 points need 16 records.
    x.xSamples.assign(16, {});
    Build(x.xSamples, xPoints, 1, 0);
    x.afOffsets[5] = 1.0f;
    x.afScales[5] = 0.5f;
    x.iClaimedCount = 17;
    EXPECT_EQ(LoadSamples(x), 0) << "more samples claimed than held";
    x.iClaimedCount = -1;
    ASSERT_EQ(LoadSamples(x), 1);
    x.uVersion = 4;
    // The queries below still get the samples accepted before, so a refused chunk must leave the
    // loaded ones in place.
    EXPECT_EQ(LoadSamples(x), 0) << "a version from after ours";
    x.uVersion = 3;
    // Against a brute-force blend of the six nearest (of every record but 0).
    for (int iQuery = 0; iQuery < 50; ++iQuery)
    {
        // Runs from -1 to 11 on each axis, while the samples lie within 0 to 10, so some queries
        // come from outside the tree.
        const Orvan_Vector_3 q(xRandom.GetFloat01() * 12 - 1, xRandom.GetFloat01() * 12 - 1, xRandom.GetFloat01() * 12 - 1);
        std::vector<std::pair<f32, u8>> xAll;
        for (size_t i = 1; i < x.xSamples.size(); ++i)
        {
            const f32* p = x.xSamples[i].afPosition;
            const f32 d = (p[0] - q.x) * (p[0] - q.x) + (p[1] - q.y) * (p[1] - q.y) + (p[2] - q.z) * (p[2] - q.z);
            xAll.push_back({d, x.xSamples[i].aucCoefficients[0]});
        }
        std::sort(xAll.begin(), xAll.end());
        f32 fSum = 0, fWeights = 0;
        // Each weight is one over the squared distance plus 0.001, which keeps it finite for a
        // query right on a sample.
        for (int i = 0; i < 6; ++i)
        {
            fSum += xAll[i].second / (xAll[i].first + 0.001f);
            fWeights += 1.0f / (xAll[i].first + 0.001f);
        }
        Orvan_GI_Solution::s_xHandler.GetStaticIrradiance(r, q);
        EXPECT_NEAR(r.m_af[0][0], fSum / fWeights, 1e-3f) << iQuery;
        EXPECT_NEAR(r.m_af[1][1], 101.0f, 1e-3f);
    }
    // On a sample: its own coefficients, almost exactly.
    const f32* p = x.xSamples[5].afPosition;
    Orvan_GI_Solution::s_xHandler.GetStaticIrradiance(r, {p[0], p[1], p[2]});
    // At distance 0 the weight is 1 / 0.001 = 1000, while a sample one unit away weighs about 1.
    // The others still pull a little, hence the tolerance.
    EXPECT_NEAR(r.m_af[0][0], x.xSamples[5].aucCoefficients[0], 0.05f);

    // Two samples at squared distances 1 and 3 (and a third far away).
    x.xSamples.assign(4, {});
    // Fills the fourth record, node 3, with a sample whose weight of about a millionth does not
    // show in the result.
    x.xSamples[3].afPosition[0] = 1000.0f;
    x.xSamples[1].afPosition[0] = 1.0f;
    x.xSamples[1].aucCoefficients[0] = 10;
    x.xSamples[2].afPosition[0] = -1.0f;
    x.xSamples[2].afPosition[1] = 1.0f;
    x.xSamples[2].afPosition[2] = 1.0f;
    x.xSamples[2].aucCoefficients[0] = 40;
    // Axis 3 means that the node does not split. The search stops at the root, and node 2 with its
    // 40 is not seen.
    x.xSamples[1].uAxis = 3;
    ASSERT_EQ(LoadSamples(x), 1);
    Orvan_GI_Solution::s_xHandler.GetStaticIrradiance(r, ORIGIN);
    EXPECT_NEAR(r.m_af[0][0], 10.0f, 1e-4f) << "axis 3: a leaf";
    x.xSamples[1].uAxis = 0;
    ASSERT_EQ(LoadSamples(x), 1);
    Orvan_GI_Solution::s_xHandler.GetStaticIrradiance(r, ORIGIN);
    // About 17.5. Fewer than six samples are blended with the weights they have, and no missing
    // ones are counted in.
    EXPECT_NEAR(r.m_af[0][0], (10.0f / 1.001f + 40.0f / 3.001f) / (1.0f / 1.001f + 1.0f / 3.001f), 1e-3f);
    // One record: no root to search.
    x.xSamples.resize(1);
    ASSERT_EQ(LoadSamples(x), 1);
    Orvan_GI_Solution::s_xHandler.GetStaticIrradiance(r, ORIGIN);
    // The chunk is accepted and counts as loaded, so the answer is 0 and not the -1 given when
    // there are no samples.
    EXPECT_EQ(r.m_af[0][2], 0.0f);
}

TEST_F(Lighting, DynamicIrradianceSumsTheNearPhotons)
{
    Photon({0, 5, 0}, 10.0f, 1.0f);
    Photon(ORIGIN, 10.0f, 2.0f);
    // Exactly at the end of its range, so it adds nothing.
    Photon({0, 10, 0}, 10.0f, 1.0f);
    Orvan_Photon* pxOff = Photon(ORIGIN, 10.0f, 9.0f);
    pxOff->m_uFlags = 0;
    Orvan_SphericalHarmonics_Order2_RGB r;
    Orvan_GI_Solution::s_xHandler.GetDynamicIrradiance(r, ORIGIN);
    // Strength falls off evenly with distance: the photon 5 away with range 10 gives 0.5, the one
    // on the spot its full 2.0.
    EXPECT_FLOAT_EQ(r.m_af[0][0], (0.5f + 2.0f) * 0.23529411852359772f);
    // This term depends on the direction to the light. The photon on the spot has none, so only
    // the 0.5 from above counts.
    EXPECT_FLOAT_EQ(r.m_af[0][2], 0.5f * 0.4705882668495178f);
    EXPECT_EQ(r.m_af[0][1], 0.0f);
    // The photons shine in red only, so the next channel stays empty.
    EXPECT_EQ(r.m_af[1][0], 0.0f);
}

TEST_F(Lighting, SolutionsKeepTheirCachesUntilMoved)
{
    // Keeps a cache for the static part but none for the dynamic part; the test relies on both.
    Orvan_Lighting_Solution xSolution(true, false);
    xSolution.SetPosition({0.01f, 0, 0});
    EXPECT_EQ(xSolution.m_xPosition.x, 0.01f) << "the first position is always taken";
    xSolution.RecalculateLighting(false, false);
    // The first argument switches the static part on. Without it, even the -1 fallback for missing
    // samples stays out.
    EXPECT_EQ(Orvan_GI_Solution::s_xSHForCurrentRender[0][2], 0.0f);
    xSolution.RecalculateLighting(true, false);
    EXPECT_EQ(Orvan_GI_Solution::s_xSHForCurrentRender[0][2], -1.0f);
    // Samples that arrive now are not seen until the solution moves.
    LightingChunkWriter::Samples x;
    // Two records, because the search starts at record 1.
    x.xSamples.assign(2, {});
    x.xSamples[1].aucCoefficients[2] = 7;
    ASSERT_EQ(LoadSamples(x), 1);
    xSolution.SetPosition({0.1f, 0, 0});
    xSolution.RecalculateLighting(true, false);
    // 0.09 is too small a move, so the cached answer from before the samples were loaded is still
    // in use.
    EXPECT_EQ(Orvan_GI_Solution::s_xSHForCurrentRender[0][2], -1.0f) << "moved 0.09";
    // Only 0.05 from the last call but 0.14 from the position the solution kept. The move is
    // measured from the kept one, so small steps add up and refresh the cache in the end.
    xSolution.SetPosition({0.15f, 0, 0});
    EXPECT_EQ(xSolution.m_xPosition.x, 0.15f);
    xSolution.RecalculateLighting(true, false);
    EXPECT_FLOAT_EQ(Orvan_GI_Solution::s_xSHForCurrentRender[0][2], 7.0f);
    // Without a dynamic cache the dynamic part follows moving lights.
    Orvan_Photon* pxPhoton = Photon({0.15f, 0, 0}, 10.0f, 1.0f);
    xSolution.RecalculateLighting(true, true);
    // The photon is at the solution's own position and gives its full strength of 1. The loaded
    // sample has 0 in this coefficient, so only the dynamic part is seen.
    EXPECT_FLOAT_EQ(Orvan_GI_Solution::s_xSHForCurrentRender[0][0], 0.23529411852359772f);
    pxPhoton->m_afColour[0] = 2.0f;
    xSolution.RecalculateLighting(true, true);
    // The solution has not moved, yet the new strength shows at once, as this part is summed again
    // on each call.
    EXPECT_FLOAT_EQ(Orvan_GI_Solution::s_xSHForCurrentRender[0][0], 2.0f * 0.23529411852359772f);
}
