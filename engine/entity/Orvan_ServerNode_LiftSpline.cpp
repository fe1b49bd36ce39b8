/*
 * Turns the seconds a lift has spent on a spline into a pose, and reads and writes the spline's
 * record. The time over the duration is looked up in the speed graph, integrated for a speed graph
 * or sampled for a distance graph, and the result becomes a proportion of the length for the base
 * spline to evaluate. The spline owns its graph and deletes it when it is replaced or the spline
 * goes. A record's lift fields are taken only once the read has succeeded and its graph is built.
 */
#include "engine/entity/Orvan_ServerNode_LiftSpline.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/entity/Orvan_EntityRecord.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerNode_LiftSpline> Orvan_ServerNode_LiftSpline::s_xLiftSplineList(4);

namespace
{
// Graph block versions: from the first a word is ignored before the sample
// count; the two before it carry a point count (and the older one 12 more
// bytes); older blocks begin with the point count itself.
constexpr u32 GRAPH_IGNORED_WORD = 10002;
constexpr u32 GRAPH_POINTS_AND_EXTRA = 10001;
constexpr u32 GRAPH_POINTS = 10000;
constexpr u32 LEGACY_POINT_BYTES = 8;
constexpr u32 LEGACY_EXTRA_BYTES = 12;
constexpr u32 DROPPED_PAIR_BYTES = 8;
constexpr float DEFAULT_CLAMP_MAXIMUM = 1e30f;

// uCount items of uBytes each that nobody reads: skipped, all of them
// there, or written as zeros.
void SkipItems(Orvan_RecordCodec& rxRecord, u32 uCount, u32 uBytes)
{
    // Checked before the loop, so a damaged count fails at once instead of being skipped piece by
    // piece.
    if (rxRecord.IsReading() && !rxRecord.Fits(uCount, uBytes))
    {
        rxRecord.Fail("record cut short");
        return;
    }
    // The byte total needs 64 bits: 0x20000000 items of 8 bytes make 0x100000000, which would wrap
    // to 0 in 32 bits. Each step is cut to what Pad takes as a u32.
    for (u64 uLeft = static_cast<u64>(uCount) * uBytes; uLeft && rxRecord.Ok();)
    {
        const u32 uStep = uLeft > 0x40000000u ? 0x40000000u : static_cast<u32>(uLeft);
        rxRecord.Pad(uStep);
        uLeft -= uStep;
    }
}
} // namespace

Orvan_ServerNode_LiftSpline::Orvan_ServerNode_LiftSpline(unsigned int uGUID) : Orvan_ServerNode_Spline(uGUID)
{
    SetClassification(CLASSIFICATION);
    // May be null when memory runs out; GetProportionFromTime then gives 0 and SamplesToWrite an
    // empty block.
    m_pxSpeedGraph = MakeDefaultGraph();
    s_xLiftSplineList.Insert(this);
}

Orvan_ServerNode_LiftSpline::~Orvan_ServerNode_LiftSpline()
{
    delete m_pxSpeedGraph;
    m_pxSpeedGraph = nullptr;
    s_xLiftSplineList.Remove(this);
}

Orvan_ServerNode_LiftSpline* Orvan_ServerNode_LiftSpline::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerNode_LiftSpline>(uGUID, rxRecord);
}

bool Orvan_ServerNode_LiftSpline::IsBaseOrDerivativeOf(unsigned short uClassification) const
{
    return uClassification == CLASSIFICATION || Orvan_ServerNode_Spline::IsBaseOrDerivativeOf(uClassification);
}

Orvan_Graph<float>* Orvan_ServerNode_LiftSpline::MakeDefaultGraph()
{
    Orvan_ResourceAllocator::PushResource(RESOURCE_TYPE);
    Orvan_Graph<float>* pxGraph =
        new (std::nothrow) Orvan_Graph<float>(DEFAULT_GRAPH_SAMPLES, DEFAULT_GRAPH_VALUE, DEFAULT_GRAPH_VALUE, 0.0f, 1.0f);
    if (pxGraph)
        pxGraph->SetClampingValues(true, false, 0.0f, DEFAULT_CLAMP_MAXIMUM);
    Orvan_ResourceAllocator::PopResource();
    return pxGraph;
}

void Orvan_ServerNode_LiftSpline::SetSpeedGraph(Orvan_Graph<float>* pxGraph)
{
    // Setting the graph already held must do nothing, or the delete below would free the graph
    // that is kept.
    if (!pxGraph || pxGraph == m_pxSpeedGraph)
        return;
    delete m_pxSpeedGraph;
    m_pxSpeedGraph = pxGraph;
}

// --- Records ----------------------------------------------------------------------

