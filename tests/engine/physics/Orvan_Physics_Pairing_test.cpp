#include "engine/physics/Orvan_Physics_Pairing.h"

#include "engine/core/Orvan_Maths.h"
#include "engine/physics/Orvan_CollisionMesh.h"
#include "engine/physics/Orvan_Physics_Island.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tools/CollisionWriter.h"

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
typedef Orvan_Physics_RigidBodyInstance Body;
typedef Orvan_Physics_Pairing Pairing;
typedef Orvan_AVector3 V;

class Pairings : public PhysicsWorld
{
protected:
    Orvan_Physics_Object* Object(ORVAN_PHYSICS_OBJECT_TYPE eType, const Orvan_Vector_3& p,
                                 const Orvan_Collision_Object* pxShape = nullptr)
    {
        Orvan_Physics_Object* pxObject = Orvan_Physics_Object::Create(eType);
        pxObject->SetCollisionObject(pxShape != nullptr ? pxShape : &m_xUnitBox);
        pxObject->SetFeelsGravity(false);
        pxObject->SetDrag(0.0f);
        pxObject->SetAngularDrag(0.0f);
        pxObject->TeleportTo(p);
        pxObject->WakeUp();
        return pxObject;
    }
    Body* Make(ORVAN_PHYSICS_OBJECT_TYPE eType, const Orvan_Vector_3& p) { return Object(eType, p)->GetBody(); }
    // Bodies placed for a hand-made step: previous and current centres.
    static void Place(Body* pxBody, const V& xPrevious, const V& xCurrent)
    {
        pxBody->TeleportTo(xPrevious);
        pxBody->m_xPreviousCentreOfMass = xPrevious;
        pxBody->m_xCentreOfMass = xCurrent;
        pxBody->SetCollisionTestAABB(false);
    }
};
} // namespace

TEST_F(Pairings, OfferedPairsRefusalsAndKeys)
{
    std::vector<Body*> x;
    for (int i = 0; i < 8; ++i)
        x.push_back(Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0.1f * i, 0, 0}));
    Body* A = x[3];
    Body* B = x[7];
    Pairing* p = Pairing::GetOrCreatePairing(A, B, false);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Pairing::GetOrCreatePairing(A, B, false), p);
    EXPECT_EQ(Pairing::s_uNumberOfActivePairings, 1u);
    EXPECT_EQ(p->GetKey(), 3u + 65536u * 7u);
    EXPECT_FLOAT_EQ(p->GetReducedMass(), 0.5f);
    // The other order is another pairing.
    Pairing* q = Pairing::GetOrCreatePairing(B, A, false);
    ASSERT_NE(q, nullptr);
    EXPECT_NE(q, p);
    EXPECT_EQ(q->GetKey(), 7u + 65536u * 3u);
    EXPECT_EQ(Pairing::s_uNumberOfActivePairings, 2u);

    // Refused: ignored, a handle to ignore either way, the groups, apart.
    Body* C = x[1];
    Body* D = x[2];
    C->m_iHandleToIgnore = D->GetHandle();
    EXPECT_EQ(Pairing::GetOrCreatePairing(C, D, false), nullptr);
    EXPECT_EQ(Pairing::GetOrCreatePairing(D, C, false), nullptr);
    C->m_iHandleToIgnore = -1;
    C->m_uCollisionGroupsToCollideWith = 0;
    EXPECT_EQ(Pairing::GetOrCreatePairing(C, D, false), nullptr);
    C->m_uCollisionGroupsToCollideWith = D->m_uCollisionGroups;
    C->m_bIgnore = 1;
    EXPECT_EQ(Pairing::GetOrCreatePairing(C, D, false), nullptr);
    EXPECT_EQ(Pairing::GetOrCreatePairing(D, C, false), nullptr);
    C->m_bIgnore = 0;
    C->TeleportTo({5, 0, 0});
    EXPECT_EQ(Pairing::GetOrCreatePairing(C, D, false), nullptr);
    EXPECT_EQ(Pairing::s_uNumberOfActivePairings, 2u);

    // A static partner counts as immovable in the reduced mass.
    Body* S = Make(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, {0, 0, 0});
    EXPECT_FLOAT_EQ(Pairing::GetOrCreatePairing(x[0], S, false)->GetReducedMass(), 1.0f);

    // Not offered in the next step: gone, and counted out.
    ++Orvan_Physics_System::s_uPhysicsUpdateCount;
    Pairing::GetOrCreatePairing(A, B, false);
    Pairing::RemoveBrokenParings();
    EXPECT_EQ(Pairing::s_uNumberOfActivePairings, 1u);
    EXPECT_EQ(Pairing::s_xPairingsList.GetCount(), 1u);
}

