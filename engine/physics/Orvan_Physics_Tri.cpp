/*
 * Builds a triangle from the vertices of an environment face and answers which face, edge or
 * corner of it supports a direction. The support query tries the face, then the three edges, then
 * the corners, and the first that fits wins. Neither keeps any state beyond the corners.
 */
#include "engine/physics/Orvan_Physics_Tri.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Physics_Environment.h"

#include <limits>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Physics_Tri::Orvan_Physics_Tri(unsigned int uFaceId)
{
    Orvan_AVector3* const apxCorners[3] = {&P0, &P1, &P2};
    for (unsigned int i = 0; i < 3; ++i)
    {
        const Orvan_Physics_Environment_Vertex* pxVertex = Orvan_Physics_Environment::GetFaceVertex(uFaceId, i);
        // One absent vertex spoils all three corners, since HasCorners looks at P0 alone.
        if (pxVertex == nullptr)
        {
            const float fNaN = std::numeric_limits<float>::quiet_NaN();
            P0 = P1 = P2 = Orvan_AVector3(fNaN, fNaN, fNaN);
            return;
        }
        *apxCorners[i] = Orvan_AVector3(*pxVertex);
    }
}

int Orvan_Physics_Tri::GetSupportFeature(Orvan_AVector3* pxOut, const Orvan_AVector3& d) const
{
    Orvan_AVector3 N = GetFaceNormal();
    N.Normalise();
    // The limit is a cosine only while d has unit length.
    if (Orvan_Maths::Abs(N * d) > 0.9999f)
    {
        pxOut[0] = P0;
        pxOut[1] = P1;
        pxOut[2] = P2;
        return 3;
    }
    const Orvan_AVector3* const apxEdges[3][2] = {{&P2, &P0}, {&P0, &P1}, {&P1, &P2}};
    for (const auto& e : apxEdges)
    {
        const float f = (*e[1] - *e[0]) * d;
        if (Orvan_Maths::Abs(f) < 0.0026f)
        {
            pxOut[0] = *e[0];
            pxOut[1] = *e[1];
            return 2;
        }
    }
    const float p0 = P0 * d, p1 = P1 * d, p2 = P2 * d;
    // Ties go to P0, then P1: projections 1, 1, 2 give P0.
    pxOut[0] = p0 <= p1 ? (p0 <= p2 ? P0 : P2) : (p1 <= p2 ? P1 : P2);
    return 1;
}
