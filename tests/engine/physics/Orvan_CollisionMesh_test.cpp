/*
 * Checks the two collision shapes, a plain box and a polygon mesh read from a byte record. Mesh
 * tests describe a mesh in the writer's terms, turn it into bytes and construct the engine's mesh
 * from them, sometimes after damaging the bytes. The results are then examined through ray tests,
 * triangle output and the triangle iterator. In a ray test the output's fraction is also an input:
 * it holds the nearest hit so far, and only a nearer one replaces it.
 */
#include "engine/physics/Orvan_CollisionMesh.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/files/Orvan_Chunk_Bounded_Stream.h"
#include "engine/physics/Orvan_LOS.h"
#include "engine/physics/Orvan_Physics_Tri.h"
#include "tools/CollisionWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Drops uCut bytes by moving the end pointer, so the vector stays whole. Callers often pass a
// temporary, so the mesh must not depend on the bytes once it is constructed.
std::unique_ptr<Orvan_CollisionMesh> Read(const std::vector<u8>& xBytes, size_t uCut = 0)
{
    const char* p = reinterpret_cast<const char*>(xBytes.data());
    return std::make_unique<Orvan_CollisionMesh>(p, p + xBytes.size() - uCut);
}

// A unit square in z = 0 as one four-corner polygon, with a triangle beside it.
CollisionWriter::CollisionMesh SquareAndTriangle()
{
    CollisionWriter::CollisionMesh m;
    m.xVertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}};
    // 0xFFFF in the fourth place marks a triangle. The triangle comes first and the square second,
    // an order that the flag, limit and iterator tests rely on.
    m.xPolys = {{1, 4, 2, 0xFFFF}, {0, 1, 2, 3}};
    // The bounds are derived from the vertices, so this has to follow them.
    CollisionWriter::FitBounds(m);
    return m;
}

// The fraction is the distance a hit has to beat, so each test sets it anew before a ray that
// should be judged on its own.
Orvan_LOS_OutputData Output(float fFraction)
{
    Orvan_LOS_OutputData x;
    x.m_fFraction = fFraction;
    return x;
}
} // namespace

TEST(CollisionBox, RadiusDegenerateAxesAndKeptFlags)
{
    Orvan_Collision_Box xBox(0, 2, 0, 2, 0, 2);
    // The radius is half the diagonal: half extents of 1, 1 and 1 give sqrt(3).
    EXPECT_FLOAT_EQ(xBox.m_fBoundingRadius, std::sqrt(3.0f));
    EXPECT_EQ(xBox.m_iMaterial, -1);
    xBox.m_uFlags = 0x10;
    // x has no extent here, so its maximum is moved out by 0.001 to 1.001. The flags set just
    // before must survive the change of box.
    xBox.ChangeBB({1, 1, 0, 2, 0, 2});
    EXPECT_FLOAT_EQ(xBox.GetBoundingBox().fMaxX, 1.001f);
    EXPECT_EQ(xBox.m_uFlags, 0x10);
    EXPECT_EQ(xBox.GetMesh(), nullptr);
}

TEST(CollisionBox, FillPolyArrayStopsAtTheLimitWithOutwardNormals)
{
    const Orvan_Collision_Box xBox(0, 1, 0, 1, 0, 1);
    Orvan_Collision_Poly axPolys[12];
    Orvan_Collision_Poly* p = axPolys;
    // Two triangles make a face, so a limit of 5 ends halfway through the third face. The pointer
    // is passed by reference and ends just after the last triangle written.
    EXPECT_EQ(xBox.FillPolyArray(5, p, {10, 0, 0}, nullptr), 5);
    EXPECT_EQ(p, axPolys + 5);
    EXPECT_EQ(axPolys[0].xNormal, Orvan_Vector_3(0, -1, 0)) << "y min first";
    EXPECT_EQ(axPolys[2].xNormal, Orvan_Vector_3(1, 0, 0)) << "then x max";
    EXPECT_EQ(axPolys[4].xNormal, Orvan_Vector_3(0, 0, -1)) << "then the first of z min";
    // The x max face lies at 1 and the offset adds 10, giving 11.
    EXPECT_EQ(axPolys[2].a, Orvan_Vector_3(11, 0, 0));
    p = axPolys;
    // A limit above the need is harmless: six faces give 12 triangles, and an identity matrix is
    // accepted just as a null one is.
    EXPECT_EQ(xBox.FillPolyArray(99, p, {0, 0, 0}, &Orvan_Maths::IdentityMatrix3x3), 12);
    EXPECT_EQ(axPolys[11].xNormal, Orvan_Vector_3(0, 0, 1));
    p = nullptr;
    EXPECT_EQ(xBox.FillPolyArray(5, p, {0, 0, 0}, nullptr), 0);
}