TEST_F(Pairings, HandlesAbove65535DoNotSharePairings)
{
    Body* A = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, 0, 0});
    Body* B = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0.2f, 0, 0});
    Body* C = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0.4f, 0, 0});
    const int aiHandles[3] = {A->m_iHandle, B->m_iHandle, C->m_iHandle};
    // (65536, 0) and (0, 1) have the same 32-bit key.
    A->m_iHandle = 65536;
    B->m_iHandle = 0;
    C->m_iHandle = 1;
    Pairing* p = Pairing::GetOrCreatePairing(A, B, false);
    Pairing* q = Pairing::GetOrCreatePairing(B, C, false);
    EXPECT_EQ(p->GetKey(), q->GetKey());
    EXPECT_NE(p, q);
    EXPECT_EQ(q->GetFirstBody(), B);
    EXPECT_EQ(q->GetSecondBody(), C);
    EXPECT_EQ(Pairing::GetOrCreatePairing(A, B, false), p);
    Pairing::DeleteAll();
    A->m_iHandle = aiHandles[0];
    B->m_iHandle = aiHandles[1];
    C->m_iHandle = aiHandles[2];
}

TEST_F(Pairings, IslandsJoinAndMerge)
{
    Body* A = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, 0, 0});
    Body* B = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0.5f, 0, 0});
    Body* C = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {1.0f, 0, 0});
    Body* D = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {1.5f, 0, 0});
    Body* S = Make(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, {0, 0.5f, 0});
    Orvan_Physics_Island::ResetAll();
    ++Orvan_Physics_System::s_uPhysicsUpdateCount;
    auto Members = [](const Orvan_Physics_Island* I) {
        std::vector<Body*> x;
        for (auto* m = I->m_pxFirstMember; m; m = m->pxNext)
            x.push_back(m->pxBody);
        return x;
    };
    auto PairingsOf = [](const Orvan_Physics_Island* I) {
        std::vector<Pairing*> x;
        for (auto* e = I->m_pxFirstPairing; e; e = e->pxNext)
            x.push_back(e->pxPairing);
        return x;
    };
    Pairing* ab = Pairing::GetOrCreatePairing(A, B, true);
    Pairing* cd = Pairing::GetOrCreatePairing(C, D, true);
    Orvan_Physics_Island* I1 = A->m_pxIsland;
    Orvan_Physics_Island* I2 = C->m_pxIsland;
    ASSERT_NE(I1, nullptr);
    EXPECT_EQ(B->m_pxIsland, I1);
    EXPECT_EQ(Members(I1), (std::vector<Body*>{B, A}));
    // Offered again: no second entry.
    Pairing::GetOrCreatePairing(A, B, true);
    EXPECT_EQ(PairingsOf(I1), std::vector<Pairing*>{ab});
    // A static partner joins no island; its pairing goes in once.
    Pairing* as = Pairing::GetOrCreatePairing(A, S, true);
    Pairing::GetOrCreatePairing(A, S, true);
    EXPECT_EQ(S->m_pxIsland, nullptr);
    EXPECT_EQ(PairingsOf(I1), (std::vector<Pairing*>{as, ab}));
    // B meets C: C's island is appended to B's, and stays in the list empty.
    Pairing* bc = Pairing::GetOrCreatePairing(B, C, true);
    EXPECT_EQ(C->m_pxIsland, I1);
    EXPECT_EQ(D->m_pxIsland, I1);
    EXPECT_EQ(Members(I1), (std::vector<Body*>{B, A, D, C}));
    EXPECT_EQ(PairingsOf(I1), (std::vector<Pairing*>{bc, as, ab, cd}));
    EXPECT_EQ(I2->m_pxFirstMember, nullptr);
    EXPECT_EQ(I2->m_pxFirstPairing, nullptr);
    int iIslands = 0;
    for (auto* I = Orvan_Physics_Island::s_pxFirstIsland; I; I = I->m_pxNext)
        ++iIslands;
    EXPECT_EQ(iIslands, 2);
}

