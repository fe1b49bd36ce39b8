#pragma once
// A unit quaternion packed into one 32-bit word: three 10-bit components and
// the index of the first of them; the fourth is rebuilt from unit length.
#include "engine/core/Orvan_Types.h"

class Orvan_Matrix_3x3;

class Orvan_Comp_Quat_Fast
{
public:
    // Packs a unit quaternion; the component of largest magnitude is the
    // one left out (made positive).
    void Set(float x, float y, float z, float w);
    // Packs the rotation of an orthonormal matrix.
    void Set(const Orvan_Matrix_3x3& xMatrix);
    // The quaternion as x, y, z, w.
    void Get(float afQuat[4]) const;
    // The rotation matrix of the quaternion.
    Orvan_Matrix_3x3 GetMatrix() const;

    u32 m_uPacked = 0;
};
