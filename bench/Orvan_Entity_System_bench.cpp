// One frame of the entity system and message delivery over many halves, at
// several entity counts, so that growth beyond linear shows in the per-entity
// and per-message figures; and the cost at 100,000 entities over the cost at
// 1,000, timed in turn (in the thread's processor time, which a loaded
// machine does not stretch as it does the wall clock).
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"

#include "bench/Bench_Interleaved.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
constexpr u32 FIRST_GUID = 5000;
constexpr u16 CLASSIFICATIONS = 40;
constexpr u32 MESSAGES = 100000;

u64 g_uWork = 0;

class BenchServer : public Orvan_Entity_Server
{
public:
    BenchServer(u32 uGUID, u16 uClassification) : Orvan_Entity_Server(uGUID) { SetClassification(uClassification); }
    void Update() override { g_uWork += GetGUID(); }
    // A one-word client update, as small level entities send.
    void MakeClientUpdateMessage() override
    {
        if (Orvan_Message* p = Orvan_Network::CreateMessage(91, 4, GetClassification(), nullptr))
            Send(p, Orvan_Message::TO_SENDERS_CLIENT);
    }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        g_uWork += pxMessage->uType;
        return true;
    }
};

class BenchClient : public Orvan_Entity_Client
{
public:
    BenchClient(u32 uGUID, u16 uClassification) : Orvan_Entity_Client(uGUID)
    {
        SetClassification(uClassification);
        AddToUpdateableList();
    }
    ~BenchClient() override { RemoveFromUpdateableList(false); }
    void Update() override { g_uWork += GetGUID(); }
    bool HandleMessage(const Orvan_Message* pxMessage) override
    {
        g_uWork += pxMessage->uDataSize;
        return true;
    }
};

void Handler(const Orvan_Message*) {}

// Entities, each a server and a client half, spread over the classifications.
class World
{
public:
    explicit World(u32 uEntities)
    {
        Orvan_ClassifiedList_System::Initialise();
        Orvan_Entity_System::Initialise();
        Orvan_Network::Initialise(false, true, Handler, Handler, 2, 2, 1, nullptr);
        for (u32 i = 0; i < uEntities; ++i)
        {
            const u16 uClassification = static_cast<u16>(1 + i % CLASSIFICATIONS);
            new BenchServer(FIRST_GUID + i, uClassification);
            new BenchClient(FIRST_GUID + i, uClassification);
        }
    }
    ~World()
    {
        Orvan_Entity_System::Shutdown();
        Orvan_Network::Shutdown();
        Orvan_ClassifiedList_System::Shutdown();
    }
};

// A fixed scatter of GUIDs over the entities.
std::vector<u32> Targets(u32 uEntities)
{
    std::vector<u32> auTargets(MESSAGES);
    u32 uState = 12345;
    for (u32& u : auTargets)
    {
        uState = uState * 1664525u + 1013904223u;
        u = FIRST_GUID + (uState >> 8) % uEntities;
    }
    return auTargets;
}

void Frame()
{
    Orvan_Network::Update();
    Orvan_Entity_System::Update();
    Orvan_Network::EndOfFrameUpdate();
}

// Messages to the targets' server halves, or from them to their client halves.
void SendTo(const std::vector<u32>& auTargets, bool bToCode2)
{
    for (u32 uTarget : auTargets)
    {
        Orvan_Message* p = Orvan_Network::CreateMessage(0x8001, 8, 0, nullptr);
        p->uDestination = bToCode2 ? static_cast<u32>(Orvan_Message::TO_SENDERS_CLIENT) : uTarget;
        p->uSender = bToCode2 ? uTarget : 999;
        Orvan_Network::Send(p, true, true);
    }
}

constexpr u32 SMALL_WORLD = 1000;
constexpr u32 LARGE_WORLD = 100000;
constexpr int GROWTH_REPETITIONS = 7;
} // namespace