void Orvan_ServerNode_LiftSpline::DescribeGraphBlock(Orvan_RecordCodec& rxRecord, Graph& rxGraph)
{
    rxRecord.U32(rxGraph.uVersion);
    const u32 uVersion = rxGraph.uVersion;
    if (uVersion >= GRAPH_IGNORED_WORD)
    {
        u32 uIgnored = 1;
        rxRecord.U32(uIgnored);
    }
    else
    {
        // A version of 37 means 37 points, so 37 * 8 = 296 bytes are skipped; 10000 and 10001 read
        // the count from the next word.
        u32 uPoints = uVersion < GRAPH_POINTS ? uVersion : rxGraph.uLegacyPoints;
        if (uVersion >= GRAPH_POINTS)
            rxRecord.U32(uPoints);
        rxGraph.uLegacyPoints = uPoints;
        SkipItems(rxRecord, uPoints, LEGACY_POINT_BYTES);
        if (uVersion == GRAPH_POINTS_AND_EXTRA)
            rxRecord.Pad(LEGACY_EXTRA_BYTES);
    }
    rxRecord.Array(rxGraph.afSamples, 4, [](Orvan_RecordCodec& c, float& f) { c.F32(f); });
}

void Orvan_ServerNode_LiftSpline::DescribeLiftSpline(Orvan_RecordCodec& rxRecord, Record& rxSpline)
{
    rxSpline.iVersion = rxRecord.Version(rxSpline.iVersion);
    DescribeSpline(rxRecord, rxSpline.xSpline);
    // The base spline's part is present in each version, so it comes before this test; only the
    // lift fields are left out for later versions.
    if (rxSpline.iVersion > 1)
        return;
    rxRecord.U32(rxSpline.uFlags);
    {
        Orvan_ResourceScope xScope(RESOURCE_TYPE);
        DescribeGraphBlock(rxRecord, rxSpline.xGraph);
    }
    rxRecord.F32(rxSpline.fDuration);
    if (rxSpline.iVersion >= 1)
        rxRecord.F32(rxSpline.fSecondTime);
    else
    {
        // Version 0 has a count here in place of the second time: a count of 3 is followed by 24
        // skipped bytes.
        rxRecord.U32(rxSpline.uDroppedPairs);
        SkipItems(rxRecord, rxSpline.uDroppedPairs, DROPPED_PAIR_BYTES);
    }
}

bool Orvan_ServerNode_LiftSpline::SamplesToWrite(const Orvan_Graph<float>* pxGraph, Orvan_RecordArray<float>& rafSamples)
{
    // An empty block is valid: on reading, it leaves the spline's graph alone.
    if (!pxGraph || pxGraph->GetSampleCount() == 0)
        return rafSamples.Allocate(0);
    // Tested before the point count, so a constant graph of four points is still written as one
    // sample.
    if (pxGraph->IsConstant())
    {
        if (!rafSamples.Allocate(1))
            return false;
        rafSamples[0] = pxGraph->SampleAt(pxGraph->GetXStart());
        return true;
    }
    if (pxGraph->GetPointCount() == 4)
    {
        if (!rafSamples.Allocate(2))
            return false;
        rafSamples[0] = pxGraph->SampleAt(pxGraph->GetXStart());
        rafSamples[1] = pxGraph->SampleAt(pxGraph->GetXEnd());
        return true;
    }
    if (!rafSamples.Allocate(pxGraph->GetSampleCount()))
        return false;
    for (u32 i = 0; i < pxGraph->GetSampleCount(); ++i)
        rafSamples[i] = pxGraph->GetSamples()[i];
    return true;
}

void Orvan_ServerNode_LiftSpline::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    const bool bReading = rxRecord.IsReading();
    Record xSpline;
    LendTo(xSpline.xSpline);
    xSpline.uFlags = m_uLiftSplineFlags;
    xSpline.fDuration = m_fDuration;
    xSpline.fSecondTime = m_fSecondTime;
    // The failure does not return here, because LendTo has moved the point arrays into xSpline and
    // TakeBack must still run to return them.
    if (!bReading && !SamplesToWrite(m_pxSpeedGraph, xSpline.xGraph.afSamples))
        rxRecord.Fail("no memory for its graph");
    DescribeLiftSpline(rxRecord, xSpline);
    TakeBack(xSpline.xSpline, rxRecord);
    if (!bReading || !rxRecord.Ok() || xSpline.iVersion > 1)
        return;

    // A graph without samples cannot be evaluated: the spline keeps the
    // graph it has, the default one for a spline made from its record.
    const Orvan_RecordArray<float>& afSamples = xSpline.xGraph.afSamples;
    Orvan_Graph<float>* pxGraph = nullptr;
    if (!afSamples.Empty())
    {
        Orvan_ResourceScope xScope(RESOURCE_TYPE);
        // Built before the lift fields are set, so that running out of memory leaves the old
        // flags, times and graph together. The base spline's part has been taken back by then.
        pxGraph = GraphFromSamples(afSamples, rxRecord);
        if (!pxGraph)
            return;
    }
    m_uLiftSplineFlags = xSpline.uFlags;
    m_fDuration = xSpline.fDuration;
    m_fSecondTime = xSpline.fSecondTime;
    // Null when the block had no samples, which SetSpeedGraph ignores.
    SetSpeedGraph(pxGraph);
}

