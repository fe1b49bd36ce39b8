// Placement queries and the swept-sphere and ray primitives of the physics
// system.
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Collision_Object.h"
#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_Broadphase_System.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"
#include "engine/physics/Orvan_Physics_SphereGroup.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "engine/physics/Orvan_Physics_Tri.h"

#include <initializer_list>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// A mask of all ones is a special case in FaceBlocks: it skips the flag test, so even a face with
// no flags set blocks.
constexpr unsigned short ANY_FACE_BLOCKS = 0xFFFF;
constexpr float SPHERE_STACK_CACHE_MARGIN = 0.1f;
constexpr float START_TOUCH = 1e-5f;

Orvan_AVector3 CentreOf(const Orvan_Bounding_Box& b)
{
    return {(b.fMinX + b.fMaxX) * 0.5f, (b.fMinY + b.fMaxY) * 0.5f, (b.fMinZ + b.fMaxZ) * 0.5f};
}

Orvan_AVector3 HalfExtentsOf(const Orvan_Bounding_Box& b)
{
    return {(b.fMaxX - b.fMinX) * 0.5f, (b.fMaxY - b.fMinY) * 0.5f, (b.fMaxZ - b.fMinZ) * 0.5f};
}

Orvan_Bounding_Box Moved(const Orvan_Bounding_Box& b, const Orvan_Vector_3& p)
{
    // The box takes its limits axis by axis, min x, max x, min y and so on, not as two corners one
    // after the other.
    return {b.fMinX + p.x, b.fMaxX + p.x, b.fMinY + p.y, b.fMaxY + p.y, b.fMinZ + p.z, b.fMaxZ + p.z};
}

// Moving bodies first, then static ones.
bool BodiesBlock(const Orvan_OBB& xBox, int iHandleToIgnore, bool bTestStatic, bool bTestMoving)
{
    if (bTestMoving && Orvan_Physics_Broadphase_System::DoesOBBIntersectDynamicObjects(xBox, iHandleToIgnore))
        return true;
    // With both tests switched off this gives false, so no body blocks.
    return bTestStatic && Orvan_Physics_Broadphase_System::DoesOBBIntersectStaticObjects(xBox, iHandleToIgnore);
}

// The faces of the static world within the box that are not ignored; the
// cache lives only for the query.
class PrivateFaceCache
{
public:
    PrivateFaceCache(const Orvan_Bounding_Box& xBox, unsigned short uFlagsOfPolysToIgnore, bool bFacesOnly,
                     float fMargin)
    {
        m_xCache.Reset();
        // The flags and the faces-only option have to be in place before Update, which gathers the
        // faces.
        m_xCache.SetFlagsOfPolysToIgnore(uFlagsOfPolysToIgnore);
        if (bFacesOnly)
            m_xCache.m_uOptions |= Orvan_Physics_EnvironmentCache::OPTION_FACES_ONLY;
        m_xCache.Update(xBox, fMargin);
    }
    ~PrivateFaceCache() { m_xCache.Reset(); }
    const Orvan_Physics_EnvironmentCache& Get() const { return m_xCache; }

private:
    Orvan_Physics_EnvironmentCache m_xCache;
};

bool FaceBlocks(unsigned int uFaceId, unsigned short uBlockingPolyFlags)
{
    // One shared bit is enough: a mask of 0x0006 blocks on a face with flags 0x0004 but not on one
    // with 0x0001. A mask of 0 lets such faces all pass.
    return uBlockingPolyFlags == ANY_FACE_BLOCKS ||
           (Orvan_Physics_Environment::GetFaceFlags(uFaceId) & uBlockingPolyFlags) != 0;
}
} // namespace

// Tests the object's box unturned, bodies before faces, and returns at the first thing that
// blocks. With both body tests off, just the faces decide.
bool Orvan_Physics_System::CanPlaceObjectAt(const Orvan_Vector_3& p, const Orvan_Collision_Object& rxObject,
                                            unsigned short uFlagsOfPolysToIgnore, int iHandleToIgnore,
                                            unsigned short uBlockingPolyFlags, bool bTestStatic, bool bTestMoving)
{
    const Orvan_Bounding_Box& B = rxObject.GetBoundingBox();
    if (bTestStatic || bTestMoving)
    {
        Orvan_AMatrix3x3 I;
        I.Identity();
        const Orvan_OBB xBox(HalfExtentsOf(B), Orvan_AVector3(p) + CentreOf(B), I);
        if (BodiesBlock(xBox, iHandleToIgnore, bTestStatic, bTestMoving))
            return false;
    }
    const Orvan_Bounding_Box xWorldBox = Moved(B, p);
    // The listed faces are candidates only; the zone's test against the same box decides whether
    // one really cuts it.
    const PrivateFaceCache xCache(xWorldBox, uFlagsOfPolysToIgnore, true, 0.0f);
    for (const Orvan_Physics_EnvironmentCache_Face* pxFace = xCache.Get().GetFaceList(); pxFace;
         pxFace = pxFace->m_pxNext)
    {
        if (FaceBlocks(pxFace->m_uFaceID, uBlockingPolyFlags) &&
            Orvan_Physics_Environment::s_xZone.DoesFaceIntersectAABB(pxFace->m_uFaceID, xWorldBox))
            return false;
    }
    return true;
}