TEST_F(Pairings, NotificationsWakeFlagAndReport)
{
    Orvan_Physics_Object* a = Object(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, -1, 0});
    Orvan_Physics_Object* f = Object(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, {0, 0, 0});
    Body* A = a->GetBody();
    Body* F = f->GetBody();
    a->SetReportObjectCollisions(true);
    a->SetActorJumpVelocity({0, -3, 0});
    A->m_bAsleep = 1;
    Pairing* p = Pairing::GetOrCreatePairing(A, F, false);
    // A rests on the floor: the normal from the floor up to A.
    p->NotifyObjectsOfCollision(V(0, -1, 0));
    EXPECT_FALSE(A->m_bAsleep);
    EXPECT_TRUE(A->m_bInContactWithFloor);
    EXPECT_EQ(A->m_xActorJumpVelocity.y, 0.0f);
    ASSERT_NE(a->GetObjectCollisionReportList(), nullptr);
    EXPECT_EQ(a->GetObjectCollisionReportList()->GetHandle(), F->GetHandle());
    // Touching its side only: no floor.
    A->m_bInContactWithFloor = 0;
    p->NotifyObjectsOfCollision(V(-0.8f, -0.6f, 0));
    EXPECT_FALSE(A->m_bInContactWithFloor);

    // An actor on a body it must slide off: jump stopped, no floor.
    Orvan_Physics_Object* act = Object(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR, {0, -1, 0.2f});
    Body* Act = act->GetBody();
    act->SetActorJumpVelocity({0, -3, 0});
    f->SetActorsShouldSlideOffMe(true);
    Pairing* q = Pairing::GetOrCreatePairing(Act, F, false);
    q->NotifyObjectsOfCollision(V(0, -1, 0));
    EXPECT_FALSE(Act->m_bInContactWithFloor);
    EXPECT_EQ(Act->m_xActorJumpVelocity.y, 0.0f);

    // Both asleep: kept, not tested. Destroying one wakes the other.
    Body* B = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0.5f, -1, 0});
    Pairing* r = Pairing::GetOrCreatePairing(A, B, false);
    A->m_bAsleep = B->m_bAsleep = 1;
    const V xBefore = B->m_xCentreOfMass;
    EXPECT_FALSE(r->Update());
    EXPECT_EQ(B->m_xCentreOfMass.x, xBefore.x);
    const u32 uBefore = Pairing::s_uNumberOfActivePairings;
    Orvan_Physics_Object::Destroy(a);
    EXPECT_FALSE(B->m_bAsleep);
    EXPECT_EQ(Pairing::s_uNumberOfActivePairings, uBefore - 2);
}

TEST_F(Pairings, TheResponseOfEqualBodies)
{
    struct Case
    {
        float eA, eB;
        float vA, vB;
    } const axCases[] = {
        {1, 1, -0.1f, 0.1f},       // swap
        {0, 0, 0.0f, 0.0f},        // same speed
        {0.25f, 1, -0.05f, 0.05f}, // e = 0.5
    };
    for (const auto& c : axCases)
    {
        Body* A = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {-0.5f, 0, 0});
        Body* B = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0.5f, 0, 0});
        A->m_fElasticity = c.eA;
        B->m_fElasticity = c.eB;
        A->m_xLinearVelocity = V(0.1f, 0, 0);
        B->m_xLinearVelocity = V(-0.1f, 0, 0);
        Pairing* p = Pairing::GetOrCreatePairing(A, B, false);
        const V x(0, 0, 0);
        // n from B to A; one point on the line through the centres.
        p->CalculateCollisionResponses(1, &x, &x, V(-1, 0, 0));
        EXPECT_NEAR(A->m_xLinearVelocity.x, c.vA, 1e-5f) << c.eA << " " << c.eB;
        EXPECT_NEAR(B->m_xLinearVelocity.x, c.vB, 1e-5f);
        EXPECT_EQ(A->m_xAngularVelocity.MagnitudeSquared(), 0.0f);
        // Separating now: nothing more.
        const V vA = A->m_xLinearVelocity;
        p->CalculateCollisionResponses(1, &x, &x, V(-1, 0, 0));
        EXPECT_EQ(A->m_xLinearVelocity.x, vA.x);
        Orvan_Physics_Object::Reset();
        Orvan_Physics_RigidBodyInstance::Reset();
        Pairing::DeleteAll();
    }
}

