/*
 * Tests rigid bodies from the shape definition and the handle pool through to motion, sleep,
 * constraints and collision reports. Most tests drive a body through its Orvan_Physics_Object and
 * then look into the instance behind it; the definition tests need no world. Velocity is the
 * distance between the present and the previous centre of mass over a step of 0.02 s, so moving a
 * body gives it speed and teleporting does not. World y points down, so a falling body's y grows.
 */
#include "engine/core/Orvan_Maths.h"
#include "engine/physics/Orvan_Physics_RestFrame.h"
#include "engine/physics/Orvan_Physics_RigidBodyDefinition.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/support/ConsoleCapture.h"

#include <cmath>

namespace
{
typedef Orvan_Physics_RigidBodyInstance Body;

void ExpectNear(const Orvan_AVector3& v, float x, float y, float z, float fTolerance = 1e-4f)
{
    EXPECT_NEAR(v.x, x, fTolerance);
    EXPECT_NEAR(v.y, y, fTolerance);
    EXPECT_NEAR(v.z, z, fTolerance);
}

// The fall of a body from rest under gravity 10 in 0.02 s steps that keep
// the fraction k of the velocity each step.
double FallDistance(int iSteps, double k)
{
    double v = 0.0, d = 0.0;
    for (int i = 0; i < iSteps; ++i)
    {
        // Here v is the distance moved in one step, not a speed. Drag is applied before gravity is
        // added, and the new value is used at once: without drag two steps fall 0.004 + 0.008 =
        // 0.012.
        v = v * k + 10.0 * 0.02 * 0.02;
        d += v;
    }
    return d;
}
} // namespace

// An alias of the fixture, so that the world tests are listed under the suite name RigidBody.
typedef PhysicsWorld RigidBody;

TEST(RigidBodyDefinition, CuboidMeshFromTheCollisionBox)
{
    const Orvan_Collision_Box xBox(-1, 1, -0.2f, 0.2f, 2, 3.8f);
    const Orvan_Physics_RigidBodyDefinition d(&xBox);
    ASSERT_TRUE(d.IsValid());
    EXPECT_FLOAT_EQ(d.GetOBBHalfExtentsX(), 1.0f);
    EXPECT_FLOAT_EQ(d.GetOBBHalfExtentsY(), 0.2f);
    EXPECT_FLOAT_EQ(d.GetOBBHalfExtentsZ(), 0.9f);
    // The box runs from 2 to 3.8 in z, so its centre is at 2.9 and its half extent is 0.9.
    EXPECT_FLOAT_EQ(d.GetOBBCentreOffset().z, 2.9f);
    EXPECT_FLOAT_EQ(d.GetMinimumRadius(), 0.2f);
    // The maximum radius is the largest half extent, not the distance to a corner, which would be
    // about 1.36.
    EXPECT_FLOAT_EQ(d.GetMaximumRadius(), 1.0f);
    EXPECT_EQ(d.GetCollisionMesh(), nullptr);

    const Orvan_Physics_RigidBody_ObjectMesh& m = *d.GetObjectMesh();
    ASSERT_EQ(m.GetNumberOfVertices(), 8u);
    EXPECT_EQ(m.m_uNumberOfEdges, 12u);
    // Two triangles for each of the six sides.
    EXPECT_EQ(m.m_uNumberOfFaces, 12u);
    // Vertex i takes x max with bit 2, y max with bit 1, z max with bit 0.
    EXPECT_TRUE(m.GetVertex(0) == Orvan_Vector_3(-1, -0.2f, 2));
    // Vertex 3 is binary 011: x at its minimum, y and z at their maximum.
    EXPECT_TRUE(m.GetVertex(3) == Orvan_Vector_3(-1, 0.2f, 3.8f));
    EXPECT_TRUE(m.GetVertex(4) == Orvan_Vector_3(1, -0.2f, 2));
    EXPECT_TRUE(m.GetVertex(7) == Orvan_Vector_3(1, 0.2f, 3.8f));
    // Corner normals have three components of equal size whatever the box's proportions; only the
    // signs follow the corner.
    EXPECT_TRUE(m.GetVertexNormal(0) == Orvan_Vector_3(-0.57735056f, -0.57735056f, -0.57735056f));
    EXPECT_TRUE(m.GetVertexNormal(6) == Orvan_Vector_3(0.57735056f, 0.57735056f, -0.57735056f));
    // Each face normal points away from its triangle's side of the box.
    for (u32 f = 0; f < 12; ++f)
    {
        const Orvan_Vector_3 n = m.m_pxFaceNormals[f];
        const Orvan_Vector_3 c = (m.GetVertex(m.m_pauFaceVertices[f][0]) + m.GetVertex(m.m_pauFaceVertices[f][1]) +
                                  m.GetVertex(m.m_pauFaceVertices[f][2])) *
                                 (1.0f / 3.0f);
        // The box does not surround the origin, since its z starts at 2, so the side a triangle is
        // on has to be judged from the box's own centre.
        const Orvan_Vector_3 r = c - d.GetOBBCentreOffset();
        EXPECT_GT(n.Dot(r), 0.0f) << "face " << f;
    }
    // Edge normals: two components of about 0.7071 and one 0.
    EXPECT_NEAR(m.m_pxEdges[0].m_xNormal.x, -0.7071f, 1e-3f);
    EXPECT_NEAR(m.m_pxEdges[0].m_xNormal.y, -0.7071f, 1e-3f);
    EXPECT_EQ(m.m_pxEdges[0].m_xNormal.z, 0.0f);
    for (u32 e = 0; e < 12; ++e)
    {
        const Orvan_Vector_3 n = m.m_pxEdges[e].m_xNormal;
        const int iZeros = (n.x == 0.0f) + (n.y == 0.0f) + (n.z == 0.0f);
        EXPECT_EQ(iZeros, 1) << "edge " << e;
        EXPECT_NEAR(n.Length(), 1.0f, 2e-3f) << "edge " << e;
        // Its two vertices share the two coordinates its normal points along.
        const Orvan_Vector_3 a = m.GetVertex(m.m_pxEdges[e].m_auVertices[0]);
        const Orvan_Vector_3 b = m.GetVertex(m.m_pxEdges[e].m_auVertices[1]);
        // An edge whose normal points along x and y runs along z, so its two ends must agree
        // exactly in x and y. The component where the normal is 0 is not compared.
        EXPECT_EQ(n.x != 0.0f ? a.x - b.x : 0.0f, 0.0f) << "edge " << e;
        EXPECT_EQ(n.y != 0.0f ? a.y - b.y : 0.0f, 0.0f) << "edge " << e;
        EXPECT_EQ(n.z != 0.0f ? a.z - b.z : 0.0f, 0.0f) << "edge " << e;
    }
}

