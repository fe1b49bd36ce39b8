/*
 * Tests rays against a shape's bounding sphere and box, and turns the box into world triangles.
 * The rotated box test goes from cheap to costly: ignored flags, then the sphere, then the box in
 * the object's own frame. A result is written only for a hit nearer than the fraction already in
 * the output, so testing one object after another with the same output leaves the nearest hit. The
 * sphere's centre and radius derive from the box, which is why a box is changed through ChangeBB.
 */
#include "engine/physics/Orvan_Collision_Object.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_LOS.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
Orvan_Vector_3 Unit(Orvan_Vector_3 v)
{
    v.Normalise();
    return v;
}

// The box's faces y min, x max, z min, y max, x min, z max, two triangles
// each, as corners k = (x max if k & 4) + (y max if k & 2) + (z max if k & 1).
const u8 g_aaucBoxTriangles[12][3] = {{0, 4, 5}, {1, 0, 5}, {4, 6, 7}, {5, 4, 7}, {0, 2, 6}, {4, 0, 6},
                                       {3, 7, 6}, {2, 3, 6}, {0, 1, 3}, {2, 0, 3}, {1, 5, 7}, {3, 1, 7}};
} // namespace

// Only the maximum moves, so an axis from 2 to 2 becomes 2 to 2.001 and the box centre shifts by
// half of that.
void Orvan_Collision_Object::ResetBB()
{
    if (m_xLocalBB.fMinX == m_xLocalBB.fMaxX)
        m_xLocalBB.fMaxX += 0.001f;
    if (m_xLocalBB.fMinY == m_xLocalBB.fMaxY)
        m_xLocalBB.fMaxY += 0.001f;
    if (m_xLocalBB.fMinZ == m_xLocalBB.fMaxZ)
        m_xLocalBB.fMaxZ += 0.001f;
}

Orvan_Vector_3 Orvan_Collision_Object::GetBoxCentre() const
{
    const Orvan_Bounding_Box& b = m_xLocalBB;
    return {0.5f * (b.fMinX + b.fMaxX), 0.5f * (b.fMinY + b.fMaxY), 0.5f * (b.fMinZ + b.fMaxZ)};
}

// Shared ending of the sphere and box tests. It leaves m_ucStartInside alone; LOSTestRotatedBB
// sets that after this call.
void Orvan_Collision_Object::WriteHit(Orvan_LOS_OutputData* pxOutput, float fT, u16 uFlags, i16 iMaterial,
                                      const Orvan_Vector_3& xNormal) const
{
    pxOutput->m_fFraction = fT;
    pxOutput->m_iBoneIndex = -1;
    pxOutput->m_iAttachmentID = -1;
    pxOutput->m_uFlags = uFlags;
    // The cast wraps a negative value, so the default material -1 is stored as 65535.
    pxOutput->m_uMaterial = static_cast<u16>(iMaterial);
    pxOutput->m_xNormal = xNormal;
}

bool Orvan_Collision_Object::LOSTestSphere(const Orvan_Vector_3& xPosition, const Orvan_LOS_InputData* pxInput,
                                           Orvan_LOS_OutputData* pxOutput) const
{
    if (!pxInput || !pxOutput || (pxInput->m_uPolyFlagsToIgnore & m_uFlags))
        return false;
    const Orvan_Vector_3 xCentre = xPosition + GetBoxCentre();
    float t = 0.0f;
    // The negated less-than refuses a hit at exactly the stored fraction, and also a t that is not
    // a number.
    if (!Orvan_Maths::RayIntersectsSphere(pxInput->m_xStart, pxInput->m_xDelta, xCentre, m_fBoundingRadius, &t,
                                          false) ||
        !(t < pxOutput->m_fFraction))
        return false;
    // The vector from the centre to the hit point, brought to unit length, is the sphere's outward
    // normal there.
    WriteHit(pxOutput, t, m_uFlags, m_iMaterial, Unit(pxInput->m_xStart + pxInput->m_xDelta * t - xCentre));
    return true;
}

