/*
 * Checks how a track turns a time into a position, speed and orientation, and which stored tracks
 * the loader refuses. Most tests build a track with MakeTrack, which sets flags, points, times and
 * pauses and calculates the lengths last, and then compare its answers with values worked out by
 * hand. The speed profile test takes the same steps itself because it also needs point flags. The
 * last test writes raw records into a memory stream, some with wrong counts or times, and checks
 * what LoadFromChunkBuffer returns.
 */
#include "engine/cutscene/Orvan_Cutscene_Track.h"

#include "engine/files/Orvan_Chunk_Stream.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The times need one entry for each point; the pauses have one for each point or are left empty
// for no rests. CalculateLengths comes last, when the points, times and pauses are all in place.
Orvan_Cutscene_Track MakeTrack(std::initializer_list<Orvan_Vector_3> xPoints, std::initializer_list<float> xTimes,
                               u32 uFlags = 0, std::initializer_list<float> xPauses = {})
{
    Orvan_Cutscene_Track t;
    std::vector<Orvan_Vector_3> p(xPoints);
    t.SetFlags(uFlags);
    t.SetPoints(static_cast<int>(p.size()), p.data());
    t.m_axTimes.assign(xTimes);
    t.m_axPauses.assign(xPauses);
    t.CalculateLengths();
    return t;
}

Orvan_Vector_3 At(const Orvan_Cutscene_Track& t, float fTime, const Orvan_Cutscene_Track* pxNext = nullptr)
{
    Orvan_Vector_3 v;
    t.GetPositionFromTime(fTime, &v, pxNext);
    return v;
}

void ExpectNear(const Orvan_Vector_3& a, const Orvan_Vector_3& b, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, fTolerance);
    EXPECT_NEAR(a.y, b.y, fTolerance);
    EXPECT_NEAR(a.z, b.z, fTolerance);
}
} // namespace

TEST(CutsceneTrack, PositionsOverTime)
{
    // Four units between 1.0 and 3.0 s make 2 units a second, so time 1.5 is at x = 1.
    const Orvan_Cutscene_Track line = MakeTrack({{0, 0, 0}, {4, 0, 0}}, {1.0f, 3.0f});
    // One round lasts 3 - 1 = 2 s, so 3.25 becomes 1.25, and 0.25 s at 2 units a second gives x =
    // 0.5.
    const Orvan_Cutscene_Track looped = MakeTrack({{0, 0, 0}, {4, 0, 0}}, {1.0f, 3.0f}, Orvan_Cutscene_Track::FLAG_LOOP);
    // A pause starts at its point's time and is taken out of the next section: the track rests at
    // the second point from 2.0 to 3.0, still reaches the third at 4.0 and rests there until 4.5.
    const Orvan_Cutscene_Track paused = MakeTrack({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}}, {0.0f, 2.0f, 4.0f}, 0,
                                                  {0.0f, 1.0f, 0.5f});
    const Orvan_Cutscene_Track single = MakeTrack({{5, 6, 7}}, {2.0f});
    struct Case
    {
        const char* pszWhat;
        const Orvan_Cutscene_Track* pxTrack;
        float fTime;
        Orvan_Vector_3 xExpected;
    } axCases[] = {
        // Reflected guide points make a two-point spline the chord at even speed.
        {"before the first point", &line, 0.0f, {0, 0, 0}},
        {"a quarter of the way", &line, 1.5f, {1, 0, 0}},
        {"half way", &line, 2.0f, {2, 0, 0}},
        {"after the end holds the last point", &line, 9.0f, {4, 0, 0}},
        {"a loop wraps end + 0.25 to start + 0.25", &looped, 3.25f, {0.5f, 0, 0}},
        {"resting at a point", &paused, 2.5f, {4, 0, 0}},
        {"resting at the last point", &paused, 4.3f, {4, 4, 0}},
        {"a single point at any time", &single, 100.0f, {5, 6, 7}},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        ExpectNear(At(*c.pxTrack, c.fTime), c.xExpected);
    }
    EXPECT_FLOAT_EQ(paused.GetSpeedFromTime(2.5f), 0.0f);
    // At 3.5 the rest of one second is over and the track is on its way to the third point.
    EXPECT_GT(paused.GetSpeedFromTime(3.5f), 0.0f);
    EXPECT_FLOAT_EQ(paused.GetEndTime(), 4.5f);
    EXPECT_FLOAT_EQ(line.GetSpeedFromTime(2.0f), 2.0f);
    EXPECT_FLOAT_EQ(single.GetSpeedFromTime(2.0f), 0.0f);
}