TEST(RigidBodyDefinition, FlatAndBadBoxes)
{
    // The box as a file gives it: the collision box's own widening undone.
    Orvan_Collision_Box xFlat(-1, 1, 0, 0, -1, 1);
    // The bounds are written directly because the constructor would widen a box with no height.
    xFlat.m_xLocalBB.fMinY = xFlat.m_xLocalBB.fMaxY = 0.0f;
    const Orvan_Physics_RigidBodyDefinition d(&xFlat);
    ASSERT_TRUE(d.IsValid());
    EXPECT_EQ(d.GetOBBHalfExtentsY(), 0.0f);
    EXPECT_EQ(d.GetObjectMesh()->GetNumberOfVertices(), 8u);

    // In turn: a NaN bound, an infinite one, an inside-out empty box, and bounds that are finite
    // but whose width of 6e38 overflows a float.
    for (const Orvan_Bounding_Box& b : {Orvan_Bounding_Box(0, NAN, 0, 1, 0, 1), Orvan_Bounding_Box(0, 1, 0, INFINITY, 0, 1),
                                        Orvan_Bounding_Box(1e30f, -1e30f, 1e30f, -1e30f, 1e30f, -1e30f),
                                        Orvan_Bounding_Box(-3e38f, 3e38f, 0, 1, 0, 1)})
    {
        Orvan_Collision_Box xBad(0, 1, 0, 1, 0, 1);
        xBad.m_xLocalBB = b;
        EXPECT_FALSE(Orvan_Physics_RigidBodyDefinition(&xBad).IsValid());
    }
}

TEST_F(RigidBody, HandlesFillNodesOfEightAndFreedOnesComeBack)
{
    int aiHandles[10];
    for (int i = 0; i < 9; ++i)
        aiHandles[i] = Body::CreateDynamicInstance();
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(aiHandles[i], i);
    // The newest node is searched first; within a node the last handle
    // freed is the next taken.
    Body::Destroy(3);
    // Handles that were never given out are ignored.
    Body::Destroy(-1);
    Body::Destroy(77);
    EXPECT_EQ(Body::GetInstance(3), nullptr);
    EXPECT_EQ(Body::CreateStaticInstance(), 9);
    // Freed in the order 8, 9 and handed out again as 9, 8. Handles 10 to 15 then fill the second
    // node, 3 is found in the first, and 16 opens a third.
    Body::Destroy(8);
    Body::Destroy(9);
    EXPECT_EQ(Body::CreateDynamicInstance(), 9);
    EXPECT_EQ(Body::CreateDynamicInstance(), 8);
    for (int i = 10; i < 16; ++i)
        EXPECT_EQ(Body::CreateDynamicInstance(), i);
    EXPECT_EQ(Body::CreateDynamicInstance(), 3);
    EXPECT_EQ(Body::CreateDynamicInstance(), 16);
    // A level reset starts again from 0.
    Orvan_Physics_System::Reset();
    // Static, dynamic and externally controlled bodies draw on the same run of handles, so this
    // kind also starts at 0.
    EXPECT_EQ(Body::CreateExternallyControlledInstance(), 0);
    EXPECT_EQ(Body::s_pxDynamicList, nullptr);
    EXPECT_TRUE(Body::GetInstance(0)->m_bExternallyControlled);
}

