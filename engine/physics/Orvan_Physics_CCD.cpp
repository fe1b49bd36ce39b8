/*
 * Works out whether, when and how deeply boxes, triangles and spheres meet, and which points
 * touch. The box tests against boxes and triangles look for a separating axis: each shape is
 * projected onto a set of candidate axes, and one axis with a gap proves there is no contact. The
 * swept forms follow the projections over a move v from time 0 to 1 and keep the latest entry and
 * the earliest exit. Sphere tests measure to the closest point instead. The contact point
 * functions take a normal and match up the features the two shapes present along it. Between
 * vectors, * is the dot product and ^ the cross product.
 */
#include "engine/physics/Orvan_Physics_CCD.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Physics_Clip.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// The cross product of two unit axes has the squared sine of their angle as its squared length, so
// this drops pairs within about 1.8 degrees of parallel. Such a short vector gives no reliable
// direction once normalised.
constexpr float MIN_AXIS_LENGTH_SQUARED = 0.001f;
// Just below zero, so that shapes touching at the start still count as entering, while an axis
// already well overlapped at the start does not.
constexpr float INITIAL_FIRST_TIME = -0.0001f;
constexpr float MIN_PROJECTED_SPEED = 1e-7f;
// A cosine: directions within about 2.6 degrees of each other count as the same.
constexpr float FACE_NORMAL_MATCH = 0.999f;
constexpr float INITIAL_BEST_DEPTH = 1e30f;

// x * 0 is 0 for every finite x and NaN otherwise, so the sum is 0 only
// when every value is finite.
bool Finite(const Orvan_AVector3& v) { return (v.x * 0.0f + v.y * 0.0f + v.z * 0.0f) == 0.0f; }
// The tests below rely on this check: comparisons with NaN are false, so a box with a bad value
// would never show a gap and would seem to overlap everything.
bool Finite(const Orvan_OBB& b)
{
    const Orvan_AMatrix3x3& m = b.m_xOrientation;
    float f = 0.0f;
    for (float x : m.m)
        f += x * 0.0f;
    return f == 0.0f && Finite(b.m_xHalfExtents) && Finite(b.m_xCentre);
}
bool Finite(const Orvan_Physics_Tri& t) { return Finite(t.P0) && Finite(t.P1) && Finite(t.P2); }

// Half the box's width along the unit axis.
float Radius(const Orvan_OBB& b, const Orvan_AVector3& L)
{
    const Orvan_AMatrix3x3& M = b.m_xOrientation;
    // Each half extent counts by how far its axis leans along L. An unturned box with half extents
    // (1, 2, 3) has radius 0.6 + 1.6 = 2.2 along (0.6, 0.8, 0).
    return b.m_xHalfExtents.x * Orvan_Maths::Abs(L * M.GetColumn1()) +
           b.m_xHalfExtents.y * Orvan_Maths::Abs(L * M.GetColumn2()) +
           b.m_xHalfExtents.z * Orvan_Maths::Abs(L * M.GetColumn3());
}

// The triangle's centre and radius along the unit axis.
void Project(const Orvan_Physics_Tri& t, const Orvan_AVector3& L, float& fCentre, float& fRadius)
{
    const float p0 = L * t.P0, p1 = L * t.P1, p2 = L * t.P2;
    const float fMax = Orvan_Maths::Max(Orvan_Maths::Max(p0, p1), p2);
    const float fMin = Orvan_Maths::Min(Orvan_Maths::Min(p0, p1), p2);
    // The middle of the projected interval, not the projected centroid: corners at 1, 2 and 6 give
    // centre 3.5 and radius 2.5.
    fCentre = (fMax + fMin) * 0.5f;
    fRadius = fMax - fCentre;
}

// The thirteen candidate axes of a box against a triangle: the box's axes
// crossed with the unnormalised edges, the box's axes, the face normal.
void TriAxes(const Orvan_OBB& xBox, const Orvan_Physics_Tri& t, Orvan_AVector3* pxAxes)
{
    // The slots must keep their order from call to call, because the swept test hands a slot
    // number back to its caller as the axis to begin with. Edges that are short or nearly parallel
    // to a box axis give short vectors, which the callers skip.
    const Orvan_AVector3 e[3] = {t.P1 - t.P0, t.P2 - t.P1, t.P0 - t.P2};
    const Orvan_AVector3 a[3] = {xBox.m_xOrientation.GetColumn1(), xBox.m_xOrientation.GetColumn2(),
                                 xBox.m_xOrientation.GetColumn3()};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            pxAxes[i * 3 + j] = a[i] ^ e[j];
    pxAxes[9] = a[0];
    pxAxes[10] = a[1];
    pxAxes[11] = a[2];
    pxAxes[12] = t.GetFaceNormal();
}

