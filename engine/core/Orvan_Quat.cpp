/*
 * Converts rotations between quaternion, axis with angle and matrix form, and builds, blends and
 * applies them. RotationFromAToB, FromRotation and FromMatrix overwrite the object, while
 * ToRotation and both ToMatrix forms only read it. The matrix forms take unit length for granted,
 * so a quaternion whose length has drifted must be normalised by the caller first. A quaternion
 * and its negative stand for the same rotation, which Slerp uses to pick the shorter way.
 */
#include "engine/core/Orvan_Quat.h"

#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <algorithm>
#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// One body for both vector types, which need only x, y and z. The cross product and 1 + dot are
// the half-angle terms times a common factor, so normalising replaces trigonometry: the x axis
// onto the y axis gives (0, 0, 1, 1), then (0, 0, 0.707, 0.707), a quarter turn about z.
template <typename V>
void ShortestArc(Orvan_Quat& q, const V& a, const V& b)
{
    const float fDot = a.x * b.x + a.y * b.y + a.z * b.z;
    // For exactly opposite unit vectors the general form gives all zeros, which leaves no axis to
    // normalise.
    if (fDot == -1.0f)
    {
        // Opposite directions: half a turn about any perpendicular axis.
        if (std::fabs(a.y) > 0.999f)
            q = Orvan_Quat(-a.y, 0.0f, 0.0f, 0.0f);
        else
            q = Orvan_Quat(a.z, 0.0f, -a.x, 0.0f);
    }
    else
    {
        q = Orvan_Quat(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 1.0f + fDot);
    }
    const float fLengthSquared = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (fLengthSquared != 0.0f)
    {
        const float fScale = 1.0f / std::sqrt(fLengthSquared);
        q.x *= fScale;
        q.y *= fScale;
        q.z *= fScale;
        q.w *= fScale;
    }
}
} // namespace

void Orvan_Quat::RotationFromAToB(const Orvan_Vector_3& xA, const Orvan_Vector_3& xB) { ShortestArc(*this, xA, xB); }

void Orvan_Quat::RotationFromAToB(const Orvan_AVector3& xA, const Orvan_AVector3& xB) { ShortestArc(*this, xA, xB); }

// The angle comes from the sine of the half angle, so it stays within half a turn either way: 270
// degrees about z has w = -0.707 and reads back as -90 degrees about z, the same rotation.
float Orvan_Quat::ToRotation(Orvan_Vector_3& xAxis) const
{
    xAxis = Orvan_Vector_3(x, y, z);
    if (x == 0.0f && y == 0.0f && z == 0.0f)
    {
        xAxis = Orvan_Vector_3(0.0f, 1.0f, 0.0f);
        return 0.0f;
    }
    const float fSinHalf = xAxis.Length();
    if (fSinHalf != 0.0f)
        xAxis *= 1.0f / fSinHalf;
    // The angle takes the sign of w, and w of exactly 0 gives 0: callers rely
    // on it. Rounding may leave the sine just above 1.
    const float fAngle = 2.0f * std::asin(std::min(fSinHalf, 1.0f));
    if (w == 0.0f)
        return 0.0f;
    return w < 0.0f ? -fAngle : fAngle;
}

// Each braced triple is one column, so the second entry of column 1 is the m[3] of the row-by-row
// form below.
void Orvan_Quat::ToMatrix(Orvan_AMatrix3x3& xOut) const
{
    const float X2 = 2.0f * x, Y2 = 2.0f * y, Z2 = 2.0f * z;
    xOut.SetColumn1({1.0f - (y * Y2 + z * Z2), x * Y2 + w * Z2, x * Z2 - w * Y2});
    xOut.SetColumn2({x * Y2 - w * Z2, 1.0f - (x * X2 + z * Z2), y * Z2 + w * X2});
    xOut.SetColumn3({x * Z2 + w * Y2, y * Z2 - w * X2, 1.0f - (x * X2 + y * Y2)});
}

