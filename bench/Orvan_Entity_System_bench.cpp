// One frame of the entity system and message delivery over many halves, at
// several entity counts, so that growth beyond linear shows in the per-entity
// and per-message figures; and the cost at 100,000 entities over the cost at
// 1,000, timed in turn (in the thread's processor time, which a loaded
// machine does not stretch as it does the wall clock). Beside those, the same
// growth for a flat array holding as many bytes per entity as a world takes
// on the heap, visited with no lists at all: how much of the growth the
// memory hierarchy alone gives.
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_Client.h"
#include "engine/entity/Orvan_Entity_Server.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_Network.h"

#include "bench/Bench_Interleaved.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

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
            BenchServer* pxServer = new BenchServer(FIRST_GUID + i, uClassification);
            BenchClient* pxClient = new BenchClient(FIRST_GUID + i, uClassification);
            if (i == 0)
            {
                m_uServerPart = static_cast<size_t>(Orvan_Entity_PartOffset<Orvan_Entity>(pxServer));
                m_uClientPart = static_cast<size_t>(Orvan_Entity_PartOffset<Orvan_Entity>(pxClient));
            }
        }
    }
    ~World()
    {
        Orvan_Entity_System::Shutdown();
        Orvan_Network::Shutdown();
        Orvan_ClassifiedList_System::Shutdown();
    }

    // Where a half's entity part lies in it, in bytes.
    size_t m_uServerPart = 0;
    size_t m_uClientPart = 0;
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

// Bytes in use on the heap, large blocks the allocator maps apart included.
size_t HeapInUse()
{
    const struct mallinfo2 xInfo = mallinfo2();
    return xInfo.uordblks + xInfo.hblkhd;
}

// An entity's bytes as a record of a flat array: the heap bytes a world
// takes per entity (the growth from the small world to the large one, so
// that fixed costs drop out), the server half at the start, the client half
// after it, and where each half's entity part lies.
struct FlatLayout
{
    size_t uBytes = 0;
    size_t uServerPart = 0;
    size_t uClient = 0;
    size_t uClientPart = 0;
};

FlatLayout LayoutOf(u32 uSmall, u32 uLarge)
{
    FlatLayout xLayout;
    auto Bytes = [&xLayout](u32 uEntities) {
        const size_t uBefore = HeapInUse();
        World xWorld(uEntities);
        Frame();
        xLayout.uServerPart = xWorld.m_uServerPart;
        xLayout.uClientPart = xWorld.m_uClientPart;
        return HeapInUse() - uBefore;
    };
    const size_t uSmallBytes = Bytes(uSmall);
    const size_t uLargeBytes = Bytes(uLarge);
    xLayout.uClient = (sizeof(BenchServer) + 15) & ~static_cast<size_t>(15);
    xLayout.uBytes = std::max(uLargeBytes > uSmallBytes ? (uLargeBytes - uSmallBytes) / (uLarge - uSmall) : 0,
                              xLayout.uClient + sizeof(BenchClient));
    return xLayout;
}

// The reference: the entities' bytes in one flat array in creation order,
// visited with no lists. Each visit to a half reads its first word and its
// entity part, as our visits do.
class FlatWorld
{
public:
    FlatWorld(u32 uEntities, const FlatLayout& rxLayout)
        : m_uStride((rxLayout.uBytes + 7) / 8), m_uServerPart(rxLayout.uServerPart / 8),
          m_uClient(rxLayout.uClient / 8), m_uClientPart((rxLayout.uClient + rxLayout.uClientPart) / 8),
          m_uEntities(uEntities), m_auWords(m_uStride * uEntities, 0)
    {
    }

    // The passes a frame makes: the servers' updates, the clients' updates,
    // and the client update pass reading a server and its client.
    void Frame()
    {
        u64 uSum = 0;
        for (u32 i = 0; i < m_uEntities; ++i)
            uSum += Server(i) + i;
        for (u32 i = 0; i < m_uEntities; ++i)
            uSum += Client(i) + i;
        for (u32 i = 0; i < m_uEntities; ++i)
            uSum += Server(i) + Client(i);
        g_uWork += uSum;
    }

