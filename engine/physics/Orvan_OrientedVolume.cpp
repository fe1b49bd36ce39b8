/*
 * Tests points against a turned box by turning the point instead: it goes back into the box's own
 * frame about the centre, where the plain box test applies, and a resulting vector is turned
 * forward again.
 */
#include "engine/physics/Orvan_OrientedVolume.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// v turned by the quaternion (u, s): 2s (u x v) + 2 (u . v) u + (s^2 - |u|^2) v.
Orvan_Vector_3 Turn(const Orvan_Vector_3& u, float s, const Orvan_Vector_3& v)
{
    return u.Cross(v) * (2.0f * s) + u * (2.0f * u.Dot(v)) + v * (s * s - u.Dot(u));
}
} // namespace

Orvan_Vector_3 Orvan_OrientedVolume::ToLocal(const Orvan_Vector_3& xPoint) const
{
    const Orvan_Bounding_Box& b = m_xBox;
    const Orvan_Vector_3 c = {(b.fMinX + b.fMaxX) * 0.5f, (b.fMinY + b.fMaxY) * 0.5f, (b.fMinZ + b.fMaxZ) * 0.5f};
    // The negated vector part is the inverse turn, provided the quaternion has unit length.
    const Orvan_Vector_3 u = {-m_xRotation.x, -m_xRotation.y, -m_xRotation.z};
    return Turn(u, m_xRotation.w, xPoint - c) + c;
}

bool Orvan_OrientedVolume::Contains(const Orvan_Vector_3& xPoint) const
{
    const Orvan_Bounding_Box& b = m_xBox;
    const Orvan_Vector_3 p = m_xRotation.w == 1.0f ? xPoint : ToLocal(xPoint);
    return p.x >= b.fMinX && p.x <= b.fMaxX && p.y >= b.fMinY && p.y <= b.fMaxY && p.z >= b.fMinZ &&
           p.z <= b.fMaxZ;
}

void Orvan_OrientedVolume::CalcMinVectorIntoVolume(const Orvan_Vector_3& xPoint, Orvan_Vector_3& rxResult) const
{
    if (m_xRotation.w == 1.0f)
    {
        m_xBox.CalcMinVectorIntoBox(xPoint, rxResult);
        return;
    }
    Orvan_Vector_3 r;
    m_xBox.CalcMinVectorIntoBox(ToLocal(xPoint), r);
    // r is a displacement, so it is turned without the centre that ToLocal takes off and adds
    // back.
    rxResult = Turn({m_xRotation.x, m_xRotation.y, m_xRotation.z}, m_xRotation.w, r);
}