TEST_F(Pairings, FrictionStillnessAndTheOneSidedForm)
{
    // A box sliding on a static floor: friction at the mean point.
    Body* A = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, -0.5f, 0});
    Body* F = Make(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, {0, 0.5f, 0});
    Pairing* p = Pairing::GetOrCreatePairing(A, F, false);
    const V axOnA[4] = {V(-0.5f, 0, -0.5f), V(0.5f, 0, -0.5f), V(0.5f, 0, 0.5f), V(-0.5f, 0, 0.5f)};
    A->m_fFriction = 0.25f;
    F->m_fFriction = 0.25f;
    A->m_fElasticity = F->m_fElasticity = 0.0f;
    A->m_xLinearVelocity = V(0.2f, 0.1f, 0);
    p->CalculateCollisionResponses(4, axOnA, axOnA, V(0, -1, 0));
    EXPECT_NEAR(A->m_xLinearVelocity.y, 0.0f, 1e-5f) << "no bounce";
    EXPECT_GT(A->m_xLinearVelocity.x, 0.0f);
    EXPECT_LT(A->m_xLinearVelocity.x, 0.2f);
    // Static bodies take no linear impulse.
    EXPECT_EQ(F->m_xLinearVelocity.MagnitudeSquared(), 0.0f);
    // Without turning, at one point under the centre: friction is 0.25 of
    // the normal impulse, which stopped 0.1 of falling.
    A->m_xWorldInvInertiaTensor = Orvan_AMatrix3x3(0, 0, 0, 0, 0, 0, 0, 0, 0);
    A->m_xLinearVelocity = V(0.2f, 0.1f, 0);
    A->m_xAngularVelocity.Zero();
    const V xUnder(0, 0, 0);
    p->CalculateCollisionResponses(1, &xUnder, &xUnder, V(0, -1, 0));
    EXPECT_NEAR(A->m_xLinearVelocity.x, 0.175f, 1e-5f);

    // A velocity below 0.0001 after a response that applied impulses is zero.
    A->m_xLinearVelocity = V(0.00009f, 0.001f, 0);
    p->CalculateCollisionResponses(1, &xUnder, &xUnder, V(0, -1, 0));
    EXPECT_EQ(A->m_xLinearVelocity.x, 0.0f);
    EXPECT_EQ(A->m_xLinearVelocity.y, 0.0f);

    // An actor walking into a resting crate actors cannot push: nothing for
    // the crate (it does not approach), the actor keeps its velocity.
    Body* Act = Make(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR, {-1, -0.5f, 0});
    Body* Crate = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, -0.5f, 0});
    Crate->m_bActorsDontPushMe = 1;
    Crate->m_fElasticity = 0.25f;
    Act->m_fElasticity = 1.0f;
    Pairing* q = Pairing::GetOrCreatePairing(Act, Crate, false);
    Act->m_xLinearVelocity = V(0.1f, 0, 0);
    const V x(-0.5f, -0.5f, 0);
    q->CalculateCollisionResponses(1, &x, &x, V(-1, 0, 0));
    EXPECT_EQ(Act->m_xLinearVelocity.x, 0.1f);
    EXPECT_EQ(Crate->m_xLinearVelocity.MagnitudeSquared(), 0.0f);
    // The crate sliding into a standing actor: reversed and scaled by e.
    Act->m_xLinearVelocity.Zero();
    Crate->m_xLinearVelocity = V(-0.1f, 0, 0);
    q->CalculateCollisionResponses(1, &x, &x, V(-1, 0, 0));
    EXPECT_NEAR(Crate->m_xLinearVelocity.x, 0.05f, 1e-5f);
    EXPECT_EQ(Act->m_xLinearVelocity.MagnitudeSquared(), 0.0f);
}

