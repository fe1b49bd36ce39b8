/*
 * Turns touching vertices, edges and faces into contact points, by cutting one feature against the
 * prism over the other and dropping what is left onto that other's plane. SidePlanes supplies the
 * walls of the prism one at a time, the two plane clippers cut a polygon or an edge by one wall,
 * and the polygon and edge clips feed each result into the next cut. The face projections then
 * pair the surviving points with their feet. No call leaves state behind for the next, and results
 * go into the caller's arrays.
 */
#include "engine/physics/Orvan_Physics_Clip.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

namespace
{
// Limited to 0 to 1; NaN (a crossing with no length) gives 0.
float Clamp01(float x) { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

// The first three corners alone decide the normal, so a polygon that starts with three corners in
// line counts as having no area.
Orvan_AVector3 FaceNormal(const Orvan_AVector3* p)
{
    Orvan_AVector3 N = (p[1] - p[0]) ^ (p[2] - p[0]);
    N.Normalise();
    return N;
}

// The side planes of a clip polygon, each turned to keep its centre.
class SidePlanes
{
public:
    // Keeps the pointer and not a copy: the corners must stay unchanged for as long as Get is
    // called. The count must not be zero, which both users make sure of by asking for three
    // corners.
    SidePlanes(const Orvan_AVector3* pxClip, unsigned int uCount) : m_pxClip(pxClip), m_uCount(uCount)
    {
        m_xNormal = FaceNormal(pxClip);
        m_xCentre = Orvan_AVector3(0.0f, 0.0f, 0.0f);
        for (unsigned int i = 0; i < uCount; ++i)
            m_xCentre += pxClip[i];
        m_xCentre *= 1.0f / static_cast<float>(uCount);
    }
    const Orvan_AVector3& GetNormal() const { return m_xNormal; }
    // Plane i lies on the edge from corner i - 1 (the last for 0) to corner i.
    void Get(unsigned int i, Orvan_AVector3& n, float& d) const
    {
        const Orvan_AVector3& xPrev = m_pxClip[i == 0 ? m_uCount - 1 : i - 1];
        // Perpendicular to the edge and to the face normal, so the plane stands upright on the
        // edge. On the unit square (0,0), (1,0), (1,1), (0,1), plane 1 first comes out as
        // (0,-1,0); the centre (0.5,0.5) gives -0.5, so it is turned to (0,1,0) and keeps y >= 0.
        // The winding of the corners therefore does not matter.
        n = (m_pxClip[i] - xPrev) ^ m_xNormal;
        n.Normalise();
        d = -(xPrev * n);
        if (m_xCentre * n + d < 0.0f)
        {
            n = -n;
            d = -d;
        }
    }

private:
    const Orvan_AVector3* m_pxClip;
    unsigned int m_uCount;
    Orvan_AVector3 m_xNormal;
    Orvan_AVector3 m_xCentre;
};
} // namespace

namespace Orvan_Physics_Clip
{
// The output must not be the input array: corners are still read after up to two points have been
// written for each one passed.
unsigned int ClipPolyToPlane(const Orvan_AVector3* p, unsigned int uCount, Orvan_AVector3* pxOut,
                             const Orvan_AVector3& n, float d)
{
    bool bAnyKept = false;
    for (unsigned int i = 0; i < uCount && !bAnyKept; ++i)
        bAnyKept = p[i] * n + d >= 0.0f;
    // Also the way out for a count of 0, before p[uCount - 1] is read.
    if (!bAnyKept)
        return 0;
    unsigned int k = 0;
    const Orvan_AVector3* pxPrev = &p[uCount - 1];
    float sPrev = *pxPrev * n + d;
    for (unsigned int i = 0; i < uCount; ++i)
    {
        const Orvan_AVector3& xCur = p[i];
        const float s = xCur * n + d;
        if (s < 0.0f)
        {
            // A previous corner exactly on the plane gives a crossing at fraction 0, so that
            // corner can appear twice in the output.
            if (sPrev >= 0.0f)
            {
                // Both branches measure from the kept end, so an edge gives the same point
                // whichever way it is walked. With distances 1 and -3 the crossing lies 1/4 of the
                // way from the kept corner.
                const Orvan_AVector3 e = *pxPrev - xCur;
                pxOut[k++] = *pxPrev - e * Clamp01(sPrev / (e * n));
            }
        }
        else if (s >= 0.0f)
        {
            if (sPrev < 0.0f)
            {
                const Orvan_AVector3 e = xCur - *pxPrev;
                pxOut[k++] = xCur - e * Clamp01(s / (e * n));
            }
            pxOut[k++] = xCur;
        }
        pxPrev = &xCur;
        sPrev = s;
    }
    return k;
}

unsigned int ClipEdgeToPlane(const Orvan_AVector3* pxEdge, Orvan_AVector3* pxOut, const Orvan_AVector3& n, float d)
{
    // Copied first, so the output may be the edge's own array.
    const Orvan_AVector3 p0 = pxEdge[0], p1 = pxEdge[1];
    const float s0 = p0 * n + d, s1 = p1 * n + d;
    // An edge that only touches the plane with one end is not refused: it comes back as two equal
    // points.
    if (s0 < 0.0f && s1 < 0.0f)
        return 0;
    if (s0 < 0.0f)
    {
        const Orvan_AVector3 e = p1 - p0;
        pxOut[0] = p1 - e * Clamp01(s1 / (e * n));
        pxOut[1] = p1;
    }
    else if (s1 < 0.0f)
    {
        const Orvan_AVector3 e = p0 - p1;
        pxOut[0] = p0;
        pxOut[1] = p0 - e * Clamp01(s0 / (e * n));
    }
    else
    {
        pxOut[0] = p0;
        pxOut[1] = p1;
    }
    return 2;
}

unsigned int ClipPolyToPoly(const Orvan_AVector3* pxClip, unsigned int uClipCount, const Orvan_AVector3* pxSubject,
                            unsigned int uSubjectCount, Orvan_AVector3* pxOut)
{
    if (uClipCount < 3 || uSubjectCount < 3 || uSubjectCount > MAX_WORKING_CORNERS)
        return 0;
    const SidePlanes xPlanes(pxClip, uClipCount);
    if (xPlanes.GetNormal() * xPlanes.GetNormal() == 0.0f)
        return 0;
    // The clip polygon must not share memory with the output, because its corners are read again
    // for each plane after this copy.
    for (unsigned int i = 0; i < uSubjectCount; ++i)
        pxOut[i] = pxSubject[i];
    unsigned int uCount = uSubjectCount;
    // One plane at most doubles the corners.
    Orvan_AVector3 axScratch[2 * MAX_WORKING_CORNERS];
    for (unsigned int i = 0; i < uClipCount; ++i)
    {
        Orvan_AVector3 n;
        float d;
        xPlanes.Get(i, n, d);
        uCount = ClipPolyToPlane(pxOut, uCount, axScratch, n, d);
        // More than 8 would overrun the caller's array here and the scratch array in the next
        // round. A convex polygon gains at most one corner per plane, so two quads end with 4 + 4
        // = 8 at most.
        if (uCount > MAX_WORKING_CORNERS)
            return 0;
        for (unsigned int j = 0; j < uCount; ++j)
            pxOut[j] = axScratch[j];
        if (uCount == 0)
            return 0;
    }
    return uCount;
}

unsigned int ClipEdgeToPoly(const Orvan_AVector3* pxClip, unsigned int uClipCount, const Orvan_AVector3* pxEdge,
                            Orvan_AVector3* pxOut)
{
    if (uClipCount < 3)
        return 0;
    const SidePlanes xPlanes(pxClip, uClipCount);
    Orvan_AVector3 axEdge[2] = {pxEdge[0], pxEdge[1]};
    // Without area the planes come out as zero vectors with d zero; both ends then measure 0,
    // which counts as kept.
    for (unsigned int i = 0; i < uClipCount; ++i)
    {
        Orvan_AVector3 n;
        float d;
        xPlanes.Get(i, n, d);
        Orvan_AVector3 axClipped[2];
        if (ClipEdgeToPlane(axEdge, axClipped, n, d) == 0)
            return 0;
        axEdge[0] = axClipped[0];
        axEdge[1] = axClipped[1];
    }
    pxOut[0] = axEdge[0];
    pxOut[1] = axEdge[1];
    return 2;
}

void ProjectVertexOntoEdge(const Orvan_AVector3& v, const Orvan_AVector3* pxEdge, Orvan_AVector3& xOut)
{
    const Orvan_AVector3 e = pxEdge[1] - pxEdge[0];
    const float L = e * e;
    // Written as a negation so that a NaN length also ends at the first corner and not in the
    // division.
    if (!(L > 0.0f))
    {
        xOut = pxEdge[0];
        return;
    }
    xOut = pxEdge[0] + e * Clamp01((e * (v - pxEdge[0])) / L);
}

void ProjectEdgeOntoEdge(const Orvan_AVector3* a, const Orvan_AVector3* b, Orvan_AVector3& xOnA, Orvan_AVector3& xOnB)
{
    const Orvan_AVector3 dA = a[1] - a[0], dB = b[1] - b[0];
    // The normal of the plane that holds edge b and the common perpendicular; edge a comes nearest
    // to b's line where it crosses that plane. For a from (0,0,0) to (4,0,0) and b from (1,-1,2)
    // to (1,1,2), m is (-16,0,0) and s = -16 / -64 = 0.25, the point (1,0,0).
    const Orvan_AVector3 m = (dA ^ dB) ^ dB;
    const float fDenominator = dA * m;
    float s;
    if (fDenominator != 0.0f)
    {
        s = Clamp01(((b[0] - a[0]) * m) / fDenominator);
    }
    else
    {
        // Parallel edges (or one without length): the middle of the stretch
        // of a that b's ends project onto.
        const float L = dA * dA;
        // With a from 0 to 4 and b from 2 to 10 on one line, the ends give 0.5 and 2.5, limited to
        // 1; the mean 0.75 is the point 3.
        s = L > 0.0f ? (Clamp01(((b[0] - a[0]) * dA) / L) + Clamp01(((b[1] - a[0]) * dA) / L)) * 0.5f : 0.0f;
    }
    xOnA = a[0] + dA * s;
    ProjectVertexOntoEdge(xOnA, b, xOnB);
}

void ProjectVertexOntoFace(const Orvan_AVector3& v, const Orvan_AVector3* pxFace, Orvan_AVector3& xOut)
{
    const Orvan_AVector3 N = FaceNormal(pxFace);
    // Takes away the signed height over the plane. The foot may lie outside the polygon, so the
    // callers below clip first.
    xOut = v - N * ((v - pxFace[0]) * N);
}

unsigned int ProjectEdgeOntoFace(const Orvan_AVector3* pxEdge, const Orvan_AVector3* pxFace, Orvan_AVector3* pxOnEdge,
                                 Orvan_AVector3* pxOnFace, unsigned int uFaceCount)
{
    const unsigned int k = ClipEdgeToPoly(pxFace, uFaceCount, pxEdge, pxOnEdge);
    if (k < 2)
        return 0;
    for (unsigned int i = 0; i < k; ++i)
        ProjectVertexOntoFace(pxOnEdge[i], pxFace, pxOnFace[i]);
    return k;
}

unsigned int ProjectFaceOntoFace(const Orvan_AVector3* pxFaceA, const Orvan_AVector3* pxFaceB, Orvan_AVector3* pxOnA,
                                 Orvan_AVector3* pxOnB, unsigned int uCountA, unsigned int uCountB)
{
    // Face a is the clip polygon and b the subject, so the clipped corners lie on b. They may
    // already be in pxOnB when 0 is returned.
    const unsigned int k = ClipPolyToPoly(pxFaceA, uCountA, pxFaceB, uCountB, pxOnB);
    if (k <= 2)
        return 0;
    for (unsigned int i = 0; i < k; ++i)
        ProjectVertexOntoFace(pxOnB[i], pxFaceA, pxOnA[i]);
    return k;
}
} // namespace Orvan_Physics_Clip
