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

    // The heading of an orientation: atan2 of the forward column's x and z
    // (0 when both are 0).
    float Heading() const { return (m[2] == 0.0f && m[8] == 0.0f) ? 0.0f : std::atan2(m[2], m[8]); }

    // True when every element differs from the other's by less than fTolerance.
    bool ApproximatelyEquals(const Orvan_Matrix_3x3& xOther, float fTolerance) const;

    float m[9];
};

// The physics code's matrix, stored column by column: element (r, c) at
// 3c + r, so the same nine floats as the row-stored matrix it is made from.
// As an orientation its columns are the local axes in world space.
class alignas(16) Orvan_AMatrix3x3
{
public:
    Orvan_AMatrix3x3() = default;
    constexpr Orvan_AMatrix3x3(float a0, float a1, float a2, float a3, float a4, float a5, float a6, float a7, float a8)
        : m{a0, a1, a2, a3, a4, a5, a6, a7, a8}
    {
    }
    explicit Orvan_AMatrix3x3(const Orvan_Matrix_3x3& xSource) { FromMat3(xSource); }
    void FromMat3(const Orvan_Matrix_3x3& xSource);
    // The same matrix in row-stored form.
    Orvan_Matrix_3x3 ToMat3() const;

    void Identity()
    {
        m[0] = m[4] = m[8] = 1.0f;
        m[1] = m[2] = m[3] = m[5] = m[6] = m[7] = 0.0f;
    }
    void Transpose();

    Orvan_AVector3 GetColumn1() const { return {m[0], m[1], m[2]}; }
    Orvan_AVector3 GetColumn2() const { return {m[3], m[4], m[5]}; }
    Orvan_AVector3 GetColumn3() const { return {m[6], m[7], m[8]}; }
    void SetColumn1(const Orvan_AVector3& v) { m[0] = v.x, m[1] = v.y, m[2] = v.z; }
    void SetColumn2(const Orvan_AVector3& v) { m[3] = v.x, m[4] = v.y, m[5] = v.z; }
    void SetColumn3(const Orvan_AVector3& v) { m[6] = v.x, m[7] = v.y, m[8] = v.z; }

    // The cross-product matrix of v: applied to w it gives v x w.
    void Tilde(const Orvan_AVector3& v)
    {
        m[0] = 0.0f, m[1] = v.z, m[2] = -v.y;
        m[3] = -v.z, m[4] = 0.0f, m[5] = v.x;
        m[6] = v.y, m[7] = -v.x, m[8] = 0.0f;
    }
    void Add(const Orvan_AMatrix3x3& o)
    {
        for (int i = 0; i < 9; ++i)
            m[i] += o.m[i];
    }
    // Orthonormal again, keeping the direction of column 2 and the plane of
    // columns 2 and 3.
    void Orthogonalise();

    // The transpose times v: a world direction into the local frame.
    Orvan_AVector3 ApplyTranspose(const Orvan_AVector3& v) const
    {
        return {(m[0] * v.x + m[1] * v.y) + m[2] * v.z, (m[3] * v.x + m[4] * v.y) + m[5] * v.z,
                (m[6] * v.x + m[7] * v.y) + m[8] * v.z};
    }

    float m[9];
};

// The matrix times v: a local direction into the world frame.
inline Orvan_AVector3 operator*(const Orvan_AVector3& v, const Orvan_AMatrix3x3& M)
{
    return {(v.x * M.m[0] + v.y * M.m[3]) + v.z * M.m[6], (v.x * M.m[1] + v.y * M.m[4]) + v.z * M.m[7],
            (v.x * M.m[2] + v.y * M.m[5]) + v.z * M.m[8]};
}

// b times a: the left operand is applied first, so v * (a * b) is (v * a) * b.
Orvan_AMatrix3x3 operator*(const Orvan_AMatrix3x3& a, const Orvan_AMatrix3x3& b);

class alignas(16) Orvan_AMatrix4x4
{
public:
    Orvan_AMatrix4x4() = default;
    float m[16];
};
