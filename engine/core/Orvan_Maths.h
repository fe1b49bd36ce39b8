#pragma once
// Shared maths constants and the few operations not written inline.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Quat.h"
#include "engine/core/Orvan_Vector.h"

#include <cmath>

class Orvan_Bounding_Box;

class Orvan_Maths
{
public:
    // Square root by estimate and one refinement; exactly 0 for 0.
    static float Sqrt(float x) { return Orvan_EstimatedSqrt(x); }
    static float Abs(float x) { return std::fabs(x); }
    static float Sign(float x) { return x > 0.0f ? 1.0f : (x < 0.0f ? -1.0f : 0.0f); }
    static float Min(float a, float b) { return a < b ? a : b; }
    static float Max(float a, float b) { return a > b ? a : b; }
    static unsigned int Min(unsigned int a, unsigned int b) { return a < b ? a : b; }
    template <typename T> static T ClampToRange(const T& xValue, const T& xLow, const T& xHigh)
    {
        return xValue < xLow ? xLow : (xHigh < xValue ? xHigh : xValue);
    }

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

    // Ray primitives. The ray is start + t * delta; delta is a unit direction.
    // True when the ray's line meets the sphere ahead of or around the start;
    // *t (when asked) gets the entry distance, or for a start inside the
    // sphere 0, or the exit distance with bExitWhenInside.
    static bool RayIntersectsSphere(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDelta,
                                    const Orvan_Vector_3& xCentre, float fRadius, float* pfT, bool bExitWhenInside);
    // The t at which the ray's line crosses the triangle, or 1e30 for none
    // (t may be negative); rbFront is written only with a crossing.
    static float RayIntersectsTri(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDelta, const Orvan_Vector_3& xA,
                                  const Orvan_Vector_3& xB, const Orvan_Vector_3& xC, bool& rbFront);
    static float RayIntersectsTri(const Orvan_AVector3& xStart, const Orvan_AVector3& xDelta, const Orvan_AVector3& xA,
                                  const Orvan_AVector3& xB, const Orvan_AVector3& xC, bool& rbFront);
    // True when the ray enters the box (no upper limit on t). A start inside
    // or on the box: t 0, inside, normal -delta. Null outputs are not written.
    static bool RayIntersectsBoundingBox(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDelta,
                                         const Orvan_Bounding_Box& xBox, float* pfT, Orvan_Vector_3* pxHitPoint,
                                         bool* pbInside, Orvan_Vector_3* pxNormal);
};
