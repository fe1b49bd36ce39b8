#pragma once
// Shared maths constants and the few operations not written inline.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Maths
{
public:
    static const Orvan_Vector_2 ZeroVector2;
    static const Orvan_Vector_3 ZeroVector3;
    static const Orvan_Matrix_3x3 IdentityMatrix3x3;
    static const Orvan_Quat IdentityQuat;
    static const Orvan_AVector3 ZeroAVector3;
    static const Orvan_AVector4 ZeroAVector4W0;
    static const Orvan_AVector4 ZeroAVector4W1;
    static const Orvan_AMatrix3x3 IdentityAMatrix3x3;
    static const Orvan_AMatrix4x4 IdentityAMatrix4x4;
    static const Orvan_IntVector2 ZeroIntVector2;
    static const Orvan_Euler_3 ZeroEuler3;

    // An orientation (columns right, up, forward) looking along xDirection,
    // with its right axis horizontal.
    static void OrientationFromDirection(Orvan_Matrix_3x3& xOut, const Orvan_Vector_3& xDirection);

    // The point of segment AB nearest to P.
    static void GetNearestPointOnLineSegment(const Orvan_AVector3& xA, const Orvan_AVector3& xB,
                                             const Orvan_AVector3& xP, Orvan_AVector3& xOut);
};