// Turns L to point against D and makes it unit length.
void OrientAway(Orvan_AVector3& L, const Orvan_AVector3& D)
{
    // D runs from the first shape to the second, so the axis ends up pointing from the second back
    // towards the first, the side its contact normal is wanted on. Callers skip very short axes
    // before this, since those cannot be normalised well.
    if (L * D > 0.0f)
        L = -L;
    L.Normalise();
}
} // namespace

// A moves by v while B stands still. On entry t holds the earliest hit so far, and unless the
// boxes overlap from the start, t and the normal change only for an earlier one, so a caller can
// run through many boxes with the same variables.
bool Orvan_Physics_CCD::FindTimeOfIntersection_SweptOBBVsOBB(const Orvan_OBB& A, const Orvan_OBB& B,
                                                             const Orvan_AVector3& v, float& t, Orvan_AVector3& xNormal,
                                                             bool bRejectStartOverlap)
{
    if (!Finite(A) || !Finite(B) || !Finite(v))
        return false;
    const Orvan_AVector3 a[3] = {A.m_xOrientation.GetColumn1(), A.m_xOrientation.GetColumn2(),
                                 A.m_xOrientation.GetColumn3()};
    const Orvan_AVector3 b[3] = {B.m_xOrientation.GetColumn1(), B.m_xOrientation.GetColumn2(),
                                 B.m_xOrientation.GetColumn3()};
    Orvan_AVector3 axL[15];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            axL[i * 3 + j] = a[i] ^ b[j];
    for (int i = 0; i < 3; ++i)
    {
        axL[9 + i] = a[i];
        axL[12 + i] = b[i];
    }

    const Orvan_AVector3 D = B.m_xCentre - A.m_xCentre;
    float tFirst = INITIAL_FIRST_TIME, tLast = 1.0f;
    bool bHaveBest = false;
    Orvan_AVector3 xBest;
    for (Orvan_AVector3 L : axL)
    {
        if (L * L < MIN_AXIS_LENGTH_SQUARED)
            continue;
        OrientAway(L, D);
        const float rA = Radius(A, L), cA = L * A.m_xCentre;
        const float rB = Radius(B, L), cB = L * B.m_xCentre;
        // A's interval relative to B's along L: they overlap while lo is at most 0 and hi at least
        // 0. During the move both shift by vL times the time.
        const float lo = (cA - cB) - rA - rB;
        const float hi = (cA - cB) + rA + rB;
        const float vL = v * L;
        // The smallest lo and the largest hi reached during the move. If even these leave a gap,
        // the boxes stay apart on this axis throughout.
        if (lo + Orvan_Maths::Min(vL, 0.0f) > 0.0f || hi + Orvan_Maths::Max(vL, 0.0f) < 0.0f)
            return false;
        // With next to no motion along an axis that overlaps, the axis sets no limit on the time,
        // and dividing by vL would blow up.
        if (Orvan_Maths::Abs(vL) <= MIN_PROJECTED_SPEED)
            continue;
        // The times at which lo and hi cross zero. Unit half extents, centres 10 apart on x and v
        // = (16, 0, 0) give L = (-1, 0, 0), lo = 8, hi = 12 and vL = -16, so entry is at 0.5 and
        // exit at 0.75.
        const float s0 = -lo / vL, s1 = -hi / vL;
        const float fEnter = Orvan_Maths::Min(s0, s1), fExit = Orvan_Maths::Max(s0, s1);
        if (fEnter > tFirst)
        {
            tFirst = fEnter;
            xBest = L;
            bHaveBest = true;
        }
        if (fExit < tLast)
            tLast = fExit;
        // One axis is left before another is entered, so at no moment do all of them overlap. As
        // tLast starts at 1, an entry after the end of the move fails here too.
        if (tLast < tFirst)
            return false;
    }
    // No axis was entered during the move, so the boxes overlapped from the start. With no entry
    // axis to give a normal, the reverse of the motion stands in.
    if (!bHaveBest)
    {
        if (bRejectStartOverlap)
            return false;
        t = 0.0f;
        xNormal = -v;
        xNormal.Normalise();
        return true;
    }
    if (tFirst < t)
    {
        t = tFirst;
        xNormal = xBest;
        return true;
    }
    return false;
}

