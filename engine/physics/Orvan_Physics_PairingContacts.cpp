// The contact finders of a pairing: each takes both bodies' motion over the
// step into account, corrects their places (back to the first touch, or out
// of an overlap), then hands the contact points to the response and tells
// both bodies.
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_CCD.h"
#include "engine/physics/Orvan_Physics_Pairing.h"
#include "engine/physics/Orvan_Physics_RigidBodyDefinition.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"

#include <initializer_list>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
typedef Orvan_Physics_RigidBodyInstance Body;
typedef Orvan_AVector3 V;

constexpr float MIN_AXIS_LENGTH_SQUARED = 0.001f;
constexpr float MIN_RELATIVE_SPEED = 0.00001f;
constexpr float INITIAL_DEPTH = 2.5e29f;
constexpr float EXTRA_DEPTH = 0.001f;
// Boxes closer than this count as touching: a box pushed out of the one it
// rests on stands EXTRA_DEPTH clear of it, and a pairing that broke at every
// such gap left the two without a contact at every other step.
constexpr float TOUCHING = 0.002f;
constexpr float SMALLEST_PUSH = 0.001f;
// A body is never pushed further than this share of its smallest half extent.
constexpr float PUSH_SHARE = 0.9f;
// The most steps a sphere is tested at: more would let a tiny fast sphere
// stall the step.
constexpr int MOST_SPHERE_STEPS = 1024;

Orvan_OBB BoxOf(const Body* pxBody)
{
    return Orvan_OBB(pxBody->GetHalfExtents(), pxBody->GetCollisionMeshCentre(), pxBody->GetOrientation());
}

float SmallestHalfExtent(const Body* pxBody)
{
    const V h = pxBody->GetHalfExtents();
    return Orvan_Maths::Min(Orvan_Maths::Min(h.x, h.y), h.z);
}

float SphereRadius(const Body* pxBody)
{
    const V h = pxBody->GetHalfExtents();
    return Orvan_Maths::Max(Orvan_Maths::Max(h.x, h.y), h.z);
}

void Move(Body* pxBody, const V& d)
{
    if (pxBody->IsDynamic())
        pxBody->m_xCentreOfMass += d;
}

// The mesh triangles of a polygon body in the world, where the body stands
// now (read afresh for each triangle, so that a body moved on the way is
// followed).
template <typename Fn>
void ForEachTri(const Body* pxPolygons, Fn&& fn)
{
    Orvan_Physics_CollisionMesh_Iterator it(pxPolygons->GetDefinition()->GetCollisionMesh());
    Orvan_Physics_Tri xTri;
    for (it.AccessFirstTri(); it.GetCurrentTri(xTri); it.AccessNextTri())
    {
        xTri.Transform(pxPolygons->GetOrientation(), pxPolygons->m_xPosition);
        if (!fn(xTri))
            return;
    }
}

// The stepping of a sphere along its motion over the step: tested at its
// previous centre and after each of up to n + 1 steps no longer than about
// its radius, the last ending at its current centre. A sphere without a
// radius is tested once, where it is.
class SphereSteps
{
public:
    SphereSteps(const Body* pxSphere, float r)
    {
        const V d = pxSphere->m_xCentreOfMass - pxSphere->m_xPreviousCentreOfMass;
        m_xStep = V(0.0f, 0.0f, 0.0f);
        if (!(r > 0.0f))
        {
            m_xPosition = pxSphere->m_xCentreOfMass;
            m_iLeft = 0;
            return;
        }
        m_xPosition = pxSphere->m_xPreviousCentreOfMass;
        V u = d;
        const float L = u.NormaliseReturningMagnitude();
        const float q = L / r + 0.5f;
        const int n =
            q >= 0.0f ? (q < static_cast<float>(MOST_SPHERE_STEPS) ? static_cast<int>(q) : MOST_SPHERE_STEPS) : 0;
        m_iLeft = n + 1;
        const float fLength = L / static_cast<float>(n + 1);
        if (fLength > 0.0f)
            m_xStep = u * fLength;
    }
    // False when no step is left.
    bool Next()
    {
        if (m_iLeft == 0)
            return false;
        m_xPosition += m_xStep;
        --m_iLeft;
        return true;
    }
    bool AtLast() const { return m_iLeft == 0; }
    const V& GetStep() const { return m_xStep; }

    V m_xPosition;

private:
    V m_xStep;
    int m_iLeft;
};
} // namespace