// The reference outputs are filled in stages and hold a full result only when this returns true; a
// false may leave the local ray and rfT already written.
bool Orvan_Collision_Object::RejectOrHitRotatedBB(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& M,
                                                  const Orvan_LOS_InputData* pxInput,
                                                  const Orvan_LOS_OutputData* pxOutput, Orvan_Vector_3& rxLocalStart,
                                                  Orvan_Vector_3& rxLocalDelta, float& rfT, bool& rbInside,
                                                  Orvan_Vector_3& rxNormal) const
{
    if (!pxInput || !pxOutput || (pxInput->m_uPolyFlagsToIgnore & m_uFlags))
        return false;
    float t = 0.0f;
    // The sphere follows the turned box centre and so encloses the box at any orientation. A ray
    // that misses it needs no transform.
    if (!Orvan_Maths::RayIntersectsSphere(pxInput->m_xStart, pxInput->m_xDelta, xPosition + M * GetBoxCentre(),
                                          m_fBoundingRadius, &t, false) ||
        !(t < pxOutput->m_fFraction))
        return false;
    // The transpose of a rotation is its inverse. The start is a point and loses the position
    // first, while the delta is a direction and is only turned. A t found in the object's frame is
    // therefore the same fraction of the world ray.
    rxLocalStart = M.ApplyTranspose(pxInput->m_xStart - xPosition);
    rxLocalDelta = M.ApplyTranspose(pxInput->m_xDelta);
    return Orvan_Maths::RayIntersectsBoundingBox(rxLocalStart, rxLocalDelta, m_xLocalBB, &rfT, nullptr, &rbInside,
                                                 &rxNormal) &&
           rfT < pxOutput->m_fFraction;
}

bool Orvan_Collision_Object::LOSTestRotatedBB(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& M,
                                              const Orvan_LOS_InputData* pxInput,
                                              Orvan_LOS_OutputData* pxOutput) const
{
    Orvan_Vector_3 xStart, xDelta, xNormal;
    float t = 0.0f;
    bool bInside = false;
    if (!RejectOrHitRotatedBB(xPosition, M, pxInput, pxOutput, xStart, xDelta, t, bInside, xNormal))
        return false;
    // The box normal comes back in the object's frame and has to be turned into the world.
    WriteHit(pxOutput, t, m_uFlags, m_iMaterial, M * xNormal);
    pxOutput->m_ucStartInside = bInside ? 1 : 0;
    return true;
}

bool Orvan_Collision_Object::LOSTest(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                     const Orvan_LOS_InputData* pxInput, Orvan_LOS_OutputData* pxOutput) const
{
    return LOSTestRotatedBB(xPosition, xOrientation, pxInput, pxOutput);
}

int Orvan_Collision_Object::FillPolyArray(int iMaxCount, Orvan_Collision_Poly*& rpxOut,
                                          const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3* pxOrientation) const
{
    if (iMaxCount < 1 || !rpxOut)
        return 0;
    const Orvan_Bounding_Box& b = m_xLocalBB;
    Orvan_Vector_3 axCorner[8];
    for (int k = 0; k < 8; ++k)
    {
        // Corner 5 has bits 4 and 1 set: x max, y min, z max. Triangle {0, 4, 5} goes along x and
        // then z, and x cross z is minus y, so its normal points out of the y min face.
        const Orvan_Vector_3 c((k & 4) ? b.fMaxX : b.fMinX, (k & 2) ? b.fMaxY : b.fMinY, (k & 1) ? b.fMaxZ : b.fMinZ);
        // Turning comes before moving, so the box turns about the object's origin and not about
        // the world's.
        axCorner[k] = (pxOrientation ? *pxOrientation * c : c) + xPosition;
    }
    int iWritten = 0;
    // With room for five, the y min and x max faces come out whole and the z min face as one
    // triangle.
    for (int i = 0; i < 12 && iWritten < iMaxCount; ++i, ++iWritten)
    {
        Orvan_Collision_Poly& p = *rpxOut++;
        p.a = axCorner[g_aaucBoxTriangles[i][0]];
        p.b = axCorner[g_aaucBoxTriangles[i][1]];
        p.c = axCorner[g_aaucBoxTriangles[i][2]];
        p.xNormal = Unit((p.b - p.a).Cross(p.c - p.a));
    }
    return iWritten;
}

// ---------------------------------------------------------------------------
// Boxes

Orvan_Collision_Box::Orvan_Collision_Box(float fXMin, float fXMax, float fYMin, float fYMax, float fZMin,
                                         float fZMax)
{
    ChangeBB({fXMin, fXMax, fYMin, fYMax, fZMin, fZMax});
}

Orvan_Collision_Box::Orvan_Collision_Box(const Orvan_Bounding_Box& xBox)
{
    ChangeBB(xBox);
}

void Orvan_Collision_Box::ChangeBB(const Orvan_Bounding_Box& xBox)
{
    m_xLocalBB = xBox;
    // Must run before the radius is taken, so that the sphere also covers an axis that was just
    // widened. The radius is half the box's diagonal: sides of 2, 4 and 4 give 3.
    ResetBB();
    m_fBoundingRadius = (m_xLocalBB.GetMax() - GetBoxCentre()).Length();
}
