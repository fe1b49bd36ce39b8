#include "engine/core/Orvan_Maths.h"
#include "engine/physics/Orvan_Physics_SphereGroup.h"

#include "engine/physics/Orvan_OBB.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"
#include "engine/physics/Orvan_Physics_System.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tools/PhysicsEnvironmentWriter.h"

#include <cmath>
#include <limits>
#include <vector>

namespace PEW = PhysicsEnvironmentWriter;

namespace
{
typedef Orvan_AVector3 V;
typedef Orvan_Physics_SphereGroup Group;

// A static world loaded for one test and emptied after it.
class World
{
public:
    explicit World(const PEW::World& w) : L(PEW::Build(w))
    {
        const std::vector<u8> xBody = PEW::Body(L);
        EXPECT_EQ(Orvan_Physics_Environment::s_xZone.Process(xBody.data(), static_cast<u32>(xBody.size()),
                                                             PEW::Header(L, xBody.size())),
                  1);
    }
    ~World() { Orvan_Physics_Environment::Reset(); }
    // A cache filled for the box.
    void Fill(Orvan_Physics_EnvironmentCache& c, const Orvan_Bounding_Box& b, bool bFacesOnly = false) const
    {
        c.Reset();
        if (bFacesOnly)
            c.m_uOptions |= Orvan_Physics_EnvironmentCache::OPTION_FACES_ONLY;
        c.Update(b, 0.0f);
    }
    PEW::Layout L;
};

// One floor quad of half size 4 about the origin (face 0), facing up.
PEW::World Floor(u16 uFlags = 0)
{
    PEW::World w;
    PEW::Sector s;
    s.xFaces = {PEW::FloorQuad(s, {0, 0, 0}, 4.0f)};
    s.xFaces[0].uFlags = uFlags;
    w.xSectors = {s};
    return w;
}

// A roof: two slopes rising to a ridge along z at x 0, y -1, each one quad.
PEW::World Roof()
{
    PEW::World w;
    PEW::Sector s;
    s.xVertices = {{0, -1, -4}, {0, -1, 4}, {-2, 0, 4}, {-2, 0, -4}, {2, 0, 4}, {2, 0, -4}};
    PEW::Face xLeft, xRight;
    xLeft.c = {0, 1, 2, 3};
    xRight.c = {1, 0, 5, 4};
    xRight.uFlags = 0x20;
    s.xFaces = {xLeft, xRight};
    w.xSectors = {s};
    return w;
}

const Orvan_Bounding_Box g_xEverything = {-10, 10, -10, 10, -10, 10};
} // namespace