TEST_F(Pairings, TwoBoxesHeadOnSwapVelocitiesInTheStepLoop)
{
    Orvan_Physics_Object* a = Object(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {-2, 0, 0});
    Orvan_Physics_Object* b = Object(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {2, 0, 0});
    a->SetElasticity(1.0f);
    b->SetElasticity(1.0f);
    a->SetLinVelocity({5, 0, 0});
    b->SetLinVelocity({-5, 0, 0});
    Steps(40);
    Orvan_Vector_3 vA, vB, w;
    a->GetVelocities(vA, w);
    b->GetVelocities(vB, w);
    EXPECT_NEAR(vA.x, -5.0f, 1e-3f);
    EXPECT_NEAR(vB.x, 5.0f, 1e-3f);
    // Never through one another.
    EXPECT_LT(a->GetPosition().x, b->GetPosition().x - 0.99f);
    EXPECT_EQ(Pairing::s_uNumberOfActivePairings, 0u) << "apart again";
}

TEST_F(Pairings, SweptBoxesGoBackToTheirFirstTouch)
{
    Body* A = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {-6, 0, 0});
    Body* B = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, 0, 0});
    // A moved 10 this step through B, which it first touched after 5.
    Place(A, V(-6, 0, 0), V(4, 0, 0));
    A->m_xLinearVelocity = V(10, 0, 0);
    Pairing* p = Pairing::GetOrCreatePairing(A, B, false);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->FindContactPoints_SweptOBBs());
    EXPECT_NEAR(A->m_xCentreOfMass.x, -1.0f, 1e-4f);
    EXPECT_EQ(B->m_xCentreOfMass.x, 0.0f);
    EXPECT_LT(A->m_xLinearVelocity.x, 10.0f);
    EXPECT_GT(B->m_xLinearVelocity.x, 0.0f);

    // An actor is not taken back.
    Body* Act = Make(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR, {-6, 0, 3});
    Body* C = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, 0, 3});
    Place(Act, V(-6, 0, 3), V(4, 0, 3));
    Pairing* q = Pairing::GetOrCreatePairing(Act, C, false);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->FindContactPoints_SweptOBBs());
    EXPECT_NEAR(Act->m_xCentreOfMass.x, 4.0f, 1e-4f);
}

TEST_F(Pairings, OverlappingBoxesArePushedApartByInverseMass)
{
    struct Case
    {
        float fOverlap, fEach;
        bool bContact;
    } const axCases[] = {
        {0.2f, 0.1005f, true},
        {0.9f, 0.45f, true}, // 0.9 of the smallest half extent at most
        // Face to face at rest still touch: each is set the extra depth's
        // share clear of the other.
        {0.0f, 0.0005f, true},
        // Drawn a hair apart over the step (A overlapped B at its start):
        // still touching, nothing to push; beyond touching distance, apart.
        {-0.0015f, 0.0f, true},
        {-0.003f, 0.0f, false},
    };
    for (const auto& c : axCases)
    {
        const float x = 0.5f - c.fOverlap * 0.5f;
        Body* A = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {-x, 0, 0});
        Body* B = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {x, 0, 0});
        if (c.fOverlap < 0.0f)
            Place(A, V(-x + 0.01f, 0, 0), V(-x, 0, 0));
        Pairing* p = Pairing::GetOrCreatePairing(A, B, false);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->FindContactPoints_SweptOBBs(), c.bContact) << c.fOverlap;
        EXPECT_NEAR(A->m_xCentreOfMass.x, -x - c.fEach, 1e-4f);
        EXPECT_NEAR(B->m_xCentreOfMass.x, x + c.fEach, 1e-4f);
        Orvan_Physics_Object::Reset();
        Orvan_Physics_RigidBodyInstance::Reset();
        Pairing::DeleteAll();
    }
}