TEST(CollisionBox, RotatedBoxHitTurnsItsNormalAndKeepsNearerHits)
{
    const Orvan_Collision_Box xBox(-1, 1, -1, 1, -1, 1);
    // A quarter turn about y: the object's x axis points along world -z.
    const Orvan_Matrix_3x3 M(0, 0, 1, 0, 1, 0, -1, 0, 0);
    Orvan_LOS_InputData xIn({0, 0, -10}, {0, 0, 1}, 999, 100);
    Orvan_LOS_OutputData xOut = Output(100);
    ASSERT_TRUE(xBox.LOSTest({0, 0, 0}, M, &xIn, &xOut));
    // The turned box still spans z -1 to 1, so a ray from z -10 meets it after 9. In the box's own
    // space that is the x max face, whose normal turns into world -z.
    EXPECT_FLOAT_EQ(xOut.m_fFraction, 9.0f);
    EXPECT_NEAR(xOut.m_xNormal.z, -1.0f, 1e-6f);
    EXPECT_EQ(xOut.m_ucStartInside, 0);
    xOut = Output(8.5f);
    EXPECT_FALSE(xBox.LOSTest({0, 0, 0}, M, &xIn, &xOut));
    EXPECT_EQ(xOut.m_fFraction, 8.5f) << "a farther hit changes nothing";
    // A start inside: t 0 and the normal against the ray.
    xIn.m_xStart = {0, 0, 0};
    xOut = Output(100);
    ASSERT_TRUE(xBox.LOSTest({0, 0, 0}, M, &xIn, &xOut));
    EXPECT_EQ(xOut.m_fFraction, 0.0f);
    EXPECT_EQ(xOut.m_ucStartInside, 1);
    EXPECT_NEAR(xOut.m_xNormal.z, -1.0f, 1e-6f);
    // Ignored flags.
    Orvan_Collision_Box xIgnored(-1, 1, -1, 1, -1, 1);
    xIgnored.m_uFlags = 8;
    xOut = Output(100);
    // The ray still starts inside the box, so without flag 8 this would be a hit at 0.
    EXPECT_FALSE(xIgnored.LOSTest({0, 0, 0}, M, &xIn, &xOut));
}

TEST(CollisionMesh, ReadsAWholeRecordAndLeavesTheCursorAfterIt)
{
    CollisionWriter::CollisionMesh m = SquareAndTriangle();
    m.xPolyFlags = {0x10, 0x20};
    m.xExtraWords = {7, 8};
    m.uWord = 0xABCD;
    m.uFlags = 0x100;
    m.uTrailingCount = 1;
    m.xPolyMaterials = {3, 1200};
    std::vector<u8> xBytes = CollisionWriter::CollisionMeshRecord(m);
    // One foreign byte follows the record, so the cursor must end exactly on it rather than at the
    // end of the buffer.
    xBytes.push_back(0x5A);
    const char* p = reinterpret_cast<const char*>(xBytes.data());
    const Orvan_CollisionMesh xMesh(p, p + xBytes.size());
    ASSERT_TRUE(xMesh.IsValid());
    EXPECT_EQ(p, reinterpret_cast<const char*>(xBytes.data()) + xBytes.size() - 1);
    EXPECT_EQ(xMesh.GetVertexCount(), 5u);
    EXPECT_EQ(xMesh.GetPolyCount(), 2u);
    EXPECT_EQ(xMesh.GetPolyFlags(1), 0x20);
    EXPECT_EQ(xMesh.m_uWord, 0xABCDu);
    EXPECT_EQ(xMesh.m_uFlags, 0x100);
    EXPECT_EQ(xMesh.GetPolyMaterial(0), -1) << "no file material is loaded";
    EXPECT_EQ(xMesh.GetPolyMaterial(1), 1200) << "indices from 1000 stay";
    EXPECT_EQ(xMesh.GetMesh(), &xMesh);
    EXPECT_FLOAT_EQ(xMesh.GetBoundingBox().fMaxZ, 0.001f) << "a flat box is widened";
}

