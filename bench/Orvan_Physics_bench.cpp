// 1,000 free boxes (half extent 0.5, three units apart, each spinning)
// falling for 100 steps of 0.02 s under gravity 10 along +y, with the
// engine's drag (0.999 of the velocity kept per step, 0.99 of the spin).
// Time is per body-step. Bullet runs the same scene in the same process,
// repetition by repetition in turn with ours, so the ratio compares like
// with like: box shapes, the default collision configuration with a
// dynamic-tree broadphase and the sequential-impulse solver, damping
// (1 - d)^0.02 matching our per-step factors, one fixed substep per step.
// Building the scene is not timed.
#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Timers.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_Physics_Object.h"
#include "engine/physics/Orvan_Physics_System.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "Bench_BulletWorld.h"

namespace
{
constexpr int BODIES = 1000;
constexpr int STEPS = 100;
constexpr float SLICE = 0.02f;
constexpr float SPACING = 3.0f;

struct Start
{
    float afPosition[3];
    float afSpin[3]; // radians per second
};

std::vector<Start> Starts()
{
    std::vector<Start> axStarts;
    for (int i = 0; i < BODIES; ++i)
    {
        const float x = static_cast<float>(i % 10), y = static_cast<float>((i / 10) % 10),
                    z = static_cast<float>(i / 100);
        axStarts.push_back({{x * SPACING, -y * SPACING, z * SPACING},
                            {0.5f + 0.1f * x, 1.0f - 0.05f * y, 0.3f * (z - 4.5f)}});
    }
    return axStarts;
}

double Seconds(std::chrono::steady_clock::time_point xFrom)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xFrom).count();
}

// Our world: a level reset, then the bodies made and woken.
class OurScene
{
public:
    OurScene()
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

    void Build(const std::vector<Start>& axStarts)
    {
        Orvan_Physics_System::Reset();
        m_pxFirst = nullptr;
        for (const Start& s : axStarts)
        {
            Orvan_Physics_Object* pxObject = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
            pxObject->SetCollisionObject(&m_xBox);
            pxObject->TeleportTo({s.afPosition[0], s.afPosition[1], s.afPosition[2]});
            pxObject->SetAngVelocity({s.afSpin[0], s.afSpin[1], s.afSpin[2]});
            if (m_pxFirst == nullptr)
                m_pxFirst = pxObject;
        }
    }

    float FirstBodyFall(const Start& s) const { return m_pxFirst->GetPosition().y - s.afPosition[1]; }

    double Run()
    {
        Orvan_Timers::s_fGameTime = SLICE;
        const auto xStart = std::chrono::steady_clock::now();
        for (int i = 0; i < STEPS; ++i)
            Orvan_Physics_System::Update();
        return Seconds(xStart);
    }

private:
    Orvan_Collision_Box m_xBox{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f, 0.5f};
    Orvan_Physics_Object* m_pxFirst = nullptr;
};

#if defined(DOSK_HAVE_BULLET)
class BulletScene
{
public:
    void Build(const std::vector<Start>& axStarts)
    {
        m_xWorld.Clear();
        for (const Start& s : axStarts)
            m_xWorld.AddBox(btVector3(s.afPosition[0], s.afPosition[1], s.afPosition[2]),
                            btVector3(s.afSpin[0], s.afSpin[1], s.afSpin[2]));
    }

    double Run()
    {
        const auto xStart = std::chrono::steady_clock::now();
        for (int i = 0; i < STEPS; ++i)
            m_xWorld.Step();
        return Seconds(xStart);
    }

    float FirstBodyFall(const Start& s) const
    {
        return m_xWorld.GetBodies().front()->getCenterOfMassPosition().y() - s.afPosition[1];
    }

private:
    Bench_BulletWorld m_xWorld{0.5f, SLICE};
};
#endif

double Median(std::vector<double> adValues)
{
    std::sort(adValues.begin(), adValues.end());
    return adValues[adValues.size() / 2];
}

void BM_Physics_FreeBodies(benchmark::State& state)
{
    const std::vector<Start> axStarts = Starts();
    OurScene xOurs;
    std::vector<double> adOurs;
#if defined(DOSK_HAVE_BULLET)
    BulletScene xBullet;
    std::vector<double> adBullet, adRatios;
#endif
    for (auto _ : state)
    {
        xOurs.Build(axStarts);
        const double dOurs = xOurs.Run();
        adOurs.push_back(dOurs);
        state.SetIterationTime(dOurs);
#if defined(DOSK_HAVE_BULLET)
        xBullet.Build(axStarts);
        const double dBullet = xBullet.Run();
        adBullet.push_back(dBullet);
        adRatios.push_back(dOurs / dBullet);
#endif
    }
    const double dPerBodyStep = 1e9 / (double(BODIES) * STEPS);
    state.counters["ns_per_body_step"] = Median(adOurs) * dPerBodyStep;
    // Both worlds must drop a body alike for the times to compare.
    state.counters["fall"] = xOurs.FirstBodyFall(axStarts.front());
#if defined(DOSK_HAVE_BULLET)
    state.counters["bullet_fall"] = xBullet.FirstBodyFall(axStarts.front());
    state.counters["bullet_ns_per_body_step"] = Median(adBullet) * dPerBodyStep;
    state.counters["ratio_to_bullet"] = Median(adRatios);
#else
    state.SetLabel("Bullet not installed: no comparison");
#endif
}
} // namespace

BENCHMARK(BM_Physics_FreeBodies)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
