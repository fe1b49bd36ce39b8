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

    // Empty: every minimum 1e30, every maximum -1e30.
    void Reset()
    {
        fMinX = fMinY = fMinZ = 1e30f;
        fMaxX = fMaxY = fMaxZ = -1e30f;
    }
    // Grows to take the point in; minima and maxima are compared apart.
    void Set(const Orvan_Vector_3& p)
    {
        fMinX = p.x < fMinX ? p.x : fMinX;
        fMaxX = p.x > fMaxX ? p.x : fMaxX;
        fMinY = p.y < fMinY ? p.y : fMinY;
        fMaxY = p.y > fMaxY ? p.y : fMaxY;
        fMinZ = p.z < fMinZ ? p.z : fMinZ;
        fMaxZ = p.z > fMaxZ ? p.z : fMaxZ;
    }
    void Set(const Orvan_AVector3& p) { Set(Orvan_Vector_3(p.x, p.y, p.z)); }
    // A margin on every side.
    void Grow(float f)
    {
        fMinX -= f, fMinY -= f, fMinZ -= f;
        fMaxX += f, fMaxY += f, fMaxZ += f;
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
