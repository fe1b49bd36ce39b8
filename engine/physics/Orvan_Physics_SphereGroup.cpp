/*
 * Sweeps one sphere, or a row of two to four equal spheres, against the static faces and edges
 * held in an environment cache and returns how far the group can travel. The constructors reduce a
 * body or an oriented box to sphere centres and one shared radius, which the sweeps then only
 * read. Both public sweeps run through Sweep, which tests the faces first and then the edges
 * against the distance the faces left. Only what is in the cache is tested, so it must already
 * cover the path.
 */
#include "engine/physics/Orvan_Physics_SphereGroup.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/physics/Orvan_Physics_Tri.h"

#include <initializer_list>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// A single sphere may cross a face this far outside its outline, in
// barycentric terms.
constexpr float SINGLE_SPHERE_TOLERANCE = 0.001f;
// Corners closer than this (squared) are the same corner.
constexpr float SAME_CORNER_SQUARED = 1e-6f;
} // namespace

Orvan_Physics_SphereGroup::Orvan_Physics_SphereGroup(const Orvan_Physics_RigidBodyInstance& xBody)
{
    const Orvan_AVector3 h = xBody.GetHalfExtents();
    const Orvan_AVector3& c = xBody.GetCollisionMeshCentre();
    switch (xBody.GetCollisionProxy())
    {
    case Orvan_Physics_RigidBodyInstance::PROXY_SPHERE_STACK:
    {
        const Orvan_AMatrix3x3& R = xBody.GetOrientation();
        const Orvan_AVector3 axAxes[3] = {R.GetColumn1(), R.GetColumn2(), R.GetColumn3()};
        MakeStack(h, c, axAxes);
        break;
    }
    case Orvan_Physics_RigidBodyInstance::PROXY_SPHERE:
        MakeSingle(c, Orvan_Maths::Max(Orvan_Maths::Max(h.x, h.y), h.z));
        break;
    // Every other proxy gets a small sphere inside the body, half its smallest half extent: half
    // extents of 1, 2 and 3 give a radius of 0.5, where PROXY_SPHERE would give 3.
    default:
        MakeSingle(c, 0.5f * Orvan_Maths::Min(Orvan_Maths::Min(h.x, h.y), h.z));
        break;
    }
}

// Follows the same sizing as the body constructor, with the caller choosing between a stack and a
// single sphere of the largest half extent.
Orvan_Physics_SphereGroup::Orvan_Physics_SphereGroup(const Orvan_OBB& xBox, bool bStack)
{
    const Orvan_AVector3& h = xBox.m_xHalfExtents;
    if (bStack)
    {
        const Orvan_AMatrix3x3& R = xBox.m_xOrientation;
        const Orvan_AVector3 axAxes[3] = {R.GetColumn1(), R.GetColumn2(), R.GetColumn3()};
        MakeStack(h, xBox.m_xCentre, axAxes);
    }
    else
    {
        MakeSingle(xBox.m_xCentre, Orvan_Maths::Max(Orvan_Maths::Max(h.x, h.y), h.z));
    }
}

void Orvan_Physics_SphereGroup::MakeSingle(const Orvan_AVector3& xCentre, float fRadius)
{
    m_uCount = 1;
    m_fRadius = fRadius;
    m_axCentres[0] = xCentre;
}

