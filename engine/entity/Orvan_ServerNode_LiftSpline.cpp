#include "engine/entity/Orvan_ServerNode_LiftSpline.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/files/Orvan_Chunk_StreamReader.h"

#include <new>
#include <vector>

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
} // namespace

Orvan_ServerNode_LiftSpline::Orvan_ServerNode_LiftSpline(unsigned int uGUID) : Orvan_ServerNode_Spline(uGUID)
{
    SetClassification(CLASSIFICATION);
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
                                                                                const char*& rpcBuffer)
{
    Orvan_ServerNode_LiftSpline* pxSpline = new (std::nothrow) Orvan_ServerNode_LiftSpline(uGUID);
    ReadRecord(pxSpline, rpcBuffer);
    return pxSpline;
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
    if (!pxGraph || pxGraph == m_pxSpeedGraph)
        return;
    delete m_pxSpeedGraph;
    m_pxSpeedGraph = pxGraph;
}

// --- Records ----------------------------------------------------------------------

Orvan_Graph<float>* Orvan_ServerNode_LiftSpline::ReadGraphBlock(Orvan_Chunk_StreamReader& rxReader)
{
    u32 uVersion = 0;
    rxReader >> uVersion;
    if (uVersion >= GRAPH_IGNORED_WORD)
    {
        u32 uIgnored = 0;
        rxReader >> uIgnored;
    }
    else
    {
        u32 uPoints = uVersion;
        if (uVersion >= GRAPH_POINTS)
            rxReader >> uPoints;
        u64 uSkip = static_cast<u64>(uPoints) * LEGACY_POINT_BYTES;
        if (uVersion == GRAPH_POINTS_AND_EXTRA)
            uSkip += LEGACY_EXTRA_BYTES;
        if (rxReader.Ok())
            rxReader.Skip(uSkip);
    }
    u32 uSamples = 0;
    rxReader >> uSamples;
    std::vector<float> xSamples;
    xSamples.reserve(uSamples < 1024 ? uSamples : 1024);
    for (u32 i = 0; i < uSamples && rxReader.Ok(); ++i)
    {
        float f = 0.0f;
        rxReader >> f;
        xSamples.push_back(f);
    }
    if (!rxReader.Ok())
        return nullptr;

    Orvan_Graph<float>* pxGraph = new (std::nothrow) Orvan_Graph<float>;
    float* pfSamples = xSamples.empty() ? nullptr : new (std::nothrow) float[xSamples.size()];
    if (!pxGraph || (!pfSamples && !xSamples.empty()))
    {
        delete pxGraph;
        delete[] pfSamples;
        return nullptr;
    }
    for (size_t i = 0; i < xSamples.size(); ++i)
        pfSamples[i] = xSamples[i];
    pxGraph->TakeSamples(pfSamples, static_cast<u32>(xSamples.size()));
    return pxGraph;
}

void Orvan_ServerNode_LiftSpline::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_Chunk_StreamReader xReader(rxStream);
    i32 iVersion = 0;
    xReader >> iVersion;
    if (!xReader.Ok() || !ReadSpline(xReader))
    {
        m_bRecordBroken = true;
        return;
    }
    if (iVersion > 1)
        return;

    u32 uFlags = 0;
    xReader >> uFlags;
    Orvan_ResourceAllocator::PushResource(RESOURCE_TYPE);
    Orvan_Graph<float>* pxGraph = xReader.Ok() ? ReadGraphBlock(xReader) : nullptr;
    Orvan_ResourceAllocator::PopResource();
    float fDuration = 0.0f;
    float fSecondTime = m_fSecondTime;
    xReader >> fDuration;
    if (iVersion >= 1)
        xReader >> fSecondTime;
    else
    {
        u32 uPairs = 0;
        xReader >> uPairs;
        if (xReader.Ok())
            xReader.Skip(static_cast<u64>(uPairs) * DROPPED_PAIR_BYTES);
    }
    if (!pxGraph || !xReader.Ok())
    {
        delete pxGraph;
        m_bRecordBroken = true;
        return;
    }
    m_uLiftSplineFlags = uFlags;
    m_fDuration = fDuration;
    m_fSecondTime = fSecondTime;
    // A graph without samples cannot be evaluated: the spline keeps the
    // graph it has, the default one for a spline made from its record.
    if (pxGraph->GetSampleCount() == 0)
    {
        delete pxGraph;
        return;
    }
    SetSpeedGraph(pxGraph);
}

void Orvan_ServerNode_LiftSpline::WriteGraphBlock(Orvan_Chunk_Stream& rxStream, const Orvan_Graph<float>* pxGraph)
{
    rxStream << static_cast<unsigned int>(GRAPH_VERSION) << 1u;
    if (!pxGraph || pxGraph->GetSampleCount() == 0)
    {
        rxStream << 0u;
        return;
    }
    if (pxGraph->IsConstant())
    {
        rxStream << 1u << pxGraph->SampleAt(pxGraph->GetXStart());
        return;
    }
    if (pxGraph->GetPointCount() == 4)
    {
        rxStream << 2u << pxGraph->SampleAt(pxGraph->GetXStart()) << pxGraph->SampleAt(pxGraph->GetXEnd());
        return;
    }
    rxStream << static_cast<unsigned int>(pxGraph->GetSampleCount());
    for (u32 i = 0; i < pxGraph->GetSampleCount(); ++i)
        rxStream << pxGraph->GetSamples()[i];
}

void Orvan_ServerNode_LiftSpline::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << static_cast<int>(CHUNK_VERSION);
    Orvan_ServerNode_Spline::WriteToChunkStream(rxStream);
    rxStream << static_cast<unsigned int>(m_uLiftSplineFlags);
    WriteGraphBlock(rxStream, m_pxSpeedGraph);
    rxStream << m_fDuration << m_fSecondTime;
}

// --- Time on the spline -------------------------------------------------------------

float Orvan_ServerNode_LiftSpline::IntegrateGraph(const Orvan_Graph<float>& rxGraph, float fX)
{
    const u32 uCount = rxGraph.GetSampleCount();
    const float* s = rxGraph.GetSamples();
    const float a = rxGraph.GetXStart();
    if (uCount == 0)
        return 0.0f;
    if (uCount == 1)
        return (fX - a) * s[0];
    const float fIntervals = static_cast<float>(uCount - 1);
    const float h = (rxGraph.GetXEnd() - a) / fIntervals;
    float v = 0.0f;
    for (u32 k = 1; k < uCount; ++k)
    {
        const float fXk = a + h * static_cast<float>(k);
        if (fXk <= fX)
        {
            v += 0.5f * (s[k - 1] + s[k]) * h;
            continue;
        }
        const float w = fX - (a + h * static_cast<float>(k - 1));
        v += w * (s[k - 1] + 0.5f * fIntervals * (s[k] - s[k - 1]) * w);
        break;
    }
    return v;
}

float Orvan_ServerNode_LiftSpline::GetProportionFromTime(float fTime) const
{
    const float T = m_fDuration;
    if (!(T > 0.0f) || !m_pxSpeedGraph)
        return 0.0f;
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
    GetPositionFromProportion(GetProportionFromTime(fTime), rxPosition, pxOrientation);
    const float T = m_fDuration > 0.0f ? m_fDuration : 0.0f;
    return fTime > T ? fTime - T : 0.0f;
}
