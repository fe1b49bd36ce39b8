#pragma once
// A triangle of the collision tests: three corners whose winding gives the
// front, (P1 - P0) x (P2 - P0). Only its corners so far.
#include "engine/core/Orvan_Vector.h"

class Orvan_Physics_Tri
{
public:
    Orvan_Physics_Tri() = default;
    Orvan_Physics_Tri(const Orvan_AVector3& xP0, const Orvan_AVector3& xP1, const Orvan_AVector3& xP2)
        : P0(xP0), P1(xP1), P2(xP2)
    {
    }

    Orvan_AVector3 P0, P1, P2;
};
