#include "engine/entity/Orvan_ServerNode_Spline.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/cutscene/Orvan_Cutscene_Track.h"
#include "engine/entity/Orvan_Message.h"
#include "engine/files/Orvan_Chunk_StreamReader.h"

#include <algorithm>
#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Reads n values one by one, so that a count the stream cannot back costs
// no more than the values it holds.
template <class T> bool ReadValues(Orvan_Chunk_StreamReader& rxReader, i64 iCount, std::vector<T>& rxOut)
{
    rxOut.clear();
    rxOut.reserve(static_cast<size_t>(iCount < 1024 ? (iCount > 0 ? iCount : 0) : 1024));
    for (i64 i = 0; i < iCount; ++i)
    {
        T xValue{};
        rxReader >> xValue;
        if (!rxReader.Ok())
            return false;
        rxOut.push_back(xValue);
    }
    return true;
}
} // namespace

Orvan_ServerNode_Spline::Orvan_ServerNode_Spline(unsigned int uGUID) : Orvan_ServerEntity_Node(uGUID)
{
    SetClassification(CLASSIFICATION);
}

Orvan_ServerNode_Spline::~Orvan_ServerNode_Spline()
{
    Orvan_ResourceAllocator::PushResource(RESOURCE_TYPE);
    m_xDistances = {};
    m_xOrientations = {};
    m_xPoints = {};
    Orvan_ResourceAllocator::PopResource();
}

Orvan_ServerNode_Spline* Orvan_ServerNode_Spline::CreateFromChunkBuffer(unsigned int uGUID, const char*& rpcBuffer)
{
    Orvan_ServerNode_Spline* pxSpline = new (std::nothrow) Orvan_ServerNode_Spline(uGUID);
    ReadRecord(pxSpline, rpcBuffer);
    return pxSpline;
}

bool Orvan_ServerNode_Spline::HandleMessage(const Orvan_Message* pxMessage)
{
    if (pxMessage && pxMessage->uType == MSG_UNBAR)
    {
        m_uSplineFlags &= ~FLAG_BARRED;
        return true;
    }
    if (pxMessage && pxMessage->uType == MSG_BAR)
    {
        m_uSplineFlags |= FLAG_BARRED;
        return true;
    }
    return Orvan_ServerEntity_Node::HandleMessage(pxMessage);
}

bool Orvan_ServerNode_Spline::IsBaseOrDerivativeOf(unsigned short uClassification) const
{
    return uClassification == CLASSIFICATION || Orvan_ServerEntity_Node::IsBaseOrDerivativeOf(uClassification);
}

// --- Records ----------------------------------------------------------------------

bool Orvan_ServerNode_Spline::ReadSpline(Orvan_Chunk_StreamReader& rxReader)
{
    i32 iVersion = 0;
    rxReader >> iVersion;
    if (!rxReader.Ok())
        return false;
    if (iVersion != 0)
        return true;
    if (!ReadNode(rxReader))
        return false;

    u32 uFlags = 0, uFirst = 0, uStart = 0, uEnd = 0;
    float fValue = 0.0f;
    i32 iPoints = 0;
    rxReader >> uFlags >> uFirst >> uStart >> uEnd >> fValue >> iPoints;
    if (!rxReader.Ok() || iPoints < 0)
        return false;

    // Built aside and swapped in, so that a record with more points than the
    // last one never lands in the old arrays.
    Orvan_ResourceAllocator::PushResource(RESOURCE_TYPE);
    std::vector<Orvan_Quat> xOrientations;
    std::vector<Orvan_Vector_3> xPoints;
    std::vector<float> xDistances;
    const i64 iN = iPoints;
    const bool bRead = ReadValues(rxReader, iN - 2, xOrientations) && ReadValues(rxReader, iN, xPoints) &&
                       ReadValues(rxReader, iN - 1, xDistances);
    if (bRead)
    {
        m_xOrientations.swap(xOrientations);
        m_xPoints.swap(xPoints);
        m_xDistances.swap(xDistances);
    }
    Orvan_ResourceAllocator::PopResource();
    if (!bRead)
        return false;

    m_uSplineFlags = uFlags;
    m_uFirstGUID = uFirst;
    m_uStartNode = uStart;
    m_uEndNode = uEnd;
    m_fValue = fValue;
    m_iPointCount = iPoints;
    CheckPath();
    return true;
}

void Orvan_ServerNode_Spline::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_Chunk_StreamReader xReader(rxStream);
    if (!ReadSpline(xReader))
        m_bRecordBroken = true;
}

void Orvan_ServerNode_Spline::WriteToChunkStream(Orvan_Chunk_Stream& rxStream) const
{
    rxStream << static_cast<int>(CHUNK_VERSION);
    Orvan_ServerEntity_Node::WriteToChunkStream(rxStream);
    rxStream << static_cast<unsigned int>(m_uSplineFlags) << static_cast<unsigned int>(m_uFirstGUID)
             << static_cast<unsigned int>(m_uStartNode) << static_cast<unsigned int>(m_uEndNode) << m_fValue
             << static_cast<int>(m_iPointCount);
    for (const Orvan_Quat& q : m_xOrientations)
        rxStream << q;
    for (const Orvan_Vector_3& v : m_xPoints)
        rxStream << v;
    for (float f : m_xDistances)
        rxStream << f;
}

