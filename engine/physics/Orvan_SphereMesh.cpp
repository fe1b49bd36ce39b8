#include "engine/physics/Orvan_SphereMesh.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Vector_3 OctantVertex[10];
Orvan_SphereMesh_Vertex SphereVertex[38];
u32 SphereFace[72][3];
u16 SphereIndices[72][3];

namespace
{
constexpr float PI_OVER_6 = 0.523599f;
constexpr float TWO_PI = 6.28319f;
// The first octant vertex of rows 0 to 3.
constexpr int ROW_START[4] = {0, 1, 3, 6};
// The first sphere vertex of rings 0 (the pole) to 6 (the other pole).
constexpr int RING_START[7] = {0, 1, 5, 13, 25, 33, 37};
constexpr int RING_ROW[7] = {0, 1, 2, 3, 2, 1, 0};

// Vertex k of ring r (4 * row vertices, once around z; the poles have one).
int RingVertex(int iRing, int k)
{
    const int iCount = RING_ROW[iRing] ? 4 * RING_ROW[iRing] : 1;
    return RING_START[iRing] + k % iCount;
}

// The band between rings a and b, where a's row is one less than b's in
// the upper half and one more in the lower: 1, 3 or 5 triangles a quadrant.
void Band(int iInner, int iOuter, bool bFlip, int& riFace)
{
    const int n = RING_ROW[iInner] < RING_ROW[iOuter] ? RING_ROW[iInner] : RING_ROW[iOuter];
    const int iSmall = RING_ROW[iInner] < RING_ROW[iOuter] ? iInner : iOuter;
    const int iLarge = iSmall == iInner ? iOuter : iInner;
    auto Add = [&](int a, int b, int c) {
        SphereFace[riFace][0] = static_cast<u32>(a);
        SphereFace[riFace][1] = static_cast<u32>(bFlip ? c : b);
        SphereFace[riFace][2] = static_cast<u32>(bFlip ? b : c);
        ++riFace;
    };
    for (int q = 0; q < 4; ++q)
    {
        for (int k = 0; k <= n; ++k)
            Add(RingVertex(iSmall, q * n + k), RingVertex(iLarge, q * (n + 1) + k),
                RingVertex(iLarge, q * (n + 1) + k + 1));
        for (int k = 0; k < n; ++k)
            Add(RingVertex(iSmall, q * n + k), RingVertex(iLarge, q * (n + 1) + k + 1),
                RingVertex(iSmall, q * n + k + 1));
    }
}
} // namespace

void Generate_SphereOctant()
{
    int i = 0;
    OctantVertex[i++] = {0.0f, 0.0f, 1.0f};
    for (int r = 1; r <= 2; ++r)
    {
        const float s = std::sin(static_cast<float>(r) * PI_OVER_6);
        const float c = std::cos(static_cast<float>(r) * PI_OVER_6);
        OctantVertex[i++] = {s, 0.0f, c};
        for (int k = 1; k < r; ++k)
        {
            const float phi = 1.5707964f * static_cast<float>(k) / static_cast<float>(r);
            OctantVertex[i++] = {std::cos(phi) * s, std::sin(phi) * s, c};
        }
        OctantVertex[i++] = {0.0f, s, c};
    }
    OctantVertex[i++] = {1.0f, 0.0f, 0.0f};
    OctantVertex[i++] = {std::cos(PI_OVER_6), std::sin(PI_OVER_6), 0.0f};
    OctantVertex[i++] = {std::cos(2.0f * PI_OVER_6), std::sin(2.0f * PI_OVER_6), 0.0f};
    OctantVertex[i++] = {0.0f, 1.0f, 0.0f};
}

void Generate_Sphere()
{
    Generate_SphereOctant();
    for (int iRing = 0; iRing < 7; ++iRing)
    {
        const int iRow = RING_ROW[iRing];
        const float fZSign = iRing > 3 ? -1.0f : 1.0f;
        if (iRow == 0)
        {
            SphereVertex[RING_START[iRing]].xPosition = {0.0f, 0.0f, fZSign};
            continue;
        }
        // Each quadrant is the octant's row turned by a quarter about z.
        for (int q = 0; q < 4; ++q)
        {
            for (int k = 0; k < iRow; ++k)
            {
                const Orvan_Vector_3& o = OctantVertex[ROW_START[iRow] + k];
                const float x = (q == 0) ? o.x : (q == 1) ? -o.y : (q == 2) ? -o.x : o.y;
                const float y = (q == 0) ? o.y : (q == 1) ? o.x : (q == 2) ? -o.y : -o.x;
                SphereVertex[RING_START[iRing] + q * iRow + k].xPosition = {x, y, o.z * fZSign};
            }
        }
    }
    int iFace = 0;
    for (int iRing = 0; iRing < 6; ++iRing)
        Band(iRing, iRing + 1, iRing >= 3, iFace);
    for (Orvan_SphereMesh_Vertex& v : SphereVertex)
    {
        v.uWord = 0x3FFFFFFF;
        v.u = 16.0f * (0.5f + std::acos(v.xPosition.y) / TWO_PI);
        v.v = 16.0f * (0.5f + std::atan2(v.xPosition.z, v.xPosition.x) / TWO_PI);
    }
    for (int f = 0; f < 72; ++f)
        for (int k = 0; k < 3; ++k)
            SphereIndices[f][k] = static_cast<u16>(SphereFace[f][k]);
}