// Returns the time of contact from 0 up to but not including 1, START_OVERLAP, or NO_CONTACT. The
// normal may have been written even when the result is NO_CONTACT, so it is to be read only after
// a contact time.
float Orvan_Physics_CCD::FindTimeOfIntersection_SweptOBBVsTri(const Orvan_OBB& xBox, const Orvan_AVector3& v,
                                                              const Orvan_Physics_Tri& xTri, Orvan_AVector3& xNormal,
                                                              unsigned int& uFirstAxis, bool& bEdgeHit, bool bOneSided)
{
    bEdgeHit = false;
    if (!Finite(xBox) || !Finite(v) || !Finite(xTri))
        return NO_CONTACT;
    const Orvan_AVector3 Nt = xTri.GetFaceNormal();
    // A one-sided triangle is hit only by motion against its face normal; sliding along the face
    // or standing still does not count.
    if (bOneSided && Nt * v >= 0.0f)
        return NO_CONTACT;

    Orvan_AVector3 axAxes[TRI_AXIS_COUNT];
    TriAxes(xBox, xTri, axAxes);
    // The centroid serves only to choose which way the axes point; the intervals come from
    // Project.
    const Orvan_AVector3 D = (xTri.P0 + xTri.P1 + xTri.P2) * (1.0f / 3.0f) - xBox.m_xCentre;
    float tFirst = INITIAL_FIRST_TIME, tLast = 1.0f;
    bool bHaveBest = false;
    Orvan_AVector3 xBest;
    // Starts with the axis that ruled out contact last time, which often does so again when little
    // has changed. The remainder keeps any starting value in range. On equal entry times the axis
    // tested first supplies the normal.
    unsigned int k = uFirstAxis % TRI_AXIS_COUNT;
    for (unsigned int i = 0; i < TRI_AXIS_COUNT; ++i, k = (k + 1 == TRI_AXIS_COUNT) ? 0 : k + 1)
    {
        Orvan_AVector3 L = axAxes[k];
        if (L * L < MIN_AXIS_LENGTH_SQUARED)
            continue;
        OrientAway(L, D);
        const float rBox = Radius(xBox, L), cBox = L * xBox.m_xCentre;
        float cT, rT;
        Project(xTri, L, cT, rT);
        const float lo = (cBox - cT) - rBox - rT;
        const float hi = (cBox - cT) + rBox + rT;
        const float vL = v * L;
        if (lo + Orvan_Maths::Min(vL, 0.0f) > 0.0f || hi + Orvan_Maths::Max(vL, 0.0f) < 0.0f)
        {
            uFirstAxis = k;
            return NO_CONTACT;
        }
        if (Orvan_Maths::Abs(vL) > MIN_PROJECTED_SPEED)
        {
            const float s0 = -lo / vL, s1 = -hi / vL;
            const float fEnter = Orvan_Maths::Min(s0, s1), fExit = Orvan_Maths::Max(s0, s1);
            if (fEnter > tFirst)
            {
                tFirst = fEnter;
                xBest = L;
                bHaveBest = true;
            }
            if (fExit < tLast)
                tLast = fExit;
        }
        // Besides the crossed times, this rejects a box that has left the triangle by the start of
        // the move. The axis is remembered here as well.
        if (tLast < tFirst || tLast <= 0.0f)
        {
            uFirstAxis = k;
            return NO_CONTACT;
        }
    }
    // Overlapping from the start: the normal is not set, and the caller gets a separate value to
    // tell this from a hit at time 0.
    if (!bHaveBest)
        return START_OVERLAP;
    xNormal = xBest;
    // A first touch only at the very end of the move counts as no contact.
    if (tFirst >= 1.0f)
        return NO_CONTACT;
    if (tFirst >= 0.0f)
    {
        // The face normal is turned the same way as the contact normal so that the two can be
        // compared. If they differ by more than the limit, the hit came from an edge or corner of
        // the triangle rather than its face.
        Orvan_AVector3 N = Nt;
        OrientAway(N, D);
        bEdgeHit = N * xNormal < FACE_NORMAL_MATCH;
        return tFirst;
    }
    // The entry lay in the small margin before time 0, so the shapes were touching at the start.
    return 0.0f;
}