bool Orvan_Physics_System::CanPlaceObjectAt(const Orvan_Vector_3& p, const Orvan_Matrix_3x3& M,
                                            const Orvan_Collision_Object& rxObject,
                                            unsigned short uFlagsOfPolysToIgnore, int iHandleToIgnore,
                                            unsigned short uBlockingPolyFlags, bool bTestStatic, bool bTestMoving)
{
    const Orvan_Bounding_Box& B = rxObject.GetBoundingBox();
    if (bTestStatic || bTestMoving)
    {
        const Orvan_AMatrix3x3 xOrientation(M);
        // The object turns about its origin, not about the middle of its box, so the box centre is
        // turned before p is added. A centre at (0, 1, 0) under a half turn about z ends up at p +
        // (0, -1, 0).
        const Orvan_OBB xBox(HalfExtentsOf(B), Orvan_AVector3(p) + CentreOf(B) * xOrientation, xOrientation);
        if (BodiesBlock(xBox, iHandleToIgnore, bTestStatic, bTestMoving))
            return false;
    }
    Orvan_Bounding_Box xTurned;
    // The faces are gathered with the upright box that encloses the turned one. That box is larger
    // than the object, so the loop below tests against the turned box itself.
    xTurned.FromOBB(B, M, false);
    const PrivateFaceCache xCache(Moved(xTurned, p), uFlagsOfPolysToIgnore, true, 0.0f);
    for (const Orvan_Physics_EnvironmentCache_Face* pxFace = xCache.Get().GetFaceList(); pxFace;
         pxFace = pxFace->m_pxNext)
    {
        if (FaceBlocks(pxFace->m_uFaceID, uBlockingPolyFlags) &&
            Orvan_Physics_Environment::s_xZone.DoesFaceIntersectOBB(pxFace->m_uFaceID, rxObject, p, M))
            return false;
    }
    return true;
}

