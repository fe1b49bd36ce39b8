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

    float x, y, z, w;
};
