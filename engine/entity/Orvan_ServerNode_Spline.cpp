/*
 * Finds a position and orientation at a distance along a path of points, and reads and writes that
 * path. For N points there are N - 2 orientations and N - 1 cumulative distances, and the queries
 * use the N - 3 segments between the first N - 2 distances. A record borrows the arrays by
 * swapping them out and back, after which CheckPath decides whether the path can be evaluated.
 * Without a usable path the queries give its first station.
 */
#include "engine/entity/Orvan_ServerNode_Spline.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResourceAllocator.h"
#include "engine/cutscene/Orvan_Cutscene_Track.h"
#include "engine/entity/Orvan_EntityRecord.h"
#include "engine/entity/Orvan_Message.h"

#include <algorithm>
#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// N - k items of a spline of N points; none when that is below 0.
u32 Items(i32 iPoints, i32 iLess) { return iPoints > iLess ? static_cast<u32>(iPoints - iLess) : 0; }
} // namespace

Orvan_ServerNode_Spline::Orvan_ServerNode_Spline(unsigned int uGUID) : Orvan_ServerEntity_Node(uGUID)
{
    SetClassification(CLASSIFICATION);
}

Orvan_ServerNode_Spline::~Orvan_ServerNode_Spline()
{
    // Cleared here by hand because the members' own destructors run after the scope has ended.
    Orvan_ResourceScope xScope(RESOURCE_TYPE);
    m_afDistances.Clear();
    m_axOrientations.Clear();
    m_axPoints.Clear();
}

Orvan_ServerNode_Spline* Orvan_ServerNode_Spline::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    return Orvan_EntityRecord::Create<Orvan_ServerNode_Spline>(uGUID, rxRecord);
}

// A null message matches neither type and goes on to the node's handler.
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

void Orvan_ServerNode_Spline::DescribeSpline(Orvan_RecordCodec& rxRecord, Record& rxSpline)
{
    rxSpline.iVersion = rxRecord.Version(rxSpline.iVersion);
    // For another version nothing more is read, and the caller's values stay in rxSpline.
    if (rxSpline.iVersion != 0)
        return;
    DescribeNode(rxRecord, rxSpline.xNode);
    rxRecord.U32(rxSpline.uFlags).U32(rxSpline.uFirstGUID).U32(rxSpline.uStartNode).U32(rxSpline.uEndNode);
    rxRecord.F32(rxSpline.fValue).I32(rxSpline.iPointCount);
    const i32 iPoints = rxSpline.iPointCount;
    // The calls below still run, but Items turns a negative count into 0 elements.
    if (iPoints < 0)
        rxRecord.Fail("negative point count");
    // Read aside and swapped in together, so that a record with more points
    // than the last one never lands in the old arrays.
    const bool bReading = rxRecord.IsReading();
    // Declared before the arrays, so they are destroyed while the scope is still open; after the
    // swaps they hold the old contents.
    Orvan_ResourceScope xScope(RESOURCE_TYPE);
    Orvan_RecordArray<Orvan_Quat> axOrientations;
    Orvan_RecordArray<Orvan_Vector_3> axPoints;
    Orvan_RecordArray<float> afDistances;
    // A path of 6 points has 4 orientations, 6 points and 5 distances.
    rxRecord.Elements(bReading ? axOrientations : rxSpline.axOrientations, Items(iPoints, 2), 16,
                      [](Orvan_RecordCodec& c, Orvan_Quat& q) { c.Quat(q); });
    rxRecord.Elements(bReading ? axPoints : rxSpline.axPoints, Items(iPoints, 0), 12,
                      [](Orvan_RecordCodec& c, Orvan_Vector_3& v) { c.Vector(v); });
    rxRecord.Elements(bReading ? afDistances : rxSpline.afDistances, Items(iPoints, 1), 4,
                      [](Orvan_RecordCodec& c, float& f) { c.F32(f); });
    // After a failed read the half-filled arrays are dropped and rxSpline keeps the ones it came
    // with.
    if (!bReading || !rxRecord.Ok())
        return;
    rxSpline.axOrientations.Swap(axOrientations);
    rxSpline.axPoints.Swap(axPoints);
    rxSpline.afDistances.Swap(afDistances);
}

