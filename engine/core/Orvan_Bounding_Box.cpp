/*
 * Measures points and boxes against an axis-aligned box, one axis at a time. The local helpers
 * give a squared gap or a signed move for one axis, zero within the range and on its ends, and the
 * methods sum these or put them in a vector; FromOBB instead builds a box around a turned one.
 */
#include "engine/core/Orvan_Bounding_Box.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
float SqdOutside(float fValue, float fMin, float fMax)
{
    if (fValue < fMin)
        return (fValue - fMin) * (fValue - fMin);
    if (fValue > fMax)
        return (fValue - fMax) * (fValue - fMax);
    return 0.0f;
}

float SqdGap(float fOtherMin, float fOtherMax, float fMin, float fMax)
{
    if (fOtherMax < fMin)
        return (fOtherMax - fMin) * (fOtherMax - fMin);
    // A range of 0 to 2 against another of 5 to 6 gives (5 - 2) squared, 9.
    if (fOtherMin > fMax)
        return (fOtherMin - fMax) * (fOtherMin - fMax);
    return 0.0f;
}

float MoveInto(float fValue, float fMin, float fMax)
{
    if (fValue < fMin)
        return fMin - fValue;
    if (fValue > fMax)
        return fMax - fValue;
    return 0.0f;
}
} // namespace

float Orvan_Bounding_Box::GetSqdMinDistFromBB(const Orvan_Bounding_Box& o) const
{
    return SqdGap(o.fMinX, o.fMaxX, fMinX, fMaxX) + SqdGap(o.fMinY, o.fMaxY, fMinY, fMaxY) +
           SqdGap(o.fMinZ, o.fMaxZ, fMinZ, fMaxZ);
}

float Orvan_Bounding_Box::GetSqdMinDistFromPoint(const Orvan_Vector_3& p) const
{
    return SqdOutside(p.x, fMinX, fMaxX) + SqdOutside(p.y, fMinY, fMaxY) + SqdOutside(p.z, fMinZ, fMaxZ);
}

void Orvan_Bounding_Box::CalcMinVectorIntoBox(const Orvan_Vector_3& p, Orvan_Vector_3& xOut) const
{
    xOut = Orvan_Vector_3(MoveInto(p.x, fMinX, fMaxX), MoveInto(p.y, fMinY, fMaxY), MoveInto(p.z, fMinZ, fMaxZ));
}

void Orvan_Bounding_Box::FromOBB(const Orvan_Bounding_Box& xSource, const Orvan_Matrix_3x3& M, bool bKeepCentre)
{
    // Size and centre are taken before a member is written, so a box may be its own source.
    const Orvan_Vector_3 s(xSource.fMaxX - xSource.fMinX, xSource.fMaxY - xSource.fMinY, xSource.fMaxZ - xSource.fMinZ);
    const Orvan_Vector_3 c((xSource.fMinX + xSource.fMaxX) * 0.5f, (xSource.fMinY + xSource.fMaxY) * 0.5f,
                           (xSource.fMinZ + xSource.fMaxZ) * 0.5f);
    float afHalf[3];
    for (int i = 0; i < 3; ++i)
    {
        // Half the extent along axis i, with signs dropped so that the parts add up: a 2 by 4 by 6
        // box turned 90 degrees about z gets 2, 1 and 3.
        afHalf[i] = 0.5f * (std::fabs(M.m[3 * i] * s.x) + std::fabs(M.m[3 * i + 1] * s.y) + std::fabs(M.m[3 * i + 2] * s.z));
    }
    const Orvan_Vector_3 xCentre = bKeepCentre ? c : M * c;
    fMinX = xCentre.x - afHalf[0];
    fMaxX = xCentre.x + afHalf[0];
    fMinY = xCentre.y - afHalf[1];
    fMaxY = xCentre.y + afHalf[1];
    fMinZ = xCentre.z - afHalf[2];
    fMaxZ = xCentre.z + afHalf[2];
}