// Lays the spheres along the longest axis, with the larger of the other two half extents as
// radius. The axes must be unit length, since the offsets along them are distances.
void Orvan_Physics_SphereGroup::MakeStack(const Orvan_AVector3& h, const Orvan_AVector3& C,
                                          const Orvan_AVector3 axAxes[3])
{
    // The long axis must be strictly the longest; ties go to the later axis.
    int iAxis;
    float L, r;
    if (h.x > h.y && h.x > h.z)
        iAxis = 0, L = h.x, r = Orvan_Maths::Max(h.y, h.z);
    else if (h.x <= h.y && h.y > h.z)
        iAxis = 1, L = h.y, r = Orvan_Maths::Max(h.x, h.z);
    else
        iAxis = 2, L = h.z, r = Orvan_Maths::Max(h.x, h.y);

    // trunc(L / r) + 1 limited to 2 to 4, worked out before any conversion
    // so that a tiny or zero radius (or one that is not a number) gives 4.
    const float q = L / r;
    // The comparisons are negated so that a value that is not a number also ends up here, before
    // the cast to an integer.
    if (!(r > 0.0f) || !(q < 3.0f))
        m_uCount = MAX_SPHERES;
    else if (q < 1.0f)
        m_uCount = 2;
    else
        m_uCount = static_cast<u32>(q) + 1;
    m_fRadius = r;

    const Orvan_AVector3& W = axAxes[iAxis];
    // The end spheres stop one radius short of the body's ends. Half extents of 1, 1 and 2.5 give
    // r = 1, q = 2.5 and three spheres, with a reach and spacing of 1.5, so the centres lie at
    // +1.5, 0 and -1.5.
    const float fReach = L - r;
    // The count is at least 2 here, so the divisor is never zero.
    const float fSpacing = 2.0f * fReach / static_cast<float>(m_uCount - 1);
    for (u32 k = 0; k < m_uCount; ++k)
        m_axCentres[k] = C + W * fReach - W * (static_cast<float>(k) * fSpacing);
}

float Orvan_Physics_SphereGroup::SweptSpheresVsEnvironment(const Orvan_AVector3& d, float fDistance,
                                                           const Orvan_Physics_EnvironmentCache& xCache,
                                                           Orvan_AVector3& xNormal, unsigned int& uFaceId,
                                                           bool& bEdge) const
{
    // Sweep only ever sets this flag, so it is cleared first. The normal and face id are written
    // on a hit alone and keep the caller's values otherwise.
    bEdge = false;
    const float fTolerance = m_uCount == 1 ? SINGLE_SPHERE_TOLERANCE : 0.0f;
    return Sweep(d, fDistance, xCache, fTolerance, xNormal, uFaceId, bEdge, nullptr, nullptr, 0);
}

// Fills records for the nearest hit instead of returning one normal. uCount is written only
// together with a record, so after a miss it still holds what the caller put there. Faces are
// tested without tolerance here, even for a single sphere.
float Orvan_Physics_SphereGroup::SweptSpheresVsEnvironment(const Orvan_AVector3& d, float fDistance,
                                                           const Orvan_Physics_EnvironmentCache& xCache,
                                                           Orvan_Physics_CollisionData* pxRecords, unsigned int& uCount,
                                                           unsigned int uCapacity) const
{
    Orvan_AVector3 xNormal;
    unsigned int uFaceId;
    bool bEdge = false;
    return Sweep(d, fDistance, xCache, 0.0f, xNormal, uFaceId, bEdge, pxRecords, &uCount, uCapacity);
}