bool Orvan_Physics_Pairing::FindContactPoints_SweptOBBs()
{
    Body* A = m_pxFirst;
    Body* B = m_pxSecond;
    const V dA = Motion(A), dB = Motion(B);
    const Orvan_AMatrix3x3& MA = A->GetOrientation();
    const Orvan_AMatrix3x3& MB = B->GetOrientation();
    const V a[3] = {MA.GetColumn1(), MA.GetColumn2(), MA.GetColumn3()};
    const V b[3] = {MB.GetColumn1(), MB.GetColumn2(), MB.GetColumn3()};
    V axAxes[15];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axAxes[i * 3 + j] = a[i] ^ b[j];
    for (int i = 0; i < 3; ++i)
    {
        axAxes[9 + i] = a[i];
        axAxes[12 + i] = b[i];
    }

    const V D = B->m_xPreviousCentreOfMass - A->m_xPreviousCentreOfMass;
    float tFirst = 0.0f, tLast = 1.0f;
    bool bTouchOnly = false;
    int iBest = -1;
    float afDepth[15];
    bool abUsed[15];
    for (int i = 0; i < 15; ++i)
    {
        afDepth[i] = INITIAL_DEPTH;
        V& L = axAxes[i];
        abUsed[i] = !(L * L < MIN_AXIS_LENGTH_SQUARED);
        if (!abUsed[i])
            continue;
        if (L * D > 0.0f)
            L = -L;
        L.Normalise();
        float cA, hA, cB, hB;
        A->GetCentreAndHalfExtentAlongAxis(L, cA, hA);
        B->GetCentreAndHalfExtentAlongAxis(L, cB, hB);
        const float v = (dB - dA) * L;
        const float lo = (cA - cB) - hA - hB;
        const float hi = (cA - cB) + hA + hB;
        // Never within touching distance along L during the step.
        if (Orvan_Maths::Max(0.0f, -v) < lo - TOUCHING || Orvan_Maths::Min(0.0f, -v) > hi + TOUCHING)
            return false;
        float t1 = 0.0f, t2 = 1.0f;
        if (Orvan_Maths::Abs(v) > MIN_RELATIVE_SPEED)
        {
            t1 = (hi + v) / v;
            t2 = (lo + v) / v;
        }
        const float fEnter = Orvan_Maths::Min(t1, t2), fExit = Orvan_Maths::Max(t1, t2);
        if (fEnter > tFirst)
        {
            tFirst = fEnter;
            iBest = i;
        }
        if (fExit < tLast)
            tLast = fExit;
        // No overlap inside the step, but within touching distance.
        if (tLast < tFirst)
            bTouchOnly = true;
        afDepth[i] = Orvan_Maths::Min(hi, -lo);
    }
    if (bTouchOnly || !(tFirst > 0.0f && tFirst < 1.0f))
    {
        // Overlapping from the start, or only touching: the axis of least
        // overlap at the end, and none when they have come apart along any
        // axis by more than touching distance.
        tFirst = 0.0f;
        iBest = -1;
        for (int i = 0; i < 15; ++i)
        {
            if (!abUsed[i])
                continue;
            if (!(afDepth[i] > -TOUCHING))
                return false;
            if (iBest < 0 || afDepth[i] < afDepth[iBest])
                iBest = i;
        }
    }
    if (iBest < 0)
        return false;
    const V N = axAxes[iBest];

    V xCorrectionA(0.0f, 0.0f, 0.0f), xCorrectionB(0.0f, 0.0f, 0.0f);
    if (tFirst > 0.0f)
    {
        // Back along their own motion to the moment of first touch.
        if (A->IsDynamic() && !A->m_bActor)
            xCorrectionA = dA * -(1.0f - tFirst);
        if (B->IsDynamic() && !B->m_bActor)
            xCorrectionB = dB * -(1.0f - tFirst);
    }
    else
    {
        // Out of the overlap, shared by inverse mass.
        const float p = m_fReducedMass * Orvan_Maths::Max(0.0f, afDepth[iBest] + EXTRA_DEPTH);
        xCorrectionA = N * Orvan_Maths::Min(p * A->GetInvMass(true), PUSH_SHARE * SmallestHalfExtent(A));
        xCorrectionB = N * -Orvan_Maths::Min(p * B->GetInvMass(true), PUSH_SHARE * SmallestHalfExtent(B));
    }

    V axOnA[MAX_CONTACT_POINTS], axOnB[MAX_CONTACT_POINTS];
    const int iCount = Orvan_Physics_CCD::FindContactPointsFromSupportFeatures(axOnA, axOnB, A, B, N);
    if (iCount <= 0)
        return false;
    // A body resting on the other takes the whole push out of the overlap;
    // its support stays where it stands. Shared by inverse mass, the push
    // drove the support into what it stands on at every step, and that
    // pushed it back.
    const Support eSupport = RestingSupport(static_cast<unsigned int>(iCount), axOnA, axOnB, N);
    if (eSupport != SUPPORT_NONE)
    {
        const bool bFirstOnTop = eSupport == SUPPORT_SECOND;
        if (!(tFirst > 0.0f))
        {
            const float fPush = Orvan_Maths::Min(Orvan_Maths::Max(0.0f, afDepth[iBest] + EXTRA_DEPTH),
                                                 PUSH_SHARE * SmallestHalfExtent(bFirstOnTop ? A : B));
            (bFirstOnTop ? xCorrectionA : xCorrectionB) = N * (bFirstOnTop ? fPush : -fPush);
        }
        (bFirstOnTop ? xCorrectionB : xCorrectionA) = V(0.0f, 0.0f, 0.0f);
    }
    CalculateCollisionResponses(static_cast<unsigned int>(iCount), axOnA, axOnB, N);
    Move(A, xCorrectionA);
    Move(B, xCorrectionB);
    V xMean(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < iCount; ++i)
        xMean += (axOnA[i] + axOnB[i]) * 0.5f;
    xMean = xMean * (1.0f / static_cast<float>(iCount)) + (xCorrectionA + xCorrectionB) * 0.5f;
    HoldStaticFriction(static_cast<unsigned int>(iCount), xMean, N);
    NotifyObjectsOfCollision(N);
    return true;
}