TEST(SphereGroup, TheStackRule)
{
    struct Case
    {
        V h;
        unsigned int uCount;
        float fRadius;
        V xAxis;
        float fReach;
    } const axCases[] = {
        {V(0.5f, 2, 0.5f), 4, 0.5f, V(0, 1, 0), 1.5f}, // trunc(4) + 1 = 5, limited to 4
        {V(0.5f, 0.6f, 0.5f), 2, 0.5f, V(0, 1, 0), 0.1f},
        {V(1, 1, 1), 2, 1.0f, V(0, 0, 1), 0.0f}, // no strictly longest: z
        {V(3, 1, 0.5f), 4, 1.0f, V(1, 0, 0), 2.0f},
        {V(1.5f, 1, 0.5f), 2, 1.0f, V(1, 0, 0), 0.5f},
        {V(2.5f, 1, 2.5f), 2, 2.5f, V(0, 0, 1), 0.0f}, // x and z tie: z
        {V(2, 0, 0), 4, 0.0f, V(1, 0, 0), 2.0f},       // no radius: 4
        {V(1e-30f, 1e-38f, 0), 4, 1e-38f, V(1, 0, 0), 1e-30f},
    };
    const V C(1, 2, 3);
    for (const auto& c : axCases)
    {
        SCOPED_TRACE(testing::Message() << c.h.x << " " << c.h.y << " " << c.h.z);
        const Group g(Orvan_OBB(c.h, C, Orvan_Maths::IdentityAMatrix3x3), true);
        ASSERT_EQ(g.GetNumberOfSpheres(), c.uCount);
        EXPECT_FLOAT_EQ(g.GetSphereRadius(), c.fRadius);
        // Equally spaced from +reach to -reach along the axis.
        for (unsigned int k = 0; k < c.uCount; ++k)
            ExpectNear(g.GetSphereCentres()[k], C + c.xAxis * (c.fReach - 2.0f * c.fReach * k / (c.uCount - 1)));
    }
    // Along the box's own axis: y turned onto world z.
    Orvan_AMatrix3x3 M;
    M.SetColumn1(V(1, 0, 0));
    M.SetColumn2(V(0, 0, 1));
    M.SetColumn3(V(0, -1, 0));
    const Group g(Orvan_OBB(V(0.5f, 2, 0.5f), C, M), true);
    ExpectNear(g.GetSphereCentres()[0], C + V(0, 0, 1.5f));
    ExpectNear(g.GetSphereCentres()[3], C - V(0, 0, 1.5f));
    // Not a stack: one sphere of the largest half extent.
    const Group s(Orvan_OBB(V(0.3f, 0.9f, 0.3f), C, Orvan_Maths::IdentityAMatrix3x3), false);
    EXPECT_EQ(s.GetNumberOfSpheres(), 1u);
    EXPECT_FLOAT_EQ(s.GetSphereRadius(), 0.9f);
    // Half extents that are not numbers still give a group of at most four.
    const float NaN = std::numeric_limits<float>::quiet_NaN();
    // Half extents that are not numbers, or negative, still give a group of
    // two to four.
    for (const V& h : {V(NaN, 1, NaN), V(NaN, 1, -5), V(-1e10f, 1, 0.5f)})
    {
        const unsigned int n = Group(Orvan_OBB(h, C, Orvan_Maths::IdentityAMatrix3x3), true).GetNumberOfSpheres();
        EXPECT_TRUE(n >= 2 && n <= 4) << n;
    }
}

typedef PhysicsWorld SphereGroupOfBody;

TEST_F(SphereGroupOfBody, ChosenByTheCollisionProxy)
{
    Orvan_Collision_Box xBox(-0.3f, 0.3f, -0.9f, 0.9f, -0.3f, 0.3f);
    Orvan_Physics_Object* pxObject = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    pxObject->SetCollisionObject(&xBox);
    pxObject->TeleportTo({1, 2, 3});
    struct Case
    {
        Orvan_Physics_Object::COLLISION_PROXY eProxy;
        unsigned int uCount;
        float fRadius;
    } const axCases[] = {
        {Orvan_Physics_Object::COLLISION_PROXY_SPHERE, 1, 0.9f},
        {Orvan_Physics_Object::COLLISION_PROXY_BOX, 1, 0.15f},
        {Orvan_Physics_Object::COLLISION_PROXY_POLYGONS, 1, 0.15f},
        {Orvan_Physics_Object::COLLISION_PROXY_SPHERE_STACK, 3, 0.3f},
    };
    for (const auto& c : axCases)
    {
        pxObject->SetCollisionProxy(c.eProxy);
        const Group g(*pxObject->GetBody());
        EXPECT_EQ(g.GetNumberOfSpheres(), c.uCount);
        EXPECT_FLOAT_EQ(g.GetSphereRadius(), c.fRadius);
        ExpectNear(g.GetSphereCentres()[c.uCount / 2], V(1, 2, 3));
    }
}

