#include "engine/physics/Orvan_Physics_EnvironmentCache.h"

#include "engine/physics/Orvan_Physics_Environment.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <utility>

namespace PEW = PhysicsEnvironmentWriter;

namespace
{
int Load(const PEW::Layout& L)
{
    const std::vector<u8> xBody = PEW::Body(L);
    return Orvan_Physics_Environment::s_xZone.Process(xBody.data(), static_cast<u32>(xBody.size()),
                                                      PEW::Header(L, xBody.size()));
}

std::vector<u32> Faces(const Orvan_Physics_EnvironmentCache& c)
{
    std::vector<u32> x;
    for (const Orvan_Physics_EnvironmentCache_Face* p = c.GetFaceList(); p; p = p->m_pxNext)
        x.push_back(p->m_uFaceID);
    return x;
}

std::vector<std::pair<u32, u32>> Edges(const Orvan_Physics_EnvironmentCache& c)
{
    std::vector<std::pair<u32, u32>> x;
    for (const Orvan_Physics_EnvironmentCache_Edge* p = c.GetEdgeList(); p; p = p->m_pxNext)
        x.push_back({std::min(p->m_uVertexA, p->m_uVertexB), std::max(p->m_uVertexA, p->m_uVertexB)});
    std::sort(x.begin(), x.end());
    return x;
}

std::vector<u32> Corners(const Orvan_Physics_EnvironmentCache& c)
{
    std::vector<u32> x;
    for (const Orvan_Physics_EnvironmentCache_Corner* p = c.GetCornerList(); p; p = p->m_pxNext)
        x.push_back(p->m_uVertex);
    std::sort(x.begin(), x.end());
    return x;
}

std::vector<u32> Sorted(std::vector<u32> x)
{
    std::sort(x.begin(), x.end());
    return x;
}

// Two sectors: a flat square of two triangles sharing the edge c0-c2 (vertex
// ids 0 and 2), every edge and corner marked; and a floor tile far off.
struct Fixture
{
    Fixture(u16 uFarFlags = 0, u16 uFarSectorFlags = 0)
    {
        PEW::Sector a;
        a.xVertices = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
        PEW::Face t0, t1;
        t0.c = {0, 1, 2, PEW::NO_CORNER};
        t1.c = {2, 3, 0, PEW::NO_CORNER};
        a.xFaces = {t0, t1};
        PEW::Sector b;
        b.uFlags = uFarSectorFlags;
        b.xFaces = {PEW::FloorQuad(b, {20, 0, 20}, 2.0f), PEW::FloorQuad(b, {24, 0, 20}, 2.0f)};
        b.xFaces[0].uFlags = uFarFlags;
        w.xSectors = {a, b};
        L = PEW::Build(w);
        EXPECT_EQ(Load(L), 1);
    }
    ~Fixture() { Orvan_Physics_Environment::Reset(); }
    u32 Vertex(u32 s, u32 v) const { return (L.xSectorIndex[s] << 16) | v; }
    PEW::World w;
    PEW::Layout L;
};
} // namespace

