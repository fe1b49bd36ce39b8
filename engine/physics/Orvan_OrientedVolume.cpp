#include "engine/physics/Orvan_OrientedVolume.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
Orvan_Vector_3 Cross(const Orvan_Vector_3& a, const Orvan_Vector_3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
} // namespace

bool Orvan_OrientedVolume::Contains(const Orvan_Vector_3& xPoint) const
{
    const Orvan_Bounding_Box& b = m_xBox;
    Orvan_Vector_3 p = xPoint;
    if (m_xRotation.w != 1.0f)
    {
        // Into the box's frame: the inverse rotation about the centre.
        const Orvan_Vector_3 c = {(b.fMinX + b.fMaxX) * 0.5f, (b.fMinY + b.fMaxY) * 0.5f,
                                  (b.fMinZ + b.fMaxZ) * 0.5f};
        const Orvan_Vector_3 v = xPoint - c;
        const Orvan_Vector_3 u = {-m_xRotation.x, -m_xRotation.y, -m_xRotation.z};
        const Orvan_Vector_3 t = Cross(u, v) * 2.0f;
        p = c + v + t * m_xRotation.w + Cross(u, t);
    }
    return p.x >= b.fMinX && p.x <= b.fMaxX && p.y >= b.fMinY && p.y <= b.fMaxY && p.z >= b.fMinZ &&
           p.z <= b.fMaxZ;
}

void Orvan_OrientedVolume::ReadFromBuffer(const char* pcAt)
{
    float* apf[10] = {&m_xBox.fMinX, &m_xBox.fMaxX, &m_xBox.fMinY, &m_xBox.fMaxY, &m_xBox.fMinZ,
                      &m_xBox.fMaxZ, &m_xRotation.x, &m_xRotation.y, &m_xRotation.z, &m_xRotation.w};
    for (int i = 0; i < 10; ++i)
        *apf[i] = Orvan_BE_ReadF32(pcAt + 4 * i);
}

void Orvan_OrientedVolume::WriteToBuffer(char* pcAt) const
{
    const float af[10] = {m_xBox.fMinX, m_xBox.fMaxX, m_xBox.fMinY, m_xBox.fMaxY, m_xBox.fMinZ,
                          m_xBox.fMaxZ, m_xRotation.x, m_xRotation.y, m_xRotation.z, m_xRotation.w};
    for (int i = 0; i < 10; ++i)
        Orvan_BE_WriteF32(pcAt + 4 * i, af[i]);
}