TEST(SphereGroupSweep, FacesFromTheFront)
{
    const World w(Floor(0x40));
    Orvan_Physics_EnvironmentCache c;
    w.Fill(c, g_xEverything);
    const Group g(Orvan_OBB(V(0.5f, 0.5f, 0.5f), V(0, -1, 0), Orvan_Maths::IdentityAMatrix3x3), false);
    struct Case
    {
        const char* pszName;
        V d;
        float fDistance, fResult;
        bool bHit;
    } const axCases[] = {
        {"reaches the face at 0.5", V(0, 1, 0), 2.0f, 0.495f, true},
        {"stops short of it", V(0, 1, 0), 0.3f, 0.3f, false},
        {"moves away", V(0, -1, 0), 5.0f, 5.0f, false},
        {"moves along it", V(1, 0, 0), 2.0f, 2.0f, false},
        {"slanted: 0.5 / cos", V(0.6f, 0.8f, 0), 2.0f, 0.625f - 0.005f, true},
        {"not a number", V(std::nanf(""), 1, 0), 2.0f, 2.0f, false},
    };
    for (const auto& x : axCases)
    {
        SCOPED_TRACE(x.pszName);
        V n(9, 9, 9);
        unsigned int uFace = 77;
        bool bEdge = true;
        EXPECT_NEAR(g.SweptSpheresVsEnvironment(x.d, x.fDistance, c, n, uFace, bEdge), x.fResult, 1e-4f);
        EXPECT_FALSE(bEdge);
        EXPECT_EQ(uFace, x.bHit ? w.L.FaceID(0, 0) : 77u);
        if (x.bHit)
            ExpectNear(n, V(0, -1, 0));
    }
    // Nothing hit gives exactly the distance; a face reached at 0.003 gives 0.
    V n;
    unsigned int uFace;
    bool bEdge;
    EXPECT_EQ(g.SweptSpheresVsEnvironment(V(0, -1, 0), 1.2345f, c, n, uFace, bEdge), 1.2345f);
    const Group xNear(Orvan_OBB(V(0.5f, 0.5f, 0.5f), V(0, -0.503f, 0), Orvan_Maths::IdentityAMatrix3x3), false);
    EXPECT_EQ(xNear.SweptSpheresVsEnvironment(V(0, 1, 0), 2.0f, c, n, uFace, bEdge), 0.0f);
    // Already touching (sunk 0.1 into it): no move at all, whatever the distance.
    const Group xSunk(Orvan_OBB(V(0.5f, 0.5f, 0.5f), V(0, -0.4f, 0), Orvan_Maths::IdentityAMatrix3x3), false);
    uFace = 77;
    EXPECT_EQ(xSunk.SweptSpheresVsEnvironment(V(0.6f, 0.8f, 0), 2.0f, c, n, uFace, bEdge), 0.0f);
    EXPECT_EQ(uFace, w.L.FaceID(0, 0, 1)) << "the quad's second triangle, where the path crossed";

    // The record form: one record for the face, with its flags.
    Orvan_Physics_CollisionData axRecords[8];
    unsigned int uCount = 0;
    EXPECT_NEAR(g.SweptSpheresVsEnvironment(V(0, 1, 0), 2.0f, c, axRecords, uCount, 8), 0.495f, 1e-4f);
    ASSERT_EQ(uCount, 1u);
    EXPECT_EQ(axRecords[0].m_uFaceId, w.L.FaceID(0, 0));
    EXPECT_EQ(axRecords[0].m_uPolyFlags, 0x40u);
    EXPECT_FALSE(axRecords[0].m_bEdge);
    // Nothing hit: the count is left as it was.
    uCount = 5;
    EXPECT_EQ(g.SweptSpheresVsEnvironment(V(0, -1, 0), 2.0f, c, axRecords, uCount, 8), 2.0f);
    EXPECT_EQ(uCount, 5u);
}

TEST(SphereGroupSweep, OneSphereMayGrazeAnOutlineAStackMayNot)
{
    PEW::World xWorld;
    PEW::Sector s;
    s.xVertices = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}};
    PEW::Face f;
    f.c = {0, 1, 2, PEW::NO_CORNER};
    s.xFaces = {f};
    xWorld.xSectors = {s};
    const World w(xWorld);
    Orvan_Physics_EnvironmentCache c;
    w.Fill(c, g_xEverything, true);
    V n;
    unsigned int uFace;
    bool bEdge;
    // Centres 0.002 outside the edge x = 0: half a thousandth in barycentric terms.
    const Group xSingle(Orvan_OBB(V(0.5f, 0.5f, 0.5f), V(-0.002f, -2, 1.5f), Orvan_Maths::IdentityAMatrix3x3), false);
    EXPECT_NEAR(xSingle.SweptSpheresVsEnvironment(V(0, 1, 0), 4.0f, c, n, uFace, bEdge), 1.495f, 1e-4f);
    const Group xStack(Orvan_OBB(V(0.5f, 0.5f, 1.0f), V(-0.002f, -2, 1.5f), Orvan_Maths::IdentityAMatrix3x3), true);
    ASSERT_EQ(xStack.GetNumberOfSpheres(), 3u);
    EXPECT_EQ(xStack.SweptSpheresVsEnvironment(V(0, 1, 0), 4.0f, c, n, uFace, bEdge), 4.0f);
}