TEST(EnvironmentCache, RefillsOnlyWhenTheBoxLeavesTheCachedBox)
{
    Fixture f;
    Orvan_Physics_EnvironmentCache c;
    c.Reset();
    const u32 uBefore = Orvan_Physics_EnvironmentCache::s_uNumberOfCacheUpdates;
    c.Update({1, 2, -1, 1, 1, 2}, 0.5f);
    EXPECT_EQ(Orvan_Physics_EnvironmentCache::s_uNumberOfCacheUpdates, uBefore + 1);
    EXPECT_EQ(c.m_xCachedBox.fMinX, 0.5f);
    EXPECT_EQ(c.m_xCachedBox.fMaxY, 1.5f);
    const std::vector<u32> xFirst = Faces(c);
    EXPECT_EQ(Sorted(xFirst), Sorted({f.L.FaceID(0, 0), f.L.FaceID(0, 1)}));

    // The same box, a box inside, one touching the cached box from inside,
    // whatever the margin: no refill.
    c.Update({1, 2, -1, 1, 1, 2}, 3.0f);
    c.Update({1.2f, 1.8f, 0, 0.5f, 1.5f, 1.6f}, 0.0f);
    c.Update({0.5f, 2.5f, -1.5f, 1.5f, 0.5f, 2.5f}, 0.0f);
    EXPECT_EQ(Orvan_Physics_EnvironmentCache::s_uNumberOfCacheUpdates, uBefore + 1);
    EXPECT_EQ(Faces(c), xFirst);

    // Out of the box: a fresh fill of the new box only, a margin of 0 or
    // below leaving it as asked.
    c.Update({19, 21, -1, 1, 19, 21}, -1.0f);
    EXPECT_EQ(Orvan_Physics_EnvironmentCache::s_uNumberOfCacheUpdates, uBefore + 2);
    EXPECT_EQ(c.m_xCachedBox.fMinX, 19.0f);
    EXPECT_EQ(Sorted(Faces(c)), Sorted({f.L.FaceID(1, 0), f.L.FaceID(1, 0, 1)}));
    c.Reset();
    EXPECT_EQ(c.GetFaceList(), nullptr);
    EXPECT_EQ(c.m_xCachedBox.fMinX, 1e30f);
}

TEST(EnvironmentCache, EdgesCrossTheBoxCornersComeWithTheirFaces)
{
    Fixture f;
    Orvan_Physics_EnvironmentCache c;
    c.Reset();
    // A box over the square's corner (4, 0, 0) only: triangle 0 overlaps,
    // triangle 1 (corners (4,0,4), (0,0,4), (0,0,0)) does not.
    c.Update({3, 5, -1, 1, -1, 1}, 0.0f);
    EXPECT_EQ(Faces(c), std::vector<u32>{f.L.FaceID(0, 0)});
    const u32 k0 = f.Vertex(0, 0), k1 = f.Vertex(0, 1), k2 = f.Vertex(0, 2);
    // Edges 0-1 and 1-2 reach into the box; the diagonal 2-0 passes it by.
    EXPECT_EQ(Edges(c), (std::vector<std::pair<u32, u32>>{{k0, k1}, {k1, k2}}));
    EXPECT_EQ(Corners(c), (std::vector<u32>{k0, k1, k2})) << "corners are kept outside the box";

    // The whole square: the shared diagonal is listed once.
    c.Update({-1, 5, -1, 1, -1, 5}, 0.0f);
    EXPECT_EQ(Edges(c).size(), 5u);
    EXPECT_EQ(Corners(c).size(), 4u);
    // Faces only: no edges or corners.
    c.Flush();
    c.m_uOptions = Orvan_Physics_EnvironmentCache::OPTION_FACES_ONLY;
    c.Update({-1, 5, -1, 1, -1, 5}, 0.0f);
    EXPECT_EQ(Faces(c).size(), 2u);
    EXPECT_EQ(c.GetEdgeList(), nullptr);
    EXPECT_EQ(c.GetCornerList(), nullptr);
    c.m_uPolyFlagsToIgnore = 0x300;
    c.Reset();
    EXPECT_EQ(c.m_uPolyFlagsToIgnore, 0x4u);
    EXPECT_EQ(c.m_uOptions, 0u);
}