Orvan_Graph<float>* Orvan_ServerNode_LiftSpline::GraphFromSamples(const Orvan_RecordArray<float>& afSamples,
                                                                  Orvan_RecordCodec& rxRecord)
{
    if (afSamples.Empty())
        return nullptr;
    Orvan_Graph<float>* pxGraph = new (std::nothrow) Orvan_Graph<float>;
    float* pfSamples = new (std::nothrow) float[afSamples.Size()];
    // Either allocation may have failed alone; deleting the null one does nothing.
    if (!pxGraph || !pfSamples)
    {
        delete pxGraph;
        delete[] pfSamples;
        rxRecord.Fail("no memory for its graph");
        return nullptr;
    }
    for (u32 i = 0; i < afSamples.Size(); ++i)
        pfSamples[i] = afSamples[i];
    // The graph takes over the array, so it is not deleted here.
    pxGraph->TakeSamples(pfSamples, afSamples.Size());
    return pxGraph;
}

float Orvan_ServerNode_LiftSpline::IntegrateGraph(const Orvan_Graph<float>& rxGraph, float fX)
{
    const u32 uCount = rxGraph.GetSampleCount();
    const float* s = rxGraph.GetSamples();
    const float a = rxGraph.GetXStart();
    if (uCount == 0)
        return 0.0f;
    // One sample is a constant with no end to its range: the integral keeps growing with fX, while
    // with more samples it stops at the last one.
    if (uCount == 1)
        return (fX - a) * s[0];
    const float fIntervals = static_cast<float>(uCount - 1);
    const float h = (rxGraph.GetXEnd() - a) / fIntervals;
    float v = 0.0f;
    for (u32 k = 1; k < uCount; ++k)
    {
        const float fXk = a + h * static_cast<float>(k);
        // Whole intervals add their trapezoid, the mean of both ends times h.
        if (fXk <= fX)
        {
            v += 0.5f * (s[k - 1] + s[k]) * h;
            continue;
        }
        const float w = fX - (a + h * static_cast<float>(k - 1));
        // The part interval adds w times the graph's value at its middle, with fIntervals standing
        // for 1 / h, so the graph's x range must be 1 wide. Samples 1 and 3 with fX 0.5 give 0.5 *
        // (1 + 0.5 * 1 * 2 * 0.5) = 0.75. An fX before the start makes w negative and extends the
        // first interval backwards.
        v += w * (s[k - 1] + 0.5f * fIntervals * (s[k] - s[k - 1]) * w);
        break;
    }
    return v;
}

float Orvan_ServerNode_LiftSpline::GetProportionFromTime(float fTime) const
{
    const float T = m_fDuration;
    // Written as a negated test so that a NaN duration is turned away along with zero and negative
    // ones.
    if (!(T > 0.0f) || !m_pxSpeedGraph)
        return 0.0f;
    // The graph runs over normalised time, so its integral must be multiplied by T again to be a
    // distance. At a constant speed of 1.75 with T 4, 2 seconds give x 0.5, v 0.875 and a distance
    // of 3.5, half of a length of 7.
    const float x = fTime / T;
    const float v = (m_uLiftSplineFlags & FLAG_DISTANCE_GRAPH) ? m_pxSpeedGraph->SampleAt(x)
                                                               : IntegrateGraph(*m_pxSpeedGraph, x);
    const float L = GetLength();
    // A spline of no length has only its start.
    return L > 0.0f ? T * v / L : 0.0f;
}

float Orvan_ServerNode_LiftSpline::GetPositionFromTime(float fTime, Orvan_Vector_3& rxPosition,
                                                       Orvan_Quat* pxOrientation) const
{
    // The proportion may lie outside 0 to 1; GetPositionFromProportion clamps it.
    GetPositionFromProportion(GetProportionFromTime(fTime), rxPosition, pxOrientation);
    // A duration of 4 and a time of 5 leave 1 second over.
    const float T = m_fDuration > 0.0f ? m_fDuration : 0.0f;
    return fTime > T ? fTime - T : 0.0f;
}
