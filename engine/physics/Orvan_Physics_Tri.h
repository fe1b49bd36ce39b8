#pragma once
// A triangle of the collision tests: three corners whose winding gives the
// front, (P1 - P0) x (P2 - P0). A value: tests take it by reference and keep
// nothing.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Physics_Tri
{
public:
    Orvan_Physics_Tri() = default;
    Orvan_Physics_Tri(const Orvan_AVector3& xP0, const Orvan_AVector3& xP1, const Orvan_AVector3& xP2)
        : P0(xP0), P1(xP1), P2(xP2)
    {
    }
    // The triangle of an environment face id. An id the static world does
    // not hold gives corners that are not numbers, which no test meets.
    explicit Orvan_Physics_Tri(unsigned int uFaceId);

    // Each corner v becomes M v + t, in place.
    void Transform(const Orvan_AMatrix3x3& xRotation, const Orvan_AVector3& xTranslation)
    {
        P0 = P0 * xRotation + xTranslation;
        P1 = P1 * xRotation + xTranslation;
        P2 = P2 * xRotation + xTranslation;
    }

    // False for the triangle of a face id the world does not hold.
    bool HasCorners() const { return P0.x == P0.x; }

    // The unnormalised face normal.
    Orvan_AVector3 GetFaceNormal() const { return (P1 - P0) ^ (P2 - P0); }

    // The feature furthest along -direction: the face (3 corners written)
    // when the direction lies within about 0.8 degrees of the normal, else
    // an edge (2) nearly square to it, else the lowest corner (1). The
    // output holds at least three vectors.
    int GetSupportFeature(Orvan_AVector3* pxOut, const Orvan_AVector3& xDirection) const;

    Orvan_AVector3 P0, P1, P2;
};
