#include "engine/core/Orvan_Maths.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

const Orvan_Vector_2 Orvan_Maths::ZeroVector2(0.0f, 0.0f);
const Orvan_Vector_3 Orvan_Maths::ZeroVector3(0.0f, 0.0f, 0.0f);
const Orvan_Matrix_3x3 Orvan_Maths::IdentityMatrix3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const Orvan_Quat Orvan_Maths::IdentityQuat(0.0f, 0.0f, 0.0f, 1.0f);
const Orvan_AVector3 Orvan_Maths::ZeroAVector3(0.0f, 0.0f, 0.0f);
const Orvan_AVector4 Orvan_Maths::ZeroAVector4W0(0.0f, 0.0f, 0.0f, 0.0f);
const Orvan_AVector4 Orvan_Maths::ZeroAVector4W1(0.0f, 0.0f, 0.0f, 1.0f);
const Orvan_AMatrix3x3 Orvan_Maths::IdentityAMatrix3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const Orvan_AMatrix4x4 Orvan_Maths::IdentityAMatrix4x4 = [] {
    Orvan_AMatrix4x4 xIdentity;
    for (int i = 0; i < 16; ++i)
        xIdentity.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return xIdentity;
}();
const Orvan_IntVector2 Orvan_Maths::ZeroIntVector2(0, 0);
const Orvan_Euler_3 Orvan_Maths::ZeroEuler3(0.0f, 0.0f, 0.0f);

void Orvan_Maths::OrientationFromDirection(Orvan_Matrix_3x3& xOut, const Orvan_Vector_3& xDirection)
{
    Orvan_Vector_3 f = xDirection;
    f.Normalise();
    // Straight up or down has no horizontal heading: the right axis is picked.
    Orvan_Vector_3 r = (f.x == 0.0f && f.z == 0.0f) ? Orvan_Vector_3(-f.y, 0.0f, 0.0f) : Orvan_Vector_3(f.z, 0.0f, -f.x);
    r.Normalise();
    const Orvan_Vector_3 u = (-r).Cross(f);
    xOut.SetColumn(0, r);
    xOut.SetColumn(1, u);
    xOut.SetColumn(2, f);
}

void Orvan_Maths::GetNearestPointOnLineSegment(const Orvan_AVector3& xA, const Orvan_AVector3& xB,
                                               const Orvan_AVector3& xP, Orvan_AVector3& xOut)
{
    const Orvan_AVector3 d = xB - xA;
    const float fLengthSquared = d.LengthSquared();
    float t = 0.0f;
    if (fLengthSquared > 0.0f)
    {
        t = (xP - xA).Dot(d) / fLengthSquared;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    xOut = xA + d * t;
}
