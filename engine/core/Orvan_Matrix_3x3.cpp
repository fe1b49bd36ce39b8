#include "engine/core/Orvan_Matrix_3x3.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Matrix_3x3 Orvan_Matrix_3x3::operator*(const Orvan_Matrix_3x3& o) const
{
    Orvan_Matrix_3x3 xResult;
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            xResult.m[3 * i + j] = m[3 * i] * o.m[j] + m[3 * i + 1] * o.m[3 + j] + m[3 * i + 2] * o.m[6 + j];
        }
    }
    return xResult;
}

bool Orvan_Matrix_3x3::ApproximatelyEquals(const Orvan_Matrix_3x3& xOther, float fTolerance) const
{
    for (int i = 0; i < 9; ++i)
    {
        const float fDiff = m[i] - xOther.m[i];
        if (!(fDiff < fTolerance && -fDiff < fTolerance))
            return false;
    }
    return true;
}

Orvan_AMatrix3x3::Orvan_AMatrix3x3(const Orvan_Matrix_3x3& xSource)
{
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            m[3 * c + r] = xSource.m[3 * r + c];
        }
    }
}
