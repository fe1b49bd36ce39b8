// One frame of the entity system and message delivery over many halves, at
// several entity counts, so that growth beyond linear shows in the per-entity
// and per-message figures.
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"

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
} // namespace

static void BM_EntityFrame(benchmark::State& state)
{
    const u32 uEntities = static_cast<u32>(state.range(0));
    World xWorld(uEntities);
    for (auto _ : state)
    {
        Orvan_Network::Update();
        Orvan_Entity_System::Update();
        Orvan_Network::EndOfFrameUpdate();
    }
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
    {
        for (u32 uTarget : auTargets)
        {
            Orvan_Message* p = Orvan_Network::CreateMessage(0x8001, 8, 0, nullptr);
            p->uDestination = bToCode2 ? static_cast<u32>(Orvan_Message::TO_SENDERS_CLIENT) : uTarget;
            p->uSender = bToCode2 ? uTarget : 999;
            Orvan_Network::Send(p, true, true);
        }
    }
    benchmark::DoNotOptimize(g_uWork);
    state.counters["ns_per_message"] = benchmark::Counter(static_cast<double>(MESSAGES) * 1e-9,
                                                          benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
}

static void BM_SendToGuids(benchmark::State& state) { SendAll(state, false); }
BENCHMARK(BM_SendToGuids)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

static void BM_SendToCode2(benchmark::State& state) { SendAll(state, true); }
BENCHMARK(BM_SendToCode2)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
