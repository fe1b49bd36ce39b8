/*
 * Generates the unit sphere mesh and checks it as a closed solid, then checks which arrays a
 * frustum plane set makes for a given count.
 */
#include "engine/physics/Orvan_SphereMesh.h"

#include "engine/physics/Orvan_Frustum_Planes.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

TEST(SphereMesh, ClosedUnitSphereWithPolesAndCoordinates)
{
    Generate_Sphere();
    EXPECT_EQ(SphereVertex[0].xPosition, Orvan_Vector_3(0, 0, 1));
    EXPECT_FLOAT_EQ(SphereVertex[0].u, 12.0f);
    EXPECT_FLOAT_EQ(SphereVertex[0].v, 12.0f);
    EXPECT_EQ(SphereVertex[37].xPosition, Orvan_Vector_3(0, 0, -1));
    EXPECT_EQ(SphereVertex[5].uWord, 0x3FFFFFFFu);
    for (const Orvan_SphereMesh_Vertex& v : SphereVertex)
        EXPECT_NEAR(v.xPosition.Length(), 1.0f, 1e-5f);
    // Every edge is shared by exactly two faces, once each way, and every
    // face is wound outwards.
    std::map<std::pair<u32, u32>, int> xEdges;
    // 72 faces of three edges give 216 directed edges, so 108 edges in pairs; with 38 vertices, 38
    // - 108 + 72 = 2, as it must be for a closed sphere.
    for (int f = 0; f < 72; ++f)
    {
        const u32* t = SphereFace[f];
        for (int k = 0; k < 3; ++k)
        {
            ASSERT_LT(t[k], 38u);
            EXPECT_EQ(SphereIndices[f][k], t[k]);
            ++xEdges[{t[k], t[(k + 1) % 3]}];
        }
        const Orvan_Vector_3 a = SphereVertex[t[0]].xPosition, b = SphereVertex[t[1]].xPosition,
                             c = SphereVertex[t[2]].xPosition;
        // The sphere is centred on the origin, so a + b + c points out through the face, and the
        // cross product must lean the same way.
        EXPECT_GT((b - a).Cross(c - a).Dot(a + b + c), 0.0f) << f;
    }
    for (const auto& [xEdge, iCount] : xEdges)
    {
        EXPECT_EQ(iCount, 1);
        EXPECT_EQ(xEdges.count({xEdge.second, xEdge.first}), 1u);
    }
}

TEST(FrustumPlanes, ArraysAndFlag)
{
    Orvan_Frustum_Planes x(4);
    EXPECT_EQ(x.m_ucChanged, 1);
    EXPECT_EQ(x.m_iCount, 4);
    ASSERT_NE(x.m_pfValues, nullptr);
    ASSERT_NE(x.m_pxVectors, nullptr);
    const Orvan_Frustum_Planes xNone(0);
    EXPECT_EQ(xNone.m_pfValues, nullptr);
}