TEST(CutsceneTrack, HandOverMovesTowardTheNextTrack)
{
    const Orvan_Cutscene_Track first = MakeTrack({{0, 0, 0}, {2, 0, 0}}, {0.0f, 1.0f}, Orvan_Cutscene_Track::FLAG_HAND_OVER);
    const Orvan_Cutscene_Track next = MakeTrack({{2, 4, 0}, {2, 8, 0}}, {3.0f, 4.0f});
    // The first track ends at 1.0 in (2, 0, 0) and the next starts at 3.0 in (2, 4, 0), so time
    // 2.0 is half way across the gap.
    ExpectNear(At(first, 2.0f, &next), {2, 2, 0});
    // After the gap the first track holds the next one's first point and does not follow it: at
    // 5.0 the next track itself would be at (2, 8, 0).
    ExpectNear(At(first, 5.0f, &next), {2, 4, 0});
    // Without the flag the first track holds its end.
    const Orvan_Cutscene_Track plain = MakeTrack({{0, 0, 0}, {2, 0, 0}}, {0.0f, 1.0f});
    ExpectNear(At(plain, 2.0f, &next), {2, 0, 0});
}

TEST(CutsceneTrack, OrientationFollowsTravelAndKeepsPitchOnlyWhenAsked)
{
    // Column 2 is the direction of travel. (0, 3, 4) has length 5, so with pitch it is (0, 0.6,
    // 0.8); without it y is dropped and the rest scaled back to length one, (0, 0, 1).
    const Orvan_Cutscene_Track level = MakeTrack({{0, 0, 0}, {0, 3, 4}}, {0.0f, 1.0f});
    const Orvan_Cutscene_Track pitched =
        MakeTrack({{0, 0, 0}, {0, 3, 4}}, {0.0f, 1.0f}, Orvan_Cutscene_Track::FLAG_KEEP_PITCH);
    Orvan_Matrix_3x3 m;
    level.GetOrientationFromTime(0.5f, &m, nullptr);
    ExpectNear(m.GetColumn(2), {0, 0, 1});
    pitched.GetOrientationFromTime(0.5f, &m, nullptr);
    ExpectNear(m.GetColumn(2), {0, 0.6f, 0.8f});
    // Straight up has no heading: the flattened direction becomes +x.
    const Orvan_Cutscene_Track up = MakeTrack({{0, 0, 0}, {0, 5, 0}}, {0.0f, 1.0f});
    up.GetOrientationFromTime(0.5f, &m, nullptr);
    ExpectNear(m.GetColumn(2), {1, 0, 0});
}

TEST(CutsceneTrack, ArcLengthTableEvensOutACurve)
{
    // Sections of 1, 9 and 1 units share equal times, so the speed has to change sharply at the
    // inner points.
    const auto Curve = [](u32 uFlags) {
        return MakeTrack({{0, 0, 0}, {1, 0, 0}, {10, 0, 0}, {11, 0, 0}}, {0.0f, 1.0f, 2.0f, 3.0f}, uFlags);
    };
    const Orvan_Cutscene_Track even = Curve(Orvan_Cutscene_Track::FLAG_ARC_LENGTH);
    const Orvan_Cutscene_Track plain = Curve(0);
    // Equal time steps inside the long middle section cover equal distances
    // only with the table.
    const float dEven1 = (At(even, 1.5f) - At(even, 1.25f)).Length();
    const float dEven2 = (At(even, 1.75f) - At(even, 1.5f)).Length();
    EXPECT_NEAR(dEven1, dEven2, 0.05f * dEven1);
    const float dPlain1 = (At(plain, 1.5f) - At(plain, 1.25f)).Length();
    const float dPlain0 = (At(plain, 1.25f) - At(plain, 1.0f)).Length();
    EXPECT_GT(std::fabs(dPlain1 - dPlain0), 0.1f * dPlain1);
    // The table changes when each place is reached, not the path, so both tracks have the same
    // length.
    EXPECT_NEAR(even.GetTotalLength(), plain.GetTotalLength(), 1e-4f);
}