// The test without motion. Of the axes that all overlap, the one with the least depth gives the
// depth and the normal.
bool Orvan_Physics_CCD::DoesOBBIntersectTri(const Orvan_OBB& xBox, const Orvan_Physics_Tri& xTri, float& fDepth,
                                            Orvan_AVector3& xNormal)
{
    if (!Finite(xBox) || !Finite(xTri))
        return false;
    Orvan_AVector3 axAxes[TRI_AXIS_COUNT];
    TriAxes(xBox, xTri, axAxes);
    const Orvan_AVector3 D = (xTri.P0 + xTri.P1 + xTri.P2) * (1.0f / 3.0f) - xBox.m_xCentre;
    float fBest = INITIAL_BEST_DEPTH;
    bool bHaveBest = false;
    Orvan_AVector3 xBest;
    for (Orvan_AVector3 L : axAxes)
    {
        if (L * L < MIN_AXIS_LENGTH_SQUARED)
            continue;
        OrientAway(L, D);
        const float rBox = Radius(xBox, L), cBox = L * xBox.m_xCentre;
        float cT, rT;
        Project(xTri, L, cT, rT);
        const float lo = (cBox - cT) - rBox - rT;
        const float hi = (cBox - cT) + rBox + rT;
        if (lo > 0.0f || hi < 0.0f)
            return false;
        // The two ways out of the overlap along this axis: with lo = -0.5 and hi = 3.5, the
        // shorter is 0.5.
        const float fAxisDepth = Orvan_Maths::Min(hi, -lo);
        if (fAxisDepth < fBest)
        {
            fBest = fAxisDepth;
            xBest = L;
            bHaveBest = true;
        }
    }
    if (!bHaveBest)
        return false;
    fDepth = fBest;
    xNormal = xBest;
    // Contact counts only when the normal does not point to the back of the triangle. The depth
    // and normal are already written by then, so they mean something only when the result is true.
    return xNormal * xTri.GetFaceNormal() >= 0.0f;
}

// The sphere's centre is taken into the box's own axes and clamped to the box, which gives the
// closest point. The normal points from the sphere towards the box.
bool Orvan_Physics_CCD::DoesOBBIntersectSphere(const Orvan_OBB& xBox, const Orvan_AVector3& c, float r, float& fDepth,
                                               Orvan_AVector3& xNormal)
{
    if (!Finite(xBox) || !Finite(c) || !(r * 0.0f == 0.0f))
        return false;
    const Orvan_AVector3 A1 = xBox.m_xOrientation.GetColumn1(), A2 = xBox.m_xOrientation.GetColumn2(),
                         A3 = xBox.m_xOrientation.GetColumn3();
    const Orvan_AVector3& h = xBox.m_xHalfExtents;
    const Orvan_AVector3 d = c - xBox.m_xCentre;
    const Orvan_AVector3 l(d * A1, d * A2, d * A3);
    const Orvan_AVector3 q(Orvan_Maths::ClampToRange(l.x, -h.x, h.x), Orvan_Maths::ClampToRange(l.y, -h.y, h.y),
                           Orvan_Maths::ClampToRange(l.z, -h.z, h.z));
    // From the sphere's centre to the closest point. For a unit box and a sphere of radius 2.5
    // centred at (3, 0, 0), g is (-2, 0, 0), the depth 0.5 and the normal the reverse of the first
    // axis.
    const Orvan_AVector3 g = q - l;
    const float gg = g * g;
    if (gg > r * r)
        return false;
    if (gg > 0.0f)
    {
        fDepth = r - g.Magnitude();
        xNormal = A1 * g.x + A2 * g.y + A3 * g.z;
        xNormal.Normalise();
        return true;
    }
    // The centre is inside the box or on its surface, so the clamped point is the centre itself
    // and gives no direction. The nearest face is used instead, and on a tie the later axis wins.
    const float dx = h.x - Orvan_Maths::Abs(l.x), dy = h.y - Orvan_Maths::Abs(l.y), dz = h.z - Orvan_Maths::Abs(l.z);
    if (dx < dy && dx < dz)
    {
        // To come clear, the centre has to reach the face and then go a whole radius beyond it.
        fDepth = dx + r;
        xNormal = A1 * -Orvan_Maths::Sign(l.x);
    }
    else if (dx >= dy && dy < dz)
    {
        fDepth = dy + r;
        xNormal = A2 * -Orvan_Maths::Sign(l.y);
    }
    else
    {
        fDepth = dz + r;
        xNormal = A3 * -Orvan_Maths::Sign(l.z);
    }
    return true;
}

