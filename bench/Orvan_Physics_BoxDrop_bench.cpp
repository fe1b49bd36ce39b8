// Unit boxes (half extent 0.5) dropped from 2 to 4 units onto a tiled floor,
// two units apart, each turning a little, stepped at 0.02 s until every box
// sleeps (at most 1,500 steps): 100, 1,000 and 3,000 boxes in one layer, and
// 3,000 stacked in three layers of 1,000 each 2.5 above the last; and ten
// layers of 100, which topple into one pile (at most 4,000 steps). The floor
// is 64 by 64 tiles 1.25 units wide (8,192 triangles), or wider where the
// scene needs it, so that boxes knocked about at the grid's edge stay on it.
// Bullet runs the same scene in the same process, repetition by repetition
// in turn with ours: the floor's triangles in a quantised BVH mesh shape, box
// shapes, the default collision configuration with a dynamic-tree
// broadphase and the sequential-impulse solver at 10 iterations, restitution
// 0 and friction 1 on both sides, damping (1 - d)^0.02 matching our per-step
// drag, sleeping below 0.25 units and 2.5 radians per second for a second,
// one fixed substep per step. Both report the steps to rest, the deepest any
// box reaches into the floor once asleep, and the boxes below the floor
// while over it and off its edge. Building the scene is not timed. Times are
// the thread's processor time, medians over repetitions: the time shown is
// the whole run to rest, ms_per_step its share per step; the ratios are
// ours over Bullet's per step, to rest, and in steps to rest.
#include "Bench_Interleaved.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "tools/BoxDrop.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "Bench_BulletWorld.h"

#if defined(DOSK_HAVE_BULLET)
extern btScalar gDeactivationTime;
#endif

namespace
{
constexpr float SLICE = 0.02f;
constexpr int LEAST_TILES = 64;
constexpr float TILE_SIZE = 1.25f;
constexpr float SPACING = 2.0f;

struct Outcome
{
    int iSteps = 0;
    float fDeepest = 0.0f;
    int iBelow = 0;
    int iOff = 0;
};

BoxDrop::Floor BenchFloor(const std::vector<BoxDrop::Start>& axStarts)
{
    BoxDrop::Floor xFloor = BoxDrop::FloorFor(axStarts, TILE_SIZE);
    xFloor.iTiles = std::max(xFloor.iTiles, LEAST_TILES);
    return xFloor;
}

class OurScene
{
public:
    explicit OurScene(const BoxDrop::Floor& rxFloor) : m_xFloor(rxFloor.World()), m_fHalfWidth(rxFloor.HalfWidth())
    {
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_Physics_System::Initialise();
    }
    ~OurScene()
    {
        Orvan_Physics_System::Reset();
        Orvan_Physics_System::Shutdown();
        Orvan_CommandConsole::Shutdown();
    }

    void Build(const std::vector<BoxDrop::Start>& axStarts)
    {
        Orvan_Physics_System::Reset();
        m_bLoaded = BoxDrop::Load(m_xFloor);
        m_xScene.Make(axStarts);
    }

