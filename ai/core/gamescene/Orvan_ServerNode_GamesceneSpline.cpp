/*
 * Turns the time spent on a link into a position and a speed. The time table gives the proportion
 * covered at a time; the spline turns that proportion into a position and the speed curve turns it
 * into a speed. Each link owns its curve on the heap, and DescribeRecord replaces it only after a
 * whole record has been read and a new curve built. The time queries rely on table entries whose
 * times do not fall.
 */
#include "ai/core/gamescene/Orvan_ServerNode_GamesceneSpline.h"

#include "ai/core/gamescene/Orvan_ServerNode_GamesceneNode.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_ServerNode_LiftSpline.h"
#include "engine/files/Orvan_RecordCodec.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerNode_GamesceneSpline> Orvan_ServerNode_GamesceneSpline::s_xGamesceneSplineList(4);

namespace
{
constexpr ORVAN_RESOURCE_TYPE RESOURCE_GAMESCENE = 7;
constexpr u32 DEFAULT_SAMPLES = 16;
constexpr float DEFAULT_SPEED = 1.75f;
constexpr u32 FIRST_TRANSITION = 1;
constexpr float TRANSITION_LONG_LINK = 2.0f;

Orvan_Graph<float>* MakeDefaultCurve()
{
    Orvan_Graph<float>* pxCurve =
        new (std::nothrow) Orvan_Graph<float>(DEFAULT_SAMPLES, DEFAULT_SPEED, DEFAULT_SPEED, 0.0f, 1.0f);
    // The allocation may fail and return null, so the speed queries treat a missing curve as speed
    // 0.
    if (pxCurve)
        pxCurve->SetClampingValues(true, false, 0.0f, 1.0e30f);
    return pxCurve;
}
} // namespace

Orvan_ServerNode_GamesceneSpline::Orvan_ServerNode_GamesceneSpline(unsigned int uGUID)
    : Orvan_ServerNode_Spline(uGUID)
{
    SetClassification(CLASS_ID);
    Orvan_ResourceScope xScope(RESOURCE_GAMESCENE);
    m_pxSpeedCurve = MakeDefaultCurve();
    s_xGamesceneSplineList.Insert(this);
}

Orvan_ServerNode_GamesceneSpline::~Orvan_ServerNode_GamesceneSpline()
{
    s_xGamesceneSplineList.Remove(this);
    delete m_pxSpeedCurve;
}

Orvan_ServerNode_GamesceneSpline* Orvan_ServerNode_GamesceneSpline::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                          Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerNode_GamesceneSpline>(uGUID, rxRecord);
}

bool Orvan_ServerNode_GamesceneSpline::IsBaseOrDerivativeOf(unsigned short uClassification) const
{
    return uClassification == CLASS_ID || IsSettingsBaseOrDerivativeOf(uClassification) ||
           Orvan_ServerNode_Spline::IsBaseOrDerivativeOf(uClassification);
}

void Orvan_ServerNode_GamesceneSpline::DescribeGamesceneSpline(Orvan_RecordCodec& c, Record& x)
{
    x.iVersion = c.Version(x.iVersion);
    if (x.iVersion < 0 || x.iVersion > 1)
        return;
    DescribeSpline(c, x.xSpline);
    if (x.iVersion == 1)
        DescribeSettings(c, x.xSettings);
    c.U32(x.uLinkFlags).U32(x.uPauseCondition);
    // With condition 0 the record holds neither actor nor distance, and on reading both keep the
    // values the link had before.
    if (x.uPauseCondition != 0)
        c.U32(x.uPauseActor).F32(x.fPauseDistance);
    Orvan_ServerNode_LiftSpline::DescribeGraphBlock(c, x.xCurve);
    if (c.IsReading() && c.Ok() && x.xCurve.afSamples.Empty())
        c.Fail("a speed curve without samples");
    c.F32(x.fTrackScale);
    // An entry takes 8 bytes in the record: two four-byte floats.
    c.Array(x.axTimeTable, 8, [](Orvan_RecordCodec& r, TimeEntry& e) { r.F32(e.fProportion).F32(e.fTime); });
}

