// Rays against the static collision world through the engine's line-of-sight
// entry: 10,000 straight-down ground probes and 10,000 slanted rays, against
// the demo disc's world and against a generated terrain of 51,200 triangles
// in 25 sectors. Beside each, a brute-force test of every triangle on the
// first 1,000 rays of the same set (the same rules: front faces, the first
// triangle of a face deciding when met from behind), timed in the same run;
// "ratio" is the brute force's time per ray over the world's, and
// "mismatches" counts rays whose nearest hit differs between the two.
#include "engine/core/Orvan_Maths.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>

namespace PEW = PhysicsEnvironmentWriter;

namespace
{
constexpr u32 RAYS = 10000;
// Must not exceed RAYS, as the brute force indexes the first rays of the same array.
constexpr u32 BRUTE_RAYS = 1000;
// 5 x 5 sectors of 32 x 32 quads, two triangles each, make 51,200 triangles on a square of 5 x 32
// x 2 = 320 units.
constexpr int SECTORS_PER_SIDE = 5;
constexpr int QUADS_PER_SECTOR_SIDE = 32;
constexpr float QUAD_SIZE = 2.0f;

PEW::World Terrain()
{
    auto Height = [](float x, float z) { return -3.0f * std::sin(0.05f * x) * std::cos(0.07f * z) - 0.2f * std::sin(x + z); };
    PEW::World w;
    for (int sz = 0; sz < SECTORS_PER_SIDE; ++sz)
        for (int sx = 0; sx < SECTORS_PER_SIDE; ++sx)
        {
            PEW::Sector s;
            const int n = QUADS_PER_SECTOR_SIDE;
            for (int z = 0; z <= n; ++z)
                for (int x = 0; x <= n; ++x)
                {
                    // Heights come from world coordinates, so neighbouring sectors agree along
                    // their border: column 32 of sector 0 and column 0 of sector 1 both lie at x =
                    // 64, and no gap opens between them.
                    const float fx = (sx * n + x) * QUAD_SIZE, fz = (sz * n + z) * QUAD_SIZE;
                    s.xVertices.push_back({fx, Height(fx, fz), fz});
                }
            for (int z = 0; z < n; ++z)
                for (int x = 0; x < n; ++x)
                {
                    // Vertices are stored row by row, n + 1 = 33 to a row. The quad at x = 1, z =
                    // 2 has a = 67 and corners 67, 68, 101, 100. The highest index in a sector is
                    // 1,088, well within a u16.
                    const u16 a = static_cast<u16>(z * (n + 1) + x);
                    PEW::Face f;
                    // Wound to face up (-y).
                    f.c = {a, static_cast<u16>(a + 1), static_cast<u16>(a + n + 2), static_cast<u16>(a + n + 1)};
                    s.xFaces.push_back(f);
                }
            w.xSectors.push_back(s);
        }
    return w;
}

struct Triangle
{
    Orvan_Vector_3 a, b, c;
};

// The second triangle is filled in only for a quad, so bQuad has to be checked before t[1] is
// read.
struct Face
{
    Triangle t[2];
    bool bQuad;
};

// One world held twice, as the chunk the engine loads and as a plain list of faces for the brute
// force, together with the rays shot at both.
struct Scene
{
    // Rays start over x and z in [fLow, fHigh], at most fHeight up.
    Scene(const PEW::World& w, float fLow, float fHigh, float fHeight)
    {
        const PEW::Layout L = PEW::Build(w);
        xBody = PEW::Body(L);
        // Needs the finished body, whose size goes into the header.
        xHeader = PEW::Header(L, xBody.size());
        for (const PEW::Sector& s : w.xSectors)
            for (const PEW::Face& f : s.xFaces)
            {
                Face x;
                x.bQuad = f.c[3] != PEW::NO_CORNER;
                // A quad is split along the diagonal from corner 0 to corner 2, and both halves
                // keep its winding. The order matters, because BruteForce() lets the first half
                // decide.
                x.t[0] = {s.xVertices[f.c[0]], s.xVertices[f.c[1]], s.xVertices[f.c[2]]};
                if (x.bQuad)
                    x.t[1] = {s.xVertices[f.c[2]], s.xVertices[f.c[3]], s.xVertices[f.c[0]]};
                xFaces.push_back(x);
                uTriangles += x.bQuad ? 2 : 1;
            }
        std::mt19937 xRandom(17);
        std::uniform_real_distribution<float> xPlace(fLow, fHigh);
        std::uniform_real_distribution<float> xSlant(-1.0f, 1.0f);
        std::uniform_real_distribution<float> xLength(1.0f, 50.0f);
        for (u32 i = 0; i < RAYS; ++i)
        {
            // +y points down, so this ray falls from fHeight.
            axDown.push_back({{xPlace(xRandom), fHeight, xPlace(xRandom)}, {0, 1, 0}, 10000.0f});
            // The y part lies between 0.5 and 1 before normalising, so a slanted ray always heads
            // downwards and the vector is never zero.
            Orvan_Vector_3 d(xSlant(xRandom), 0.5f + 0.5f * std::fabs(xSlant(xRandom)), xSlant(xRandom));
            d.Normalise();
            // Start heights run from a fiftieth of fHeight up to all of it: -0.4 to -20 on the
            // terrain, whose surface reaches to about -3. Some rays can therefore start beneath it
            // and meet faces from behind. Lengths run from 2 to 100.
            axSlanted.push_back({{xPlace(xRandom), fHeight * xLength(xRandom) / 50.0f, xPlace(xRandom)}, d,
                                 xLength(xRandom) * 2.0f});
        }
    }

    struct RayCase
    {
        Orvan_Vector_3 xStart, xDelta;
        float fLength;
    };