// Approximates a box by a row of spheres and allows faces and edges to reach up to e into it.
// Bodies are tested against the whole box and get no such allowance. A null orientation means the
// box is not turned.
bool Orvan_Physics_System::CanPlaceSphereStackAt(const Orvan_Bounding_Box& xLocalBox, const Orvan_Vector_3& p,
                                                 unsigned short uFlagsOfPolysToIgnore, float e, int iHandleToIgnore,
                                                 bool bTestStatic, bool bTestMoving,
                                                 const Orvan_Matrix_3x3* pxOrientation)
{
    Orvan_AMatrix3x3 M;
    if (pxOrientation != nullptr)
        M.FromMat3(*pxOrientation);
    else
        M.Identity();
    const Orvan_AVector3 h = HalfExtentsOf(xLocalBox);
    const Orvan_OBB xBox(h, Orvan_AVector3(p) + CentreOf(xLocalBox) * M, M);
    if (BodiesBlock(xBox, iHandleToIgnore, bTestStatic, bTestMoving))
        return false;

    const Orvan_Physics_SphereGroup xGroup(xBox, true);
    const u32 n = xGroup.GetNumberOfSpheres();
    const float R = xGroup.GetSphereRadius();
    const Orvan_AVector3* pxCentres = xGroup.GetSphereCentres();
    // The stack's long axis, as the world axis itself: the orientation is
    // not applied to it.
    float L = 0.0f;
    Orvan_AVector3 xAxis(0.0f, 0.0f, 1.0f);
    if (n > 1)
    {
        // On equal extents y wins over x, and z wins over both; a cube therefore takes z.
        if (h.x > h.y && h.x > h.z)
            L = h.x, xAxis = Orvan_AVector3(1.0f, 0.0f, 0.0f);
        else if (h.y >= h.x && h.y > h.z)
            L = h.y, xAxis = Orvan_AVector3(0.0f, 1.0f, 0.0f);
        else
            L = h.z;
    }

    Orvan_Bounding_Box xWorldBox;
    const float* m = M.m;
    for (int k = 0; k < 3; ++k)
    {
        // Half the world extent along axis k is the sum of what the three turned half extents
        // reach along it. With h.x = h.y = 1 and a turn of 45 degrees about z, the x half extent
        // is 0.707 + 0.707 = 1.414.
        const float fHalf =
            Orvan_Maths::Abs(m[k]) * h.x + Orvan_Maths::Abs(m[3 + k]) * h.y + Orvan_Maths::Abs(m[6 + k]) * h.z;
        const float c = k == 0 ? xBox.m_xCentre.x : (k == 1 ? xBox.m_xCentre.y : xBox.m_xCentre.z);
        (k == 0 ? xWorldBox.fMinX : (k == 1 ? xWorldBox.fMinY : xWorldBox.fMinZ)) = c - fHalf;
        (k == 0 ? xWorldBox.fMaxX : (k == 1 ? xWorldBox.fMaxY : xWorldBox.fMaxZ)) = c + fHalf;
    }
    // Edges are gathered as well as faces, since the last loop walks the edge list.
    const PrivateFaceCache xCache(xWorldBox, uFlagsOfPolysToIgnore, false, SPHERE_STACK_CACHE_MARGIN);

    for (const Orvan_Physics_EnvironmentCache_Face* pxFace = xCache.Get().GetFaceList(); pxFace;
         pxFace = pxFace->m_pxNext)
    {
        const Orvan_Physics_Tri xTri(pxFace->m_uFaceID);
        Orvan_AVector3 N = xTri.GetFaceNormal();
        // The normal must have unit length for t to be a distance. With R = 0.5 and e = 0.05, a
        // centre 0.4 from the face is 0.1 deep and blocks, while one at 0.46 is 0.04 deep and
        // passes.
        N.Normalise();
        bool bFront;
        float t;
        for (u32 i = 0; i < n; ++i)
            if (RayIntersectsTri(pxCentres[i], -N, xTri.P0, xTri.P1, xTri.P2, bFront, t, 0.0f) &&
                R - Orvan_Maths::Abs(t) > e)
                return false;
        // The ray starts at the box centre, so L - |t| is how far short of the stack's end the
        // face crosses the axis. With L = 1 and e = 0.05 a crossing at 0.9 blocks and one at 0.97
        // does not.
        if (n > 1 && RayIntersectsTri(xBox.m_xCentre, xAxis, xTri.P0, xTri.P1, xTri.P2, bFront, t, 0.0f) &&
            L - Orvan_Maths::Abs(t) > e)
            return false;
    }

    // The face test finds a sphere only where its centre projects inside the triangle; a sphere
    // overlapping just the rim of a face is found here.
    for (const Orvan_Physics_EnvironmentCache_Edge* pxEdge = xCache.Get().GetEdgeList(); pxEdge;
         pxEdge = pxEdge->m_pxNext)
    {
        Orvan_AVector3 A, B;
        if (!pxEdge->GetEnds(A, B))
            continue;
        for (u32 i = 0; i < n; ++i)
        {
            Orvan_AVector3 q;
            Orvan_Maths::GetNearestPointOnLineSegment(A, B, pxCentres[i], q);
            const float d2 = (pxCentres[i] - q).MagnitudeSquared();
            // A centre exactly on the edge does not count.
            if (d2 > 0.0f && d2 < R * R && R - Orvan_Maths::Sqrt(d2) > e)
                return false;
        }
    }
    return true;
}

bool Orvan_Physics_System::RayIntersectsTri(const Orvan_AVector3& xOrigin, const Orvan_AVector3& xDirection,
                                            const Orvan_AVector3& a, const Orvan_AVector3& b, const Orvan_AVector3& c,
                                            bool& rbFront, float& rfT, float fTolerance)
{
    return Orvan_Physics_RayTri(a, b, c).Intersects(xOrigin, xDirection, rbFront, rfT, fTolerance);
}

