/*
 * Does the larger work for two 3x3 matrix classes that keep the same elements in opposite orders:
 * products, comparison within a tolerance, conversion between the two, transposition and making an
 * orientation orthonormal again. The row-stored product applies its right operand first and the
 * column-stored one its left, so code moved from one class to the other must swap the operands.
 */
#include "engine/core/Orvan_Matrix_3x3.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <utility>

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
        // Written as a negated test so that a NaN difference, which fails every comparison, counts
        // as unequal.
        if (!(fDiff < fTolerance && -fDiff < fTolerance))
            return false;
    }
    return true;
}

void Orvan_AMatrix3x3::FromMat3(const Orvan_Matrix_3x3& xSource)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m[3 * c + r] = xSource.m[3 * r + c];
}

Orvan_Matrix_3x3 Orvan_AMatrix3x3::ToMat3() const
{
    Orvan_Matrix_3x3 xOut;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            xOut.m[3 * r + c] = m[3 * c + r];
    return xOut;
}

void Orvan_AMatrix3x3::Transpose()
{
    std::swap(m[1], m[3]);
    std::swap(m[2], m[6]);
    std::swap(m[5], m[7]);
}

void Orvan_AMatrix3x3::Orthogonalise()
{
    Orvan_AVector3 c2 = GetColumn2();
    c2.Normalise();
    Orvan_AVector3 c3 = GetColumn3();
    // Removes from c3 its part along c2, which needs c2 at unit length; column 1 is then rebuilt
    // from the two and its old value ignored.
    c3 -= c2 * (c3 * c2);
    c3.Normalise();
    SetColumn1(c2 ^ c3);
    SetColumn2(c2);
    SetColumn3(c3);
}

Orvan_AMatrix3x3 operator*(const Orvan_AMatrix3x3& a, const Orvan_AMatrix3x3& b)
{
    Orvan_AMatrix3x3 xResult;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            xResult.m[3 * c + r] = (b.m[r] * a.m[3 * c] + b.m[3 + r] * a.m[3 * c + 1]) + b.m[6 + r] * a.m[3 * c + 2];
    return xResult;
}
