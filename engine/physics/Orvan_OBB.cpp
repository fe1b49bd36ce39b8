/*
 * Builds oriented boxes from axis-aligned ones and tests two for overlap by looking for an axis
 * that separates them. A candidate axis gives each box an interval, its projected centre plus or
 * minus its projected half extents, and the first axis with a gap between the intervals settles
 * the test. The boxes meet when no axis has one.
 */
#include "engine/physics/Orvan_OBB.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
Orvan_AVector3 HalfExtentsOf(const Orvan_Bounding_Box& b)
{
    return {(b.fMaxX - b.fMinX) * 0.5f, (b.fMaxY - b.fMinY) * 0.5f, (b.fMaxZ - b.fMinZ) * 0.5f};
}

Orvan_AVector3 CentreOf(const Orvan_Bounding_Box& b)
{
    return {(b.fMinX + b.fMaxX) * 0.5f, (b.fMinY + b.fMaxY) * 0.5f, (b.fMinZ + b.fMaxZ) * 0.5f};
}

// True when the axis separates the boxes. Axes are not normalised: both
// sides of the comparison scale alike.
bool Separates(const Orvan_AVector3& L, const Orvan_OBB& A, const Orvan_OBB& B)
{
    // The cross product of nearly parallel edges is too short to give a usable direction, so it
    // separates nothing. For unit axes the limit is a length of 0.1, an angle of about 5.7
    // degrees.
    if (L.MagnitudeSquared() < 0.01f)
        return false;
    const float cA = L * A.m_xCentre;
    const float rA = std::fabs(L * A.m_xOrientation.GetColumn1()) * A.m_xHalfExtents.x +
                     std::fabs(L * A.m_xOrientation.GetColumn2()) * A.m_xHalfExtents.y +
                     std::fabs(L * A.m_xOrientation.GetColumn3()) * A.m_xHalfExtents.z;
    const float cB = L * B.m_xCentre;
    const float rB = std::fabs(L * B.m_xOrientation.GetColumn1()) * B.m_xHalfExtents.x +
                     std::fabs(L * B.m_xOrientation.GetColumn2()) * B.m_xHalfExtents.y +
                     std::fabs(L * B.m_xOrientation.GetColumn3()) * B.m_xHalfExtents.z;
    return cA + rA < cB - rB || cA - rA > cB + rB;
}
} // namespace

// The box need not be centred on the body's origin, so its centre is turned before the position is
// added.
Orvan_OBB::Orvan_OBB(const Orvan_Bounding_Box& xBox, const Orvan_AVector3& xPosition,
                     const Orvan_AMatrix3x3& xOrientation)
    : m_xHalfExtents(HalfExtentsOf(xBox)), m_xCentre(xPosition + CentreOf(xBox) * xOrientation),
      m_xOrientation(xOrientation)
{
}

Orvan_OBB::Orvan_OBB(const Orvan_Bounding_Box& xBox, const Orvan_AVector3& xPosition)
    : m_xHalfExtents(HalfExtentsOf(xBox)), m_xCentre(xPosition + CentreOf(xBox))
{
    m_xOrientation.Identity();
}

bool Orvan_OBB::Intersects(const Orvan_OBB& B) const
{
    const Orvan_AVector3 a[3] = {m_xOrientation.GetColumn1(), m_xOrientation.GetColumn2(),
                                 m_xOrientation.GetColumn3()};
    const Orvan_AVector3 b[3] = {B.m_xOrientation.GetColumn1(), B.m_xOrientation.GetColumn2(),
                                 B.m_xOrientation.GetColumn3()};
    for (const Orvan_AVector3& L : a)
        if (Separates(L, *this, B))
            return false;
    for (const Orvan_AVector3& L : b)
        if (Separates(L, *this, B))
            return false;
    // Two boxes can pass edge to edge with no face axis between them; crossing each pair of edges
    // finds those gaps.
    for (const Orvan_AVector3& Ai : a)
        for (const Orvan_AVector3& Bj : b)
            if (Separates(Ai ^ Bj, *this, B))
                return false;
    return true;
}