bool Orvan_Physics_CCD::FindPenetration_SphereVsTri(const Orvan_Physics_Tri& xTri, const Orvan_AVector3& c, float r,
                                                    float& fDepth, Orvan_AVector3& xNormal, Orvan_AVector3& xPoint)
{
    if (!Finite(xTri) || !Finite(c) || !(r * 0.0f == 0.0f))
        return false;
    Orvan_AVector3 q;
    FindClosestPointOnTriangle(c, xTri.P0, xTri.P1, xTri.P2, q);
    Orvan_AVector3 w = c - q;
    if (w * w > r * r)
        return false;
    // Spheres whose centre is behind the face are ignored; one exactly in the plane, beside an
    // edge, still counts.
    if (w * xTri.GetFaceNormal() < 0.0f)
        return false;
    xPoint = q;
    // Normalises w in place, so the normal has to be taken after this line. A centre 2 from the
    // triangle with radius 3 gives depth 1.
    fDepth = r - w.NormaliseReturningMagnitude();
    xNormal = w;
    return true;
}

// Finds which region of the triangle the point lies over: a corner, an edge or the inside. The
// checks build on one another: each region is tried only after the earlier ones have been ruled
// out.
void Orvan_Physics_CCD::FindClosestPointOnTriangle(const Orvan_AVector3& p, const Orvan_AVector3& a,
                                                   const Orvan_AVector3& b, const Orvan_AVector3& c,
                                                   Orvan_AVector3& xOut)
{
    const Orvan_AVector3 ab = b - a, ac = c - a, ap = p - a;
    const float d1 = ab * ap, d2 = ac * ap;
    if (d1 <= 0.0f && d2 <= 0.0f)
    {
        xOut = a;
        return;
    }
    const Orvan_AVector3 bp = p - b;
    const float d3 = ab * bp, d4 = ac * bp;
    if (d3 >= 0.0f && d4 <= d3)
    {
        xOut = b;
        return;
    }
    // vc, vb and va are the weights of c, b and a, up to a common factor. One at or below zero
    // puts the point's projection on or beyond the edge opposite that corner.
    const float vc = d1 * d4 - d3 * d2;
    // Each edge region below also needs its edge to have a length: two
    // corners in one place leave the point to the regions after it.
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f && d1 - d3 > 0.0f)
    {
        // For a = (0, 0, 0), b = (4, 0, 0), c = (0, 4, 0) and p = (1, -2, 0), d1 is 4 and d3 is
        // -12, so the point lies 4/16 of the way along: (1, 0, 0).
        xOut = a + ab * (d1 / (d1 - d3));
        return;
    }
    const Orvan_AVector3 cp = p - c;
    const float d5 = ab * cp, d6 = ac * cp;
    if (d6 >= 0.0f && d5 <= d6)
    {
        xOut = c;
        return;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f && d2 - d6 > 0.0f)
    {
        xOut = a + ac * (d2 / (d2 - d6));
        return;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f && (d4 - d3) + (d5 - d6) > 0.0f)
    {
        xOut = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        return;
    }
    const float fSum = va + vb + vc;
    // The sum is the squared length of ab ^ ac, zero for a triangle without area. With the same
    // triangle and p = (1, 1, 5) the weights are 128, 64 and 64, which gives (1, 1, 0).
    if (fSum > 0.0f)
    {
        const float k = 1.0f / fSum;
        xOut = a + ab * (vb * k) + ac * (vc * k);
        return;
    }
    // A triangle without area that no region claimed: the nearest point of
    // its three edges.
    const Orvan_AVector3 axEdges[3][2] = {{a, b}, {b, c}, {c, a}};
    float fBest = 0.0f;
    for (int i = 0; i < 3; ++i)
    {
        Orvan_AVector3 q;
        Orvan_Physics_Clip::ProjectVertexOntoEdge(p, axEdges[i], q);
        const float f = (p - q) * (p - q);
        if (i == 0 || f < fBest)
        {
            fBest = f;
            xOut = q;
        }
    }
}