    // Makes this scene the one static world, replacing whatever was loaded. A failed load aborts,
    // since timings against a missing world would mean nothing.
    void Activate() const
    {
        Orvan_Physics_Environment::Reset();
        if (!Orvan_Physics_Environment::s_xZone.Process(xBody.data(), static_cast<u32>(xBody.size()), xHeader))
            std::abort();
    }

    // The nearest hit by testing every face, or the ray's length for none.
    float BruteForce(const RayCase& r) const
    {
        // The nearest front hit so far; a later face counts only if it is nearer.
        float fLimit = r.fLength;
        for (const Face& f : xFaces)
        {
            bool bFront = false;
            float t = Orvan_Maths::RayIntersectsTri(r.xStart, r.xDelta, f.t[0].a, f.t[0].b, f.t[0].c, bFront);
            if (t >= 0.0f && t < fLimit)
            {
                // A hit from behind leaves the limit alone but still ends the face. With a limit
                // of 50 and the first half met from behind at 5, the limit stays 50 and the second
                // half is not tried.
                if (bFront)
                    fLimit = t;
                continue;
            }
            if (!f.bQuad)
                continue;
            t = Orvan_Maths::RayIntersectsTri(r.xStart, r.xDelta, f.t[1].a, f.t[1].b, f.t[1].c, bFront);
            if (t >= 0.0f && t < fLimit && bFront)
                fLimit = t;
        }
        return fLimit;
    }

    std::vector<u8> xBody;
    Orvan_Chunk_PhysicsEnvironment xHeader;
    std::vector<Face> xFaces;
    u32 uTriangles = 0;
    std::vector<RayCase> axDown, axSlanted;
};

const Scene& DemoScene()
{
    // Built on first use and kept, so both demo benchmarks share the same rays.
    static const Scene s_xScene(PEW::DemoWorld(), -18.0f, 10.0f, -30.0f);
    return s_xScene;
}

const Scene& TerrainScene()
{
    constexpr float fSide = SECTORS_PER_SIDE * QUADS_PER_SECTOR_SIDE * QUAD_SIZE;
    // Rays start between -16 and 336 on a side of 320, so roughly one in six starts outside the
    // terrain, and downward ones there must miss.
    static const Scene s_xScene(Terrain(), -0.05f * fSide, 1.05f * fSide, -20.0f);
    return s_xScene;
}

double Seconds(std::chrono::steady_clock::time_point xStart)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

// Runs the brute force and the agreement check once before the timed loop, then shoots the full
// set of rays in each iteration.
void RunRays(benchmark::State& state, const Scene& rxScene, bool bDown)
{
    const std::vector<Scene::RayCase>& axRays = bDown ? rxScene.axDown : rxScene.axSlanted;
    rxScene.Activate();

    // Brute force and the world on the same first rays: time and agreement.
    u32 uMismatches = 0;
    std::vector<float> afBrute(BRUTE_RAYS);
    const auto xBruteStart = std::chrono::steady_clock::now();
    for (u32 i = 0; i < BRUTE_RAYS; ++i)
        afBrute[i] = rxScene.BruteForce(axRays[i]);
    const double dBrutePerRay = Seconds(xBruteStart) / BRUTE_RAYS;
    for (u32 i = 0; i < BRUTE_RAYS; ++i)
    {
        Orvan_LOS_InputData xIn(axRays[i].xStart, axRays[i].xDelta, 999, axRays[i].fLength);
        const float t = Orvan_LOS::TestAgainstEnvironment(&xIn)->m_fFraction;
        // Both values are distances along the ray, and a miss has to give the full length on both
        // sides to agree. A difference above 0.001 counts as one mismatch.
        uMismatches += std::fabs(t - afBrute[i]) > 1e-3f;
    }

    double dSeconds = 0.0;
    u32 uHits = 0;
    for (auto _ : state)
    {
        const auto xStart = std::chrono::steady_clock::now();
        for (const Scene::RayCase& r : axRays)
        {
            Orvan_LOS_InputData xIn(r.xStart, r.xDelta, 999, r.fLength);
            uHits += Orvan_LOS::TestAgainstEnvironment(&xIn)->m_ucEnvironmentHit;
        }
        // Summed by hand so that the time per ray is in seconds like the brute force's, and the
        // two can be divided.
        dSeconds += Seconds(xStart);
    }
    const double dPerRay = dSeconds / (static_cast<double>(state.iterations()) * axRays.size());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * axRays.size()));
    state.counters["triangles"] = rxScene.uTriangles;
    state.counters["us_per_ray"] = dPerRay * 1e6;
    state.counters["brute_us_per_ray"] = dBrutePerRay * 1e6;
    state.counters["ratio"] = dBrutePerRay / dPerRay;
    state.counters["hit_share"] = double(uHits) / (double(state.iterations()) * axRays.size());
    state.counters["mismatches"] = uMismatches;
    // Empties the static world, so that nothing of this scene is left for the next benchmark.
    Orvan_Physics_Environment::Reset();
}

// The scene is an argument, so it is built before RunRays() starts and its building is never
// timed.
void BM_Environment_Demo_DownRays(benchmark::State& state) { RunRays(state, DemoScene(), true); }
void BM_Environment_Demo_SlantedRays(benchmark::State& state) { RunRays(state, DemoScene(), false); }
void BM_Environment_Terrain_DownRays(benchmark::State& state) { RunRays(state, TerrainScene(), true); }
void BM_Environment_Terrain_SlantedRays(benchmark::State& state) { RunRays(state, TerrainScene(), false); }
BENCHMARK(BM_Environment_Demo_DownRays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Environment_Demo_SlantedRays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Environment_Terrain_DownRays)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Environment_Terrain_SlantedRays)->Unit(benchmark::kMillisecond);
} // namespace
