// The broadphase of one step over a field of 1,000 and of 10,000 boxes (0.5
// to 1.5 units, about 1.2 to a 4-unit cell, one in eight externally
// controlled), each moved a little every step: the hash emptied and refilled
// with the pairing search of every moving box (pairings, islands, broken
// pairings removed), then one broadphase query around every box. Each box
// lies inside one cell, so that 10,000 fit the hash's 10,922 entries, the
// console's capacity. Time is per box. Bullet's dynamic-tree broadphase runs
// the same boxes in turn with ours: its proxies moved, its overlapping pairs
// worked out, one box query per box. "scaling" is the cost per box at 10,000
// over the cost per box at 1,000, measured in the same run.
#include "bench/Bench_Interleaved.h"
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Broadphase_System.h"
#include "engine/physics/Orvan_Physics_Island.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_Pairing.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#if defined(DOSK_HAVE_BULLET)
#include <btBulletCollisionCommon.h>
#endif

namespace
{
// An even count, so each Run() begins with the +JIGGLE shift and ends with the -JIGGLE one and
// successive runs do the same work. The per-box figures divide by it.
constexpr int STEPS = 20;
// Spacing of the cell points that Field() scatters boxes around. On one axis a face lies at most
// 1.0 (offset) + 0.75 (half extent) + 0.05 (jiggle) = 1.8 from its point, under half of 4, so
// boxes placed on different cell points never overlap. Raising the offsets or sizes past 2.0 in
// sum would break that.
constexpr float CELL = 4.0f;
constexpr float JIGGLE = 0.05f;

// The rest place of a box. It is never moved itself: BoxAt() adds the step's shift to a copy, so
// positions cannot drift over many runs.
struct Box
{
    float afCentre[3];
    float afHalf[3];
    bool bExternal;
};

// Boxes on a square of cells, about 1.2 to a cell, each well inside its cell.
std::vector<Box> Field(int iCount)
{
    // The fixed seed gives the same boxes on every call, so both engines and all repetitions see
    // one layout. The distributions are left to the standard library, so another library may lay
    // the field out differently.
    std::mt19937 xRandom(12345);
    std::uniform_real_distribution<float> xHalf(0.25f, 0.75f), xOffset(-1.0f, 1.0f);
    // Cells per side, rounded up: 1,000 boxes give sqrt(833.3) = 28.9, so 29 x 29 = 841 cells;
    // 10,000 give 92 x 92 = 8,464. Both come to about 1.19 boxes a cell, which keeps the two sizes
    // comparable per box.
    const int iSide = static_cast<int>(std::ceil(std::sqrt(iCount / 1.2)));
    std::uniform_int_distribution<int> xCell(0, iSide - 1);
    std::vector<Box> axBoxes;
    for (int i = 0; i < iCount; ++i)
    {
        Box b;
        // One layer of cells in x and z. The braces evaluate left to right, so x is drawn before
        // z.
        const float afCell[3] = {CELL * xCell(xRandom), 0.0f, CELL * xCell(xRandom)};
        for (int k = 0; k < 3; ++k)
        {
            b.afHalf[k] = xHalf(xRandom);
            b.afCentre[k] = afCell[k] + xOffset(xRandom);
        }
        // Boxes 0, 8, 16 and so on: 125 of 1,000 or 1,250 of 10,000.
        b.bExternal = i % 8 == 0;
        axBoxes.push_back(b);
    }
    return axBoxes;
}

// The box shifted by d along all three axes, listed as minimum and maximum of x, then y, then z.
// Since a step passes the same d for every box, the field moves as a whole and the overlaps stay
// the same apart from rounding; the work measured is that of updating, not of changing pairs.
Orvan_Bounding_Box BoxAt(const Box& b, float d)
{
    return {b.afCentre[0] - b.afHalf[0] + d, b.afCentre[0] + b.afHalf[0] + d, b.afCentre[1] - b.afHalf[1] + d,
            b.afCentre[1] + b.afHalf[1] + d, b.afCentre[2] - b.afHalf[2] + d, b.afCentre[2] + b.afHalf[2] + d};
}

// Sets up the static physics system in its constructor and takes it down in its destructor, so two
// of these must not be alive together. Run() then drives the broadphase directly, without the
// system's own update.
class OurField
{
public:
    explicit OurField(const std::vector<Box>& axBoxes) : m_axBoxes(axBoxes)
    {
        Orvan_CommandConsole::EarlyInitialise();
        Orvan_Physics_System::Initialise();
        for (const Box& b : axBoxes)
        {
            Orvan_Physics_Object* pxObject = Orvan_Physics_Object::Create(
                b.bExternal ? ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED : ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
            // All objects share one shape, handed over by address, so it has to outlive them. The
            // broadphase does not take its boxes from here: Run() writes each body's test box
            // itself.
            pxObject->SetCollisionObject(&m_xUnitBox);
            m_apxBodies.push_back(pxObject->GetBody());
        }
    }
    ~OurField()
    {
        // Set-up in reverse, with the console last. The members, the shared shape among them, are
        // still alive while this body runs.
        Orvan_Physics_System::Reset();
        Orvan_Physics_System::Shutdown();
        Orvan_CommandConsole::Shutdown();
    }

    // Steps of the broadphase and the queries; the number of results.
    size_t Run()
    {
        size_t uResults = 0;
        Orvan_Physics_Broadphase_Query xQuery;
        for (int iStep = 0; iStep < STEPS; ++iStep)
        {
            // The step index carries on between runs, so the shift alternates without a break:
            // +0.05, -0.05, +0.05, a move of 0.1 each time after the first.
            const float d = (m_iStep++ % 2) ? -JIGGLE : JIGGLE;
            // Nothing here calls the system's update, so the count is advanced by hand, before the
            // rest of the step.
            ++Orvan_Physics_System::s_uPhysicsUpdateCount;
            Orvan_Physics_Island::ResetAll();
            Orvan_Physics_Broadphase_System::ResetDynamicBroadphase();
            // First pass: every body gets this step's box and loses its link to an island of the
            // last step, which ResetAll() has just dropped. Externally controlled bodies enter the
            // hash here, without a pairing search, so that they are all present when the moving
            // boxes search.
            for (size_t i = 0; i < m_apxBodies.size(); ++i)
            {
                m_apxBodies[i]->m_xCollisionTestBox = BoxAt(m_axBoxes[i], d);
                m_apxBodies[i]->m_pxIsland = nullptr;
                if (m_axBoxes[i].bExternal)
                    Orvan_Physics_Broadphase_System::AddObjectToDynamicBroadphase(m_apxBodies[i], false, true);
            }
            // Second pass: a moving box can meet only what is already in the hash, so a pair of
            // two moving boxes is found when the later of them is added.
            for (size_t i = 0; i < m_apxBodies.size(); ++i)
            {
                if (m_axBoxes[i].bExternal)
                    continue;
                Orvan_Physics_Broadphase_System::AddObjectToDynamicBroadphase(m_apxBodies[i], true, true);
                // The first pass cleared this pointer, so null means that no pairing has put the
                // body in an island yet; it then gets one made for it.
                if (m_apxBodies[i]->m_pxIsland == nullptr)
                    Orvan_Physics_Island::CreateForBody(m_apxBodies[i]);
            }
            // Has to wait until the last moving box has searched, since only then is it settled
            // which pairings still hold.
            Orvan_Physics_Pairing::RemoveBrokenParings();
            // The queries start once the hash is full, so each sees the whole field, and
            // externally controlled boxes are queried too. Counting the entries makes the loop
            // walk the whole result.
            for (const Orvan_Physics_RigidBodyInstance* pxBody : m_apxBodies)
            {
                Orvan_Bounding_Box b = pxBody->GetCollisionTestBox();
                b.Grow(0.5f);
                xQuery.MakeQuery(b, true, true, false, false);
                for (const Orvan_Physics_Broadphase_Entry* e = xQuery.GetFirstEntry(); e; e = e->GetNextEntry())
                    ++uResults;
            }
        }
        return uResults;
    }

    // A count for the whole system as the last step left it, not a sum over steps.
    u32 GetPairings() const { return Orvan_Physics_Pairing::s_uNumberOfActivePairings; }

private:
    // Runs parallel to m_apxBodies: index i is the same box in both.
    std::vector<Box> m_axBoxes;
    std::vector<Orvan_Physics_RigidBodyInstance*> m_apxBodies;
    Orvan_Collision_Box m_xUnitBox{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
    int m_iStep = 0;
};

#if defined(DOSK_HAVE_BULLET)
class BulletField
{
public:
    explicit BulletField(const std::vector<Box>& axBoxes) : m_axBoxes(axBoxes), m_xDispatcher(&m_xConfiguration)
    {
        for (size_t i = 0; i < axBoxes.size(); ++i)
        {
            const Orvan_Bounding_Box b = BoxAt(axBoxes[i], 0.0f);
            // All proxies share group 1 with a mask of all bits, so Bullet also pairs externally
            // controlled boxes with each other. Ours adds those without a search, so
            // "bullet_pairs" and "pairings" need not agree.
            m_apxProxies.push_back(m_xBroadphase.createProxy(btVector3(b.fMinX, b.fMinY, b.fMinZ),
                                                             btVector3(b.fMaxX, b.fMaxY, b.fMaxZ), 0, nullptr, 1, -1,
                                                             &m_xDispatcher));
        }
    }
    // The proxies go back while the broadphase and the dispatcher, both members, still exist.
    ~BulletField()
    {
        for (btBroadphaseProxy* px : m_apxProxies)
            m_xBroadphase.destroyProxy(px, &m_xDispatcher);
    }

    size_t Run()
    {
        struct Count : btBroadphaseAabbCallback
        {
            bool process(const btBroadphaseProxy*) override
            {
                ++uCount;
                return true;
            }
            size_t uCount = 0;
        } xCount;
        for (int iStep = 0; iStep < STEPS; ++iStep)
        {
            const float d = (m_iStep++ % 2) ? -JIGGLE : JIGGLE;
            for (size_t i = 0; i < m_apxProxies.size(); ++i)
            {
                const Orvan_Bounding_Box b = BoxAt(m_axBoxes[i], d);
                m_xBroadphase.setAabb(m_apxProxies[i], btVector3(b.fMinX, b.fMinY, b.fMinZ),
                                      btVector3(b.fMaxX, b.fMaxY, b.fMaxZ), &m_xDispatcher);
            }
            // Called once all proxies have moved, so the pairs belong to one step's positions.
            m_xBroadphase.calculateOverlappingPairs(&m_xDispatcher);
            for (size_t i = 0; i < m_apxProxies.size(); ++i)
            {
                Orvan_Bounding_Box b = BoxAt(m_axBoxes[i], d);
                b.Grow(0.5f);
                m_xBroadphase.aabbTest(btVector3(b.fMinX, b.fMinY, b.fMinZ), btVector3(b.fMaxX, b.fMaxY, b.fMaxZ),
                                       xCount);
            }
        }
        return xCount.uCount;
    }

    int GetPairs() { return m_xBroadphase.getOverlappingPairCache()->getNumOverlappingPairs(); }

private:
    std::vector<Box> m_axBoxes;
    // Declared ahead of the dispatcher, which is constructed from it; members are built in order
    // of declaration.
    btDefaultCollisionConfiguration m_xConfiguration;
    btCollisionDispatcher m_xDispatcher;
    btDbvtBroadphase m_xBroadphase;
    std::vector<btBroadphaseProxy*> m_apxProxies;
    int m_iStep = 0;
};
#endif

void BM_Physics_BroadphaseField(benchmark::State& state)
{
    const int iCount = static_cast<int>(state.range(0));
    const std::vector<Box> axBoxes = Field(iCount);
    OurField xOurs(axBoxes);
    Bench_Interleaved xTimes;
#if defined(DOSK_HAVE_BULLET)
    BulletField xBullet(axBoxes);
#endif
    size_t uOurs = 0;
    for (auto _ : state)
    {
#if defined(DOSK_HAVE_BULLET)
        xTimes.Repeat(state, [&] { uOurs = xOurs.Run(); }, [&] { xBullet.Run(); });
#else
        // Without Bullet the reference time is a filler, and the counters drawn from it are left
        // out below.
        xTimes.Add(Bench_Interleaved::Time([&] { uOurs = xOurs.Run(); }), 0.0);
#endif
        // Only our time is reported; Bullet's run in the same iteration does not count towards it.
        state.SetIterationTime(xTimes.LastOurs());
    }
    // Turns seconds per Run() into nanoseconds per box and step: for 1,000 boxes 1e9 / 20,000 =
    // 50,000, so a run of 1 ms is 50 ns.
    const double dPerBox = 1e9 / (double(iCount) * STEPS);
    state.counters["ns_per_box"] = xTimes.MedianOurs() * dPerBox;
    state.counters["pairings"] = xOurs.GetPairings();
    state.counters["results_per_query"] = double(uOurs) / (double(iCount) * STEPS);
#if defined(DOSK_HAVE_BULLET)
    state.counters["bullet_ns_per_box"] = xTimes.MedianReference() * dPerBox;
    state.counters["bullet_pairs"] = xBullet.GetPairs();
    state.counters["ratio_to_bullet"] = xTimes.MedianCostRatio();
#else
    state.SetLabel("Bullet not installed: no comparison");
#endif
}

// The cost per box at 10,000 over that at 1,000, the two fields timed in turn.
void BM_Physics_BroadphaseScaling(benchmark::State& state)
{
    const std::vector<Box> axSmall = Field(1000), axLarge = Field(10000);
    Bench_Interleaved xTimes;
    for (auto _ : state)
    {
        // One world at a time: the physics system is one.
        double dSmall, dLarge;
        {
            OurField xSmall(axSmall);
            // An untimed run first, so that the timed one starts from a world that has already
            // been stepped.
            xSmall.Run();
            dSmall = Bench_Interleaved::Time([&] { xSmall.Run(); }) / 1000.0;
        }
        {
            OurField xLarge(axLarge);
            xLarge.Run();
            dLarge = Bench_Interleaved::Time([&] { xLarge.Run(); }) / 10000.0;
        }
        // The large field takes the place of "ours" and the small one that of the reference, so
        // the cost ratio is large over small.
        xTimes.Add(dLarge, dSmall);
        state.SetIterationTime(dLarge * 10000.0);
    }
    // The stored times are already per box, so only the steps remain to be divided out.
    state.counters["ns_per_box_1000"] = xTimes.MedianReference() * 1e9 / STEPS;
    state.counters["ns_per_box_10000"] = xTimes.MedianOurs() * 1e9 / STEPS;
    state.counters["scaling"] = xTimes.MedianCostRatio();
}
} // namespace

BENCHMARK(BM_Physics_BroadphaseField)->Arg(1000)->Arg(10000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Physics_BroadphaseScaling)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