TEST_F(RigidBody, NewBodiesAndTheirLists)
{
    const int d = Body::CreateDynamicInstance(), s = Body::CreateStaticInstance(),
              e = Body::CreateExternallyControlledInstance();
    Body& b = *Body::GetInstance(d);
    EXPECT_TRUE(b.m_bAsleep);
    EXPECT_TRUE(b.m_bFeelsGravity && b.m_bActorIsSuperSlidy);
    EXPECT_FALSE(b.m_bStatic || b.m_bExternallyControlled || b.m_bIgnore || b.m_bActor);
    EXPECT_EQ(b.m_uAssociatedEntityGuid, 999u);
    EXPECT_EQ(b.GetHandleToIgnore(), -1);
    EXPECT_EQ(b.m_fElasticity, 0.5f);
    EXPECT_EQ(b.m_fFriction, 1.0f);
    // Drag is held as the share of velocity kept in a step, not the share lost; SetDrag takes the
    // lost share, so 0.001 there corresponds to 0.999 here.
    EXPECT_EQ(b.GetDrag(), 0.999f);
    EXPECT_EQ(b.GetAngularDrag(), 0.99f);
    EXPECT_EQ(b.GetInvMass(), 1.0f);
    EXPECT_EQ(b.m_uCollisionGroups, 0xFFFFFFFFu);
    EXPECT_EQ(b.m_xEnvironmentCache.GetFlagsOfPolysToIgnore(), 0x4);
    ExpectNear(b.GetHalfExtents(), 0, 0, 0, 0);
    EXPECT_TRUE(Body::GetInstance(s)->m_bStatic);
    EXPECT_TRUE(Body::GetInstance(e)->m_bExternallyControlled);
    // Each kind of body has its own list, and a new body goes in at the head.
    EXPECT_EQ(Body::s_pxDynamicList, &b);
    EXPECT_EQ(Body::s_pxStaticList, Body::GetInstance(s));
    EXPECT_EQ(Body::s_pxExternallyControlledList, Body::GetInstance(e));
    // Unlinking from the middle of a list keeps the rest.
    const int d2 = Body::CreateDynamicInstance(), d3 = Body::CreateDynamicInstance();
    // The dynamic list now reads d3, d2, d. Removing d2 must join d3 straight to b, which remains
    // the tail.
    Body::Destroy(d2);
    EXPECT_EQ(Body::s_pxDynamicList, Body::GetInstance(d3));
    EXPECT_EQ(Body::s_pxDynamicList->GetNext(), &b);
    EXPECT_EQ(b.GetNext(), nullptr);
}

TEST_F(RigidBody, InertiaOfBoxesAndSpheres)
{
    Orvan_Physics_Object* pxObject = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    Orvan_Collision_Box xFlat(-1, 1, 0, 0, -1, 1);
    xFlat.m_xLocalBB.fMinY = xFlat.m_xLocalBB.fMaxY = 0.0f;
    pxObject->SetCollisionObject(&xFlat);
    Body& b = *pxObject->GetBody();
    // For a solid box of mass 1 the inverse about x is 3 / (hy * hy + hz * hz). The zero half
    // height counts as 0.05, which gives 3 / (0.0025 + 1); about y it is 3 / (1 + 1) = 1.5.
    ExpectNear(b.m_xInvInertiaTensorDiagonal, 3.0f / 1.0025f, 1.5f, 3.0f / 1.0025f, 1e-6f);
    b.SetInvMass(2.0f);
    // Taken as a copy, so that it still holds the body-space values after the object is turned.
    // Doubling the inverse mass has doubled y from 1.5 to 3.
    const Orvan_AVector3 d = b.m_xInvInertiaTensorDiagonal;
    EXPECT_NEAR(d.y, 3.0f, 1e-6f);
    // The world tensor R diag R^T: a quarter turn about z swaps x and y.
    pxObject->SetOrientation(Orvan_Matrix_3x3(0, -1, 0, 1, 0, 0, 0, 0, 1));
    const Orvan_AMatrix3x3& T = b.GetInvInertiaTensorDiagonal();
    EXPECT_NEAR(T.m[0], d.y, 1e-5f);
    EXPECT_NEAR(T.m[4], d.x, 1e-5f);
    EXPECT_NEAR(T.m[8], d.z, 1e-5f);
    EXPECT_NEAR(T.m[1], 0.0f, 1e-5f);
    pxObject->SetCollisionProxy(Orvan_Physics_Object::COLLISION_PROXY_SPHERE);
    // A solid sphere has the inverse 2.5 / (r * r) per unit of inverse mass. With r = 1, the
    // largest half extent, and an inverse mass of 2 that is 5 about each axis.
    ExpectNear(b.m_xInvInertiaTensorDiagonal, 5.0f, 5.0f, 5.0f, 1e-6f);
    // Static, externally controlled and plain actor bodies turn no tensor.
    pxObject->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
    EXPECT_EQ(b.GetInvInertiaTensorDiagonal().m[0], 0.0f);
    b.m_bActorMoveAsVehicle = 1;
    // The flag does not change the stored tensor by itself; it has to be worked out again before
    // the actor can be turned.
    b.CalculateWorldInvInertiaTensor();
    EXPECT_EQ(b.GetInvInertiaTensorDiagonal().m[0], 5.0f);
}