bool Orvan_Physics_System::SmallestVectorBetweenTwoLines(const Orvan_AVector3& P0, const Orvan_AVector3& P1,
                                                         const Orvan_AVector3& Q0, const Orvan_AVector3& Q1, float& rfS,
                                                         float& rfT)
{
    const Orvan_AVector3 d1 = P1 - P0, d2 = Q1 - Q0, r = P0 - Q0;
    const float a = d1 * d1, b = d1 * d2, c = d2 * d2, d = d1 * r, f = d2 * r;
    // This is zero for parallel lines and for a line of no length, where no single nearest pair
    // exists. The outputs are then left as they were.
    const float fDenominator = a * c - b * b;
    if (!(fDenominator > 1e-5f))
        return false;
    // For P from (0,0,0) to (2,0,0) and Q from (1,-1,1) to (1,3,1), the denominator is 64, s is
    // 32/64 = 0.5 and t is 16/64 = 0.25.
    rfS = (b * f - c * d) / fDenominator;
    rfT = (a * f - b * d) / fDenominator;
    // Both outputs are already written when this gives false. Nearest points at the very ends do
    // not count.
    return rfS > 0.0f && rfS < 1.0f && rfT > 0.0f && rfT < 1.0f;
}

// rfT is read as well as written: it holds the latest time still of interest, and a later hit is
// refused. The caller has to set it first.
bool Orvan_Physics_System::SweptSphereVsPoint(float R, const Orvan_AVector3& c, const Orvan_AVector3& v,
                                              const Orvan_AVector3& q, Orvan_AVector3& rxContact, float& rfT)
{
    const Orvan_AVector3 w = c - q;
    const float A = v * v, B = 2.0f * (w * v), C = w * w - R * R;
    if (!(Orvan_Maths::Abs(A) >= 1e-6f))
        return false;
    const float D = B * B - 4.0f * A * C;
    if (!(D >= 0.0f))
        return false;
    // Only the entering root is used, so a sphere that already contains the point at the start
    // gives a negative time and no hit. With R = 1, c = (-3,0,0), v = (4,0,0) and q at the origin,
    // A = 16, B = -24, C = 8, and t0 = (24 - 8) / 32 = 0.5.
    const float t0 = (-B - Orvan_Maths::Sqrt(D)) / (2.0f * A);
    if (!(t0 >= 0.0f && t0 <= rfT))
        return false;
    rfT = t0;
    rxContact = q;
    return true;
}

// Solves for the times at which the centre is R away from the endless line, then keeps one whose
// contact lies between a and b. Unlike the point test it does not read rfT, only overwrites it on
// a hit.
bool Orvan_Physics_System::SweptSphereVsLineSegment(float R, const Orvan_AVector3& c, const Orvan_AVector3& v,
                                                    const Orvan_AVector3& a, const Orvan_AVector3& b,
                                                    Orvan_AVector3& rxContact, float& rfT)
{
    const Orvan_AVector3 e = b - a, w = c - a;
    const float ee = e * e, ev = e * v, ew = e * w;
    const float A = ee * (v * v) - ev * ev;
    const float B = 2.0f * (ee * (w * v) - ew * ev);
    const float C = ee * (w * w - R * R) - ew * ew;
    // A is the squared length of e cross v, so it vanishes when the sphere moves along the segment
    // or the segment has no length.
    if (!(Orvan_Maths::Abs(A) >= 1e-6f))
        return false;
    const float D = B * B - 4.0f * A * C;
    if (!(D >= 0.0f))
        return false;
    const float fRoot = Orvan_Maths::Sqrt(D);
    for (const float t : {(-B - fRoot) / (2.0f * A), (-B + fRoot) / (2.0f * A)})
    {
        if (!(t >= 0.0f && t <= 1.0f))
            continue;
        const float s = ((w + v * t) * e) / ee;
        // A contact beyond either end is not the segment's; SweptSphereVsEdge leaves those to the
        // point tests.
        if (!(s >= 0.0f && s <= 1.0f))
            continue;
        const Orvan_AVector3 xContact = a + e * s;
        // Touching at the start and moving away: not a contact. The root
        // of a touch at the start comes out within rounding of 0, either side.
        if (t <= START_TOUCH && (c - xContact) * v > 0.0f)
            return false;
        rxContact = xContact;
        rfT = t;
        return true;
    }
    return false;
}

bool Orvan_Physics_System::SweptSphereVsEdge(float R, const Orvan_AVector3& c, const Orvan_AVector3& v,
                                             const Orvan_AVector3& a, const Orvan_AVector3& b,
                                             Orvan_AVector3& rxContact, float& rfT)
{
    // The segment goes first because it overwrites rfT without comparing. The two ends then
    // replace its contact only when they are met no later, so the earliest contact remains. On a
    // miss rfT stays at 1.
    rfT = 1.0f;
    bool bHit = SweptSphereVsLineSegment(R, c, v, a, b, rxContact, rfT);
    bHit |= SweptSphereVsPoint(R, c, v, a, rxContact, rfT);
    bHit |= SweptSphereVsPoint(R, c, v, b, rxContact, rfT);
    return bHit;
}
