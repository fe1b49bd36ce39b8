// Position queries on splines: by distance at several point counts (200 is
// the level size that matters), so that growth beyond a binary search shows
// in the time per query; and by time on a lift spline of 200 points.
#include "engine/entity/Orvan_ClassifiedList_System.h"
#include "engine/entity/Orvan_Entity_System.h"
#include "engine/entity/Orvan_ServerNode_LiftSpline.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tools/NodeChunkWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr u32 QUERIES = 1024;

// A winding path of n points with its chord distances.
NodeChunkWriter::Spline Winding(int iPoints)
{
    NodeChunkWriter::Spline x;
    for (int k = 0; k < iPoints; ++k)
    {
        const float a = 0.1f * static_cast<float>(k);
        x.xPoints.push_back({10.0f * a, 3.0f * std::sin(a), 2.0f * std::cos(0.5f * a)});
        // Orientations are unit quaternions turning about y, two fewer than the points.
        if (k < iPoints - 2)
            x.xOrientations.push_back({0.0f, std::sin(a / 2), 0.0f, std::cos(a / 2)});
    }
    // Distances are measured from the second point, not the first: entry k belongs to point k + 1.
    // 200 points give 199 distances and 198 orientations.
    x.xDistances.push_back(0.0f);
    for (int j = 1; j < iPoints - 1; ++j)
        x.xDistances.push_back(x.xDistances.back() + (x.xPoints[j + 1] - x.xPoints[j]).Length());
    return x;
}

// Brings up the static systems the spline nodes need. Declared ahead of the spline in each
// benchmark, whose inner block ends the spline's life before these systems shut down.
class Setting
{
public:
    Setting()
    {
        Orvan_ClassifiedList_System::Initialise();
        Orvan_Entity_System::Initialise();
    }
    ~Setting()
    {
        Orvan_Entity_System::Shutdown();
        Orvan_ClassifiedList_System::Shutdown();
    }
};

template <class T> void Read(T& rxSpline, const std::vector<u8>& xRecord)
{
    Orvan_Chunk_Memory_Stream xStream(static_cast<const void*>(xRecord.data()), static_cast<u32>(xRecord.size()));
    rxSpline.ReadFromChunkStream(xStream);
}

// Spread over the whole path, a little beyond both ends.
std::vector<float> Spread(float fLength)
{
    std::vector<float> x;
    u32 uSeed = 12345;
    for (u32 i = 0; i < QUERIES; ++i)
    {
        // A linear congruential step that wraps at 32 bits. The top 24 bits over 2^24 give a value
        // in [0, 1), which is stretched to -0.05 to 1.05 of the length: 0 gives -0.05 and 0.5
        // stays 0.5. The order is scattered, so a query seldom falls near the one before.
        uSeed = uSeed * 1664525u + 1013904223u;
        x.push_back((static_cast<float>(uSeed >> 8) / 16777216.0f * 1.1f - 0.05f) * fLength);
    }
    return x;
}

void BM_SplinePositionFromDistance(benchmark::State& state)
{
    Setting xSetting;
    {
        Orvan_ServerNode_Spline xSpline(5000);
        Read(xSpline, NodeChunkWriter::SplineBuffer(Winding(static_cast<int>(state.range(0)))));
        const std::vector<float> xDistances = Spread(xSpline.GetLength());
        Orvan_Vector_3 xPosition;
        Orvan_Quat xOrientation;
        u32 i = 0;
        for (auto _ : state)
        {
            // Keeps the compiler from dropping a call whose results nobody reads.
            benchmark::DoNotOptimize(
                xSpline.GetPositionFromDistance(xDistances[i++ % QUERIES], xPosition, &xOrientation));
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations());
    }
}
// From 20 to 20,000 points a binary search needs only about ten more halvings, so time growing
// with the count itself would stand out.
BENCHMARK(BM_SplinePositionFromDistance)->Arg(20)->Arg(200)->Arg(2000)->Arg(20000);

void BM_LiftSplinePositionFromTime(benchmark::State& state)
{
    Setting xSetting;
    {
        NodeChunkWriter::LiftSpline xRecord;
        xRecord.xSpline = Winding(200);
        // A flat graph apart from one raised sample, so the speed is not even over the ride.
        xRecord.xGraph.xSamples = std::vector<f32>(16, 1.75f);
        xRecord.xGraph.xSamples[3] = 4.0f;
        xRecord.fDuration = 30.0f;
        Orvan_ServerNode_LiftSpline xSpline(5001);
        Read(xSpline, NodeChunkWriter::LiftSplineBuffer(xRecord));
        // Times from about -1.5 to 31.5 for a ride of 30, so both ends are overrun here too.
        const std::vector<float> xTimes = Spread(30.0f);
        Orvan_Vector_3 xPosition;
        Orvan_Quat xOrientation;
        u32 i = 0;
        for (auto _ : state)
        {
            benchmark::DoNotOptimize(xSpline.GetPositionFromTime(xTimes[i++ % QUERIES], xPosition, &xOrientation));
            benchmark::ClobberMemory();
        }
        state.SetItemsProcessed(state.iterations());
    }
}
BENCHMARK(BM_LiftSplinePositionFromTime);
} // namespace