TEST_F(RigidBody, AWokenBoxFallsTheDistanceOfItsSteps)
{
    struct Case
    {
        float fDrag;
        double dKeep;
    } axCases[] = {{0.001f, 0.999}, {0.0f, 1.0}};
    for (const Case& c : axCases)
    {
        Orvan_Physics_Object* pxObject = AwakeBox();
        pxObject->SetDrag(c.fDrag);
        pxObject->TeleportTo({3, -2, 1});
        Steps(50);
        const Orvan_Vector_3& p = pxObject->GetPosition();
        // The fall is 5.1 without drag rather than the textbook 5.0, because each step moves by
        // the velocity it has just gained.
        EXPECT_NEAR(p.y + 2.0f, FallDistance(50, c.dKeep), 1e-3) << c.fDrag;
        EXPECT_EQ(p.x, 3.0f);
        Orvan_Vector_3 v, w;
        pxObject->GetVelocities(v, w);
        // The difference between 50 and 49 steps is the distance of the last step; divided by 0.02
        // it is the speed, 10 for the case without drag.
        EXPECT_NEAR(v.y, (FallDistance(50, c.dKeep) - FallDistance(49, c.dKeep)) / 0.02, 5e-3) << "per second";
        EXPECT_NEAR(pxObject->GetLinImpulse().y, v.y, 5e-3);
        Orvan_Physics_Object::Destroy(pxObject);
    }
    // Pins the helper itself to known numbers, so that the comparison above does not rest on an
    // unchecked formula.
    EXPECT_NEAR(FallDistance(50, 0.999), 5.018, 1e-3);
    EXPECT_NEAR(FallDistance(50, 1.0), 5.1, 1e-9);
}

TEST_F(RigidBody, AStillBodySleepsAtTheFiftyFirstStep)
{
    Orvan_Physics_Object* pxObject = AwakeBox();
    // Without gravity a body left in mid-air stays still, so nothing but the timer decides when it
    // sleeps.
    pxObject->SetFeelsGravity(false);
    Steps(50);
    // Fifty slices of 0.02 sum to just under 1 s in single precision.
    EXPECT_FALSE(pxObject->IsAsleep());
    EXPECT_LT(pxObject->GetBody()->m_fSleepTimer, 1.0f);
    Steps(1);
    EXPECT_TRUE(pxObject->IsAsleep());

    // A slow drift keeps it awake; a push wakes it.
    pxObject->SetLinVelocity({0.3f, 0, 0});
    // Eighty steps are well past the 51 a still body needs, so at 0.3 the timer cannot be building
    // up. At 0.2 the body counts as still and sleeps after 51.
    Steps(80);
    EXPECT_FALSE(pxObject->IsAsleep());
    pxObject->SetLinVelocity({0.2f, 0, 0});
    Steps(51);
    EXPECT_TRUE(pxObject->IsAsleep());
    Orvan_Vector_3 v, w;
    pxObject->GetVelocities(v, w);
    EXPECT_EQ(v.x, 0.0f) << "sleep stills it";
}

TEST_F(RigidBody, ABodyOnARestFrameNeverSleeps)
{
    Orvan_Physics_Object* pxObject = AwakeBox();
    Body& b = *pxObject->GetBody();
    Orvan_Physics_RestFrame xFrame;
    b.LinkToRestFrame(&xFrame);
    EXPECT_TRUE(pxObject->HasRestFrame());
    EXPECT_TRUE(b.HasMatchingRestFrame(&xFrame));
    EXPECT_FALSE(b.HasMatchingRestFrame(nullptr));
    for (int i = 0; i < 200; ++i)
        b.CheckSleepStatus();
    EXPECT_FALSE(b.m_bAsleep);
    EXPECT_GT(b.m_fSleepTimer, 1.0f);
    // The frame is a local of this test, so the link must be dropped before it goes out of scope.
    // The timer is already past 1 s, so a single check now puts the body to sleep.
    b.UnlinkFromRestFrame();
    b.CheckSleepStatus();
    EXPECT_TRUE(b.m_bAsleep);
    // Nor does one a wide-awake body touches; a static body is never awake.
    b.WakeUp();
    // By its timer the body has been still for long; the touch alone makes it count as wide awake.
    b.m_fSleepTimer = 5.0f;
    b.m_bTouchedByWideAwakeBody = 1;
    EXPECT_TRUE(b.IsWideAwake());
    b.m_bStatic = 1;
    EXPECT_FALSE(b.IsWideAwake());
}