void Orvan_ServerNode_Spline::LendTo(Record& rxSpline)
{
    Orvan_ServerEntity_Node::LendTo(rxSpline.xNode);
    rxSpline.uFlags = m_uSplineFlags;
    rxSpline.uFirstGUID = m_uFirstGUID;
    rxSpline.uStartNode = m_uStartNode;
    rxSpline.uEndNode = m_uEndNode;
    rxSpline.fValue = m_fValue;
    rxSpline.iPointCount = m_iPointCount;
    // Swapped rather than copied, so the spline has no path until TakeBack runs.
    rxSpline.axOrientations.Swap(m_axOrientations);
    rxSpline.axPoints.Swap(m_axPoints);
    rxSpline.afDistances.Swap(m_afDistances);
}

void Orvan_ServerNode_Spline::TakeBack(Record& rxSpline, const Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_Node::TakeBack(rxSpline.xNode, rxRecord);
    Orvan_ResourceScope xScope(RESOURCE_TYPE);
    // The arrays go back before the test below, since they were lent for writing and failed reads
    // as well. The count is taken only after a good read, which keeps it in step with the arrays.
    m_axOrientations.Swap(rxSpline.axOrientations);
    m_axPoints.Swap(rxSpline.axPoints);
    m_afDistances.Swap(rxSpline.afDistances);
    if (!rxRecord.IsReading() || !rxRecord.Ok())
        return;
    m_uSplineFlags = rxSpline.uFlags;
    m_uFirstGUID = rxSpline.uFirstGUID;
    m_uStartNode = rxSpline.uStartNode;
    m_uEndNode = rxSpline.uEndNode;
    m_fValue = rxSpline.fValue;
    m_iPointCount = rxSpline.iPointCount;
    CheckPath();
}

void Orvan_ServerNode_Spline::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Record xSpline;
    LendTo(xSpline);
    DescribeSpline(rxRecord, xSpline);
    TakeBack(xSpline, rxRecord);
}

void Orvan_ServerNode_Spline::CheckPath()
{
    m_bUsable = false;
    // The smallest usable path is one segment: 4 points, with distances 0 and 1 as its ends.
    if (m_iPointCount < 4)
        return;
    const size_t uLast = static_cast<size_t>(m_iPointCount) - 3;
    for (size_t i = 0; i <= uLast; ++i)
    {
        // The binary search in Evaluate needs finite distances that never fall. Equal neighbours
        // are allowed. With 6 points, distances 0 to 3 are checked; the fifth is not used by
        // Evaluate.
        if (!std::isfinite(m_afDistances[i]) || (i > 0 && m_afDistances[i] < m_afDistances[i - 1]))
            return;
    }
    m_bUsable = true;
}

// --- Queries ----------------------------------------------------------------------

float Orvan_ServerNode_Spline::GetCumulativeDistance(int i) const
{
    // -1 asks for the last distance that Evaluate uses, index 3 for 6 points. With too few points
    // the index stays negative and the result is 0.
    if (i == -1)
        i = m_iPointCount - 3;
    return i >= 0 && static_cast<size_t>(i) < m_afDistances.Size() ? m_afDistances[static_cast<size_t>(i)] : 0.0f;
}

