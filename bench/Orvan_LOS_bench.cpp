// Line-of-sight rays against a terrain of 4,050 triangles (a 45 by 45 grid
// of bumpy quads) held in the compact box tree: slanted rays across it and
// straight-down ground probes, each near-first with the limit lowered at
// every hit; and the same slanted rays against the terrain as one collision
// mesh, which tests every polygon behind its box. Time is per query.
#include "engine/core/Orvan_Maths.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_LBAABB_Tree.h"
#include "engine/physics/Orvan_LOS.h"
#include "tools/CollisionWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace
{
constexpr int GRID = 45;
constexpr u32 QUERIES = 256;

struct Terrain
{
    Terrain()
    {
        auto Height = [](int x, int z) { return 2.0f * std::sin(0.3f * x) * std::cos(0.2f * z); };
        for (int z = 0; z <= GRID; ++z)
            for (int x = 0; x <= GRID; ++x)
                xMesh.xVertices.push_back({float(x), Height(x, z), float(z)});
        for (int z = 0; z < GRID; ++z)
            for (int x = 0; x < GRID; ++x)
            {
                // Vertices lie row by row, GRID + 1 = 46 to a row. For x = 2, z = 1 the corners
                // are a = 48, b = 49, c = 95 and d = 94. The largest index, 46 * 46 - 1 = 2115,
                // fits in a u16.
                const u16 a = static_cast<u16>(z * (GRID + 1) + x);
                const u16 b = static_cast<u16>(a + 1), c = static_cast<u16>(a + GRID + 2), d = static_cast<u16>(a + GRID + 1);
                xMesh.xPolys.push_back({a, b, c, 0xFFFF});
                xMesh.xPolys.push_back({c, d, a, 0xFFFF});
            }
        CollisionWriter::FitBounds(xMesh);
        // One box per triangle in the order of xPolys, so an object number from the tree builder
        // is also a polygon index.
        std::vector<Orvan_Bounding_Box> xBoxes;
        for (const auto& p : xMesh.xPolys)
        {
            xBoxes.push_back(CollisionWriter::BoundsOf(
                {xMesh.xVertices[p[0]], xMesh.xVertices[p[1]], xMesh.xVertices[p[2]]}));
        }
        xBuilt = CollisionWriter::BuildLBAABBTree(xBoxes);
        xTree.m_uNodeCount = xBuilt.uNodeCount;
        xTree.m_xRootBox = xBuilt.xRootBox;
        // The built bytes hold 12 per node. The copy below starts in node 0 and runs on through
        // the array, so the node type must be exactly 12 bytes with no padding.
        xTree.m_pxNodes = new Orvan_LBAABB_Tree_Double_Node[xBuilt.xNodeBytes.size() / 12];
        std::copy(xBuilt.xNodeBytes.begin(), xBuilt.xNodeBytes.end(), xTree.m_pxNodes[0].m_aucBytes);
        const std::vector<u8> xRecord = CollisionWriter::CollisionMeshRecord(xMesh);
        const char* p = reinterpret_cast<const char*>(xRecord.data());
        pxMesh = std::make_unique<Orvan_CollisionMesh>(p, p + xRecord.size());

        // A fixed seed gives the same 256 rays in each run, so timings can be compared.
        std::mt19937 xRandom(11);
        std::uniform_real_distribution<float> xPlace(0.0f, float(GRID));
        for (u32 i = 0; i < QUERIES; ++i)
        {
            // Before scaling, a ray moves 8 along y and up to 22.5 either way in x and z. It
            // starts at y = -10, outside the terrain's range of -2 to 2, and heads towards it.
            // Steeply slanted rays can leave the grid before reaching the ground, so some may
            // miss.
            Orvan_Vector_3 d(xPlace(xRandom) - GRID / 2.0f, 8.0f, xPlace(xRandom) - GRID / 2.0f);
            d.Normalise();
            axStarts.push_back({xPlace(xRandom), -10.0f, xPlace(xRandom)});
            axDeltas.push_back(d);
        }
    }
    CollisionWriter::CollisionMesh xMesh;
    // Kept after the tree is filled, because TestTriangle needs xLeafObject to turn a leaf's item
    // into a polygon.
    CollisionWriter::LBAABBTree xBuilt;
    Orvan_LBAABB_Tree xTree;
    std::unique_ptr<Orvan_CollisionMesh> pxMesh;
    std::vector<Orvan_Vector_3> axStarts, axDeltas;
};

Terrain& World()
{
    static Terrain s_xTerrain;
    return s_xTerrain;
}

// The running query, as a tree walk's callback sees it.
Orvan_Vector_3 g_xStart, g_xDelta;
// The walk gets this variable's address and the callback lowers it, so each hit shortens the ray
// for the rest of the walk.
float g_fLimit;

void TestTriangle(unsigned int uItem)
{
    const Terrain& w = World();
    // The tree numbers its items in leaf order, so the item goes through xLeafObject before it can
    // index xPolys.
    const auto& p = w.xMesh.xPolys[w.xBuilt.xLeafObject[uItem]];
    bool bFront = false;
    const float t = Orvan_Maths::RayIntersectsTri(g_xStart, g_xDelta, w.xMesh.xVertices[p[0]],
                                                  w.xMesh.xVertices[p[1]], w.xMesh.xVertices[p[2]], bFront);
    // A negative t is not taken as a hit, and a hit counts only when nearer than the best so far,
    // so the limit ends at the nearest one.
    if (t >= 0.0f && t < g_fLimit)
        g_fLimit = t;
}

void BM_LOS_Tree_Slanted(benchmark::State& state)
{
    Terrain& w = World();
    // Counted afresh in every run: the share of this run's rays that meet
    // the ground.
    u32 i = 0, uHits = 0;
    for (auto _ : state)
    {
        g_xStart = w.axStarts[i % QUERIES];
        g_xDelta = w.axDeltas[i % QUERIES];
        // Must be reset for each ray, or the last ray's hit would cut this one short. A value
        // still at 10000 afterwards means a miss.
        g_fLimit = 10000.0f;
        w.xTree.TestTreeWithRay(g_xStart, g_xDelta, &g_fLimit, TestTriangle, 0);
        benchmark::DoNotOptimize(g_fLimit);
        uHits += g_fLimit < 10000.0f;
        ++i;
    }
    // Dividing by 1 when no iteration ran avoids 0 / 0.
    state.counters["hit_share"] = benchmark::Counter(double(uHits) / double(i ? i : 1));
}
BENCHMARK(BM_LOS_Tree_Slanted);

void BM_LOS_Tree_GroundProbe(benchmark::State& state)
{
    Terrain& w = World();
    u32 i = 0;
    for (auto _ : state)
    {
        g_xStart = w.axStarts[i % QUERIES];
        // Straight along +y from the same starts. These lie within the grid in x and z, so the
        // probes are over the terrain.
        g_xDelta = {0.0f, 1.0f, 0.0f};
        g_fLimit = 10000.0f;
        w.xTree.TestTreeWithRay(g_xStart, g_xDelta, &g_fLimit, TestTriangle, 0);
        benchmark::DoNotOptimize(g_fLimit);
        ++i;
    }
}
BENCHMARK(BM_LOS_Tree_GroundProbe);

void BM_LOS_MeshPolygons(benchmark::State& state)
{
    Terrain& w = World();
    u32 i = 0;
    Orvan_LOS_InputData xIn;
    for (auto _ : state)
    {
        // Set up afresh for each ray, with the same reach of 10000 as the tree queries; xOut
        // starts from that fraction too, so no earlier hit carries over.
        xIn.Initialise(w.axStarts[i % QUERIES], w.axDeltas[i % QUERIES], 999, 10000.0f);
        Orvan_LOS_OutputData xOut;
        xOut.m_fFraction = 10000.0f;
        // Zero position and identity rotation leave the mesh where the tree has its triangles, so
        // both benchmarks cast the same rays at the same ground.
        benchmark::DoNotOptimize(w.pxMesh->LOSTest({0, 0, 0}, Orvan_Maths::IdentityMatrix3x3, &xIn, &xOut));
        ++i;
    }
}
BENCHMARK(BM_LOS_MeshPolygons);
} // namespace