TEST_F(RigidBody, ABodyWithoutACollisionObjectIsIgnoredUntilItGetsOne)
{
    Orvan_Physics_Object* pxObject = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    // Waking does not lift the ignoring: for lack of a shape the body stays exactly where it is
    // for three steps.
    pxObject->WakeUp();
    Steps(3);
    EXPECT_TRUE(pxObject->IsIgnore());
    EXPECT_EQ(pxObject->GetPosition().y, 0.0f);
    pxObject->SetCollisionObject(&m_xUnitBox);
    EXPECT_FALSE(pxObject->IsIgnore());
    Steps(3);
    EXPECT_GT(pxObject->GetPosition().y, 0.0f);
    // One the game ignores stays ignored whatever shape it is given.
    pxObject->SetIgnore(true);
    const Orvan_Collision_Box xOther(-1, 1, -1, 1, -1, 1);
    pxObject->SetCollisionObject(&xOther);
    EXPECT_TRUE(pxObject->IsIgnore());
    const float fY = pxObject->GetPosition().y;
    Steps(3);
    EXPECT_EQ(pxObject->GetPosition().y, fY);
}

TEST_F(RigidBody, OrientationConstraints)
{
    Orvan_Physics_Object* pxObject = AwakeBox();
    Body& b = *pxObject->GetBody();
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    Orvan_AMatrix3x3 xTilted; // turned about x, then a little about z
    xTilted.SetColumn1({c, s, 0});
    xTilted.SetColumn2({-s * c, c * c, s});
    xTilted.SetColumn3({s * s, -s * c, c});
    xTilted.Orthogonalise();
    Orvan_AMatrix3x3 xFacingUp; // forward straight up the y axis
    xFacingUp.SetColumn1({0, 0, -1});
    // With forward along y there is nothing left of it once it is flattened to the ground, so the
    // heading has to come from another axis.
    xFacingUp.SetColumn2({1, 0, 0});
    xFacingUp.SetColumn3({0, 1, 0});
    // Fifteen degrees, inside the 22.5 degree limit, so this tilt must come through unchanged.
    const float c15 = std::cos(0.2617994f), s15 = std::sin(0.2617994f);
    Orvan_AMatrix3x3 xSmallTilt;
    xSmallTilt.SetColumn1({1, 0, 0});
    xSmallTilt.SetColumn2({0, c15, s15});
    xSmallTilt.SetColumn3({0, -s15, c15});
    Orvan_AMatrix3x3 xQuarterAboutX;
    xQuarterAboutX.SetColumn1({1, 0, 0});
    xQuarterAboutX.SetColumn2({0, 0, 1});
    xQuarterAboutX.SetColumn3({0, -1, 0});

    struct Case
    {
        const char* pszName;
        Orvan_Physics_Object::AXIS_CONSTRAINT_ID eConstraint;
        Orvan_AMatrix3x3 xStart;
    } axCases[] = {
        {"no rotation", Orvan_Physics_Object::AXIS_CONSTRAINT_NO_ROTATION, xTilted},
        {"upright", Orvan_Physics_Object::AXIS_CONSTRAINT_UPRIGHT, xTilted},
        {"upright facing up", Orvan_Physics_Object::AXIS_CONSTRAINT_UPRIGHT, xFacingUp},
        {"limited tilt", Orvan_Physics_Object::AXIS_CONSTRAINT_LIMITED_TILT, xQuarterAboutX},
        {"limited tilt, small", Orvan_Physics_Object::AXIS_CONSTRAINT_LIMITED_TILT, xSmallTilt},
    };
    for (const Case& k : axCases)
    {
        pxObject->SetAxisConstraint(k.eConstraint);
        // The orientation is written directly and the constraint run by hand, so no step or
        // velocity mixes into the result.
        b.m_xOrientation = k.xStart;
        b.HandleOrientationConstraints();
        const Orvan_AMatrix3x3& R = b.m_xOrientation;
        SCOPED_TRACE(k.pszName);
        switch (k.eConstraint)
        {
        case Orvan_Physics_Object::AXIS_CONSTRAINT_NO_ROTATION:
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(R.m[i], Orvan_Maths::IdentityAMatrix3x3.m[i]);
            break;
        case Orvan_Physics_Object::AXIS_CONSTRAINT_UPRIGHT:
            // A tolerance of 0: the up axis must be exactly vertical, and the other two axes
            // exactly level.
            ExpectNear(R.GetColumn2(), 0, 1, 0, 0);
            EXPECT_EQ(R.GetColumn3().y, 0.0f);
            EXPECT_EQ(R.GetColumn1().y, 0.0f);
            EXPECT_NEAR(R.GetColumn3().Magnitude(), 1.0f, 1e-3f);
            EXPECT_NEAR(R.GetColumn1() * R.GetColumn3(), 0.0f, 1e-3f);
            break;
        default:
        {
            // About one axis the tilt is clamped to 2 asin(0.19509029) = 22.5 degrees.
            const float fTilt = std::acos(Orvan_Maths::ClampToRange(R.GetColumn2().y, -1.0f, 1.0f)) * 57.29578f;
            const float fBefore = std::acos(k.xStart.GetColumn2().y) * 57.29578f;
            // The quarter turn of 90 degrees comes back as 22.5, while the tilt of 15 stays at 15.
            EXPECT_NEAR(fTilt, fBefore > 22.5f ? 22.5f : fBefore, 0.1f);
            EXPECT_NEAR(R.GetColumn1() * R.GetColumn2(), 0.0f, 1e-3f);
            break;
        }
        }
    }
    // Facing straight up, the side axis gives the heading: (0, 0, -1) x up.
    pxObject->SetAxisConstraint(Orvan_Physics_Object::AXIS_CONSTRAINT_UPRIGHT);
    b.m_xOrientation = xFacingUp;
    b.HandleOrientationConstraints();
    ExpectNear(b.m_xOrientation.GetColumn3(), 1, 0, 0, 1e-3f);
    // The clamp is per component: a tilt about a slanted axis goes further.
    pxObject->SetAxisConstraint(Orvan_Physics_Object::AXIS_CONSTRAINT_LIMITED_TILT);
    b.m_xOrientation = xTilted;
    b.HandleOrientationConstraints();
    Orvan_Quat q;
    // The swing from upright to the tilted up axis has only x and z parts. Both exceed 0.19509
    // here and are cut to it, so the half angle's sine becomes 0.276 and the tilt about 32
    // degrees, down from 39.6.
    q.RotationFromAToB(Orvan_AVector3(0, 1, 0), xTilted.GetColumn2());
    const float qx = Orvan_Maths::ClampToRange(q.x, -0.19509029f, 0.19509029f);
    const float qz = Orvan_Maths::ClampToRange(q.z, -0.19509029f, 0.19509029f);
    EXPECT_NEAR(std::acos(b.m_xOrientation.GetColumn2().y), 2.0f * std::asin(std::sqrt(qx * qx + qz * qz)), 2e-3f);
    // An unknown constraint clears the limited tilt set just before, so the body ends up
    // unconstrained.
    pxObject->SetAxisConstraint(static_cast<Orvan_Physics_Object::AXIS_CONSTRAINT_ID>(7));
    EXPECT_FALSE(b.m_bConstrainNoRotation || b.m_bConstrainUpright || b.m_bConstrainLimitedTilt);
}

