// Sampling a 45-bone animation of 1.5 s at about 30 keys per bone per second,
// plain and packed, at times spread over the clip: nanoseconds per bone per
// sample, beside a plain double-precision sampler of the same keys measured
// in the same run (ratio), with the packed keys' largest error against it.
#include "engine/animation/Orvan_Animation_System.h"
#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_GetHashID.h"
#include "engine/files/Orvan_Chunk_Stream.h"
#include "tools/HierarchyWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr int BONES = 45;
constexpr int KEYS = 45;
constexpr int TIMES = 64;

struct Clip
{
    // Kept after loading because the reference sampler reads these unpacked keys, for the packed
    // clip too.
    HierarchyWriter::Anim xSource;
    // Both pointers come from the animation system's look-up by name hash; Sample checks for null
    // before using them.
    const Orvan_Hierarchy_Anim* pxPlain = nullptr;
    const Orvan_Hierarchy_Anim* pxPacked = nullptr;
    // Fractions of the clip from 0 to 1, not seconds, on the same scale as the key times.
    float afTimes[TIMES];
};

// Takes the finished chunk apart as a loader would: the first uHeaderLength bytes become the
// header T, and a memory stream over the rest feeds its Process. The length must match T's header,
// or the body would start at the wrong byte. The bytes live only until this function returns.
template <class T> void Load(ChunkFileWriter& w, u32 uHeaderLength)
{
    const std::vector<u8> x = w.Finish(false);
    T xHeader = ChunkHeaderOf<T>(x, uHeaderLength);
    Orvan_Chunk_Memory_Stream xBody(static_cast<const void*>(x.data() + uHeaderLength),
                                    static_cast<u32>(x.size() - uHeaderLength));
    xHeader.Process(xBody);
}

const Clip& TheClip()
{
    // Built and loaded once, on the first call; both benchmarks and the reference then share the
    // same clip.
    static Clip s_xClip = [] {
        Clip c;
        c.xSource.xName = "bench\\walk";
        c.xSource.uBones = BONES;
        c.xSource.fDuration = 1.5f;
        for (int b = 0; b < BONES; ++b)
        {
            HierarchyWriter::Track t;
            for (int k = 0; k < KEYS; ++k)
            {
                // Key times run from 0 at k = 0 to exactly 1 at k = 44, whatever the duration of
                // 1.5 s.
                const float fTime = float(k) / float(KEYS - 1);
                // Serves as the half angle of the quaternion below, so a bone swings up to 1.6
                // radians either way. The 0.3 * b term shifts the phase, giving each bone
                // different keys.
                const float fAngle = 0.8f * std::sin(6.0f * fTime + 0.3f * float(b));
                // The length of the axis (1, 0.5, 0.2); dividing by it gives a unit axis and so
                // unit quaternions.
                const float fNorm = std::sqrt(1.0f + 0.25f + 0.04f);
                const Orvan_Vector_3 xAxis(1.0f / fNorm, 0.5f / fNorm, 0.2f / fNorm);
                t.xKeys.push_back({{xAxis.x * std::sin(fAngle), xAxis.y * std::sin(fAngle), xAxis.z * std::sin(fAngle),
                                    std::cos(fAngle)},
                                   fTime});
                t.xPositions.push_back({0.1f * float(b), std::sin(fTime), 0.0f});
            }
            c.xSource.xTracks.push_back(t);
        }
        ChunkFileWriter w;
        HierarchyWriter::AddAnim(w, c.xSource);
        Load<Orvan_Chunk_Hierarchy_Anim>(w, 16);
        HierarchyWriter::CompressedAnim xPacked = HierarchyWriter::Compress(c.xSource);
        xPacked.xName = "bench\\walk_packed";
        ChunkFileWriter w2;
        HierarchyWriter::AddCompressedAnim(w2, xPacked);
        Load<Orvan_Chunk_Hierarchy_CompressedAnim>(w2, 44);
        c.pxPlain = Orvan_Animation_System::s_xHandler.GetAnimationByHash(Orvan_GetHashID("bench\\walk"));
        c.pxPacked = Orvan_Animation_System::s_xHandler.GetAnimationByHash(Orvan_GetHashID("bench\\walk_packed"));
        // Times run from 0.37 / 64 = 0.0058 to 63.37 / 64 = 0.990, inside the clip. None falls on
        // a key k / 44, since 44 * (i + 0.37) = 64 * k has no whole solution, so every sample has
        // to interpolate.
        for (int i = 0; i < TIMES; ++i)
            c.afTimes[i] = (float(i) + 0.37f) / float(TIMES);
        return c;
    }();
    return s_xClip;
}