void Orvan_Quat::ToMatrix(Orvan_Matrix_3x3& M) const
{
    const float xx = x * x, yy = y * y, zz = z * z;
    const float xy = x * y, xz = x * z, yz = y * z;
    const float wx = w * x, wy = w * y, wz = w * z;
    M.m[0] = 1.0f - 2.0f * (yy + zz);
    M.m[1] = 2.0f * (xy - wz);
    M.m[2] = 2.0f * (xz + wy);
    M.m[3] = 2.0f * (xy + wz);
    M.m[4] = 1.0f - 2.0f * (xx + zz);
    M.m[5] = 2.0f * (yz - wx);
    M.m[6] = 2.0f * (xz - wy);
    M.m[7] = 2.0f * (yz + wx);
    M.m[8] = 1.0f - 2.0f * (xx + yy);
}

void Orvan_Quat::FromMatrix(const Orvan_Matrix_3x3& M)
{
    const float fTrace = M.m[0] + M.m[4] + M.m[8];
    // The divisor s is above 1 on this path. The identity has trace 3, which gives s = 2 and w =
    // 1.
    if (fTrace > 0.0f)
    {
        const float s = std::sqrt(fTrace + 1.0f);
        const float k = 0.5f / s;
        w = 0.5f * s;
        x = (M.m[7] - M.m[5]) * k;
        y = (M.m[2] - M.m[6]) * k;
        z = (M.m[3] - M.m[1]) * k;
        return;
    }
    int i = 0;
    if (M.m[4] > M.m[0])
        i = 1;
    if (M.m[8] > M.m[3 * i + i])
        i = 2;
    // j and k follow i cyclically, so one set of formulas serves all three cases. A half turn
    // about x has the diagonal (1, -1, -1): i = 0, s = 2, x = 1 and w = 0.
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    const float s = std::sqrt(M.m[3 * i + i] - (M.m[3 * j + j] + M.m[3 * k + k]) + 1.0f);
    float q[3];
    q[i] = 0.5f * s;
    // A matrix that is no rotation can leave nothing under the root.
    const float fScale = s != 0.0f ? 0.5f / s : 0.0f;
    w = (M.m[3 * k + j] - M.m[3 * j + k]) * fScale;
    q[j] = (M.m[3 * j + i] + M.m[3 * i + j]) * fScale;
    q[k] = (M.m[3 * k + i] + M.m[3 * i + k]) * fScale;
    x = q[0];
    y = q[1];
    z = q[2];
}

void Orvan_Quat::FromRotation(float fAngle, const Orvan_Vector_3& xAxis)
{
    const float fSin = std::sin(0.5f * fAngle);
    x = xAxis.x * fSin;
    y = xAxis.y * fSin;
    z = xAxis.z * fSin;
    w = std::cos(0.5f * fAngle);
}

// Nothing is normalised here, so the result is scaled by the squared length: (0, 0, 0, 2) turns v
// into 4v.
void Orvan_Quat::RotateVector(const Orvan_Vector_3& v, Orvan_Vector_3& xOut) const
{
    const Orvan_Vector_3 u(x, y, z);
    const Orvan_Vector_3 xCross = u.Cross(v);
    xOut = xCross * (2.0f * w) + u * (2.0f * u.Dot(v)) + v * (w * w - u.Dot(u));
}

Orvan_Quat Orvan_Quat::Slerp(const Orvan_Quat& a, const Orvan_Quat& b, float t)
{
    float fDot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // A negative dot means b lies on the far side; negating its weight blends toward -b, the same
    // rotation by the shorter arc.
    const float fSign = fDot < 0.0f ? -1.0f : 1.0f;
    fDot *= fSign;
    float fA = 1.0f - t;
    float fB = t;
    // Near 1 the sine goes to zero and the division fails, and rounding may push the dot past 1,
    // where acos has no value. The plain weights stay in use there.
    if (fDot < 0.9995f)
    {
        const float fAngle = std::acos(fDot);
        const float fSin = std::sin(fAngle);
        fA = std::sin((1.0f - t) * fAngle) / fSin;
        fB = std::sin(t * fAngle) / fSin;
    }
    fB *= fSign;
    Orvan_Quat q(fA * a.x + fB * b.x, fA * a.y + fB * b.y, fA * a.z + fB * b.z, fA * a.w + fB * b.w);
    const float fLength = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    if (fLength > 0.0f)
        q = Orvan_Quat(q.x / fLength, q.y / fLength, q.z / fLength, q.w / fLength);
    return q;
}