void Orvan_ServerNode_Spline::CheckPath()
{
    m_bUsable = false;
    if (m_iPointCount < 4)
        return;
    const size_t uLast = static_cast<size_t>(m_iPointCount) - 3;
    for (size_t i = 0; i <= uLast; ++i)
    {
        if (!std::isfinite(m_xDistances[i]) || (i > 0 && m_xDistances[i] < m_xDistances[i - 1]))
            return;
    }
    m_bUsable = true;
}

// --- Queries ----------------------------------------------------------------------

float Orvan_ServerNode_Spline::GetCumulativeDistance(int i) const
{
    if (i == -1)
        i = m_iPointCount - 3;
    return i >= 0 && static_cast<size_t>(i) < m_xDistances.size() ? m_xDistances[static_cast<size_t>(i)] : 0.0f;
}

Orvan_Quat Orvan_ServerNode_Spline::Slerp(const Orvan_Quat& xFrom, const Orvan_Quat& xTo, float fT)
{
    float fCos = xFrom.x * xTo.x + xFrom.y * xTo.y + xFrom.z * xTo.z + xFrom.w * xTo.w;
    bool bNegate = false;
    if (fCos <= 0.0f)
    {
        fCos = -fCos;
        bNegate = true;
    }
    float fFrom, fTo;
    if (fCos < SLERP_THRESHOLD)
    {
        const float fAngle = static_cast<float>(std::acos(static_cast<double>(fCos)));
        const float fSin = std::sin(fAngle);
        fFrom = std::sin((1.0f - fT) * fAngle) / fSin;
        fTo = std::sin(fT * fAngle) / fSin;
    }
    else
    {
        fFrom = 1.0f - fT;
        fTo = fT;
    }
    if (bNegate)
        fTo = -fTo;
    Orvan_Quat xOut(xFrom.x * fFrom + xTo.x * fTo, xFrom.y * fFrom + xTo.y * fTo, xFrom.z * fFrom + xTo.z * fTo,
                    xFrom.w * fFrom + xTo.w * fTo);
    const float fSquared = xOut.x * xOut.x + xOut.y * xOut.y + xOut.z * xOut.z + xOut.w * xOut.w;
    if (fSquared != 0.0f)
    {
        // A reciprocal square root refined by one Newton step.
        const float fEstimate = 1.0f / std::sqrt(fSquared);
        const float fReciprocal = fEstimate * 0.5f * (3.0f - fSquared * fEstimate * fEstimate);
        const float fLength = 1.0f / fReciprocal;
        xOut = {xOut.x / fLength, xOut.y / fLength, xOut.z / fLength, xOut.w / fLength};
    }
    return xOut;
}

void Orvan_ServerNode_Spline::FirstStation(Orvan_Vector_3& rxPosition, Orvan_Quat* pxOrientation) const
{
    if (m_xPoints.size() >= 2)
        rxPosition = m_xPoints[1];
    else if (!m_xPoints.empty())
        rxPosition = m_xPoints[0];
    else
        rxPosition = {0.0f, 0.0f, 0.0f};
    if (pxOrientation)
        *pxOrientation = m_xOrientations.empty() ? Orvan_Quat(0.0f, 0.0f, 0.0f, 1.0f) : m_xOrientations[0];
}

float Orvan_ServerNode_Spline::Evaluate(float fDistance, Orvan_Vector_3& rxPosition, Orvan_Quat* pxOrientation) const
{
    if (!m_bUsable)
    {
        FirstStation(rxPosition, pxOrientation);
        return 0.0f;
    }
    const size_t uLast = static_cast<size_t>(m_iPointCount) - 3;
    const float* pfDistance = m_xDistances.data();
    float d = fDistance;
    if (!(d > pfDistance[0]))
        d = pfDistance[0];
    else if (d > pfDistance[uLast])
        d = pfDistance[uLast];

    // The first segment i whose end distance i + 1 reaches d.
    const size_t i = static_cast<size_t>(std::lower_bound(pfDistance + 1, pfDistance + uLast + 1, d) - pfDistance) - 1;
    const float fSegment = pfDistance[i + 1] - pfDistance[i];
    float fT = 0.0f;
    if (fSegment <= 0.0f || d <= pfDistance[i])
    {
        if (pxOrientation)
            *pxOrientation = m_xOrientations[i];
    }
    else
    {
        fT = (d - pfDistance[i]) / fSegment;
        if (pxOrientation)
            *pxOrientation = Slerp(m_xOrientations[i], m_xOrientations[i + 1], fT);
    }
    SmoothTrackPosition(&m_xPoints[i], fT, &rxPosition);
    return d;
}

float Orvan_ServerNode_Spline::GetPositionFromDistance(float fDistance, Orvan_Vector_3& rxPosition,
                                                       Orvan_Quat* pxOrientation) const
{
    return Evaluate(fDistance, rxPosition, pxOrientation);
}

void Orvan_ServerNode_Spline::GetPositionFromProportion(float fProportion, Orvan_Vector_3& rxPosition,
                                                        Orvan_Quat* pxOrientation) const
{
    // NaN counts as 0.
    const float p = fProportion > 0.0f ? (fProportion < 1.0f ? fProportion : 1.0f) : 0.0f;
    Evaluate(p * GetLength(), rxPosition, pxOrientation);
}