// The reference: a binary search over the key times as stored, then slerp in
// double precision.
void ReferenceSample(const HierarchyWriter::Track& t, double fTime, double q[4], double p[3])
{
    // Ends at the first key later than fTime, or at the last key. Starting from 1 keeps uLow
    // valid, but the track needs at least two keys. At fTime = 0.5, key 22 lies exactly there and
    // is passed, so uHigh = 23, uLow = 22 and a = 0.
    size_t uHigh = 1;
    while (uHigh + 1 < t.xKeys.size() && t.xKeys[uHigh].fTime <= fTime)
        ++uHigh;
    const size_t uLow = uHigh - 1;
    const double fSpan = double(t.xKeys[uHigh].fTime) - t.xKeys[uLow].fTime;
    // Two keys at the same time would divide by zero, so the earlier one is taken; the clamp below
    // holds times outside the keys to the end poses.
    double a = fSpan > 0 ? (fTime - t.xKeys[uLow].fTime) / fSpan : 0.0;
    a = a < 0 ? 0 : (a > 1 ? 1 : a);
    const Orvan_Quat& A = t.xKeys[uLow].xOrientation;
    const Orvan_Quat& B = t.xKeys[uHigh].xOrientation;
    double d = double(A.x) * B.x + double(A.y) * B.y + double(A.z) * B.z + double(A.w) * B.w;
    // q and -q are the same rotation. Flipping the sign of B when the dot product is negative
    // makes the blend take the shorter way round.
    const double s = d < 0 ? -1.0 : 1.0;
    d *= s;
    double wa = 1 - a, wb = a;
    // Closer than about 0.033 radians the linear weights are kept: sin(th) nears zero there, and
    // rounding could push d above 1, where acos gives NaN.
    if (d < 0.99945068359375)
    {
        const double th = std::acos(d);
        wa = std::sin((1 - a) * th) / std::sin(th);
        wb = std::sin(a * th) / std::sin(th);
    }
    wb *= s;
    q[0] = wa * A.x + wb * B.x;
    q[1] = wa * A.y + wb * B.y;
    q[2] = wa * A.z + wb * B.z;
    q[3] = wa * A.w + wb * B.w;
    // Linear weights give a quaternion slightly shorter than 1, so the result is scaled back to
    // unit length.
    const double l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int k = 0; k < 4; ++k)
        q[k] /= l;
    for (int k = 0; k < 3; ++k)
    {
        // Reads x, y and z as an array from the address of x. Positions share the key index and
        // blend factor of the rotations, so a track needs one position per key.
        const float* P0 = &t.xPositions[uLow].x;
        const float* P1 = &t.xPositions[uHigh].x;
        p[k] = (1 - a) * P0[k] + a * P1[k];
    }
}

double SecondsOfReferencePass(const Clip& c)
{
    const auto xStart = std::chrono::steady_clock::now();
    double fSum = 0;
    for (int i = 0; i < TIMES; ++i)
    {
        for (int b = 0; b < BONES; ++b)
        {
            double q[4], p[3];
            ReferenceSample(c.xSource.xTracks[b], c.afTimes[i], q, p);
            // Uses part of each result, so that the sampling cannot be optimised away.
            fSum += q[0] + p[1];
        }
    }
    benchmark::DoNotOptimize(fSum);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
}

// Largest angle between the sampled and the reference rotation, in radians.
double LargestAngleError(const Clip& c, const Orvan_Hierarchy_Anim& rxAnim)
{
    double fWorst = 0;
    for (int i = 0; i < TIMES; ++i)
    {
        for (int b = 0; b < BONES; ++b)
        {
            double r[4], p[3];
            ReferenceSample(c.xSource.xTracks[b], c.afTimes[i], r, p);
            Orvan_Quat q;
            // Only the rotation is compared, so no position is asked for.
            rxAnim.GetRelativeBonePosition(b, c.afTimes[i], nullptr, &q);
            const double d = std::fabs(r[0] * q.x + r[1] * q.y + r[2] * q.z + r[3] * q.w);
            // The angle between two unit quaternions is 2 * acos(|dot|). The absolute value treats
            // q and -q as equal, and the cap at 1 keeps rounding from turning acos into NaN.
            fWorst = std::fmax(fWorst, 2.0 * std::acos(std::fmin(d, 1.0)));
        }
    }
    return fWorst;
}

void Sample(benchmark::State& state, const Orvan_Hierarchy_Anim* pxAnim)
{
    const Clip& c = TheClip();
    if (pxAnim == nullptr)
    {
        state.SkipWithError("the clip did not load");
        return;
    }
    double fSeconds = 0;
    for (auto _ : state)
    {
        // Timed by hand around the whole pass of 64 * 45 = 2,880 samples, as the reference pass
        // is, so that the two compare like for like.
        const auto xStart = std::chrono::steady_clock::now();
        for (int i = 0; i < TIMES; ++i)
        {
            for (int b = 0; b < BONES; ++b)
            {
                Orvan_Vector_3 p;
                Orvan_Quat q;
                pxAnim->GetRelativeBonePosition(b, c.afTimes[i], &p, &q);
                benchmark::DoNotOptimize(q);
                benchmark::DoNotOptimize(p);
            }
        }
        fSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - xStart).count();
    }
    // Runs after the benchmark loop, so its 20 passes (57,600 samples) do not count in the
    // library's own time.
    double fReference = 0;
    for (int k = 0; k < 20; ++k)
        fReference += SecondsOfReferencePass(c);
    const double fSamples = double(state.iterations()) * BONES * TIMES;
    state.counters["ns_per_bone_sample"] = fSeconds * 1e9 / fSamples;
    state.counters["reference_ns_per_bone_sample"] = fReference * 1e9 / (20.0 * BONES * TIMES);
    // Time over time: a value above 1 means the engine's sampler is slower than the reference.
    state.counters["ratio_to_reference"] = (fSeconds / fSamples) / (fReference / (20.0 * BONES * TIMES));
    state.counters["max_angle_error_rad"] = LargestAngleError(c, *pxAnim);
}

void BM_SampleBones_Plain(benchmark::State& state) { Sample(state, TheClip().pxPlain); }
BENCHMARK(BM_SampleBones_Plain);

void BM_SampleBones_Packed(benchmark::State& state) { Sample(state, TheClip().pxPacked); }
BENCHMARK(BM_SampleBones_Packed);
} // namespace