bool Orvan_Physics_Pairing::FindContactPoints_SweptOBBVsSweptPolygons(Body* pxBox, Body* pxPolygons)
{
    pxPolygons->CalculateRenderingPosition();
    const V dBox = Motion(pxBox), dPolygons = Motion(pxPolygons);
    const V xSweep = dBox - dPolygons;
    Orvan_OBB xBox(pxBox->GetHalfExtents(), pxBox->m_xPreviousCentreOfMass + dPolygons, pxBox->GetOrientation());
    bool bOverlapMode = xSweep.x == 0.0f && xSweep.y == 0.0f && xSweep.z == 0.0f;
    if (bOverlapMode)
        xBox.m_xCentre = pxBox->m_xCentreOfMass;
    const bool bBoxFirst = pxBox == m_pxFirst;

    float tMin = 1.0f;
    bool bFound = false;
    Orvan_Physics_Tri xHitTri;
    V xHitNormal;
    V axOnBox[MAX_CONTACT_POINTS], axOnTri[MAX_CONTACT_POINTS];
    ForEachTri(pxPolygons, [&](const Orvan_Physics_Tri& xTri) {
        if (!bOverlapMode)
        {
            V n;
            unsigned int uAxis = 0;
            bool bEdge;
            const float t =
                Orvan_Physics_CCD::FindTimeOfIntersection_SweptOBBVsTri(xBox, xSweep, xTri, n, uAxis, bEdge, false);
            if (t > 0.0f)
            {
                if (t < tMin)
                {
                    tMin = t;
                    xHitTri = xTri;
                    xHitNormal = n;
                }
                return true;
            }
            // Overlapping this triangle already: the rest of the walk
            // pushes the box out where it stands now.
            bOverlapMode = true;
            xBox.m_xCentre = pxBox->m_xCentreOfMass;
        }
        float fDepth;
        V n;
        if (!Orvan_Physics_CCD::DoesOBBIntersectTri(xBox, xTri, fDepth, n))
            return true;
        bFound = true;
        const int iCount = Orvan_Physics_CCD::FindContactPoints_OBBTri(axOnBox, axOnTri, pxBox, xTri, n);
        const V xPush = n * ((fDepth + EXTRA_DEPTH) * m_fReducedMass);
        const V xBoxCorrection = xPush * pxBox->GetInvMass(true);
        const V xPolygonsCorrection = xPush * -pxPolygons->GetInvMass(true);
        Respond(bBoxFirst, static_cast<unsigned int>(iCount > 0 ? iCount : 0), axOnBox, axOnTri, n);
        if (pxBox->IsDynamic())
        {
            pxBox->m_xCentreOfMass += xBoxCorrection;
            xBox.m_xCentre += xBoxCorrection;
        }
        if (pxPolygons->IsDynamic())
        {
            pxPolygons->m_xCentreOfMass += xPolygonsCorrection;
            pxPolygons->m_xPosition += xPolygonsCorrection;
        }
        return true;
    });
    if (bOverlapMode)
        return bFound;
    if (!(tMin < 1.0f))
        return false;

    xHitNormal.Normalise();
    const int iCount = Orvan_Physics_CCD::FindContactPoints_OBBTri(axOnBox, axOnTri, pxBox, xHitTri, xHitNormal);
    Respond(bBoxFirst, static_cast<unsigned int>(iCount > 0 ? iCount : 0), axOnBox, axOnTri, xHitNormal);
    // Back to the first touch, then on for the rest of the step with the
    // velocity the response gave.
    for (Body* pxBody : {m_pxFirst, m_pxSecond})
    {
        if (!pxBody->IsDynamic() || pxBody->m_bActor)
            continue;
        pxBody->m_xCentreOfMass -= Motion(pxBody) * (1.0f - tMin);
        pxBody->m_xCentreOfMass += pxBody->m_xLinearVelocity * (1.0f - tMin);
    }
    return true;
}