TEST_F(RigidBody, ASpinningBodyStaysARotation)
{
    Orvan_Physics_Object* pxObject = AwakeBox();
    pxObject->SetFeelsGravity(false);
    // Without angular drag the spin must still be 4 about y after 200 steps, so what is tested is
    // the drift of the matrix alone.
    pxObject->SetAngularDrag(0.0f);
    pxObject->SetAngVelocity({2.0f, 4.0f, -1.0f});
    Steps(200);
    const Orvan_AMatrix3x3& R = pxObject->GetBody()->m_xOrientation;
    EXPECT_NEAR(R.GetColumn1().Magnitude(), 1.0f, 2e-3f);
    EXPECT_NEAR(R.GetColumn1() * R.GetColumn2(), 0.0f, 2e-3f);
    // The first axis must equal the cross product of the other two. Unit length and right angles
    // alone would also let a mirrored matrix pass.
    const Orvan_AVector3 x = R.GetColumn2() ^ R.GetColumn3();
    ExpectNear(R.GetColumn1(), x.x, x.y, x.z, 2e-3f);
    Orvan_Vector_3 v, w;
    pxObject->GetVelocities(v, w);
    EXPECT_NEAR(w.y, 4.0f, 1e-4f);
}

TEST_F(RigidBody, SupportFeatures)
{
    Orvan_Physics_Object* pxObject = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    const Orvan_Collision_Box xBox(-1, 1, -2, 2, -3, 3);
    pxObject->SetCollisionObject(&xBox);
    pxObject->TeleportTo({10, 0, 0});
    const float r2 = 0.70710678f, r3 = 0.57735027f;
    struct Case
    {
        Orvan_AVector3 xDirection;
        int iCount;
        // The support lies against the direction: for -y it is the face at y = +2. Four points
        // mean a face, two an edge and one a corner.
        Orvan_AVector3 xMean; // of the points returned
    } axCases[] = {
        {{0, -1, 0}, 4, {10, 2, 0}},
        {{0.99995f, 0.0099f, 0}, 4, {9, 0, 0}},
        // A face up to 2.5 degrees off the direction still answers with its
        // four corners (a box resting on a box tilted that much stands on
        // it, not rocking on one edge); 3 degrees off, the edge nearest.
        {{0.9995f, 0.0316f, 0}, 4, {9, 0, 0}},
        {{0.99863f, 0.05234f, 0}, 2, {9, -2, 0}},
        {{-r2, -r2, 0}, 2, {11, 2, 0}},
        {{-r2, 0.001f, -r2}, 2, {11, 0, 3}},
        {{-r3, -r3, -r3}, 1, {11, 2, 3}},
        {{r3, -r3, r3}, 1, {9, 2, -3}},
    };
    for (const Case& c : axCases)
    {
        Orvan_AVector3 axOut[4];
        Orvan_AVector3 d = c.xDirection;
        // The table's directions are rounded, so they are brought to unit length before the query.
        d.Normalise();
        ASSERT_EQ(pxObject->GetSupportFeature(axOut, d), c.iCount) << c.xDirection.x;
        Orvan_AVector3 xSum(0, 0, 0);
        for (int i = 0; i < c.iCount; ++i)
            xSum += axOut[i];
        xSum *= 1.0f / static_cast<float>(c.iCount);
        // Comparing the mean identifies the face, edge or corner without relying on the order of
        // the points.
        ExpectNear(xSum, c.xMean.x, c.xMean.y, c.xMean.z, 1e-4f);
    }
    float fCentre, fHalf;
    pxObject->GetBody()->GetCentreAndHalfExtentAlongAxis({0, 0, 1}, fCentre, fHalf);
    EXPECT_EQ(fCentre, 0.0f);
    EXPECT_EQ(fHalf, 3.0f);
}

