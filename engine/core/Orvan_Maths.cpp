/*
 * Defines the shared zero and identity constants and the larger geometry routines: orientations,
 * Euler angles to and from a matrix, nearest points and ray tests. The ray tests measure t along
 * the given delta and write their outputs only for a hit. Both triangle overloads run one
 * template, so the two vector types go through the same steps.
 */
#include "engine/core/Orvan_Maths.h"

#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

const Orvan_Vector_2 Orvan_Maths::ZeroVector2(0.0f, 0.0f);
const Orvan_Vector_3 Orvan_Maths::ZeroVector3(0.0f, 0.0f, 0.0f);
const Orvan_Matrix_3x3 Orvan_Maths::IdentityMatrix3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const Orvan_Quat Orvan_Maths::IdentityQuat(0.0f, 0.0f, 0.0f, 1.0f);
const Orvan_AVector3 Orvan_Maths::ZeroAVector3(0.0f, 0.0f, 0.0f);
const Orvan_AVector4 Orvan_Maths::ZeroAVector4W0(0.0f, 0.0f, 0.0f, 0.0f);
const Orvan_AVector4 Orvan_Maths::ZeroAVector4W1(0.0f, 0.0f, 0.0f, 1.0f);
const Orvan_AMatrix3x3 Orvan_Maths::IdentityAMatrix3x3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f);
const Orvan_AMatrix4x4 Orvan_Maths::IdentityAMatrix4x4 = [] {
    Orvan_AMatrix4x4 xIdentity;
    // Entries 0, 5, 10 and 15 are the diagonal, whether the matrix is read by rows or by columns.
    for (int i = 0; i < 16; ++i)
        xIdentity.m[i] = (i % 5 == 0) ? 1.0f : 0.0f;
    return xIdentity;
}();
const Orvan_IntVector2 Orvan_Maths::ZeroIntVector2(0, 0);
const Orvan_Euler_3 Orvan_Maths::ZeroEuler3(0.0f, 0.0f, 0.0f);

void Orvan_Maths::OrientationFromDirection(Orvan_Matrix_3x3& xOut, const Orvan_Vector_3& xDirection)
{
    Orvan_Vector_3 f = xDirection;
    f.Normalise();
    // Straight up or down has no horizontal heading: the right axis is picked.
    Orvan_Vector_3 r = (f.x == 0.0f && f.z == 0.0f) ? Orvan_Vector_3(-f.y, 0.0f, 0.0f) : Orvan_Vector_3(f.z, 0.0f, -f.x);
    r.Normalise();
    // Negating the right axis gives the cross product the sign that makes up point upwards:
    // forward (0, 0, 1) has right (1, 0, 0) and up (0, 1, 0).
    const Orvan_Vector_3 u = (-r).Cross(f);
    xOut.SetColumn(0, r);
    xOut.SetColumn(1, u);
    xOut.SetColumn(2, f);
}

void Orvan_Euler_3::ToMatrix(Orvan_Matrix_3x3& xOut) const
{
    const float cx = std::cos(x), sx = std::sin(x);
    const float cy = std::cos(y), sy = std::sin(y);
    const float cz = std::cos(z), sz = std::sin(z);
    // FromMatrix relies on this layout: entry 5 holds only the pitch, 2 and 8 the yaw scaled by
    // cx, and 3 and 4 the roll scaled by cx.
    xOut = Orvan_Matrix_3x3(cy * cz + sx * sy * sz, sx * sy * cz - cy * sz, cx * sy, cx * sz, cx * cz, -sx,
                            sx * cy * sz - sy * cz, sy * sz + sx * cy * cz, cx * cy);
}

void Orvan_Euler_3::FromMatrix(const Orvan_Matrix_3x3& M)
{
    const float fSinPitch = -M[5];
    // At a pitch of a quarter turn cx is 0, so entries 2, 3, 4 and 8 vanish and yaw and roll turn
    // about the same axis. Roll is set to 0 and yaw takes the whole turn: y - z here, y + z in the
    // downward case below. The comparison also keeps a sine rounded past 1 away from asin.
    if (fSinPitch >= 1.0f)
    {
        x = 1.5707963f;
        y = std::atan2(M[1], M[7]);
        z = 0.0f;
    }
    else if (fSinPitch > -1.0f)
    {
        x = std::asin(fSinPitch);
        y = std::atan2(M[2], M[8]);
        z = std::atan2(M[3], M[4]);
    }
    else
    {
        x = -1.5707963f;
        y = std::atan2(-M[6], M[0]);
        z = 0.0f;
    }
}

void Orvan_Maths::GetNearestPointOnLineSegment(const Orvan_AVector3& xA, const Orvan_AVector3& xB,
                                               const Orvan_AVector3& xP, Orvan_AVector3& xOut)
{
    const Orvan_AVector3 d = xB - xA;
    const float fLengthSquared = d.LengthSquared();
    float t = 0.0f;
    // When A and B coincide there is no direction to project on; t stays 0 and the result is A.
    if (fLengthSquared > 0.0f)
    {
        t = (xP - xA).Dot(d) / fLengthSquared;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    }
    xOut = xA + d * t;
}