namespace
{
// The table of feature kinds: 1 vertex, 2 edge, 3 or 4 a face of that many
// corners. A's kind is never 3.
int ContactPointsOfFeatures(Orvan_AVector3* pxOnA, Orvan_AVector3* pxOnB, const Orvan_AVector3* fA, int kA,
                            const Orvan_AVector3* fB, int kB)
{
    using namespace Orvan_Physics_Clip;
    // The result is the number of point pairs, with entry i of both arrays belonging together. No
    // array size is passed, so the caller must leave room for as many points as clipping can
    // return.
    const bool bFaceB = kB == 3 || kB == 4;
    switch (kA)
    {
    case 1:
        pxOnA[0] = fA[0];
        if (kB == 1)
            pxOnB[0] = fB[0];
        else if (kB == 2)
            ProjectVertexOntoEdge(fA[0], fB, pxOnB[0]);
        else if (bFaceB)
            ProjectVertexOntoFace(fA[0], fB, pxOnB[0]);
        else
            return 0;
        return 1;
    // Whichever feature is simpler is projected onto the other, so where B's is the simpler one
    // the roles and the output arrays are swapped together, and pxOnA still holds the points on A.
    case 2:
        if (kB == 1)
        {
            pxOnB[0] = fB[0];
            ProjectVertexOntoEdge(fB[0], fA, pxOnA[0]);
            return 1;
        }
        if (kB == 2)
        {
            ProjectEdgeOntoEdge(fA, fB, pxOnA[0], pxOnB[0]);
            return 1;
        }
        if (bFaceB)
            return static_cast<int>(ProjectEdgeOntoFace(fA, fB, pxOnA, pxOnB, static_cast<unsigned int>(kB)));
        return 0;
    case 4:
        if (kB == 1)
        {
            pxOnB[0] = fB[0];
            ProjectVertexOntoFace(fB[0], fA, pxOnA[0]);
            return 1;
        }
        if (kB == 2)
            return static_cast<int>(ProjectEdgeOntoFace(fB, fA, pxOnB, pxOnA, 4));
        if (bFaceB)
            return static_cast<int>(ProjectFaceOntoFace(fA, fB, pxOnA, pxOnB, 4, static_cast<unsigned int>(kB)));
        return 0;
    default:
        return 0;
    }
}
} // namespace

int Orvan_Physics_CCD::FindContactPointsFromSupportFeatures(Orvan_AVector3* pxOnA, Orvan_AVector3* pxOnB,
                                                            const Orvan_Physics_RigidBodyInstance* pxA,
                                                            const Orvan_Physics_RigidBodyInstance* pxB,
                                                            const Orvan_AVector3& n)
{
    Orvan_AVector3 fA[4], fB[4];
    const int kA = pxA->GetSupportFeature(fA, n);
    const int kB = pxB->GetSupportFeature(fB, -n);
    // A body's feature of kind 3 is passed on as 0, which the table answers with no points;
    // triangle faces come in only through FindContactPoints_OBBTri.
    return ContactPointsOfFeatures(pxOnA, pxOnB, fA, kA, fB, kB == 3 ? 0 : kB);
}

int Orvan_Physics_CCD::FindContactPoints_OBBTri(Orvan_AVector3* pxOnBody, Orvan_AVector3* pxOnTri,
                                                const Orvan_Physics_RigidBodyInstance* pxBody,
                                                const Orvan_Physics_Tri& xTri, const Orvan_AVector3& n)
{
    Orvan_AVector3 fA[4], fB[4];
    const int kA = pxBody->GetSupportFeature(fA, n);
    // The triangle is asked along the opposite direction to the body, and here kind 3 stays valid
    // as the triangle's whole face.
    const int kB = xTri.GetSupportFeature(fB, -n);
    return ContactPointsOfFeatures(pxOnBody, pxOnTri, fA, kA, fB, kB);
}
