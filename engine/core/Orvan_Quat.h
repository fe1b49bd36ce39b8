#pragma once
// Quaternions: the vector part (x, y, z) first, then w. Identity (0, 0, 0, 1).
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Quat
{
public:
    Orvan_Quat() = default;
    constexpr Orvan_Quat(float fX, float fY, float fZ, float fW) : x(fX), y(fY), z(fZ), w(fW) {}

    // Sets this to the shortest rotation turning unit direction A onto B.
    void RotationFromAToB(const Orvan_Vector_3& xA, const Orvan_Vector_3& xB);
    void RotationFromAToB(const Orvan_AVector3& xA, const Orvan_AVector3& xB);

    // The rotation's unit axis through the reference; returns the angle in radians.
    float ToRotation(Orvan_Vector_3& xAxis) const;
    // The rotation matrix of this unit quaternion, row by row.
    void ToMatrix(Orvan_Matrix_3x3& xMatrix) const;
    // The same rotation column-stored, from the quaternion as it stands (not
    // normalised first).
    void ToMatrix(Orvan_AMatrix3x3& xOut) const;
    // The quaternion of a rotation matrix: the trace form when the trace is
    // positive, else the form of the largest diagonal element (ties keep the
    // earlier one).
    void FromMatrix(const Orvan_Matrix_3x3& xMatrix);
    // (axis * sin(angle / 2), cos(angle / 2)); the axis is taken as given.
    void FromRotation(float fAngle, const Orvan_Vector_3& xAxis);
    // From a toward b by t along the shorter arc (a plain normalised blend
    // when the two are nearly equal).
    static Orvan_Quat Slerp(const Orvan_Quat& a, const Orvan_Quat& b, float t);
    // v turned by this quaternion: 2w (u x v) + 2 (u . v) u + (w^2 - |u|^2) v.
    void RotateVector(const Orvan_Vector_3& xIn, Orvan_Vector_3& xOut) const;

    // The Hamilton product: this rotation after the other's.
    Orvan_Quat operator*(const Orvan_Quat& b) const
    {
        return {w * b.x + b.w * x + (y * b.z - z * b.y), w * b.y + b.w * y + (z * b.x - x * b.z),
                w * b.z + b.w * z + (x * b.y - y * b.x), w * b.w - (x * b.x + y * b.y + z * b.z)};
    }
    Orvan_Quat Conjugate() const { return {-x, -y, -z, w}; }

    float x, y, z, w;
};
