#pragma once
// A triangle of the collision tests: three corners whose winding gives the
// front, (P1 - P0) x (P2 - P0). A value: tests take it by reference and keep
// nothing.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Vector.h"

#include <cstring>

class Orvan_Physics_Tri
{
public:
    Orvan_Physics_Tri() = default;
    Orvan_Physics_Tri(const Orvan_AVector3& xP0, const Orvan_AVector3& xP1, const Orvan_AVector3& xP2)
        : P0(xP0), P1(xP1), P2(xP2)
    {
    }
    // The triangle of an environment face id. An id the static world does
    // not hold gives corners that are not numbers, which no test meets.
    explicit Orvan_Physics_Tri(unsigned int uFaceId);

    // Each corner v becomes M v + t, in place.
    void Transform(const Orvan_AMatrix3x3& xRotation, const Orvan_AVector3& xTranslation)
    {
        P0 = P0 * xRotation + xTranslation;
        P1 = P1 * xRotation + xTranslation;
        P2 = P2 * xRotation + xTranslation;
    }

    // False for the triangle of a face id the world does not hold.
    bool HasCorners() const { return P0.x == P0.x; }

    // The unnormalised face normal.
    Orvan_AVector3 GetFaceNormal() const { return (P1 - P0) ^ (P2 - P0); }

    // The feature furthest along -direction: the face (3 corners written)
    // when the direction lies within about 0.8 degrees of the normal, else
    // an edge (2) nearly square to it, else the lowest corner (1). The
    // output holds at least three vectors.
    int GetSupportFeature(Orvan_AVector3* pxOut, const Orvan_AVector3& xDirection) const;

    Orvan_AVector3 P0, P1, P2;
};

// A triangle to test many lines against: the two edges from its first corner
// worked out once. The same arithmetic as the physics system's
// RayIntersectsTri, which is this for a single line.
class Orvan_Physics_RayTri
{
public:
    Orvan_Physics_RayTri(const Orvan_AVector3& a, const Orvan_AVector3& b, const Orvan_AVector3& c)
        : m_xA(a), m_xE1(b - a), m_xE2(c - a)
    {
    }

    // The line origin + t direction (Moller-Trumbore), the barycentric
    // limits widened by the tolerance: t of either sign, and front when it
    // meets the side e1 x e2 points to. False for a line in the plane.
    bool Intersects(const Orvan_AVector3& xOrigin, const Orvan_AVector3& xDirection, bool& rbFront, float& rfT,
                    float fTolerance) const
    {
        return Meets<false>(xOrigin, xDirection, rbFront, rfT, fTolerance);
    }
    // The same, true only where the line meets the front: a line meeting the
    // back is turned away before the division.
    bool IntersectsFront(const Orvan_AVector3& xOrigin, const Orvan_AVector3& xDirection, float& rfT,
                         float fTolerance) const
    {
        bool bFront = false;
        return Meets<true>(xOrigin, xDirection, bFront, rfT, fTolerance);
    }

    // Four lines with their origins and directions given by component,
    // four to an array, each met as Intersects meets it with tolerance 0:
    // bit i of the result is set where line i meets the triangle, and t[i]
    // is then where. A line of zeros meets nothing.
    struct Lines4
    {
        alignas(16) float ox[4], oy[4], oz[4];
        alignas(16) float dx[4], dy[4], dz[4];
    };
    unsigned int IntersectsFour(const Lines4& rxLines, float (&afT)[4]) const
    {
        typedef float F4 __attribute__((vector_size(16)));
        auto Load = [](const float (&af)[4]) {
            F4 v;
            std::memcpy(&v, af, sizeof v);
            return v;
        };
        auto All = [](float f) { return F4{f, f, f, f}; };
        const F4 dx = Load(rxLines.dx), dy = Load(rxLines.dy), dz = Load(rxLines.dz);
        // Each lane the arithmetic of Meets, in its order.
        const F4 Px = dy * All(m_xE2.z) - dz * All(m_xE2.y);
        const F4 Py = dz * All(m_xE2.x) - dx * All(m_xE2.z);
        const F4 Pz = dx * All(m_xE2.y) - dy * All(m_xE2.x);
        const F4 fDet = (All(m_xE1.x) * Px + All(m_xE1.y) * Py) + All(m_xE1.z) * Pz;
        const F4 fInv = All(1.0f) / fDet;
        const F4 sx = Load(rxLines.ox) - All(m_xA.x), sy = Load(rxLines.oy) - All(m_xA.y),
                 sz = Load(rxLines.oz) - All(m_xA.z);
        const F4 u = fInv * ((sx * Px + sy * Py) + sz * Pz);
        const F4 Qx = sy * All(m_xE1.z) - sz * All(m_xE1.y);
        const F4 Qy = sz * All(m_xE1.x) - sx * All(m_xE1.z);
        const F4 Qz = sx * All(m_xE1.y) - sy * All(m_xE1.x);
        const F4 w = fInv * ((dx * Qx + dy * Qy) + dz * Qz);
        const F4 t = fInv * ((All(m_xE2.x) * Qx + All(m_xE2.y) * Qy) + All(m_xE2.z) * Qz);
        const auto bHit = ((fDet <= All(-1e-5f)) | (fDet >= All(1e-5f))) & (u >= All(-0.0f)) & (u <= All(1.0f)) &
                          (w >= All(-0.0f)) & (u + w <= All(1.0f));
        unsigned int uHits = 0;
        for (int i = 0; i < 4; ++i)
        {
            afT[i] = t[i];
            uHits |= bHit[i] != 0 ? 1u << i : 0u;
        }
        return uHits;
    }

private:
    template <bool FRONT_ONLY>
    bool Meets(const Orvan_AVector3& xOrigin, const Orvan_AVector3& xDirection, bool& rbFront, float& rfT,
               float fTolerance) const
    {
        const Orvan_AVector3 P = xDirection ^ m_xE2;
        const float fDet = m_xE1 * P;
        // Parallel, or not a number; a determinant of at least the limit
        // is the front.
        if (FRONT_ONLY ? !(fDet >= 1e-5f) : !(fDet <= -1e-5f || fDet >= 1e-5f))
            return false;
        const float fInv = 1.0f / fDet;
        const Orvan_AVector3 s = xOrigin - m_xA;
        const float u = fInv * (s * P);
        if (!(u >= -fTolerance && u <= 1.0f + fTolerance))
            return false;
        const Orvan_AVector3 Q = s ^ m_xE1;
        const float w = fInv * (xDirection * Q);
        if (!(w >= -fTolerance && u + w <= 1.0f + fTolerance))
            return false;
        rbFront = fInv >= 0.0f;
        rfT = fInv * (m_xE2 * Q);
        return true;
    }

    Orvan_AVector3 m_xA, m_xE1, m_xE2;
};