Orvan_Quat Orvan_ServerNode_Spline::Slerp(const Orvan_Quat& xFrom, const Orvan_Quat& xTo, float fT)
{
    float fCos = xFrom.x * xTo.x + xFrom.y * xTo.y + xFrom.z * xTo.z + xFrom.w * xTo.w;
    bool bNegate = false;
    // A quaternion and its negative are the same rotation, so a cosine of -0.5 becomes 0.5 and the
    // target's weight changes sign below, which takes the shorter way round.
    if (fCos <= 0.0f)
    {
        fCos = -fCos;
        bNegate = true;
    }
    float fFrom, fTo;
    // For nearly equal rotations the sine nears 0 and the division would lose its precision, so
    // the weights become linear.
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
    // Linear weights shorten the result, so it is brought back to unit length; a zero quaternion
    // is left as it is to avoid dividing by 0.
    const float fSquared = xOut.x * xOut.x + xOut.y * xOut.y + xOut.z * xOut.z + xOut.w * xOut.w;
    if (fSquared != 0.0f)
    {
        // A reciprocal square root refined by one Newton step.
        const float fEstimate = 1.0f / std::sqrt(fSquared);
        // For a squared length of 4 the estimate is 0.5, the factor 0.5 * (3 - 4 * 0.25) is 1, and
        // the length comes out as 2.
        const float fReciprocal = fEstimate * 0.5f * (3.0f - fSquared * fEstimate * fEstimate);
        const float fLength = 1.0f / fReciprocal;
        xOut = {xOut.x / fLength, xOut.y / fLength, xOut.z / fLength, xOut.w / fLength};
    }
    return xOut;
}

void Orvan_ServerNode_Spline::FirstStation(Orvan_Vector_3& rxPosition, Orvan_Quat* pxOrientation) const
{
    // Orientation 0 belongs to point 1, as there is no orientation for the first and last points.
    if (m_axPoints.Size() >= 2)
        rxPosition = m_axPoints[1];
    else if (!m_axPoints.Empty())
        rxPosition = m_axPoints[0];
    else
        rxPosition = {0.0f, 0.0f, 0.0f};
    if (pxOrientation)
        *pxOrientation = m_axOrientations.Empty() ? Orvan_Quat(0.0f, 0.0f, 0.0f, 1.0f) : m_axOrientations[0];
}

float Orvan_ServerNode_Spline::Evaluate(float fDistance, Orvan_Vector_3& rxPosition, Orvan_Quat* pxOrientation) const
{
    if (!m_bUsable)
    {
        FirstStation(rxPosition, pxOrientation);
        return 0.0f;
    }
    const size_t uLast = static_cast<size_t>(m_iPointCount) - 3;
    const float* pfDistance = m_afDistances.Data();
    float d = fDistance;
    // The negated test also sends a NaN distance to the start.
    if (!(d > pfDistance[0]))
        d = pfDistance[0];
    else if (d > pfDistance[uLast])
        d = pfDistance[uLast];

    // The first segment i whose end distance i + 1 reaches d.
    const size_t i = static_cast<size_t>(std::lower_bound(pfDistance + 1, pfDistance + uLast + 1, d) - pfDistance) - 1;
    // With distances 0, 5, 5, 12, a d of 8 gives i = 2 and fT = 3 / 7, while a d of 5 gives i = 0
    // and fT = 1, so the empty segment is passed over. The clamp keeps i at N - 4 or below.
    const float fSegment = pfDistance[i + 1] - pfDistance[i];
    float fT = 0.0f;
    // Happens only in segment 0 with d at the first distance; in later segments the search has
    // already passed a distance below d, so the length is above 0.
    if (fSegment <= 0.0f || d <= pfDistance[i])
    {
        if (pxOrientation)
            *pxOrientation = m_axOrientations[i];
    }
    else
    {
        fT = (d - pfDistance[i]) / fSegment;
        if (pxOrientation)
            *pxOrientation = Slerp(m_axOrientations[i], m_axOrientations[i + 1], fT);
    }
    // As i is at most N - 4, at least four points follow from this address.
    SmoothTrackPosition(&m_axPoints[i], fT, &rxPosition);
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
    // A proportion of 1.3 counts as 1, so a lift that has run past its spline is held at the end.
    Evaluate(p * GetLength(), rxPosition, pxOrientation);
}