void Orvan_ServerNode_GamesceneSpline::DescribeRecord(Orvan_RecordCodec& c)
{
    Orvan_ResourceScope xScope(RESOURCE_GAMESCENE);
    Record x;
    LendTo(x.xSpline);
    LendSettings(x.xSettings);
    x.uLinkFlags = m_uLinkFlags;
    x.uPauseCondition = m_uPauseCondition;
    x.uPauseActor = m_uPauseActor;
    x.fPauseDistance = m_fPauseDistance;
    x.fTrackScale = m_fTrackScale;
    // Swapped rather than copied, so the link's own table is empty until the swap back further
    // down.
    x.axTimeTable.Swap(m_axTimeTable);
    if (!c.IsReading() && !Orvan_ServerNode_LiftSpline::SamplesToWrite(m_pxSpeedCurve, x.xCurve.afSamples))
        c.Fail("no memory for its speed curve");
    DescribeGamesceneSpline(c, x);
    TakeBack(x.xSpline, c);
    const bool bRead = c.IsReading() && c.Ok() && x.iVersion >= 0 && x.iVersion <= 1;
    // The new curve is built while the old one is still in place. If building it fails the codec,
    // the return below leaves the link with its old curve.
    Orvan_Graph<float>* pxCurve = bRead ? Orvan_ServerNode_LiftSpline::GraphFromSamples(x.xCurve.afSamples, c) : nullptr;
    // Must come before the return below: writing takes that return too, and the table would
    // otherwise be destroyed with x.
    m_axTimeTable.Swap(x.axTimeTable);
    if (!bRead || !c.Ok())
        return;
    // Version 0 records carry no settings, so there are none to take.
    if (x.iVersion == 1)
        TakeSettings(x.xSettings, c);
    m_uLinkFlags = x.uLinkFlags;
    m_uPauseCondition = x.uPauseCondition;
    m_uPauseActor = x.uPauseActor;
    m_fPauseDistance = x.fPauseDistance;
    m_fTrackScale = x.fTrackScale;
    // Reached only after a good read, so the old curve is not given up for a broken record.
    delete m_pxSpeedCurve;
    m_pxSpeedCurve = pxCurve;
}

float Orvan_ServerNode_GamesceneSpline::GetTotalTime() const
{
    return m_axTimeTable.Size() ? m_axTimeTable[m_axTimeTable.Size() - 1].fTime : 0.0f;
}

float Orvan_ServerNode_GamesceneSpline::GetProportionFromTime(float fTime) const
{
    const u32 n = m_axTimeTable.Size();
    // An empty table counts as a link already covered, so a caller never waits on it.
    if (n == 0 || fTime >= GetTotalTime())
        return 1.0f;
    for (u32 i = 1; i < n; ++i)
    {
        // Finds the first entry later than fTime and blends from the one before it. With entries
        // (proportion 0, time 0), (0.5, 2) and (1, 3), time 2.5 stops at the third, k is 0.5 and
        // the result is 0.75.
        if (!(m_axTimeTable[i].fTime > fTime))
            continue;
        const TimeEntry& a = m_axTimeTable[i - 1];
        const TimeEntry& b = m_axTimeTable[i];
        const float fSpan = b.fTime - a.fTime;
        // Two entries at one time: the later one holds.
        if (fSpan == 0.0f)
            return b.fProportion;
        const float k = (fTime - a.fTime) / fSpan;
        return b.fProportion * k + a.fProportion * (1.0f - k);
    }
    // With rising times this is reached only by a table of one entry, asked for a time before that
    // entry.
    return m_axTimeTable[0].fProportion;
}

float Orvan_ServerNode_GamesceneSpline::GetSpeedAtProportion(float fProportion) const
{
    const u32 m = m_pxSpeedCurve ? m_pxSpeedCurve->GetSampleCount() : 0;
    if (m == 0)
        return 0.0f;
    const float* s = m_pxSpeedCurve->GetSamples();
    const float x0 = m_pxSpeedCurve->GetXStart(), x1 = m_pxSpeedCurve->GetXEnd();
    // Maps the proportion to a fractional sample index. With 16 samples over 0 to 1, proportion
    // 0.5 gives 7.5, halfway between samples 7 and 8. A curve of no width uses its first sample.
    const float f = x1 != x0 ? (fProportion - x0) / (x1 - x0) * static_cast<float>(m - 1) : 0.0f;
    // Written as a negation so that a NaN also ends here instead of reaching the cast to int.
    if (!(f > -1.0f))
        return s[0];
    // Keeps i at m - 2 or below, so s[i + 1] stays inside the samples. A single sample also
    // returns here.
    if (f >= static_cast<float>(m - 1))
        return s[m - 1];
    // The cast rounds towards zero, so an index between -1 and 0 gives i = 0 and a negative w,
    // which extends the first segment backwards.
    const int i = static_cast<int>(f);
    const float w = f - static_cast<float>(i);
    return (1.0f - w) * s[i] + w * s[i + 1];
}

