/*
 * Turns a time or a distance along a timed path into a position, direction, orientation or speed,
 * and loads and saves such paths. SetPoints lays down control points and defaults,
 * LoadFromChunkBuffer fills in the record's values, and CalculateLengths derives cumulative
 * lengths, an optional arc-length table and optional point speeds. A time query is brought into
 * range, becomes a section and a fraction, and GetPosition evaluates that section. Direction and
 * travel orientation go through distance instead, so CalculateLengths must have run since points,
 * times, pauses or flags last changed. HandOver lets three of the queries blend towards a
 * following track.
 */
#include "engine/cutscene/Orvan_Cutscene_Track.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"

#include <algorithm>
#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// The caller supplies the powers of t, so three axes can share them. At t = 0 the result is p1; at
// t = 1 the bracket sums to 2 * (p2 - p1), which gives p2. Evenly spaced values 0, 1, 2, 3 give
// 1.5 at t = 0.5.
float CatmullRom(float p0, float p1, float p2, float p3, float t, float t2, float t3)
{
    return p1 + 0.5f * ((p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                        (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

void Identity(Orvan_Matrix_3x3& m)
{
    m = Orvan_Matrix_3x3(1, 0, 0, 0, 1, 0, 0, 0, 1);
}

float Clamp(float f, float fLow, float fHigh)
{
    return f < fLow ? fLow : (f > fHigh ? fHigh : f);
}
} // namespace

void SmoothTrackPosition(const Orvan_Vector_3* points, float t, Orvan_Vector_3* out)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const Orvan_Vector_3* p = points;
    *out = {CatmullRom(p[0].x, p[1].x, p[2].x, p[3].x, t, t2, t3), CatmullRom(p[0].y, p[1].y, p[2].y, p[3].y, t, t2, t3),
            CatmullRom(p[0].z, p[1].z, p[2].z, p[3].z, t, t2, t3)};
}

// CalculateLengths does not use this: it runs its own chord sum, because it has to record the
// running distance at each sample and bend the curve next to straight sections.
float LengthOfTrackSection(const Orvan_Vector_3* points, int iFlags)
{
    if (iFlags & 1)
        return (points[2] - points[1]).Length();
    constexpr int CHORDS = 20;
    float fLength = 0.0f;
    Orvan_Vector_3 xPrevious;
    SmoothTrackPosition(points, 0.0f, &xPrevious);
    for (int i = 1; i <= CHORDS; ++i)
    {
        Orvan_Vector_3 xNext;
        SmoothTrackPosition(points, static_cast<float>(i) / CHORDS, &xNext);
        fLength += (xNext - xPrevious).Length();
        xPrevious = xNext;
    }
    return fLength;
}

Orvan_Quat Orvan_CutsceneSlerp(const Orvan_Quat& a, const Orvan_Quat& b, float u)
{
    float c = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float fSign = 1.0f;
    // A quaternion and its negation are the same rotation, so a negative dot product means the
    // other sign of b is nearer. Blending (0, 0, 0, 1) with (0, 0, 0, -1) then gives w = (1 - u) +
    // u = 1 throughout, instead of passing through zero.
    if (c <= 0.0f)
    {
        c = -c;
        fSign = -1.0f;
    }
    float w0 = 1.0f - u;
    float w1 = u;
    // Near c = 1 the sine tends to zero and the divisions below would lose their meaning, so the
    // plain weights stay. The normalisation at the end makes up for the length such a blend loses.
    if (c < 0.99945068359375f)
    {
        const float fTheta = std::acos(c);
        const float fSin = std::sin(fTheta);
        w0 = std::sin((1.0f - u) * fTheta) / fSin;
        w1 = std::sin(u * fTheta) / fSin;
    }
    w1 *= fSign;
    Orvan_Quat q(w0 * a.x + w1 * b.x, w0 * a.y + w1 * b.y, w0 * a.z + w1 * b.z, w0 * a.w + w1 * b.w);
    const float fLength = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (fLength != 0.0f)
        q = Orvan_Quat(q.x / fLength, q.y / fLength, q.z / fLength, q.w / fLength);
    return q;
}

// --- Building ---------------------------------------------------------------------

void Orvan_Cutscene_Track::SetPoints(int n, const Orvan_Vector_3* pxPoints)
{
    // Name and track flags survive a rebuild, while everything derived is emptied. The lengths
    // stay empty until CalculateLengths runs. With no points the track stays empty, which the
    // queries test for.
    m_axControl.clear();
    m_axTimes.clear();
    m_axPauses.clear();
    m_auPointFlags.clear();
    m_axKeys.clear();
    m_axSpeeds.clear();
    m_axCumulative.clear();
    m_axArcTable.clear();
    m_iSections = 0;
    m_fTotalLength = 0.0f;
    if (n <= 0 || !pxPoints)
        return;
    if (n == 1)
    {
        m_axControl.assign(1, pxPoints[0]);
    }
    else
    {
        // Two extra slots hold the guide points before the first and after the last point. A
        // single point is stored alone, without guides, so a control size of 1 marks a fixed place
        // with no sections.
        m_axControl.resize(static_cast<size_t>(n) + 2);
        for (int k = 0; k < n; ++k)
            m_axControl[k + 1] = pxPoints[k];
        m_iSections = n - 1;
        SetGuidePoints();
    }
    m_axTimes.resize(n);
    for (int i = 0; i < n; ++i)
        m_axTimes[i] = static_cast<float>(i);
    m_auPointFlags.assign(n, 0);
    m_axKeys.assign(n, Orvan_Quat(0.0f, 0.0f, 0.0f, 1.0f));
}

void Orvan_Cutscene_Track::SetGuidePoints()
{
    const int n = static_cast<int>(m_axControl.size()) - 2;
    if (m_axControl.size() < 4)
        return;
    // On a closed path the last point stands for the first again, so the guides are the points one
    // step further round: with four points, point 2 leads in and point 1 leads out. This needs
    // three points or more; a shorter path is treated as open.
    if ((m_uFlags & FLAG_CLOSED) && n >= 3)
    {
        m_axControl[0] = m_axControl[n - 1];
        m_axControl[n + 1] = m_axControl[2];
    }
    else
    {
        // The end points are mirrored outwards. Points at x = 0 and x = 10 get guides at -10 and
        // 20, so the curve between them is a straight run at even speed.
        m_axControl[0] = m_axControl[1] * 2.0f - m_axControl[2];
        m_axControl[n + 1] = m_axControl[n] * 2.0f - m_axControl[n - 1];
    }
}

void Orvan_Cutscene_Track::CalculateLengths()
{
    if (m_axControl.size() <= 1)
        return;
    // The guides are rebuilt here because FLAG_CLOSED may have changed since SetPoints, as it does
    // during loading, where the flags are read after the points.
    SetGuidePoints();
    const int S = m_iSections;
    m_axCumulative.assign(static_cast<size_t>(S) + 1, 0.0f);
    const bool bTable = (m_uFlags & FLAG_ARC_LENGTH) != 0;
    // Entry 20 * s + k is the distance from the track's start to sample k of section s. The end of
    // one section is the first entry of the next, hence a single extra entry for the end of the
    // track.
    if (bTable)
        m_axArcTable.assign(static_cast<size_t>(SAMPLES_PER_SECTION) * S + 1, 0.0f);
    else
        m_axArcTable.clear();
    float fTotal = 0.0f;
    for (int s = 0; s < S; ++s)
    {
        float fLength = 0.0f;
        if (m_auPointFlags[s] & POINT_STRAIGHT)
        {
            // Distance on a straight section grows evenly with the parameter, so no sampling is
            // needed. With 5 units behind it and a length of 10, sample 5 gets 5 + 10 * 5 / 20 =
            // 7.5.
            fLength = (Point(s + 1) - Point(s)).Length();
            if (bTable)
                for (int k = 0; k < SAMPLES_PER_SECTION; ++k)
                    m_axArcTable[SAMPLES_PER_SECTION * s + k] = fTotal + fLength * k / SAMPLES_PER_SECTION;
        }
        else
        {
            Orvan_Vector_3 xPrevious;
            GetPosition(s, 0.0f, &xPrevious);
            for (int k = 1; k <= SAMPLES_PER_SECTION; ++k)
            {
                // Stored before the chord is added, so the entry holds the distance at the chord's
                // start, sample k - 1.
                if (bTable)
                    m_axArcTable[SAMPLES_PER_SECTION * s + k - 1] = fTotal + fLength;
                Orvan_Vector_3 xNext;
                GetPosition(s, static_cast<float>(k) / SAMPLES_PER_SECTION, &xNext);
                fLength += (xNext - xPrevious).Length();
                xPrevious = xNext;
            }
        }
        fTotal += fLength;
        m_axCumulative[s + 1] = fTotal;
    }
    if (bTable)
        m_axArcTable[SAMPLES_PER_SECTION * S] = fTotal;
    m_fTotalLength = fTotal;

    if (!(m_uFlags & FLAG_SPEED_PROFILE))
        return;
    m_axSpeeds.assign(static_cast<size_t>(S) + 1, 0.0f);
    const std::vector<float>& C = m_axCumulative;
    // The first pass estimates each point's speed as distance over time between its neighbours, or
    // over the one adjoining section at an end. Stopped points keep the zero they were assigned.
    for (int j = 0; j <= S; ++j)
    {
        if (m_auPointFlags[j] & POINT_STOPPED)
            continue;
        const int a = j == 0 ? 0 : j - 1;
        const int b = j == S ? S : j + 1;
        const float dt = m_axTimes[b] - m_axTimes[a] - Pause(a);
        m_axSpeeds[j] = dt != 0.0f ? (C[b] - C[a]) / dt : 0.0f;
    }
    // The second pass refines the estimates in place, so the order counts: the speed before j is
    // already refined, the one after it is still the first estimate. If speed changed evenly over
    // a section, its mean would be half the sum of the end speeds, so one end is twice the mean
    // less the other. For 10 units in 2 seconds entered at speed 4, that gives 2 * 10 / 2 - 4 = 6.
    // Negative results become 0, and the incoming and outgoing values are averaged.
    for (int j = 0; j <= S; ++j)
    {
        if (m_auPointFlags[j] & POINT_STOPPED)
            continue;
        float fIn = m_axSpeeds[j];
        if (j > 0)
        {
            const float dt = m_axTimes[j] - m_axTimes[j - 1] - Pause(j - 1);
            if (dt != 0.0f)
                fIn = std::max(0.0f, 2.0f * (C[j] - C[j - 1]) / dt - m_axSpeeds[j - 1]);
        }
        float fOut = m_axSpeeds[j];
        if (j < S)
        {
            const float dt = m_axTimes[j + 1] - m_axTimes[j] - Pause(j);
            if (dt != 0.0f)
                fOut = std::max(0.0f, 2.0f * (C[j + 1] - C[j]) / dt - m_axSpeeds[j + 1]);
        }
        m_axSpeeds[j] = (fIn + fOut) * 0.5f;
    }
    // A looping closed track passes from its last point to its first without a break, so both get
    // one speed to avoid a jump there. A zero at either end wins, which keeps a stop a stop.
    if ((m_uFlags & FLAG_LOOP) && (m_uFlags & FLAG_CLOSED))
    {
        float& rfFirst = m_axSpeeds[0];
        float& rfLast = m_axSpeeds[S];
        const float fBoth = (rfFirst == 0.0f || rfLast == 0.0f) ? 0.0f : (rfFirst + rfLast) * 0.5f;
        rfFirst = rfLast = fBoth;
    }
}

// --- Reading and writing -----------------------------------------------------------

bool Orvan_Cutscene_Track::LoadFromChunkBuffer(Orvan_Chunk_Stream& rxBody, u32 uPointCount, u32 uVersion,
                                               u32 uHeaderFlags)
{
    Orvan_Chunk_Bounded_Stream xBody(rxBody, rxBody.GetBytesLeft());
    // From version 7 the body starts with its own version and count, and these replace the
    // caller's values for the rest of the read.
    if (uVersion >= 7)
        xBody >> uVersion >> uPointCount;
    xBody.ReadString(&m_xName);
    // Each point takes at least 3 + 1 + 1 + 4 words.
    if (xBody.HasFailed() || uPointCount == 0 || uPointCount > MAX_POINTS || !xBody.Fits(uPointCount, 36))
    {
        Orvan_CommandConsole::Printf("CTTR: %u points do not fit the track record", uPointCount);
        return false;
    }
    const int n = static_cast<int>(uPointCount);
    std::vector<Orvan_Vector_3> axPoints(n);
    for (Orvan_Vector_3& p : axPoints)
        xBody >> p.x >> p.y >> p.z;
    // SetPoints must come before the reads below, since it sizes the times, flags and keys that
    // those loops fill. A failure after this point returns false with the track already changed.
    SetPoints(n, axPoints.data());
    for (float& t : m_axTimes)
        xBody >> t;
    for (u32& f : m_auPointFlags)
        xBody >> f;
    // Older records flag pauses in bit 0 of the header flags, newer ones store a count. Either way
    // the result must be none or one per point, because Pause indexes the list by point whenever
    // it is not empty.
    u32 uPauses = 0;
    if (uVersion >= 7)
        xBody >> uPauses;
    else if (uHeaderFlags & 1)
        uPauses = uPointCount;
    if (uPauses != 0 && uPauses != uPointCount)
    {
        Orvan_CommandConsole::Printf("CTTR: %u pauses for %u points", uPauses, uPointCount);
        return false;
    }
    if (uPauses != 0)
    {
        if (!xBody.Fits(uPauses, 4))
            return false;
        m_axPauses.resize(uPauses);
        for (float& p : m_axPauses)
            xBody >> p;
    }
    xBody >> m_uFlags;
    for (Orvan_Quat& q : m_axKeys)
        xBody >> q.x >> q.y >> q.z >> q.w;
    if (xBody.HasFailed())
    {
        Orvan_CommandConsole::Printf("CTTR: track '%s' is cut short", m_xName.GetText() ? m_xName.GetText() : "");
        return false;
    }
    // Times must be finite and never go back; pauses finite and not negative.
    for (int i = 0; i < n; ++i)
    {
        // Equal neighbouring times are accepted, so a section may last no time at all; the time
        // queries test the duration before dividing by it.
        const bool bTimeBad = !std::isfinite(m_axTimes[i]) || (i > 0 && m_axTimes[i] < m_axTimes[i - 1]);
        const bool bPauseBad = !m_axPauses.empty() && (!std::isfinite(m_axPauses[i]) || m_axPauses[i] < 0.0f);
        if (bTimeBad || bPauseBad)
        {
            Orvan_CommandConsole::Printf("CTTR: track '%s' has unusable times at point %d",
                                         m_xName.GetText() ? m_xName.GetText() : "", i);
            return false;
        }
    }
    // Last, because it reads the points, times, pauses and both kinds of flags.
    CalculateLengths();
    return true;
}

// Guide points, lengths, table and speeds are left out, as loading derives them again. The leading
// 7 is what the loader reads as the body's version, so the caller has to pass the loader a version
// of 7 or more to have it read. An empty track writes a count of 0, which the loader refuses.
void Orvan_Cutscene_Track::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    const u32 n = static_cast<u32>(m_axTimes.size());
    rxStream << 7u << n << m_xName;
    for (u32 k = 0; k < n; ++k)
    {
        const Orvan_Vector_3 p = Point(static_cast<int>(k));
        rxStream << p.x << p.y << p.z;
    }
    for (float t : m_axTimes)
        rxStream << t;
    for (u32 f : m_auPointFlags)
        rxStream << f;
    rxStream << static_cast<u32>(m_axPauses.size());
    for (float p : m_axPauses)
        rxStream << p;
    rxStream << m_uFlags;
    for (const Orvan_Quat& q : m_axKeys)
        rxStream << q.x << q.y << q.z << q.w;
}

// --- Time and distance --------------------------------------------------------------

float Orvan_Cutscene_Track::GetEndTime() const
{
    // The last point's pause belongs to the track: times 0, 1, 2 with a final pause of 0.5 end at
    // 2.5.
    if (m_axTimes.empty())
        return 0.0f;
    const int iLast = static_cast<int>(m_axTimes.size()) - 1;
    return m_axTimes[iLast] + Pause(iLast);
}

// Times before the start are held at the start, even when looping. Past the end, a looping track
// keeps just the fractional part of the laps: with a range of 2 to 4, t = 7 is 2.5 laps and gives
// 3. The end time itself is returned unwrapped, and a loop of zero length returns the end rather
// than dividing by zero.
float Orvan_Cutscene_Track::ConvertTimeToBeInRange(float t) const
{
    if (m_axTimes.empty())
        return 0.0f;
    const float fStart = m_axTimes[0];
    const float fEnd = GetEndTime();
    float t1 = std::max(t, fStart);
    if (t1 <= fEnd)
        return t1;
    if (!(m_uFlags & FLAG_LOOP) || fEnd - fStart <= 0.0f)
        return fEnd;
    float f = (t1 - fStart) / (fEnd - fStart);
    f -= std::trunc(f);
    return Clamp(fStart + (fEnd - fStart) * f, fStart, fEnd);
}

// Finds the section for a time and how far through it the actor is. Without easing or arc length
// the fraction is linear in time; uFlagsOff lets a caller switch either step off for one query.
// The result is 0, 0 for a track of fewer than two points.
void Orvan_Cutscene_Track::GetLerpAndSectionFromTime(float t, float& rfLerp, int& riSection, u32 uFlagsOff) const
{
    rfLerp = 0.0f;
    riSection = 0;
    if (m_axTimes.size() <= 1)
        return;
    const int S = m_iSections;
    // Clamping to the last point's time, not the end time, holds the actor at the last point
    // through its final pause.
    t = Clamp(ConvertTimeToBeInRange(t), m_axTimes[0], m_axTimes[S]);
    int s = 0;
    // The strict comparison gives a time exactly on a point to the section that ends there: with
    // times 0, 1, 2, t = 1 is section 0 at fraction 1.
    while (s < S && m_axTimes[s + 1] < t)
        ++s;
    riSection = s;
    if (s == S)
        return;
    // A pause is spent at the start of the section that leaves the point, so the fraction stays 0
    // until it is over and the movement has the remaining time.
    const float fStart = m_axTimes[s] + Pause(s);
    const float fDuration = m_axTimes[s + 1] - fStart;
    float fLerp = (fDuration > 0.0f && t > fStart) ? (t - fStart) / fDuration : 0.0f;
    const u32 uActive = m_uFlags & ~uFlagsOff;
    const float D = m_axCumulative.empty() ? 0.0f : m_axCumulative[s + 1] - m_axCumulative[s];
    if ((uActive & FLAG_SPEED_PROFILE) && !m_axSpeeds.empty() && fDuration > 0.0f && D > 0.0f)
    {
        const float u = fLerp;
        const float a = m_axSpeeds[s] * fDuration;
        const float b = m_axSpeeds[s + 1] * fDuration;
        // A cubic for distance covered that starts at 0, ends at D and has slopes a and b at its
        // ends, divided by D. With both speeds 0, a quarter of the time covers 3/16 - 2/64 = 0.156
        // of the distance. Steep end slopes can overshoot, so the result is clamped.
        fLerp = (2.0f * a * u + (6.0f * D - 4.0f * a - 2.0f * b) * u * u + (-4.0f * D + 2.0f * (a + b)) * u * u * u) *
                0.5f / D;
        fLerp = Clamp(fLerp, 0.0f, 1.0f);
    }
    // Easing yields a fraction of distance, so it has to come before the table turns distance into
    // the spline parameter.
    if (uActive & FLAG_ARC_LENGTH)
        fLerp = ArcLengthLerp(s, m_axCumulative[s] + fLerp * D, fLerp);
    rfLerp = fLerp;
}

// Works like the time version with cumulative lengths in place of times. Distances outside the
// track are held at its ends, and a section without length gives fraction 0.
void Orvan_Cutscene_Track::GetLerpAndSectionFromDistance(float d, float& rfLerp, int& riSection) const
{
    rfLerp = 0.0f;
    riSection = 0;
    if (m_axCumulative.empty())
        return;
    const int S = m_iSections;
    d = Clamp(d, m_axCumulative[0], m_axCumulative[S]);
    int s = 0;
    while (s < S && m_axCumulative[s + 1] < d)
        ++s;
    riSection = s;
    if (s == S)
        return;
    const float D = m_axCumulative[s + 1] - m_axCumulative[s];
    float fLerp = (D > 0.0f && d > m_axCumulative[s]) ? (d - m_axCumulative[s]) / D : 0.0f;
    if (m_uFlags & FLAG_ARC_LENGTH)
        fLerp = ArcLengthLerp(s, d, fLerp);
    rfLerp = fLerp;
}

float Orvan_Cutscene_Track::ArcLengthLerp(int s, float d, float fLerp) const
{
    if (m_axArcTable.empty() || (m_auPointFlags[s] & POINT_STRAIGHT))
        return fLerp;
    int k = 0;
    while (k < SAMPLES_PER_SECTION && m_axArcTable[SAMPLES_PER_SECTION * s + k + 1] < d)
        ++k;
    if (k == SAMPLES_PER_SECTION)
        return 1.0f;
    const int i = SAMPLES_PER_SECTION * s + k;
    fLerp = static_cast<float>(k) / SAMPLES_PER_SECTION;
    const float fStep = m_axArcTable[i + 1] - m_axArcTable[i];
    if (fStep > 0.0f && d - m_axArcTable[i] > 0.0f)
        fLerp += (d - m_axArcTable[i]) / fStep / SAMPLES_PER_SECTION;
    return std::min(fLerp, 1.0f);
}

// --- Place, direction, orientation ----------------------------------------------------

void Orvan_Cutscene_Track::GetPosition(int s, float u, Orvan_Vector_3* pxOut) const
{
    if (m_axControl.empty())
    {
        *pxOut = {0.0f, 0.0f, 0.0f};
        return;
    }
    if (m_axControl.size() == 1 || m_iSections == 0)
    {
        *pxOut = m_axControl[m_axControl.size() == 1 ? 0 : 1];
        return;
    }
    // Section s runs from P[s + 1] to P[s + 2] because of the leading guide point. An index
    // outside the sections is held at the first or last one.
    s = s < 0 ? 0 : (s >= m_iSections ? m_iSections - 1 : s);
    const Orvan_Vector_3* P = m_axControl.data();
    if (m_auPointFlags[s] & POINT_STRAIGHT)
    {
        *pxOut = P[s + 2] * u + P[s + 1] * (1.0f - u);
        return;
    }
    const bool bPreviousStraight = s >= 1 && (m_auPointFlags[s - 1] & POINT_STRAIGHT);
    const bool bNextStraight = s < m_iSections - 1 && (m_auPointFlags[s + 1] & POINT_STRAIGHT);
    if (!bPreviousStraight && !bNextStraight)
    {
        SmoothTrackPosition(&P[s], u, pxOut);
        return;
    }
    // Beside a straight section the outer point is replaced so that the curve joins along the
    // straight. For P[s] = (0, 0), P[s + 1] = (10, 0), P[s + 2] = (10, 10), the new first point is
    // (0, 10) and the slope at the join is half of (10, 0), the straight's own direction.
    const Orvan_Vector_3 Q[4] = {bPreviousStraight ? P[s] + P[s + 2] - P[s + 1] : P[s], P[s + 1], P[s + 2],
                                 bNextStraight ? P[s + 1] + P[s + 3] - P[s + 2] : P[s + 3]};
    SmoothTrackPosition(Q, u, pxOut);
}

// True when t lies past this track's end and the next track starts later than that end. rfF is
// then the share of the gap gone by: an end of 10, a next start of 14 and t = 11 give 0.25.
// Callers must pass the time before wrapping, or it would never lie past the end. rfT may be
// written even when the result is false.
bool Orvan_Cutscene_Track::HandOver(float t, const Orvan_Cutscene_Track* pxNext, float& rfT, float& rfF) const
{
    if (!(m_uFlags & FLAG_HAND_OVER) || !pxNext || pxNext->m_axTimes.empty())
        return false;
    const float fEnd = GetEndTime();
    rfT = pxNext->m_axTimes[0];
    if (!(t > fEnd) || !(rfT > fEnd))
        return false;
    rfF = std::min((t - fEnd) / (rfT - fEnd), 1.0f);
    return true;
}

void Orvan_Cutscene_Track::GetPositionFromTime(float t, Orvan_Vector_3* pxOut, const Orvan_Cutscene_Track* pxNext) const
{
    if (m_axControl.size() <= 1)
    {
        *pxOut = m_axControl.empty() ? Orvan_Vector_3(0.0f, 0.0f, 0.0f) : m_axControl[0];
    }
    else
    {
        float fLerp;
        int iSection;
        GetLerpAndSectionFromTime(ConvertTimeToBeInRange(t), fLerp, iSection, 0);
        GetPosition(iSection, fLerp, pxOut);
    }
    float T, f;
    if (HandOver(t, pxNext, T, f))
    {
        Orvan_Vector_3 p;
        // The next track is asked without a successor of its own, so the blend never reaches past
        // one track.
        pxNext->GetPositionFromTime(T, &p, nullptr);
        *pxOut = *pxOut + (p - *pxOut) * f;
    }
}

// Takes the difference of two positions 0.1 units either side of d. At the ends one of them is
// clamped, which leaves a one-sided difference. A track with a single point has no travel, so
// column 2 of its key matrix serves as the direction.
void Orvan_Cutscene_Track::GetDirectionFromDistance(float d, Orvan_Vector_3* pxOut) const
{
    if (m_axControl.size() <= 1)
    {
        Orvan_Matrix_3x3 m;
        if (m_axKeys.empty())
            Identity(m);
        else
            m_axKeys[0].ToMatrix(m);
        *pxOut = m.GetColumn(2);
        return;
    }
    float fLerp;
    int iSection;
    Orvan_Vector_3 a, b;
    GetLerpAndSectionFromDistance(d - 0.1f, fLerp, iSection);
    GetPosition(iSection, fLerp, &a);
    GetLerpAndSectionFromDistance(d + 0.1f, fLerp, iSection);
    GetPosition(iSection, fLerp, &b);
    *pxOut = b - a;
    pxOut->Normalise();
}

void Orvan_Cutscene_Track::GetDirectionFromTime(float t, Orvan_Vector_3* pxOut, const Orvan_Cutscene_Track* pxNext) const
{
    if (m_axControl.size() <= 1)
    {
        GetDirectionFromDistance(0.0f, pxOut);
    }
    else
    {
        float fLerp;
        int s;
        // With arc length off, the fraction is a share of distance rather than a spline parameter,
        // so it can be scaled by the section's length. Cumulative lengths 5 and 9 with fraction
        // 0.25 give a distance of 6.
        GetLerpAndSectionFromTime(t, fLerp, s, FLAG_ARC_LENGTH);
        const float d = s < m_iSections ? m_axCumulative[s] + fLerp * (m_axCumulative[s + 1] - m_axCumulative[s])
                                        : m_axCumulative[s];
        GetDirectionFromDistance(d, pxOut);
    }
    float T, f;
    if (HandOver(t, pxNext, T, f))
    {
        Orvan_Vector_3 e;
        pxNext->GetDirectionFromTime(T, &e, nullptr);
        // Unequal directions are blended as rotations, so the result turns from one to the other
        // and stays of unit length, where a blend of the vectors would shorten.
        if (!(e == *pxOut))
        {
            Orvan_Matrix_3x3 ma, mb;
            Orvan_Maths::OrientationFromDirection(ma, *pxOut);
            Orvan_Maths::OrientationFromDirection(mb, e);
            Orvan_Quat qa, qb;
            qa.FromMatrix(ma);
            qb.FromMatrix(mb);
            Orvan_Matrix_3x3 m;
            Orvan_CutsceneSlerp(qa, qb, f).ToMatrix(m);
            *pxOut = m.GetColumn(2);
        }
    }
}

void Orvan_Cutscene_Track::KeyOrientation(float t, Orvan_Matrix_3x3* pxOut) const
{
    if (m_axKeys.empty())
    {
        Identity(*pxOut);
        return;
    }
    if (m_axKeys.size() == 1)
    {
        m_axKeys[0].ToMatrix(*pxOut);
        return;
    }
    float fLerp;
    int s;
    // No flags are switched off, so keys blend with the same fraction that places the actor.
    GetLerpAndSectionFromTime(t, fLerp, s, 0);
    const int s1 = s + 1 < static_cast<int>(m_axKeys.size()) ? s + 1 : s;
    Orvan_CutsceneSlerp(m_axKeys[s], m_axKeys[s1], fLerp).ToMatrix(*pxOut);
}

// Full key orientation wins over travel. Otherwise the heading comes from the direction of travel,
// and the roll flag can take one angle from the key; K is filled just when one of those two flags
// is set.
void Orvan_Cutscene_Track::GetOrientationFromTimeMain(float t, Orvan_Matrix_3x3* pxOut) const
{
    Orvan_Matrix_3x3 K;
    const bool bKey = (m_uFlags & (FLAG_KEY_ORIENTATION | FLAG_TRAVEL_HEADING_KEY_ROLL)) != 0;
    if (bKey)
    {
        KeyOrientation(t, &K);
        if (m_uFlags & FLAG_KEY_ORIENTATION)
        {
            *pxOut = K;
            return;
        }
    }
    float d = 0.0f;
    if (m_axControl.size() > 1)
    {
        float fLerp;
        int s;
        GetLerpAndSectionFromTime(t, fLerp, s, FLAG_ARC_LENGTH);
        d = s < m_iSections ? m_axCumulative[s] + fLerp * (m_axCumulative[s + 1] - m_axCumulative[s])
                            : m_axCumulative[s];
    }
    Orvan_Vector_3 xDirection;
    GetDirectionFromDistance(d, &xDirection);
    if (!(m_uFlags & FLAG_KEEP_PITCH))
    {
        // Without FLAG_KEEP_PITCH the direction is flattened. Purely vertical travel would leave a
        // zero vector, so the x axis stands in before normalising.
        xDirection.y = 0.0f;
        if (xDirection.x == 0.0f && xDirection.z == 0.0f)
            xDirection.x = 1.0f;
        xDirection.Normalise();
    }
    Orvan_Matrix_3x3 M;
    Orvan_Maths::OrientationFromDirection(M, xDirection);
    if (!(m_uFlags & FLAG_TRAVEL_HEADING_KEY_ROLL))
    {
        *pxOut = M;
        return;
    }
    Orvan_Euler_3 xTravel, xKey;
    xTravel.FromMatrix(M);
    xKey.FromMatrix(K);
    xTravel.z = xKey.z;
    xTravel.ToMatrix(*pxOut);
}

void Orvan_Cutscene_Track::GetOrientationFromTime(float t, Orvan_Matrix_3x3* pxOut, const Orvan_Cutscene_Track* pxNext) const
{
    GetOrientationFromTimeMain(t, pxOut);
    float T, f;
    if (HandOver(t, pxNext, T, f))
    {
        Orvan_Matrix_3x3 N;
        // The main version is called on the next track, so no further hand-over can follow from
        // here.
        pxNext->GetOrientationFromTimeMain(T, &N);
        Orvan_Quat qa, qb;
        qa.FromMatrix(*pxOut);
        qb.FromMatrix(N);
        Orvan_CutsceneSlerp(qa, qb, f).ToMatrix(*pxOut);
    }
}

float Orvan_Cutscene_Track::GetSpeedFromTime(float t) const
{
    if (m_axControl.size() <= 1)
        return 0.0f;
    t = ConvertTimeToBeInRange(t);
    float u;
    int s;
    // Both shaping steps are off so that u is the plain share of time, which the slope formula
    // below needs.
    GetLerpAndSectionFromTime(t, u, s, FLAG_ARC_LENGTH | FLAG_SPEED_PROFILE);
    if (s >= m_iSections)
        return 0.0f;
    if (!m_axPauses.empty() && m_axTimes[s] + m_axPauses[s] > t)
        return 0.0f;
    const float D = m_axCumulative[s + 1] - m_axCumulative[s];
    const float fDuration = m_axTimes[s + 1] - m_axTimes[s] - Pause(s);
    if ((m_uFlags & FLAG_SPEED_PROFILE) && !m_axSpeeds.empty())
    {
        if (D <= 0.0f || fDuration <= 0.0f)
            return 0.0f;
        const float a = m_axSpeeds[s] * fDuration;
        const float b = m_axSpeeds[s + 1] * fDuration;
        // The slope of the easing cubic in GetLerpAndSectionFromTime, divided by the duration to
        // give units per time. For 10 units in 2 seconds with zero end speeds, the middle gives
        // (30 - 15) / 2 = 7.5 against a mean of 5. The two formulas must be changed together.
        return (a + 2.0f * (3.0f * D - 2.0f * a - b) * u + 3.0f * (a + b - 2.0f * D) * u * u) / fDuration;
    }
    return fDuration != 0.0f ? D / fDuration : 0.0f;
}