    Outcome Run(int iMostSteps)
    {
        Outcome o;
        while (m_bLoaded && o.iSteps < iMostSteps && !m_xScene.AllAsleep())
        {
            BoxDrop::Scene::Step();
            ++o.iSteps;
        }
        o.fDeepest = m_xScene.Deepest();
        o.iBelow = m_xScene.CountBelowFloor(m_fHalfWidth);
        o.iOff = m_xScene.CountOffFloor(m_fHalfWidth);
        return o;
    }

private:
    PhysicsEnvironmentWriter::World m_xFloor;
    float m_fHalfWidth;
    BoxDrop::Scene m_xScene;
    bool m_bLoaded = false;
};

#if defined(DOSK_HAVE_BULLET)
class BulletScene
{
public:
    explicit BulletScene(const BoxDrop::Floor& rxFloor) : m_fHalfWidth(rxFloor.HalfWidth())
    {
        gDeactivationTime = 1.0f;
        // The same triangles as our floor.
        for (const PhysicsEnvironmentWriter::Sector& s : rxFloor.World().xSectors)
        {
            const int iFirst = static_cast<int>(m_afVertices.size() / 3);
            for (const Orvan_Vector_3& v : s.xVertices)
                m_afVertices.insert(m_afVertices.end(), {v.x, v.y, v.z});
            for (const PhysicsEnvironmentWriter::Face& f : s.xFaces)
                m_aiIndices.insert(m_aiIndices.end(), {iFirst + f.c[0], iFirst + f.c[1], iFirst + f.c[2],
                                                       iFirst + f.c[2], iFirst + f.c[3], iFirst + f.c[0]});
        }
        m_pxMesh = std::make_unique<btTriangleIndexVertexArray>(
            static_cast<int>(m_aiIndices.size() / 3), m_aiIndices.data(), 3 * static_cast<int>(sizeof(int)),
            static_cast<int>(m_afVertices.size() / 3), m_afVertices.data(), 3 * static_cast<int>(sizeof(btScalar)));
        m_pxFloorShape = std::make_unique<btBvhTriangleMeshShape>(m_pxMesh.get(), true);
        btRigidBody::btRigidBodyConstructionInfo xInfo(0.0f, nullptr, m_pxFloorShape.get());
        xInfo.m_restitution = 0.0f;
        xInfo.m_friction = 1.0f;
        m_pxFloor = std::make_unique<btRigidBody>(xInfo);
        m_xWorld.GetWorld().addRigidBody(m_pxFloor.get());
    }
    ~BulletScene()
    {
        m_xWorld.Clear();
        m_xWorld.GetWorld().removeRigidBody(m_pxFloor.get());
    }

    void Build(const std::vector<BoxDrop::Start>& axStarts)
    {
        m_xWorld.Clear();
        for (const BoxDrop::Start& s : axStarts)
            m_xWorld.AddBox(btVector3(s.xAt.x, s.xAt.y, s.xAt.z), btVector3(s.xSpin.x, s.xSpin.y, s.xSpin.z));
    }