    // A message to each target's server half, each read free to overlap
    // with the next.
    void SendTo(const std::vector<u32>& auTargets)
    {
        u64 uSum = 0;
        for (u32 uTarget : auTargets)
            uSum += Server(uTarget - FIRST_GUID);
        g_uWork += uSum;
    }

    // The same with each read waiting for the one before (the words are 0),
    // as one delivery's long path keeps the next from starting early.
    void SendToInTurn(const std::vector<u32>& auTargets)
    {
        u64 uCarry = 0;
        for (u32 uTarget : auTargets)
            uCarry = Server(static_cast<u32>(uTarget - FIRST_GUID + uCarry));
        g_uWork += uCarry;
    }

private:
    u64 Server(u32 i) const
    {
        const u64* p = &m_auWords[i * m_uStride];
        return p[0] + p[m_uServerPart];
    }
    u64 Client(u32 i) const
    {
        const u64* p = &m_auWords[i * m_uStride];
        return p[m_uClient] + p[m_uClientPart];
    }

    size_t m_uStride; // the rest in words
    size_t m_uServerPart;
    size_t m_uClient;
    size_t m_uClientPart;
    u32 m_uEntities;
    std::vector<u64> m_auWords;
};

// Per repetition: our cost at the large size over our cost at the small size
// plus the flat reference's growth, for as much work on each side: 1 when
// the lists add nothing to what the memory hierarchy costs.
class FlatGrowth
{
public:
    void Add(double dOursSmall, double dOursLarge, double dFlatSmall, double dFlatLarge)
    {
        m_xFlat.Add(dFlatLarge, dFlatSmall);
        const double dAim = dOursSmall + dFlatLarge - dFlatSmall;
        m_adRatioToFlat.push_back(dAim > 0 ? dOursLarge / dAim : 0);
    }
    const Bench_Interleaved& Flat() const { return m_xFlat; }
    double MedianRatioToFlat() const { return Bench_Interleaved::Median(m_adRatioToFlat); }

private:
    Bench_Interleaved m_xFlat;
    std::vector<double> m_adRatioToFlat;
};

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
// each, after one frame to settle. The library's timers run only over the
// large world's frames (the Time and CPU columns); the rest shows in the
// counters.
static void BM_EntityFrameGrowth(benchmark::State& state)
{
    constexpr int LARGE_FRAMES = 3;
    constexpr int SMALL_FRAMES = LARGE_FRAMES * static_cast<int>(LARGE_WORLD / SMALL_WORLD);
    auto TimeFrames = [&state](u32 uEntities, int iFrames) {
        World xWorld(uEntities);
        Frame();
        const bool bColumns = uEntities == LARGE_WORLD;
        if (bColumns)
            state.ResumeTiming();
        const double dSeconds = Bench_Interleaved::ThreadTime([iFrames] {
            for (int i = 0; i < iFrames; ++i)
                Frame();
        });
        if (bColumns)
            state.PauseTiming();
        return dSeconds;
    };
    const FlatLayout xLayout = LayoutOf(SMALL_WORLD, LARGE_WORLD);
    auto TimeFlatFrames = [&xLayout](u32 uEntities, int iFrames) {
        FlatWorld xFlat(uEntities, xLayout);
        xFlat.Frame();
        return Bench_Interleaved::ThreadTime([&xFlat, iFrames] {
            for (int i = 0; i < iFrames; ++i)
                xFlat.Frame();
        });
    };
    Bench_Interleaved xTimes;
    FlatGrowth xFlat;
    for (auto _ : state)
    {
        state.PauseTiming();
        const double dSmall = TimeFrames(SMALL_WORLD, SMALL_FRAMES);
        const double dLarge = TimeFrames(LARGE_WORLD, LARGE_FRAMES);
        const double dFlatSmall = TimeFlatFrames(SMALL_WORLD, SMALL_FRAMES);
        const double dFlatLarge = TimeFlatFrames(LARGE_WORLD, LARGE_FRAMES);
        xTimes.Add(dLarge, dSmall);
        xFlat.Add(dSmall, dLarge, dFlatSmall, dFlatLarge);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(g_uWork);
    constexpr double NS = 1e9 / (SMALL_FRAMES * SMALL_WORLD); // the same entity-frames on each side
    state.counters["ns_per_entity_1000"] = xTimes.MedianReference() * NS;
    state.counters["ns_per_entity_100000"] = xTimes.MedianOurs() * NS;
    state.counters["cost_ratio_100000_to_1000"] = xTimes.MedianCostRatio();
    state.counters["bytes_per_entity"] = static_cast<double>(xLayout.uBytes);
    state.counters["flat_ns_1000"] = xFlat.Flat().MedianReference() * NS;
    state.counters["flat_ns_100000"] = xFlat.Flat().MedianOurs() * NS;
    state.counters["flat_cost_ratio"] = xFlat.Flat().MedianCostRatio();
    state.counters["ratio_to_flat"] = xFlat.MedianRatioToFlat();
}
BENCHMARK(BM_EntityFrameGrowth)->Iterations(GROWTH_REPETITIONS)->Unit(benchmark::kMillisecond);

// A message to a GUID with 100,000 entities over the same with 1,000, built
// and sent in turn. The library's timers run only over the large world's
// sends (the Time and CPU columns); the rest shows in the counters.
static void BM_SendToGuidsGrowth(benchmark::State& state)
{
    auto TimeSends = [&state](u32 uEntities) {
        World xWorld(uEntities);
        const std::vector<u32> auTargets = Targets(uEntities);
        SendTo(auTargets, false);
        const bool bColumns = uEntities == LARGE_WORLD;
        if (bColumns)
            state.ResumeTiming();
        const double dSeconds = Bench_Interleaved::ThreadTime([&auTargets] { SendTo(auTargets, false); });
        if (bColumns)
            state.PauseTiming();
        return dSeconds;
    };
    const FlatLayout xLayout = LayoutOf(SMALL_WORLD, LARGE_WORLD);
    auto TimeFlatSends = [&xLayout](u32 uEntities, bool bInTurn) {
        FlatWorld xFlat(uEntities, xLayout);
        const std::vector<u32> auTargets = Targets(uEntities);
        xFlat.SendTo(auTargets);
        return Bench_Interleaved::ThreadTime([&] {
            if (bInTurn)
                xFlat.SendToInTurn(auTargets);
            else
                xFlat.SendTo(auTargets);
        });
    };
    Bench_Interleaved xTimes;
    FlatGrowth xFlat;
    FlatGrowth xFlatInTurn;
    for (auto _ : state)
    {
        state.PauseTiming();
        const double dSmall = TimeSends(SMALL_WORLD);
        const double dLarge = TimeSends(LARGE_WORLD);
        xTimes.Add(dLarge, dSmall);
        xFlat.Add(dSmall, dLarge, TimeFlatSends(SMALL_WORLD, false), TimeFlatSends(LARGE_WORLD, false));
        xFlatInTurn.Add(dSmall, dLarge, TimeFlatSends(SMALL_WORLD, true), TimeFlatSends(LARGE_WORLD, true));
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(g_uWork);
    constexpr double NS = 1e9 / MESSAGES;
    state.counters["ns_per_message_1000"] = xTimes.MedianReference() * NS;
    state.counters["ns_per_message_100000"] = xTimes.MedianOurs() * NS;
    state.counters["cost_ratio_100000_to_1000"] = xTimes.MedianCostRatio();
    state.counters["bytes_per_entity"] = static_cast<double>(xLayout.uBytes);
    state.counters["flat_ns_1000"] = xFlat.Flat().MedianReference() * NS;
    state.counters["flat_ns_100000"] = xFlat.Flat().MedianOurs() * NS;
    state.counters["ratio_to_flat"] = xFlat.MedianRatioToFlat();
    state.counters["flat_in_turn_ns_1000"] = xFlatInTurn.Flat().MedianReference() * NS;
    state.counters["flat_in_turn_ns_100000"] = xFlatInTurn.Flat().MedianOurs() * NS;
    state.counters["ratio_to_flat_in_turn"] = xFlatInTurn.MedianRatioToFlat();
}
BENCHMARK(BM_SendToGuidsGrowth)->Iterations(GROWTH_REPETITIONS)->Unit(benchmark::kMillisecond);
