#pragma once
// 3x3 matrices stored by rows: element 3i + j is row i, column j. A matrix
// transforms column vectors (rows times the vector). An orientation holds
// its right axis in column 0, up in column 1 and forward in column 2.
#include "engine/core/Orvan_Vector.h"

class Orvan_Matrix_3x3
{
public:
    Orvan_Matrix_3x3() = default;
    constexpr Orvan_Matrix_3x3(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8)
        : m{a0, a1, a2, a3, a4, a5, a6, a7, a8}
    {
    }

    float& operator[](int i) { return m[i]; }
    float operator[](int i) const { return m[i]; }

    Orvan_Vector_3 operator*(const Orvan_Vector_3& v) const
    {
        return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                m[6] * v.x + m[7] * v.y + m[8] * v.z};
    }
    // The transpose times v (the inverse of a rotation).
    Orvan_Vector_3 ApplyTranspose(const Orvan_Vector_3& v) const
    {
        return {m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                m[2] * v.x + m[5] * v.y + m[8] * v.z};
    }
    Orvan_Matrix_3x3 operator*(const Orvan_Matrix_3x3& o) const;

    Orvan_Vector_3 GetColumn(int i) const { return {m[i], m[3 + i], m[6 + i]}; }
    void SetColumn(int i, const Orvan_Vector_3& v)
    {
        m[i] = v.x;
        m[3 + i] = v.y;
        m[6 + i] = v.z;
    }
    Orvan_Vector_3 GetRight() const { return GetColumn(0); }
    Orvan_Vector_3 GetUp() const { return GetColumn(1); }
    Orvan_Vector_3 GetForward() const { return GetColumn(2); }

    // True when every element differs from the other's by less than fTolerance.
    bool ApproximatelyEquals(const Orvan_Matrix_3x3& xOther, float fTolerance) const;

    float m[9];
};

// The aligned form: holds the transpose of the matrix it is made from, so
// its rows are the source's columns.
class alignas(16) Orvan_AMatrix3x3
{
public:
    Orvan_AMatrix3x3() = default;
    constexpr Orvan_AMatrix3x3(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8)
        : m{a0, a1, a2, a3, a4, a5, a6, a7, a8}
    {
    }
    explicit Orvan_AMatrix3x3(const Orvan_Matrix_3x3& xSource);

    // The dot products of v with the stored rows 0, 1 and 2.
    Orvan_AVector3 ApplyTranspose(const Orvan_AVector3& v) const
    {
        return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
                m[6] * v.x + m[7] * v.y + m[8] * v.z};
    }

    float m[9];
};

class alignas(16) Orvan_AMatrix4x4
{
public:
    Orvan_AMatrix4x4() = default;
    float m[16];
};