// A sector sharing one flag word is dropped whole when its first face's flags
// are ignored; faces with their own flags are dropped one by one.
TEST(EnvironmentCache, IgnoredFlagsDropFacesAndSharedFlagSectors)
{
    const Orvan_Bounding_Box xAll = {-10, 30, -1, 1, -10, 30};
    for (u16 uSectorFlags : {u16(0), u16(0x8000)})
    {
        Fixture f(0x100, uSectorFlags);
        Orvan_Physics_EnvironmentCache c;
        c.Reset();
        c.m_uPolyFlagsToIgnore = 0x104;
        c.Update(xAll, 0.0f);
        std::vector<u32> xExpected = {f.L.FaceID(0, 0), f.L.FaceID(0, 1)};
        if (!uSectorFlags)
            xExpected.insert(xExpected.end(), {f.L.FaceID(1, 1), f.L.FaceID(1, 1, 1)});
        EXPECT_EQ(Sorted(Faces(c)), Sorted(xExpected)) << uSectorFlags;
    }
}

TEST(EnvironmentCache, ListsHoldTheNewestFirstAndEachRecordOnce)
{
    Fixture f;
    Orvan_Physics_EnvironmentCache c;
    c.Reset();
    c.m_xCachedBox = {-100, 100, -100, 100, -100, 100};
    c.AddFaceToCache(8);
    c.AddFaceToCache(10);
    c.AddFaceToCache(8);
    EXPECT_EQ(Faces(c), (std::vector<u32>{10, 8}));
    c.AddVertexToCache(3);
    c.AddVertexToCache(3);
    EXPECT_EQ(Corners(c), std::vector<u32>{3});
    const u32 a = f.Vertex(1, 0), b = f.Vertex(1, 1);
    c.AddEdgeToCache(a, b);
    c.AddEdgeToCache(b, a);
    EXPECT_EQ(Edges(c).size(), 1u);
    // More records than a pool block holds, and all given back.
    for (u32 i = 0; i < 100; ++i)
        c.AddFaceToCache(1000 + i);
    EXPECT_EQ(Faces(c).size(), 102u);
    EXPECT_EQ(Faces(c).front(), 1099u);
    c.GetFaceList()->m_uKeep = 1;
    c.PruneCache();
    EXPECT_EQ(Faces(c), std::vector<u32>{1099});
    EXPECT_EQ(c.GetCornerList(), nullptr);
}

// Whatever the box, the cache holds exactly the triangles not ignored that
// overlap it.
TEST(EnvironmentCache, FillsMatchEveryTriangleAgainstTheBox)
{
    PEW::World w = PEW::DemoWorld();
    const PEW::Layout L = PEW::Build(w);
    ASSERT_EQ(Load(L), 1);
    std::vector<u32> xAllIds;
    for (u32 s = 0; s < w.xSectors.size(); ++s)
        for (u32 q = 0; q < w.xSectors[s].xFaces.size(); ++q)
        {
            xAllIds.push_back(L.FaceID(s, q));
            if (w.xSectors[s].xFaces[q].c[3] != PEW::NO_CORNER)
                xAllIds.push_back(L.FaceID(s, q, 1));
        }
    std::mt19937 xRandom(3);
    std::uniform_real_distribution<float> xCoord(-18.0f, 10.0f);
    std::uniform_real_distribution<float> xHeight(-9.0f, 0.5f);
    std::uniform_real_distribution<float> xSize(0.0f, 4.0f);
    Orvan_Physics_EnvironmentCache c;
    c.Reset();
    u32 uNonEmpty = 0;
    for (int i = 0; i < 500; ++i)
    {
        const float x = xCoord(xRandom), y = xHeight(xRandom), z = xCoord(xRandom);
        const Orvan_Bounding_Box b = {x, x + xSize(xRandom), y, y + xSize(xRandom), z, z + xSize(xRandom)};
        c.Flush();
        c.Update(b, 0.0f);
        std::vector<u32> xExpected;
        for (u32 id : xAllIds)
            if (Orvan_Physics_Environment::s_xZone.DoesFaceIntersectAABB(id, b))
                xExpected.push_back(id);
        ASSERT_EQ(Sorted(Faces(c)), Sorted(xExpected)) << i;
        uNonEmpty += !xExpected.empty();
    }
    EXPECT_GT(uNonEmpty, 50u);
    Orvan_Physics_Environment::Reset();
}