TEST(CollisionMesh, OlderFlagLayoutsAreConverted)
{
    struct Case
    {
        i32 iVersion;
        u16 uIn;
        u16 uOut;
        u16 uObjectOut;
    };
    // Version 3 has its bits remapped for the polygons and the object alike, 0x0440 becoming
    // 0x0009. Version 4 adds 0x0300 to the polygon flags only, and version 5 is taken as it
    // stands.
    const Case axCases[] = {{3, 0x0440, 0x0009, 0x0009}, {4, 0x0030, 0x0330, 0x0030}, {5, 0x0030, 0x0030, 0x0030}};
    for (const Case& c : axCases)
    {
        CollisionWriter::CollisionMesh m = SquareAndTriangle();
        m.iVersion = c.iVersion;
        m.uFlags = c.uIn;
        m.xPolyFlags = {c.uIn, c.uIn};
        const auto pxMesh = Read(CollisionWriter::CollisionMeshRecord(m));
        ASSERT_TRUE(pxMesh->IsValid()) << c.iVersion;
        EXPECT_EQ(pxMesh->GetPolyFlags(0), c.uOut) << c.iVersion;
        EXPECT_EQ(pxMesh->m_uFlags, c.uObjectOut) << c.iVersion;
    }
    // A version 2 record is accepted but yields an empty mesh without a material.
    CollisionWriter::CollisionMesh xOld;
    xOld.iVersion = 2;
    const auto pxEmpty = Read(CollisionWriter::CollisionMeshRecord(xOld));
    EXPECT_TRUE(pxEmpty->IsValid());
    EXPECT_EQ(pxEmpty->GetPolyCount(), 0u);
    EXPECT_EQ(pxEmpty->m_iMaterial, -1);
}

TEST(CollisionMesh, BadRecordsAreRefusedWhole)
{
    const std::vector<u8> xGood = CollisionWriter::CollisionMeshRecord(SquareAndTriangle());
    // The cuts run from one missing byte to a record of which only four bytes are left. A refused
    // mesh must also report no polygons, not those read before the failure.
    for (size_t uCut : {size_t(1), size_t(9), size_t(40), xGood.size() - 4})
    {
        const auto pxMesh = Read(xGood, uCut);
        EXPECT_FALSE(pxMesh->IsValid()) << uCut;
        EXPECT_EQ(pxMesh->GetPolyCount(), 0u);
    }
    CollisionWriter::CollisionMesh xBadIndex = SquareAndTriangle();
    // There are five vertices, so 4 is the last valid index and 5 is the first bad one.
    xBadIndex.xPolys[1][3] = 5;
    EXPECT_FALSE(Read(CollisionWriter::CollisionMeshRecord(xBadIndex))->IsValid());
    // Counts far beyond the data are refused before anything is allocated.
    std::vector<u8> xHuge = xGood;
    xHuge[4] = 0x7F;
    EXPECT_FALSE(Read(xHuge)->IsValid());
    // The second count is damaged in a fresh copy, so that the refusal cannot come from the first.
    std::vector<u8> xHugePolys = xGood;
    xHugePolys[8] = 0xFF;
    EXPECT_FALSE(Read(xHugePolys)->IsValid());
}