TEST(SphereGroupSweep, EdgesAndTheFacesThatShareThem)
{
    const World w(Roof());
    Orvan_Physics_EnvironmentCache c;
    w.Fill(c, g_xEverything);
    // Straight down onto the ridge: between the two pushed-out slopes, so
    // the ridge itself stops the sphere, its centre 0.5 above it.
    const Group g(Orvan_OBB(V(0.5f, 0.5f, 0.5f), V(0, -3, 0), Orvan_Maths::IdentityAMatrix3x3), false);
    V n;
    unsigned int uFace = 0;
    bool bEdge = false;
    EXPECT_NEAR(g.SweptSpheresVsEnvironment(V(0, 1, 0), 4.0f, c, n, uFace, bEdge), 1.495f, 1e-4f);
    EXPECT_TRUE(bEdge);
    EXPECT_EQ(uFace, 0xFFFFFFFFu);
    ExpectNear(n, V(0, -1, 0));

    // One record for each slope that has the ridge, with its own flags.
    Orvan_Physics_CollisionData axRecords[8];
    unsigned int uCount = 0;
    EXPECT_NEAR(g.SweptSpheresVsEnvironment(V(0, 1, 0), 4.0f, c, axRecords, uCount, 8), 1.495f, 1e-4f);
    ASSERT_EQ(uCount, 2u);
    u32 uFlags = 0;
    for (unsigned int i = 0; i < uCount; ++i)
    {
        EXPECT_TRUE(axRecords[i].m_bEdge);
        ExpectNear(axRecords[i].m_xNormal, V(0, -1, 0));
        EXPECT_TRUE(axRecords[i].m_uFaceId == w.L.FaceID(0, 0) || axRecords[i].m_uFaceId == w.L.FaceID(0, 1));
        uFlags |= axRecords[i].m_uPolyFlags;
    }
    EXPECT_EQ(uFlags, 0x20u);
    // No more than the capacity.
    uCount = 0;
    g.SweptSpheresVsEnvironment(V(0, 1, 0), 4.0f, c, axRecords, uCount, 1);
    EXPECT_EQ(uCount, 1u);

    // Along the ridge towards its end: the end point stops it.
    const Group xEnd(Orvan_OBB(V(0.5f, 0.5f, 0.5f), V(0, -1, 6), Orvan_Maths::IdentityAMatrix3x3), false);
    EXPECT_NEAR(xEnd.SweptSpheresVsEnvironment(V(0, 0, -1), 4.0f, c, n, uFace, bEdge), 1.495f, 1e-4f);
    EXPECT_TRUE(bEdge);
    ExpectNear(n, V(0, 0, 1));

    // An edge whose faces are not cached: one record without a face.
    Orvan_Physics_EnvironmentCache_Face* pxFaces = c.m_pxFaceList;
    c.m_pxFaceList = nullptr;
    uCount = 0;
    g.SweptSpheresVsEnvironment(V(0, 1, 0), 4.0f, c, axRecords, uCount, 8);
    c.m_pxFaceList = pxFaces;
    ASSERT_EQ(uCount, 1u);
    EXPECT_EQ(axRecords[0].m_uFaceId, 0xFFFFFFFFu);
    EXPECT_EQ(axRecords[0].m_uPolyFlags, 0u);
    EXPECT_TRUE(axRecords[0].m_bEdge);
}