// d must be a unit vector, because the ray parameter t is compared directly with lengths such as
// fDistance and the radius.
float Orvan_Physics_SphereGroup::Sweep(const Orvan_AVector3& d, float fDistance,
                                       const Orvan_Physics_EnvironmentCache& xCache, float fTolerance,
                                       Orvan_AVector3& xNormal, unsigned int& uFaceId, bool& bEdge,
                                       Orvan_Physics_CollisionData* pxRecords, unsigned int* puCount,
                                       unsigned int uCapacity) const
{
    const float r = m_fRadius;
    const bool bRecords = pxRecords != nullptr && uCapacity > 0;
    // The nearest hit so far; it only shrinks, and each later test has to beat or match it.
    float fBest = fDistance;

    for (const Orvan_Physics_EnvironmentCache_Face* pxFace = xCache.GetFaceList(); pxFace; pxFace = pxFace->m_pxNext)
    {
        const u32 uId = pxFace->m_uFaceID;
        const Orvan_Physics_Tri xTri(uId);
        Orvan_AVector3 N = xTri.GetFaceNormal();
        N.Normalise();
        // Only faces approached from their front.
        if (!(N * d < 0.0f))
            continue;
        // Moving the face out by the radius along its normal lets each sphere be tested as a ray
        // from its centre: the ray meets the moved face when the sphere's surface meets the real
        // one.
        const Orvan_AVector3 o = N * r;
        const Orvan_AVector3 P0 = xTri.P0 + o, P1 = xTri.P1 + o, P2 = xTri.P2 + o;
        for (u32 i = 0; i < m_uCount; ++i)
        {
            bool bFront;
            float t;
            if (!Orvan_Physics_System::RayIntersectsTri(m_axCentres[i], d, P0, P1, P2, bFront, t, fTolerance))
                continue;
            const bool bAhead = t >= 0.0f && bFront;
            // Touching already: its path crossed the face less than a
            // radius before the start.
            const bool bTouching = !bAhead && t > -r;
            // An equal distance is accepted, so of two faces met at the same t the later one in
            // the list is reported.
            if (bAhead && !(t <= fBest))
                continue;
            if (!bAhead && !bTouching)
                continue;
            uFaceId = uId;
            xNormal = N;
            if (bRecords)
            {
                // A face hit always leaves exactly one record, replacing that of any farther face.
                pxRecords[0] = Orvan_Physics_CollisionData(N, Orvan_Physics_Environment::GetFaceFlags(uId), uId, false);
                *puCount = 1;
            }
            // No hit can be nearer than the start, so the remaining faces and all edges are
            // skipped.
            if (bTouching)
                return 0.0f;
            fBest = t;
        }
    }

    for (const Orvan_Physics_EnvironmentCache_Edge* pxEdge = xCache.GetEdgeList(); pxEdge; pxEdge = pxEdge->m_pxNext)
    {
        Orvan_AVector3 A, B;
        if (!pxEdge->GetEnds(A, B))
            continue;
        for (u32 i = 0; i < m_uCount; ++i)
        {
            const Orvan_AVector3& c = m_axCentres[i];
            Orvan_AVector3 xPoint;
            float fFraction;
            // The sweep covers only the distance still open, so the fraction is relative to fBest:
            // with fBest at 2, a fraction of 0.25 means t = 0.5.
            if (!Orvan_Physics_System::SweptSphereVsEdge(r, c, d * fBest, A, B, xPoint, fFraction))
                continue;
            const float t = fFraction * fBest;
            // Strictly nearer, so a face met at the same distance keeps its result over the edge.
            if (!(t < fBest))
                continue;
            fBest = t;
            // The normal points from the touched point on the edge to the sphere's centre at the
            // moment of contact.
            Orvan_AVector3 N = (c + d * t) - xPoint;
            N.Normalise();
            xNormal = N;
            uFaceId = Orvan_Physics_CollisionData::NO_FACE;
            bEdge = true;
            if (!bRecords)
                continue;
            // One record for every cached face that has this edge.
            unsigned int k = 0;
            // Records restart at index 0 for each nearer edge, overwriting those of the face or
            // edge it beats. Faces beyond the capacity are left out.
            for (const Orvan_Physics_EnvironmentCache_Face* pxFace = xCache.GetFaceList(); pxFace && k < uCapacity;
                 pxFace = pxFace->m_pxNext)
            {
                const Orvan_Physics_Tri xTri(pxFace->m_uFaceID);
                bool bHasA = false, bHasB = false;
                for (const Orvan_AVector3* p : {&xTri.P0, &xTri.P1, &xTri.P2})
                {
                    // Corners are matched by position, within 0.001. The else lets one corner
                    // stand for only one end, so a face needs two separate corners on the edge.
                    if ((*p - A).MagnitudeSquared() < SAME_CORNER_SQUARED)
                        bHasA = true;
                    else if ((*p - B).MagnitudeSquared() < SAME_CORNER_SQUARED)
                        bHasB = true;
                }
                if (bHasA && bHasB)
                    pxRecords[k++] = Orvan_Physics_CollisionData(
                        N, Orvan_Physics_Environment::GetFaceFlags(pxFace->m_uFaceID), pxFace->m_uFaceID, true);
            }
            // When no cached face matches, one record without a face still carries the normal, so
            // an edge hit never reports a count of zero. There is room for it because bRecords
            // requires a capacity above zero.
            if (k == 0)
                pxRecords[k++] = Orvan_Physics_CollisionData(N, 0, Orvan_Physics_CollisionData::NO_FACE, true);
            *puCount = k;
        }
    }

    // Exact comparison works because fBest is an untouched copy of fDistance unless a hit
    // shortened it.
    if (fBest == fDistance)
        return fDistance;
    // Stops the group SKIN short of the contact, but never returns a negative distance when the
    // contact is closer than that.
    return Orvan_Maths::Max(fBest - SKIN, 0.0f);
}