TEST(CollisionMesh, RayTestsPickSphereBoxOrPolygonsByOption)
{
    const auto pxMesh = Read(CollisionWriter::CollisionMeshRecord(SquareAndTriangle()));
    const Orvan_Matrix_3x3& I = Orvan_Maths::IdentityMatrix3x3;
    // From behind (the winding faces +z) through the square's second triangle.
    Orvan_LOS_InputData xIn({0.2f, 0.8f, -5}, {0, 0, 1}, 999, 100);
    Orvan_LOS_OutputData xOut = Output(100);
    ASSERT_TRUE(pxMesh->LOSTest({0, 0, 0}, I, &xIn, &xOut));
    EXPECT_FLOAT_EQ(xOut.m_fFraction, 5.0f);
    EXPECT_EQ(xOut.m_xNormal, Orvan_Vector_3(0, 0, 1));
    EXPECT_EQ(xOut.m_uMaterial, 0xFFFF);
    xIn.m_uPolyFlagsToTestFor = 0;
    xOut = Output(100);
    EXPECT_TRUE(pxMesh->LOSTest({0, 0, 0}, I, &xIn, &xOut)) << "flags to test for do not apply to meshes";
    // A ray past the polygons but through the box and sphere.
    xIn.m_xStart = {1.8f, 0.9f, -5};
    xOut = Output(100);
    EXPECT_FALSE(pxMesh->LOSTest({0, 0, 0}, I, &xIn, &xOut));
    xIn.m_uOptions = Orvan_LOS_InputData::OPTION_ROTATED_BOXES;
    EXPECT_TRUE(pxMesh->LOSTest({0, 0, 0}, I, &xIn, &xOut));
    EXPECT_FLOAT_EQ(xOut.m_fFraction, 5.0f);
    // The sphere option is added to the box option and wins over it. A sphere just enclosing the
    // box has a radius of about 1.118 and would be met near 4.33.
    xIn.m_uOptions |= Orvan_LOS_InputData::OPTION_SPHERES_ONLY;
    xOut = Output(100);
    EXPECT_TRUE(pxMesh->LOSTest({0, 0, 0}, I, &xIn, &xOut));
    EXPECT_LT(xOut.m_fFraction, 5.0f) << "the sphere is met before the flat box";
}

TEST(CollisionMesh, PolygonFlagsSkipRaysAndFill)
{
    CollisionWriter::CollisionMesh m = SquareAndTriangle();
    // The two flags act on different paths: 0x8 hides the square from rays but not from
    // FillPolyArray, while 0x4 keeps the triangle out of FillPolyArray.
    m.xPolyFlags = {0x4, 0x8};
    const auto pxMesh = Read(CollisionWriter::CollisionMeshRecord(m));
    Orvan_LOS_InputData xIn({0.2f, 0.8f, -5}, {0, 0, 1}, 999, 100);
    Orvan_LOS_OutputData xOut = Output(100);
    EXPECT_FALSE(pxMesh->LOSTest({0, 0, 0}, Orvan_Maths::IdentityMatrix3x3, &xIn, &xOut)) << "8 is ignored";
    Orvan_Collision_Poly axPolys[4];
    Orvan_Collision_Poly* p = axPolys;
    EXPECT_EQ(pxMesh->FillPolyArray(4, p, {0, 0, 1}, nullptr), 2) << "the 0x4 triangle is left out";
    // The square's second triangle starts at c2, (1, 1, 0), and goes on to c3, both moved by the
    // offset of 1 in z.
    EXPECT_EQ(axPolys[1].a, Orvan_Vector_3(1, 1, 1));
    EXPECT_EQ(axPolys[1].b, Orvan_Vector_3(0, 1, 1));
    m.xPolyFlags = {0, 0};
    const auto pxAll = Read(CollisionWriter::CollisionMeshRecord(m));
    p = axPolys;
    // The triangle takes one of the two places, so only the first half of the square fits.
    EXPECT_EQ(pxAll->FillPolyArray(2, p, {0, 0, 0}, nullptr), 2) << "the quad at the limit gives one triangle";
}

TEST(CollisionMesh, IteratorYieldsEveryTriangleThenStops)
{
    const auto pxMesh = Read(CollisionWriter::CollisionMeshRecord(SquareAndTriangle()));
    Orvan_Physics_CollisionMesh_Iterator it(pxMesh.get());
    it.AccessFirstTri();
    Orvan_Physics_Tri t;
    std::vector<float> xFirstX;
    while (it.GetCurrentTri(t))
    {
        xFirstX.push_back(t.P0.x);
        it.AccessNextTri();
    }
    EXPECT_EQ(xFirstX, (std::vector<float>{1, 0, 1})) << "(c0 c1 c2), then (c0 c1 c2), (c2 c3 c0)";
    EXPECT_EQ(it.GetFlagsOfCurrentTri(), 0);
    // Stepping on after the end must be harmless: there is still no current triangle.
    it.AccessNextTri();
    EXPECT_FALSE(it.GetCurrentTri(t));
}