bool Orvan_Maths::RayIntersectsSphere(const Orvan_Vector_3& s, const Orvan_Vector_3& d, const Orvan_Vector_3& c,
                                      float fRadius, float* pfT, bool bExitWhenInside)
{
    const Orvan_Vector_3 l = c - s;
    const float p = l.Dot(d);
    const float l2 = l.Dot(l);
    const float r2 = fRadius * fRadius;
    // The centre lies behind a start that is outside, so the sphere cannot be ahead.
    if (p < 0.0f && l2 > r2)
        return false;
    // By Pythagoras this is the squared distance from the centre to the ray's line, which holds
    // only for a unit d. With the centre at (3, 0, 5) from the start, d along z and radius 5: p =
    // 5, l2 = 34, m2 = 9, q = 4, and the entry is at t = 1.
    const float m2 = l2 - p * p;
    if (m2 > r2)
        return false;
    if (!pfT)
        return true;
    const float q = std::sqrt(r2 - m2);
    if (l2 > r2)
        *pfT = p - q;
    else
        *pfT = bExitWhenInside ? p + q : 0.0f;
    return true;
}

namespace
{
// The Möller-Trumbore test: u and v are the crossing's weights for corners b and c, and each is
// checked as soon as it is known.
template <typename V>
float RayTri(const V& s, const V& d, const V& a, const V& b, const V& c, bool& rbFront)
{
    const V e1 = b - a;
    const V e2 = c - a;
    const V pv = d.Cross(e2);
    const float det = e1.Dot(pv);
    // A determinant near zero means a ray parallel to the plane or a triangle without area;
    // leaving here also keeps the division below finite.
    if (det > -1e-7f && det < 1e-7f)
        return 1e30f;
    const float inv = 1.0f / det;
    const V tv = s - a;
    const float u = inv * tv.Dot(pv);
    if (u < 0.0f || u > 1.0f)
        return 1e30f;
    const V qv = tv.Cross(e1);
    const float v = inv * d.Dot(qv);
    if (v < 0.0f || u + v > 1.0f)
        return 1e30f;
    // The sign is positive when d runs against the normal e1 x e2, so that side counts as the
    // front.
    rbFront = inv >= 0.0f;
    return inv * e2.Dot(qv);
}
} // namespace

float Orvan_Maths::RayIntersectsTri(const Orvan_Vector_3& s, const Orvan_Vector_3& d, const Orvan_Vector_3& a,
                                    const Orvan_Vector_3& b, const Orvan_Vector_3& c, bool& rbFront)
{
    return RayTri(s, d, a, b, c, rbFront);
}

float Orvan_Maths::RayIntersectsTri(const Orvan_AVector3& s, const Orvan_AVector3& d, const Orvan_AVector3& a,
                                    const Orvan_AVector3& b, const Orvan_AVector3& c, bool& rbFront)
{
    return RayTri(s, d, a, b, c, rbFront);
}

bool Orvan_Maths::RayIntersectsBoundingBox(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDelta,
                                           const Orvan_Bounding_Box& xBox, float* pfT, Orvan_Vector_3* pxHitPoint,
                                           bool* pbInside, Orvan_Vector_3* pxNormal)
{
    const float s[3] = {xStart.x, xStart.y, xStart.z};
    const float d[3] = {xDelta.x, xDelta.y, xDelta.z};
    const float afMin[3] = {xBox.fMinX, xBox.fMinY, xBox.fMinZ};
    const float afMax[3] = {xBox.fMaxX, xBox.fMaxY, xBox.fMaxZ};
    float afPlane[3];
    float afT[3];
    bool abCandidate[3] = {false, false, false};
    bool bOutside = false;
    for (int i = 0; i < 3; ++i)
    {
        if (s[i] < afMin[i])
        {
            // A start beyond this face that does not move towards it can never enter. The small
            // limit also keeps the divisor below from being zero.
            if (d[i] <= 1e-30f)
                return false;
            afPlane[i] = afMin[i];
        }
        else if (s[i] > afMax[i])
        {
            if (d[i] >= -1e-30f)
                return false;
            afPlane[i] = afMax[i];
        }
        else
            continue;
        afT[i] = (afPlane[i] - s[i]) / d[i];
        abCandidate[i] = true;
        bOutside = true;
    }
    if (!bOutside)
    {
        if (pxHitPoint)
            *pxHitPoint = xStart;
        if (pfT)
            *pfT = 0.0f;
        if (pbInside)
            *pbInside = true;
        if (pxNormal)
            *pxNormal = -xDelta;
        return true;
    }
    int a = -1;
    for (int i = 0; i < 3; ++i)
    {
        // The ray is inside the box only after crossing the last of the faces it starts beyond, so
        // the largest t is the one candidate for entry. For a box from 0 to 1, start (-1, -3, 0.5)
        // and delta (1, 2, 0), x gives 1 and y gives 1.5; y wins and the hit is (0.5, 0, 0.5).
        if (abCandidate[i] && (a < 0 || afT[i] > afT[a]))
            a = i;
    }
    const float t = afT[a];
    float afHit[3];
    for (int i = 0; i < 3; ++i)
    {
        if (i == a)
        {
            // The face's own coordinate is used, so rounding cannot put the hit point off the
            // face.
            afHit[i] = afPlane[i];
            continue;
        }
        afHit[i] = s[i] + t * d[i];
        if (afHit[i] < afMin[i] || afHit[i] > afMax[i])
            return false;
    }
    if (pxHitPoint)
        *pxHitPoint = Orvan_Vector_3(afHit[0], afHit[1], afHit[2]);
    if (pfT)
        *pfT = t;
    if (pbInside)
        *pbInside = false;
    if (pxNormal)
    {
        float n[3] = {0.0f, 0.0f, 0.0f};
        // The normal points back against the ray's movement on the entry axis.
        n[a] = d[a] > 0.0f ? -1.0f : 1.0f;
        *pxNormal = Orvan_Vector_3(n[0], n[1], n[2]);
    }
    return true;
}