// A box settling on another (a normal within 45 degrees of the vertical, a
// few steps of gravity's speed) takes the whole response and push itself:
// its support is neither pushed down into what it stands on nor slowed. A
// box that lands fast shares them as before.
TEST_F(Pairings, ABoxRestingOnABoxLeavesItsSupportWhereItStands)
{
    struct Case
    {
        const char* pszName;
        float fFall; // per step
        bool bSupportStays;
    } const axCases[] = {
        {"settling", 0.004f, true},
        {"landing", 0.2f, false},
    };
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.pszName);
        // World y points down: the top box falls onto the one below, which
        // it overlaps by 0.01 at the end of the step.
        Body* Top = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, -1.0f, 0});
        Body* Support = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, 0, 0});
        Place(Top, V(0, -0.99f - c.fFall, 0), V(0, -0.99f, 0));
        Place(Support, V(0, 0, 0), V(0, 0, 0));
        Top->m_xLinearVelocity = V(0, c.fFall, 0);
        Pairing* p = Pairing::GetOrCreatePairing(Top, Support, false);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->FindContactPoints_SweptOBBs());
        EXPECT_LE(Top->m_xCentreOfMass.y, -1.0f) << "out of the overlap";
        EXPECT_LT(Top->m_xLinearVelocity.y, 0.5f * c.fFall);
        if (c.bSupportStays)
        {
            EXPECT_EQ(Support->m_xCentreOfMass.y, 0.0f);
            EXPECT_EQ(Support->m_xLinearVelocity.MagnitudeSquared(), 0.0f);
        }
        else
        {
            EXPECT_GT(Support->m_xLinearVelocity.y, 0.0f);
        }
        Orvan_Physics_Object::Reset();
        Orvan_Physics_RigidBodyInstance::Reset();
        Pairing::DeleteAll();
    }
}

TEST_F(Pairings, SpheresAreSteppedAlongTheirMotion)
{
    // A sphere of radius 0.5 moving 2.0 towards a static box whose face is
    // at x -1.25: tested at -3, -2.6, -2.2, -1.8, -1.4 (the first overlap,
    // 0.35 deep), then pushed out to touch.
    Orvan_Physics_Object* s = Object(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {-3, 0, 0});
    s->SetCollisionProxy(Orvan_Physics_Object::COLLISION_PROXY_SPHERE);
    Body* S = s->GetBody();
    Body* W = Make(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, {-0.75f, 0, 0});
    Place(S, V(-3, 0, 0), V(-1, 0, 0));
    S->m_xLinearVelocity = V(2, 0, 0);
    Pairing* p = Pairing::GetOrCreatePairing(S, W, false);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->Update());
    EXPECT_NEAR(S->m_xCentreOfMass.x, -1.75f, 1e-4f);
    EXPECT_LT(S->m_xLinearVelocity.x, 0.0001f);
    // Moving away from a box it overlapped at its start: nothing.
    Place(S, V(-1.5f, 0, 0), V(-2.5f, 0, 0));
    p = Pairing::GetOrCreatePairing(S, W, false);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->Update());
    EXPECT_NEAR(S->m_xCentreOfMass.x, -2.5f, 1e-4f);
}