    Outcome Run(int iMostSteps)
    {
        Outcome o;
        while (o.iSteps < iMostSteps && !AllAsleep())
        {
            m_xWorld.Step();
            ++o.iSteps;
        }
        o.fDeepest = -1e30f;
        for (const auto& px : m_xWorld.GetBodies())
        {
            const btTransform& t = px->getWorldTransform();
            for (int i = 0; i < 8; ++i)
            {
                const btScalar h = BoxDrop::HALF_EXTENT;
                const btVector3 c = t * btVector3((i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h);
                o.fDeepest = std::max(o.fDeepest, static_cast<float>(c.y()));
            }
            const btVector3& c = t.getOrigin();
            if (!(std::fabs(c.x()) <= m_fHalfWidth && std::fabs(c.z()) <= m_fHalfWidth))
                ++o.iOff;
            else if (!(c.y() < 0.0f))
                ++o.iBelow;
        }
        return o;
    }

private:
    bool AllAsleep() const
    {
        return std::all_of(m_xWorld.GetBodies().begin(), m_xWorld.GetBodies().end(),
                           [](const auto& px) { return px->getActivationState() == ISLAND_SLEEPING; });
    }

    float m_fHalfWidth;
    // Declared last, the world is destroyed before the floor it holds.
    std::vector<btScalar> m_afVertices;
    std::vector<int> m_aiIndices;
    std::unique_ptr<btTriangleIndexVertexArray> m_pxMesh;
    std::unique_ptr<btBvhTriangleMeshShape> m_pxFloorShape;
    std::unique_ptr<btRigidBody> m_pxFloor;
    Bench_BulletWorld m_xWorld{BoxDrop::HALF_EXTENT, SLICE};
};
#endif

void BM_Physics_BoxDrop(benchmark::State& state)
{
    const int iBoxes = static_cast<int>(state.range(0));
    const int iPerLayer = static_cast<int>(state.range(1));
    const int iMostSteps = static_cast<int>(state.range(2));
    const std::vector<BoxDrop::Start> axStarts = BoxDrop::Grid(iBoxes, SPACING, iPerLayer);
    const BoxDrop::Floor xFloor = BenchFloor(axStarts);
    OurScene xOurs(xFloor);
    Outcome xOurOutcome;
    // Seconds of the thread's processor time: per step, and the whole run to
    // rest. Both worlds run on this thread alone, so that time given to
    // other programs on a loaded machine counts for neither.
    Bench_Interleaved xPerStep, xToRest;
#if defined(DOSK_HAVE_BULLET)
    BulletScene xBullet(xFloor);
    Outcome xBulletOutcome;
#endif
    for (auto _ : state)
    {
        xOurs.Build(axStarts);
#if defined(DOSK_HAVE_BULLET)
        xBullet.Build(axStarts);
#endif
        double dOurs = 0.0, dBullet = 0.0;
        auto RunOurs = [&] { dOurs = Bench_Interleaved::ThreadTime([&] { xOurOutcome = xOurs.Run(iMostSteps); }); };
#if defined(DOSK_HAVE_BULLET)
        auto RunBullet = [&] { dBullet = Bench_Interleaved::ThreadTime([&] { xBulletOutcome = xBullet.Run(iMostSteps); }); };
        // Who goes first alternates from one repetition to the next.
        if (xToRest.Count() % 2 == 0)
        {
            RunOurs();
            RunBullet();
        }
        else
        {
            RunBullet();
            RunOurs();
        }
        xPerStep.Add(dOurs / std::max(1, xOurOutcome.iSteps), dBullet / std::max(1, xBulletOutcome.iSteps));
#else
        RunOurs();
        xPerStep.Add(dOurs / std::max(1, xOurOutcome.iSteps), 0);
#endif
        xToRest.Add(dOurs, dBullet);
        state.SetIterationTime(dOurs);
    }
    state.counters["ms_per_step"] = xPerStep.MedianOurs() * 1e3;
    state.counters["ms_to_rest"] = xToRest.MedianOurs() * 1e3;
    state.counters["steps_to_rest"] = xOurOutcome.iSteps;
    state.counters["deepest"] = xOurOutcome.fDeepest;
    state.counters["below_floor"] = xOurOutcome.iBelow;
    state.counters["off_floor"] = xOurOutcome.iOff;
#if defined(DOSK_HAVE_BULLET)
    state.counters["bullet_ms_per_step"] = xPerStep.MedianReference() * 1e3;
    state.counters["bullet_ms_to_rest"] = xToRest.MedianReference() * 1e3;
    state.counters["bullet_steps_to_rest"] = xBulletOutcome.iSteps;
    state.counters["bullet_deepest"] = xBulletOutcome.fDeepest;
    state.counters["bullet_below_floor"] = xBulletOutcome.iBelow;
    state.counters["bullet_off_floor"] = xBulletOutcome.iOff;
    // Ours over Bullet's, medians over repetitions (below 1: ours costs
    // less): the time of a step, the time to rest and the steps to rest.
    state.counters["ratio_to_bullet"] = xPerStep.MedianCostRatio();
    state.counters["rest_time_ratio"] = xToRest.MedianCostRatio();
    state.counters["rest_steps_ratio"] =
        static_cast<double>(xOurOutcome.iSteps) / std::max(1, xBulletOutcome.iSteps);
#else
    state.SetLabel("Bullet not installed: no comparison");
#endif
}
} // namespace

// Each repetition runs both worlds to rest: a few are enough for medians.
// Arguments: boxes, boxes to a layer, most steps.
BENCHMARK(BM_Physics_BoxDrop)
    ->Args({100, 100, 1500})
    ->Args({1000, 1000, 1500})
    ->Args({3000, 3000, 1500})
    ->Args({3000, 1000, 1500})
    ->ArgNames({"boxes", "per_layer", "most_steps"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
// Ten layers of a hundred, which topple into one pile: one run of each
// world, of up to 4,000 steps.
BENCHMARK(BM_Physics_BoxDrop)
    ->Args({1000, 100, 4000})
    ->ArgNames({"boxes", "per_layer", "most_steps"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