TEST(CutsceneTrack, SpeedProfileEasesFromAStop)
{
    Orvan_Cutscene_Track t;
    const Orvan_Vector_3 p[] = {{0, 0, 0}, {10, 0, 0}};
    t.SetFlags(Orvan_Cutscene_Track::FLAG_SPEED_PROFILE);
    t.SetPoints(2, p);
    t.m_axTimes = {0.0f, 2.0f};
    // Stopped at both ends, the track has to speed up from rest and slow down to rest again.
    t.m_auPointFlags = {Orvan_Cutscene_Track::POINT_STOPPED, Orvan_Cutscene_Track::POINT_STOPPED};
    t.CalculateLengths();
    EXPECT_NEAR(t.GetSpeedFromTime(0.0f), 0.0f, 1e-4f);
    // The mean speed is 10 / 2 = 5, and a smooth 3u^2 - 2u^3 ease peaks at one and a half times
    // the mean half way, which is 7.5.
    EXPECT_NEAR(t.GetSpeedFromTime(1.0f), 7.5f, 1e-3f);
    // Constant speed would be at 2.5 here; the ease is still behind, at about 1.56.
    EXPECT_LT(At(t, 0.5f).x, 2.5f);
    EXPECT_NEAR(At(t, 1.0f).x, 5.0f, 1e-3f);
}

TEST(CutsceneTrack, RecordsRefusedWhenTheirCountsOrTimesCannotBeUsed)
{
    // A good record: version 7, two points, no pauses.
    const auto Record = [](u32 uCount, u32 uPauses, float fSecondTime, u32 uCut) {
        // The body holds two points whatever uCount says, and at most two pauses, so a count can
        // disagree with the data. uCut takes bytes off the end.
        Orvan_Chunk_Memory_Stream s;
        s << 7u << uCount << 0x00FFFF00u;
        for (u32 i = 0; i < 2; ++i)
            s << 0.0f << 0.0f << static_cast<float>(i);
        s << 0.0f << fSecondTime << 0u << 0u << uPauses;
        for (u32 i = 0; i < uPauses && i < 2; ++i)
            s << 0.5f;
        s << 0u;
        for (u32 i = 0; i < 2; ++i)
            s << 0.0f << 0.0f << 0.0f << 1.0f;
        std::vector<u8> x(s.GetBuffer(), s.GetBuffer() + s.GetPosition() - uCut);
        return x;
    };
    // The huge point count is chosen with care: 0x40000000 points of 12 bytes wrap to 0 in 32
    // bits, so a size check that multiplies without care would let it through.
    struct Case
    {
        const char* pszWhat;
        std::vector<u8> xBody;
        bool bTaken;
    } axCases[] = {
        {"a good record", Record(2, 0, 1.0f, 0), true},
        {"with pauses", Record(2, 2, 1.0f, 0), true},
        {"pause count not the point count", Record(2, 1, 1.0f, 0), false},
        {"no points", Record(0, 0, 1.0f, 0), false},
        {"a point count the body cannot hold", Record(0x40000000u, 0, 1.0f, 0), false},
        {"times that go back", Record(2, 0, -1.0f, 0), false},
        {"a time that is not a number", Record(2, 0, NAN, 0), false},
        {"cut short", Record(2, 0, 1.0f, 4), false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszWhat);
        Orvan_Chunk_Memory_Stream s(static_cast<const void*>(c.xBody.data()), static_cast<u32>(c.xBody.size()));
        Orvan_Cutscene_Track t;
        EXPECT_EQ(t.LoadFromChunkBuffer(s, 2, 7, 0), c.bTaken);
    }
}