float Orvan_ServerNode_GamesceneSpline::GetPositionFromTime(float fTime, Orvan_Vector_3& rxPosition,
                                                            Orvan_Quat* pxOrientation) const
{
    // The position stops at the end of the link and the surplus time is returned: with a total of
    // 3, time 3.5 gives the end point and 0.5.
    GetPositionFromProportion(GetProportionFromTime(fTime), rxPosition, pxOrientation);
    const float fTotal = GetTotalTime();
    return fTime > fTotal ? fTime - fTotal : 0.0f;
}

float Orvan_ServerNode_GamesceneSpline::GetSpeedFromTime(float fTime) const
{
    return GetSpeedAtProportion(GetProportionFromTime(fTime));
}

float Orvan_ServerNode_GamesceneSpline::GetFinalSpeed() const { return GetSpeedAtProportion(1.0f); }

float Orvan_ServerNode_GamesceneSpline::GetAverageLinkSpeed() const
{
    const u32 m = m_pxSpeedCurve ? m_pxSpeedCurve->GetSampleCount() : 0;
    if (m == 0)
        return 0.0f;
    const float* s = m_pxSpeedCurve->GetSamples();
    // A single sample is its own average, and the division by m - 1 below would be by zero.
    if (m == 1)
        return s[0];
    // The trapezium rule: the end samples count half. Samples 1, 2 and 3 give 2 + 2 = 4, divided
    // by 2 intervals, so 2. The average is taken over the curve's width, not over time spent.
    float fSum = 0.5f * (s[0] + s[m - 1]);
    for (u32 i = 1; i + 1 < m; ++i)
        fSum += s[i];
    return fSum / static_cast<float>(m - 1);
}

float Orvan_ServerNode_GamesceneSpline::GetTransitionEntryTime() const
{
    const float fTotal = GetTotalTime();
    // A total of 1.5 gives 0.75 and a total of 5 gives 1. At exactly 2 both forms agree, so there
    // is no jump.
    return fTotal < TRANSITION_LONG_LINK ? 0.5f * fTotal : 1.0f;
}

void Orvan_ServerNode_GamesceneSpline::GetTransitionPoints(Orvan_Vector_3& rxFirst, Orvan_Vector_3& rxSecond) const
{
    const float fTotal = GetTotalTime();
    // Uses the same limit as GetTransitionEntryTime, so the first point lies where the link is at
    // that entry time. A total of 1.5 takes the points at 0.75 and 1.5; a longer link takes them
    // at 1 and 2.
    const bool bShort = fTotal < TRANSITION_LONG_LINK;
    GetPositionFromProportion(GetProportionFromTime(bShort ? 0.5f * fTotal : static_cast<float>(FIRST_TRANSITION)),
                              rxFirst, nullptr);
    GetPositionFromProportion(GetProportionFromTime(bShort ? fTotal : TRANSITION_LONG_LINK), rxSecond, nullptr);
}

void Orvan_ServerNode_GamesceneSpline::GetPreviousTrackPointPos(Orvan_Vector_3& rxPosition, float fValue) const
{
    const int iLast = GetPointCount() - 1;
    // A scale of 0 is the start of the track, not a division by it.
    const float u = m_fTrackScale != 0.0f ? fValue / m_fTrackScale : 0.0f;
    int i = 0;
    // Stops at the first segment whose end reaches u. With cumulative distances 0, 4 and 10, u = 5
    // gives point 1, while u = 4 still gives point 0. A distance past the end gives the last
    // point.
    while (i < iLast && !(GetCumulativeDistance(i + 1) >= u))
        ++i;
    rxPosition = GetControlPoint(i < 0 ? 0 : i);
}

bool Orvan_ServerNode_GamesceneSpline::GetAnimTemplateStartPos(Orvan_Vector_3& rxPosition,
                                                               Orvan_Matrix_3x3& rxOrientation) const
{
    // NO_GUID is ruled out before the lookup, so an unset end counts as a missing node.
    const Orvan_ServerNode_GamesceneNode* pxStart =
        GetStartNode() == NO_GUID ? nullptr : Orvan_ServerNode_GamesceneNode::s_xGamesceneNodeList.FindLive(GetStartNode());
    const Orvan_ServerNode_GamesceneNode* pxEnd =
        GetEndNode() == NO_GUID ? nullptr : Orvan_ServerNode_GamesceneNode::s_xGamesceneNodeList.FindLive(GetEndNode());
    // Both outputs are still untouched here, so a caller must not use them after false.
    if (!pxStart || !pxEnd)
        return false;
    rxPosition = pxStart->GetPosition();
    Orvan_Maths::OrientationFromDirection(rxOrientation, pxEnd->GetPosition() - pxStart->GetPosition());
    return true;
}