TEST_F(Pairings, BoxesAndSpheresAgainstMeshBodies)
{
    // A mesh body: a floor of two triangles 4 across, facing up (-y).
    CollisionWriter::CollisionMesh m;
    m.xVertices = {{-2, 0, -2}, {2, 0, -2}, {2, 0, 2}, {-2, 0, 2}};
    m.xPolys = {{0, 1, 2, 3}};
    CollisionWriter::FitBounds(m);
    const std::vector<u8> xBytes = CollisionWriter::CollisionMeshRecord(m);
    const char* pc = reinterpret_cast<const char*>(xBytes.data());
    const Orvan_CollisionMesh xMesh(pc, pc + xBytes.size());
    ASSERT_TRUE(xMesh.IsValid());
    Orvan_Physics_Object* f = Object(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, {0, 0, 0}, &xMesh);
    f->SetCollisionProxy(Orvan_Physics_Object::COLLISION_PROXY_POLYGONS);
    Body* F = f->GetBody();

    // A box falling 1.0 onto it, touching after 0.8: back to the touch, on
    // with the velocity the response gave (none: inelastic).
    Body* A = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, -1.3f, 0});
    A->m_fElasticity = F->m_fElasticity = 0.0f;
    Place(A, V(0, -1.3f, 0), V(0, -0.3f, 0));
    A->m_xLinearVelocity = V(0, 1, 0);
    Pairing* p = Pairing::GetOrCreatePairing(A, F, false);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->Update());
    EXPECT_NEAR(A->m_xCentreOfMass.y, -0.5f, 1e-3f);
    EXPECT_NEAR(A->m_xLinearVelocity.y, 0.0f, 1e-3f);
    EXPECT_TRUE(A->m_bInContactWithFloor);
    // Sunk 0.1 and not moving: pushed out by 0.101.
    Place(A, V(0, -0.4f, 0), V(0, -0.4f, 0));
    p = Pairing::GetOrCreatePairing(A, F, false);
    EXPECT_FALSE(p->Update());
    EXPECT_NEAR(A->m_xCentreOfMass.y, -0.501f, 1e-4f);

    // A resting sphere is handled at its second test, in the same place.
    Orvan_Physics_Object* s = Object(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {1, -0.45f, 1});
    s->SetCollisionProxy(Orvan_Physics_Object::COLLISION_PROXY_SPHERE);
    Body* S = s->GetBody();
    Place(S, V(1, -0.45f, 1), V(1, -0.45f, 1));
    Pairing* q = Pairing::GetOrCreatePairing(F, S, false);
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->Update());
    EXPECT_NEAR(S->m_xCentreOfMass.y, -0.501f, 1e-4f);
    EXPECT_TRUE(S->m_bInContactWithFloor);
    EXPECT_EQ(F->m_xCentreOfMass.y, F->m_xPreviousCentreOfMass.y) << "the mesh body is never moved by a sphere";
    // Leaving it, from sunk at the start to clear: not handled, the
    // pairing breaks.
    Place(S, V(1, -0.45f, 1), V(1, -0.9f, 1));
    q = Pairing::GetOrCreatePairing(F, S, false);
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->Update());
}

TEST_F(Pairings, AResetWithPairingsAliveLeavesNone)
{
    Body* A = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, 0, 0});
    Body* B = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0.5f, 0, 0});
    Pairing::GetOrCreatePairing(A, B, false);
    Pairing::GetOrCreatePairing(B, A, false);
    EXPECT_EQ(Pairing::s_uNumberOfActivePairings, 2u);
    Orvan_Physics_System::Reset();
    EXPECT_EQ(Pairing::s_uNumberOfActivePairings, 0u);
    EXPECT_EQ(Pairing::s_xPairingsList.GetCount(), 0u);
}

// A box set on a wide slab tilted about z (world y points down) stays where
// it was set while friction can hold it, and slides off once the slope is
// steeper than friction allows. Gravity pulls it down the slope by a little
// each step and its contact pushes it back out along the slab's normal; the
// friction of that contact must take back the whole of the slip, not only
// what a single impulse at that step's approach speed allowed.
TEST_F(Pairings, ABoxOnATiltedBoxHoldsUntilTheSlopeIsTooSteep)
{
    const Orvan_Collision_Box xSlab(-3.0f, 3.0f, -0.5f, 0.5f, -3.0f, 3.0f);
    struct Case
    {
        float fDegrees;
        bool bHolds;
    } const axCases[] = {{10.0f, true}, {30.0f, true}, {40.0f, true}, {60.0f, false}};
    for (const Case& c : axCases)
    {
        SCOPED_TRACE(c.fDegrees);
        const float a = c.fDegrees * 3.14159265f / 180.0f, s = std::sin(a), k = std::cos(a);
        // Columns: right, up and forward, the up axis leaning towards +x.
        const Orvan_Matrix_3x3 R(k, -s, 0.0f, s, k, 0.0f, 0.0f, 0.0f, 1.0f);
        Orvan_Physics_Object* pxSlab = Object(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, {0, 0, 0}, &xSlab);
        pxSlab->SetOrientation(R);
        Orvan_Physics_Object* pxBox = Object(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, 0, 0});
        pxBox->SetOrientation(R);
        pxBox->SetFeelsGravity(true);
        pxBox->SetElasticity(0.0f);
        // On the slab's top face (its -up side), 0.001 clear of it.
        const Orvan_Vector_3 xUp = R.GetUp();
        const Orvan_Vector_3 xStart(-1.001f * xUp.x, -1.001f * xUp.y, -1.001f * xUp.z);
        pxBox->TeleportTo(xStart);
        pxBox->WakeUp();
        ExpectHeldOrSlid(pxBox, V(xStart.x, xStart.y, xStart.z), c.bHolds, 0.01f);
        Orvan_Physics_Object::Destroy(pxBox);
        Orvan_Physics_Object::Destroy(pxSlab);
    }
}