TEST_F(RigidBody, CollisionReportsAndGroups)
{
    Orvan_Physics_Object* a = AwakeBox();
    Orvan_Physics_Object* b = AwakeBox();
    Orvan_Physics_Object* s = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC);
    b->SetAssociatedEntityGuid(1234);
    Body& A = *a->GetBody();
    // The hit flags are set even when no reports were asked for; only the list stays empty.
    A.AddObjectCollisionReport(*b->GetBody());
    EXPECT_TRUE(A.m_bHitSomething && A.m_bHitObject);
    EXPECT_EQ(a->GetObjectCollisionReportList(), nullptr) << "not asked for";

    a->SetReportObjectCollisions(true);
    a->SetReportEnvironmentCollisions(true);
    A.AddObjectCollisionReport(*b->GetBody());
    // A second report about the same body is dropped, and so is a repeated face below. That leaves
    // two entries in each list.
    A.AddObjectCollisionReport(*b->GetBody());
    A.AddObjectCollisionReport(*s->GetBody());
    A.AddEnvironmentCollisionReport(0x10002, {0, -1, 0});
    A.AddEnvironmentCollisionReport(0x10002, {0, -1, 0});
    A.AddEnvironmentCollisionReport(0x10003, {1, 0, 0});
    int iObjects = 0, iFaces = 0;
    for (const auto* p = a->GetObjectCollisionReportList(); p != nullptr; p = p->GetNextReport())
        ++iObjects;
    for (const auto* p = a->GetEnvironmentCollisionReportList(); p != nullptr; p = p->GetNextReport())
        ++iFaces;
    EXPECT_EQ(iObjects, 2);
    EXPECT_EQ(iFaces, 2);
    // New reports go to the head, so the one for b, added before the one for s, is second.
    const Orvan_Physics_ObjectCollisionReport* pxLast = a->GetObjectCollisionReportList()->GetNextReport();
    EXPECT_EQ(pxLast->GetHandle(), b->GetHandle());
    EXPECT_EQ(pxLast->GetEntityGuid(), 1234u);
    EXPECT_EQ(a->GetEnvironmentCollisionReportList()->GetFaceId(), 0x10003u);
    EXPECT_EQ(a->GetEnvironmentCollisionReportList()->GetNormal().x, 1.0f);

    // A static body keeps none; the next frame's first step empties the lists.
    s->GetBody()->m_bReportObjectCollisions = 1;
    s->GetBody()->AddObjectCollisionReport(A);
    EXPECT_EQ(s->GetObjectCollisionReportList(), nullptr);
    EXPECT_TRUE(s->GetBody()->m_bHitObject);
    // Apart, so that the step itself reports nothing.
    b->TeleportTo({10, 0, 0});
    Steps(1);
    EXPECT_EQ(a->GetObjectCollisionReportList(), nullptr);
    EXPECT_EQ(a->GetEnvironmentCollisionReportList(), nullptr);
    EXPECT_FALSE(a->HasHitSomething()) << "cleared at the frame's first step";

    EXPECT_TRUE(A.CollisionGroupsAllowCollision(*b->GetBody()));
    a->SetCollisionGroups(0x1);
    // a is in group 1 and b accepts only 2 and 4, so 0x1 & 0x6 is 0. One side refusing is enough,
    // whichever body is asked; with 0x3 the groups overlap again.
    b->SetCollisionGroupsToCollideWith(0x6);
    EXPECT_FALSE(A.CollisionGroupsAllowCollision(*b->GetBody()));
    EXPECT_FALSE(b->GetBody()->CollisionGroupsAllowCollision(A));
    b->SetCollisionGroupsToCollideWith(0x3);
    EXPECT_TRUE(b->GetBody()->CollisionGroupsAllowCollision(A));
}