static void BM_EntityFrame(benchmark::State& state)
{
    const u32 uEntities = static_cast<u32>(state.range(0));
    World xWorld(uEntities);
    for (auto _ : state)
        Frame();
    benchmark::DoNotOptimize(g_uWork);
    state.counters["ns_per_entity"] = benchmark::Counter(static_cast<double>(uEntities) * 1e-9,
                                                         benchmark::Counter::kIsIterationInvariantRate |
                                                             benchmark::Counter::kInvert);
}
BENCHMARK(BM_EntityFrame)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void SendAll(benchmark::State& state, bool bToCode2)
{
    const u32 uEntities = static_cast<u32>(state.range(0));
    World xWorld(uEntities);
    const std::vector<u32> auTargets = Targets(uEntities);
    for (auto _ : state)
        SendTo(auTargets, bToCode2);
    benchmark::DoNotOptimize(g_uWork);
    state.counters["ns_per_message"] = benchmark::Counter(static_cast<double>(MESSAGES) * 1e-9,
                                                          benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}

static void BM_SendToGuids(benchmark::State& state) { SendAll(state, false); }
BENCHMARK(BM_SendToGuids)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_SendToCode2(benchmark::State& state) { SendAll(state, true); }
BENCHMARK(BM_SendToCode2)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A frame per entity with 100,000 entities over the same with 1,000: each
// repetition builds both worlds in turn and runs as many entity-frames in
// each, after one frame to settle.
static void BM_EntityFrameGrowth(benchmark::State& state)
{
    constexpr int LARGE_FRAMES = 3;
    constexpr int SMALL_FRAMES = LARGE_FRAMES * static_cast<int>(LARGE_WORLD / SMALL_WORLD);
    auto TimeFrames = [](u32 uEntities, int iFrames) {
        World xWorld(uEntities);
        Frame();
        return Bench_Interleaved::ThreadTime([iFrames] {
            for (int i = 0; i < iFrames; ++i)
                Frame();
        });
    };
    Bench_Interleaved xTimes;
    for (auto _ : state)
    {
        const double dSmall = TimeFrames(SMALL_WORLD, SMALL_FRAMES);
        const double dLarge = TimeFrames(LARGE_WORLD, LARGE_FRAMES);
        xTimes.Add(dLarge, dSmall);
    }
    benchmark::DoNotOptimize(g_uWork);
    state.counters["ns_per_entity_1000"] = xTimes.MedianReference() / (SMALL_FRAMES * SMALL_WORLD) * 1e9;
    state.counters["ns_per_entity_100000"] = xTimes.MedianOurs() / (LARGE_FRAMES * LARGE_WORLD) * 1e9;
    state.counters["cost_ratio_100000_to_1000"] = xTimes.MedianCostRatio();
}
BENCHMARK(BM_EntityFrameGrowth)->Iterations(GROWTH_REPETITIONS)->Unit(benchmark::kMillisecond);

// A message to a GUID with 100,000 entities over the same with 1,000, built
// and sent in turn.
static void BM_SendToGuidsGrowth(benchmark::State& state)
{
    auto TimeSends = [](u32 uEntities) {
        World xWorld(uEntities);
        const std::vector<u32> auTargets = Targets(uEntities);
        SendTo(auTargets, false);
        return Bench_Interleaved::ThreadTime([&auTargets] { SendTo(auTargets, false); });
    };
    Bench_Interleaved xTimes;
    for (auto _ : state)
    {
        const double dSmall = TimeSends(SMALL_WORLD);
        const double dLarge = TimeSends(LARGE_WORLD);
        xTimes.Add(dLarge, dSmall);
    }
    benchmark::DoNotOptimize(g_uWork);
    state.counters["ns_per_message_1000"] = xTimes.MedianReference() / MESSAGES * 1e9;
    state.counters["ns_per_message_100000"] = xTimes.MedianOurs() / MESSAGES * 1e9;
    state.counters["cost_ratio_100000_to_1000"] = xTimes.MedianCostRatio();
}
BENCHMARK(BM_SendToGuidsGrowth)->Iterations(GROWTH_REPETITIONS)->Unit(benchmark::kMillisecond);
