#pragma once
// An axis-aligned box: x min, x max, y min, y max, z min, z max.
#include "engine/core/Orvan_Matrix_3x3.h"

class Orvan_Bounding_Box
{
public:
    Orvan_Bounding_Box() = default;
    constexpr Orvan_Bounding_Box(float fXMin, float fXMax, float fYMin, float fYMax, float fZMin, float fZMax)
        : fMinX(fXMin), fMaxX(fXMax), fMinY(fYMin), fMaxY(fYMax), fMinZ(fZMin), fMaxZ(fZMax)
    {
    }

    // Squared distance between the boxes, or from the point; 0 when touching.
    float GetSqdMinDistFromBB(const Orvan_Bounding_Box& xOther) const;
    float GetSqdMinDistFromPoint(const Orvan_Vector_3& xPoint) const;
    // The shortest move that brings the point into the box (0 inside).
    void CalcMinVectorIntoBox(const Orvan_Vector_3& xPoint, Orvan_Vector_3& xOut) const;
    // Becomes the box enclosing xSource rotated by xMatrix; centred on the
    // source's centre with bKeepCentre, else on the rotated centre.
    void FromOBB(const Orvan_Bounding_Box& xSource, const Orvan_Matrix_3x3& xMatrix, bool bKeepCentre);

    Orvan_Vector_3 GetMin() const { return {fMinX, fMinY, fMinZ}; }
    Orvan_Vector_3 GetMax() const { return {fMaxX, fMaxY, fMaxZ}; }

    float fMinX, fMaxX, fMinY, fMaxY, fMinZ, fMaxZ;
};