// An island's pairings are answered from the bottom up, so that a box's
// support has been stopped before the box on it is answered. A column of
// three boxes on a slab, made from the top down, lists its pairings top
// first; the step answers them lowest first: slab and bottom box, then up
// the column.
TEST_F(Pairings, AnIslandAnswersItsPairingsFromTheBottomUp)
{
    const Orvan_Collision_Box xSlab(-3.0f, 3.0f, -0.5f, 0.5f, -3.0f, 3.0f);
    Body* S = Object(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, {0, 0.5f, 0}, &xSlab)->GetBody();
    // World y points down: the top box first, each face on the one below.
    Body* C = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, -2.5f, 0});
    Body* B = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, -1.5f, 0});
    Body* A = Make(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, -0.5f, 0});
    Steps(1);
    const Orvan_Physics_Island* pxIsland = A->m_pxIsland;
    ASSERT_NE(pxIsland, nullptr);
    EXPECT_EQ(C->m_pxIsland, pxIsland);
    auto Name = [&](const Body* X) { return X == S ? "slab" : X == A ? "A" : X == B ? "B" : X == C ? "C" : "?"; };
    std::vector<std::string> axAnswered;
    for (const auto* e = pxIsland->m_pxFirstPairing; e != nullptr; e = e->pxNext)
        if (e->pxPairing != nullptr)
        {
            // The lower of the two first.
            const Body* X = e->pxPairing->GetFirstBody();
            const Body* Y = e->pxPairing->GetSecondBody();
            if (X->m_xCentreOfMass.y < Y->m_xCentreOfMass.y)
                std::swap(X, Y);
            axAnswered.push_back(std::string(Name(X)) + " under " + Name(Y));
        }
    EXPECT_EQ(axAnswered, (std::vector<std::string>{"slab under A", "A under B", "B under C"}));
}

// An island falls asleep whole or not at all. Two boxes on a slab have
// waited out their time still; then the top one is pushed and moves in the
// step. The bottom one, which learnt of no wide-awake touch while its
// pairing was answered (the top box was still then), must not fall asleep
// under it, to be woken at the next step and wait its whole time again.
// Without the push both fall asleep together.
TEST_F(Pairings, AnIslandFallsAsleepWhole)
{
    const Orvan_Collision_Box xSlab(-3.0f, 3.0f, -0.5f, 0.5f, -3.0f, 3.0f);
    for (const bool bPushed : {true, false})
    {
        SCOPED_TRACE(bPushed ? "the top box pushed" : "both still");
        Orvan_Physics_Object* pxSlab = Object(ORVAN_PHYSICS_OBJECT_TYPE_STATIC, {0, 0.5f, 0}, &xSlab);
        Orvan_Physics_Object* pxBottom = Object(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, -0.5f, 0});
        Orvan_Physics_Object* pxTop = Object(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, {0, -1.5f, 0});
        Body* A = pxBottom->GetBody();
        Body* B = pxTop->GetBody();
        A->m_fSleepTimer = B->m_fSleepTimer = 2.0f;
        if (bPushed)
            B->m_xLinearVelocity = V(0.05f, 0, 0);
        Steps(1);
        ASSERT_EQ(A->m_pxIsland, B->m_pxIsland);
        EXPECT_EQ(B->m_bAsleep, !bPushed);
        EXPECT_EQ(A->m_bAsleep, !bPushed);
        for (Orvan_Physics_Object* o : {pxTop, pxBottom, pxSlab})
            Orvan_Physics_Object::Destroy(o);
    }
}