TEST_F(RigidBody, SetPositionMovesAndTeleportPlaces)
{
    Orvan_Physics_Object* pxObject = Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    const Orvan_Collision_Box xOffset(0, 2, 0, 2, 0, 2);
    pxObject->SetCollisionObject(&xOffset);
    Body& b = *pxObject->GetBody();
    // The position is the object's origin and the box reaches from 0 to 2, so the centre of mass
    // lies at (1, 1, 1) from it.
    ExpectNear(b.GetCentreOfMass(), 1, 1, 1, 0);
    b.SetPosition({0.5f, 0, 0});
    ExpectNear(b.GetCentreOfMass() - b.m_xPreviousCentreOfMass, 0.5f, 0, 0, 0);
    // A move of 0.5 within a step of 0.02 s is 25 per second.
    EXPECT_NEAR(pxObject->GetLinImpulse().x, 25.0f, 1e-4f) << "the move as a velocity per second";
    b.TeleportTo({4, 0, 0});
    ExpectNear(b.GetCentreOfMass(), 5, 1, 1, 0);
    ExpectNear(b.GetCentreOfMass() - b.m_xPreviousCentreOfMass, 0, 0, 0, 0);
    // The box follows; teleporting to where it stands changes nothing.
    EXPECT_EQ(pxObject->GetBoundingBox().fMinX, 4.0f);
    EXPECT_EQ(pxObject->GetBoundingBox().fMaxX, 6.0f);
    // A made-up cached box serves as a marker: it survives a teleport to the same place, while a
    // real change of place turns it inside out.
    b.m_xEnvironmentCache.m_xCachedBox = Orvan_Bounding_Box(0, 1, 0, 1, 0, 1);
    b.TeleportTo({4, 0, 0});
    EXPECT_EQ(b.m_xEnvironmentCache.m_xCachedBox.fMaxX, 1.0f);
    b.TeleportTo({4, 0, 1});
    EXPECT_EQ(b.m_xEnvironmentCache.m_xCachedBox.fMaxX, -1e30f) << "flushed";
    // Turning about the origin keeps the velocity and moves the centre.
    b.SetPosition({4, 0, 2});
    b.SetOrientation(Orvan_AMatrix3x3(0, 0, -1, 0, 1, 0, 1, 0, 0));
    ExpectNear(b.GetCentreOfMass(), 5, 1, 1, 1e-6f);
    ExpectNear(b.GetCentreOfMass() - b.m_xPreviousCentreOfMass, 0, 0, 1, 1e-6f);
}

TEST_F(RigidBody, MotionThatIsNotFiniteIsStoppedWithOneReport)
{
    Orvan_Physics_Object* pxObject = AwakeBox();
    pxObject->TeleportTo({1, 2, 3});
    Steps(2);
    const Orvan_Vector_3 xBefore = pxObject->GetPosition();
    // Called only to discard what was printed so far, so the count below covers the bad steps
    // alone.
    NewConsoleLines();
    for (int i = 0; i < 3; ++i)
    {
        // Setting a velocity wakes the body, so the bad value is met afresh three times, yet only
        // one line may be printed.
        pxObject->SetLinVelocity({NAN, 0, 0});
        Steps(1);
        EXPECT_TRUE(pxObject->IsAsleep());
    }
    EXPECT_EQ(NewConsoleLines().size(), 1u);
    const Orvan_Vector_3& p = pxObject->GetPosition();
    // The body keeps its last sound position; the bad step must not reach it.
    EXPECT_EQ(p.x, xBefore.x);
    EXPECT_EQ(p.y, xBefore.y);
    pxObject->SetAngVelocity({0, INFINITY, 0});
    Steps(1);
    EXPECT_TRUE(pxObject->IsAsleep());
    EXPECT_TRUE(std::isfinite(pxObject->GetOrientation().m[0]));
    // Woken with sound values it falls again.
    pxObject->SetVelocities({0, 0, 0}, {0, 0, 0});
    Steps(5);
    EXPECT_GT(pxObject->GetPosition().y, xBefore.y);
}