bool Orvan_Physics_Pairing::FindContactPoints_SweptOBBVsSweptSphere(Body* pxBox, Body* pxSphere)
{
    const float r = SphereRadius(pxSphere);
    const Orvan_OBB xBox = BoxOf(pxBox);
    SphereSteps xSteps(pxSphere, r);
    float fDepth = 0.0f;
    V n;
    bool bHit = Orvan_Physics_CCD::DoesOBBIntersectSphere(xBox, xSteps.m_xPosition, r, fDepth, n) &&
                (n * xSteps.GetStep() >= 0.0f || xSteps.AtLast());
    while (!bHit && xSteps.Next())
        bHit = Orvan_Physics_CCD::DoesOBBIntersectSphere(xBox, xSteps.m_xPosition, r, fDepth, n) &&
               (n * xSteps.GetStep() >= 0.0f || xSteps.AtLast());
    if (pxSphere->IsDynamic())
        pxSphere->m_xCentreOfMass = xSteps.m_xPosition;
    if (!bHit)
        return false;

    const float q = fDepth * m_fReducedMass;
    Move(pxBox, n * Orvan_Maths::Max(q * pxBox->GetInvMass(true), SMALLEST_PUSH));
    Move(pxSphere, n * -Orvan_Maths::Max(q * pxSphere->GetInvMass(true), SMALLEST_PUSH));
    const V C = pxSphere->m_xCentreOfMass + n * r;
    Respond(pxBox == m_pxFirst, 1, &C, &C, n);
    return true;
}

bool Orvan_Physics_Pairing::FindContactPoints_SweptSphereVsSweptPolygons(Body* pxSphere, Body* pxPolygons)
{
    const float r = SphereRadius(pxSphere);
    SphereSteps xSteps(pxSphere, r);
    V& P = xSteps.m_xPosition;
    const bool bSphereFirst = pxSphere == m_pxFirst;
    bool bFound = false;
    auto TestAll = [&]() {
        ForEachTri(pxPolygons, [&](const Orvan_Physics_Tri& xTri) {
            float fDepth;
            V n, xPoint;
            if (!Orvan_Physics_CCD::FindPenetration_SphereVsTri(xTri, P, r, fDepth, n, xPoint))
                return true;
            // Only while moving into the triangle, until the last place.
            if (!(n * xSteps.GetStep() < 0.0f) && !xSteps.AtLast())
                return true;
            bFound = true;
            if (pxSphere->IsDynamic())
            {
                const float q = fDepth * m_fReducedMass;
                P += n * Orvan_Maths::Max(q * pxSphere->GetInvMass(true), SMALLEST_PUSH);
                pxSphere->m_xCentreOfMass = P;
            }
            const V C = P - n * r;
            Respond(bSphereFirst, 1, &C, &C, n);
            return true;
        });
    };
    TestAll();
    while (!bFound && xSteps.Next())
        TestAll();
    if (pxSphere->IsDynamic())
        pxSphere->m_xCentreOfMass = P;
    return bFound;
}
