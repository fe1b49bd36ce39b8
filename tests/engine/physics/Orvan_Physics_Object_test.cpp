/*
 * Drives physics objects of the four types through their public calls and checks what comes out in
 * the rigid body behind them: its flags, its list, its velocity, its shape and its sleep.
 * Velocities set on an object are per second while the body stores them per step, with a factor of
 * 0.02 between them. Handles, body lists, the default flags callback and the static-objects flag
 * are shared between objects, so the expected values depend on the order of creation and on what
 * was set before.
 */
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"
#include "engine/physics/Orvan_Physics_RestFrame.h"
#include "tests/engine/physics/PhysicsTestSupport.h"
#include "tests/support/ConsoleCapture.h"

#include <cmath>

namespace
{
typedef Orvan_Physics_Object PO;

// Differs from the 0x4 an object gets without a callback, so a check can tell which of the two
// supplied its flags.
unsigned short GameFlags() { return 0x6104; }
} // namespace

typedef PhysicsWorld PhysicsObject;

TEST_F(PhysicsObject, CreatedByType)
{
    struct Case
    {
        ORVAN_PHYSICS_OBJECT_TYPE eType;
        bool bStatic, bExternal, bActor;
        Orvan_Physics_RigidBodyInstance** ppxList;
    } axCases[] = {
        {ORVAN_PHYSICS_OBJECT_TYPE_STATIC, true, false, false, &Orvan_Physics_RigidBodyInstance::s_pxStaticList},
        {ORVAN_PHYSICS_OBJECT_TYPE_ACTOR, false, false, true, &Orvan_Physics_RigidBodyInstance::s_pxDynamicList},
        {ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, false, false, false, &Orvan_Physics_RigidBodyInstance::s_pxDynamicList},
        {ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED, false, true, false,
         &Orvan_Physics_RigidBodyInstance::s_pxExternallyControlledList},
    };
    int iHandle = 0;
    for (const Case& c : axCases)
    {
        PO* pxObject = PO::Create(c.eType);
        ASSERT_NE(pxObject, nullptr);
        const Orvan_Physics_RigidBodyInstance& b = *pxObject->GetBody();
        EXPECT_EQ(pxObject->GetType(), c.eType);
        EXPECT_EQ(pxObject->GetHandle(), iHandle++);
        // A new body goes in at the front. Actor and dynamic share one list, so the dynamic body
        // must have displaced the actor from its head.
        EXPECT_EQ(*c.ppxList, &b);
        EXPECT_EQ(bool(b.m_bStatic), c.bStatic);
        EXPECT_EQ(bool(b.m_bExternallyControlled), c.bExternal);
        EXPECT_EQ(bool(b.m_bActor), c.bActor);
        EXPECT_EQ(bool(b.m_bConstrainNoRotation), c.bActor);
        EXPECT_EQ(pxObject->GetFriction(), c.bActor ? 0.0f : 1.0f);
        // Made asleep; an externally controlled body is woken by its placing.
        EXPECT_EQ(pxObject->IsAsleep(), !c.bExternal);
        EXPECT_FALSE(pxObject->IsIgnore());
        EXPECT_EQ(pxObject->GetFlagsOfPolysToIgnore(), 0x4);
        EXPECT_EQ(pxObject->GetPosition().x, 0.0f);
    }
    // No object for a type that names no body.
    EXPECT_EQ(PO::Create(static_cast<ORVAN_PHYSICS_OBJECT_TYPE>(4)), nullptr);
    // Handle 4 follows 0 to 3: the refused type used none up.
    EXPECT_EQ(PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC)->GetHandle(), 4);
    PO::Destroy(nullptr);

    // With the game's callback every new object ignores its flags.
    PO::SetDefaultFlagsOfPolysToIgnoreCallback(GameFlags);
    PO* pxGame = PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    EXPECT_EQ(pxGame->GetFlagsOfPolysToIgnore(), 0x6104);
    // Bounds that a flush would visibly overwrite, as it sets fMaxX to -1e30. Setting an equal
    // mask must leave them, a different mask must not.
    pxGame->GetBody()->m_xEnvironmentCache.m_xCachedBox = Orvan_Bounding_Box(0, 1, 0, 1, 0, 1);
    pxGame->SetFlagsOfPolysToIgnore(0x6104);
    EXPECT_EQ(pxGame->GetBody()->m_xEnvironmentCache.m_xCachedBox.fMaxX, 1.0f) << "unchanged: no flush";
    pxGame->SetFlagsOfPolysToIgnore(0x6904);
    EXPECT_EQ(pxGame->GetBody()->m_xEnvironmentCache.m_xCachedBox.fMaxX, -1e30f);
    // The callback is static and would otherwise give later objects 0x6104 in place of 0x4.
    PO::SetDefaultFlagsOfPolysToIgnoreCallback(nullptr);
}

TEST_F(PhysicsObject, HandlesComeFromBlocksOfSixteenAndStartAgainAfterAReset)
{
    PO* apxObjects[17];
    for (PO*& px : apxObjects)
        px = PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    // Handles 0 to 15 fill the first block, so the seventeenth object opens the second.
    EXPECT_EQ(apxObjects[16]->m_iOwnHandle, 16);
    // Freed handles come back last freed first, once the newer block is full.
    PO::Destroy(apxObjects[5]);
    PO::Destroy(apxObjects[9]);
    EXPECT_EQ(Orvan_Physics_RigidBodyInstance::GetInstance(5), nullptr);
    // The second block still has 15 free handles, 17 to 31, and these go before the two freed in
    // the first.
    for (int i = 17; i < 32; ++i)
        EXPECT_EQ(PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC)->m_iOwnHandle, i);
    EXPECT_EQ(PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC)->m_iOwnHandle, 9);
    EXPECT_EQ(PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC)->m_iOwnHandle, 5);
    Orvan_Physics_System::Reset();
    PO* pxFirst = PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
    EXPECT_EQ(pxFirst->m_iOwnHandle, 0);
    EXPECT_EQ(pxFirst->GetHandle(), 0);
}

TEST_F(PhysicsObject, PlacementByType)
{
    PO* pxExternal = PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    PO* pxDynamic = PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    pxExternal->SetCollisionObject(&m_xUnitBox);
    pxDynamic->SetCollisionObject(&m_xUnitBox);
    // An externally controlled body is moved (and woken); others teleport.
    pxExternal->SetPosition({0.1f, 0, 0});
    pxDynamic->SetPosition({0.1f, 0, 0});
    // A move of 0.1 within one step of 0.02 is a velocity of 5 per second, which is read here as
    // the impulse.
    EXPECT_NEAR(pxExternal->GetLinImpulse().x, 5.0f, 1e-4f);
    EXPECT_FALSE(pxExternal->IsAsleep());
    EXPECT_EQ(pxDynamic->GetLinImpulse().x, 0.0f);
    EXPECT_TRUE(pxDynamic->IsAsleep());
    // One vector serves every caller: the first result now holds the second's.
    const Orvan_Vector_3& xFirst = pxExternal->GetLinImpulse();
    pxDynamic->GetLinImpulse();
    EXPECT_EQ(xFirst.x, 0.0f);

    // An actor keeps its orientation in the object, not in the body.
    PO* pxActor = PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
    const Orvan_Matrix_3x3 xTurned(0, 0, 1, 0, 1, 0, -1, 0, 0);
    pxActor->SetOrientation(xTurned);
    EXPECT_EQ(pxActor->GetOrientation().m[2], 1.0f);
    EXPECT_EQ(pxActor->GetBody()->m_xOrientation.m[6], 0.0f);
    pxDynamic->SetOrientation(xTurned);
    // The third column's x in the body is the same element as m[2] in the object's matrix: first
    // row, third column.
    EXPECT_EQ(pxDynamic->GetBody()->m_xOrientation.GetColumn3().x, 1.0f);
    EXPECT_EQ(pxDynamic->GetOrientation().m[2], 1.0f);
}

TEST_F(PhysicsObject, VelocitiesAndImpulsesConvertPerSecondToPerStep)
{
    PO* pxActor = PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
    PO* pxDynamic = PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    pxActor->SetLinVelocity({1, 0, 0});
    // 1 per second is 0.02 per step. For an actor it arrives in the force effect; the dynamic body
    // below takes it straight into its linear velocity.
    EXPECT_NEAR(pxActor->GetBody()->GetForceEffect().x, 0.02f, 1e-9f);
    EXPECT_FALSE(pxActor->IsAsleep());
    pxDynamic->SetLinVelocity({1, 0, 0});
    EXPECT_NEAR(pxDynamic->GetBody()->m_xLinearVelocity.x, 0.02f, 1e-9f);
    Orvan_Vector_3 v, w;
    pxDynamic->GetVelocities(v, w);
    EXPECT_NEAR(v.x, 1.0f, 1e-6f);
    pxDynamic->SetVelocities({0, 2, 0}, {0, 0, 3});
    pxDynamic->GetVelocities(v, w);
    EXPECT_NEAR(v.y, 2.0f, 1e-6f);
    EXPECT_NEAR(w.z, 3.0f, 1e-6f);

    struct Case
    {
        ORVAN_PHYSICS_OBJECT_TYPE eType;
        bool bUnscaled;
        Orvan_Vector_3 xExpected; // jump velocity for actors, per-step velocity otherwise
    } axCases[] = {
        {ORVAN_PHYSICS_OBJECT_TYPE_ACTOR, false, {0, -5, 0}},
        {ORVAN_PHYSICS_OBJECT_TYPE_ACTOR, true, {0, -10, 0}},
        {ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, false, {0, -0.1f, 0}},
        {ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC, true, {0, -0.2f, 0}},
        {ORVAN_PHYSICS_OBJECT_TYPE_STATIC, true, {0, 0, 0}},
        {ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED, true, {0, 0, 0}},
    };
    for (const Case& c : axCases)
    {
        PO* pxObject = PO::Create(c.eType);
        // An inverse mass other than 1 tells the two modes apart. Scaled, -10 * 0.5 gives an actor
        // -5 and a dynamic body -5 * 0.02 = -0.1 per step; unscaled they get -10 and -0.2. Static
        // and externally controlled bodies take nothing.
        pxObject->SetInvMass(0.5f);
        pxObject->ApplyImpulse({0, -10, 0}, c.bUnscaled);
        Orvan_Vector_3 xGot;
        if (c.eType == ORVAN_PHYSICS_OBJECT_TYPE_ACTOR)
            pxObject->GetActorJumpVelocity(xGot);
        else
            xGot = pxObject->GetBody()->m_xLinearVelocity.ToVector3();
        EXPECT_NEAR(xGot.y, c.xExpected.y, 1e-6f) << c.eType << c.bUnscaled;
        // The impulse wakes the dynamic body but not the actor. The externally controlled one has
        // been awake since its creation.
        EXPECT_EQ(pxObject->IsAsleep(), c.eType == ORVAN_PHYSICS_OBJECT_TYPE_ACTOR ||
                                            c.eType == ORVAN_PHYSICS_OBJECT_TYPE_STATIC)
            << c.eType;
    }

    // Switching gravity off stops an actor's jump.
    pxActor->SetActorJumpVelocity({0, -7, 0});
    pxActor->SetFeelsGravity(false);
    pxActor->GetActorJumpVelocity(v);
    EXPECT_EQ(v.y, 0.0f);
    // With true the type counts: a static body answers 0, immovable, though its stored inverse
    // mass, read with false, is still 1.
    EXPECT_EQ(pxDynamic->GetInvMass(true), 1.0f);
    EXPECT_EQ(PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC)->GetInvMass(true), 0.0f);
    EXPECT_EQ(PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_STATIC)->GetInvMass(false), 1.0f);
}

TEST_F(PhysicsObject, MaterialSettersClamp)
{
    PO* pxObject = PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    struct Case
    {
        // fKept is what the body holds, the complement of the drag: a drag of 0.25 is kept as
        // 0.75.
        float fIn, fDrag, fKept, fElasticity, fFriction;
    } axCases[] = {
        {0.25f, 0.25f, 0.75f, 0.25f, 0.25f},
        {-1.0f, 0.0f, 1.0f, 0.0f, 0.0f},
        {2.0f, 1.0f, 0.0f, 1.0f, 2.0f},
        {NAN, 1.0f, 0.0f, 0.0f, 0.0f},
    };
    // Drag and elasticity are held to 0..1, friction only from below, so 2 stays 2. NaN ends as
    // full drag and as zero elasticity and friction; a NaN that got through would fail here, as it
    // equals nothing.
    for (const Case& c : axCases)
    {
        pxObject->SetDrag(c.fIn);
        pxObject->SetAngularDrag(c.fIn);
        pxObject->SetElasticity(c.fIn);
        pxObject->SetFriction(c.fIn);
        EXPECT_EQ(pxObject->GetDrag(), c.fDrag) << c.fIn;
        EXPECT_EQ(pxObject->GetBody()->GetDrag(), c.fKept) << c.fIn;
        EXPECT_EQ(pxObject->GetAngularDrag(), c.fDrag) << c.fIn;
        EXPECT_EQ(pxObject->GetElasticity(), c.fElasticity) << c.fIn;
        EXPECT_EQ(pxObject->GetFriction(), c.fFriction) << c.fIn;
    }
    pxObject->SetGravityScale(3.0f);
    EXPECT_EQ(pxObject->GetGravityScale(), 3.0f);
    EXPECT_EQ(pxObject->GetHandleToIgnore(), -1);
    pxObject->SetHandleToIgnore(12);
    EXPECT_EQ(pxObject->GetHandleToIgnore(), 12);
}

TEST_F(PhysicsObject, ChangingType)
{
    PO* pxObject = PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    pxObject->SetCollisionObject(&m_xUnitBox);
    // Prepares the later change back to dynamic, where an inverse mass of 0 must be replaced by 1.
    pxObject->SetInvMass(0.0f);
    Orvan_Physics_System::s_bStaticObjectsChanged = false;
    pxObject->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    EXPECT_FALSE(Orvan_Physics_System::s_bStaticObjectsChanged) << "the same type changes nothing";

    // Woken first so that the change to static is seen to put it to sleep.
    pxObject->WakeUp();
    pxObject->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_STATIC);
    Orvan_Physics_RigidBodyInstance& b = *pxObject->GetBody();
    EXPECT_TRUE(b.m_bStatic && b.m_bAsleep);
    EXPECT_EQ(Orvan_Physics_RigidBodyInstance::s_pxStaticList, &b);
    // The body was the only dynamic one, so the list it left must be empty: it is moved between
    // lists, not added to a second.
    EXPECT_EQ(Orvan_Physics_RigidBodyInstance::s_pxDynamicList, nullptr);
    EXPECT_TRUE(Orvan_Physics_System::s_bStaticObjectsChanged);
    pxObject->WakeUp();
    EXPECT_TRUE(pxObject->IsAsleep()) << "a static body is never woken";

    pxObject->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    EXPECT_FALSE(pxObject->IsAsleep());
    EXPECT_EQ(pxObject->GetInvMass(false), 1.0f) << "a weightless body gets a mass";
    EXPECT_EQ(Orvan_Physics_RigidBodyInstance::s_pxDynamicList, &b);

    // Neither the old nor the new type is static in the next change, so the flag must stay down.
    Orvan_Physics_System::s_bStaticObjectsChanged = false;
    pxObject->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    EXPECT_FALSE(Orvan_Physics_System::s_bStaticObjectsChanged);
    EXPECT_TRUE(b.m_bExternallyControlled);
    EXPECT_EQ(Orvan_Physics_RigidBodyInstance::s_pxExternallyControlledList, &b);
    // The inverse mass was 1 while the body was dynamic; being externally controlled makes it
    // count as immovable.
    EXPECT_EQ(pxObject->GetInvMass(true), 0.0f);
    pxObject->ChangeType(ORVAN_PHYSICS_OBJECT_TYPE_ACTOR);
    EXPECT_TRUE(b.m_bActor);
    EXPECT_FALSE(b.m_bExternallyControlled);
}

TEST_F(PhysicsObject, ShapesFromCollisionObjects)
{
    PO* pxObject = PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC);
    pxObject->SetCollisionObject(&m_xUnitBox);
    const Orvan_Physics_RigidBodyDefinition* pxFirst = pxObject->GetBody()->GetDefinition();
    ASSERT_NE(pxFirst, nullptr);
    pxObject->SetCollisionObject(&m_xUnitBox);
    EXPECT_EQ(pxObject->GetBody()->GetDefinition(), pxFirst) << "the same object rebuilds nothing";
    EXPECT_EQ(pxObject->GetBody()->GetHalfExtents().x, 0.5f);

    // A box read from a bad file is refused with one report.
    Orvan_Collision_Box xBad(0, 1, 0, 1, 0, 1);
    // Spoilt after construction, and in one bound only: a single NaN must be enough to refuse the
    // box.
    xBad.m_xLocalBB.fMaxY = NAN;
    // Drains lines printed earlier, so that the count below covers just this call.
    NewConsoleLines();
    pxObject->SetCollisionObject(&xBad);
    // A refusal does not leave the unit box's definition in place: the body ends with no shape and
    // zero extents.
    EXPECT_EQ(pxObject->GetBody()->GetDefinition(), nullptr);
    EXPECT_EQ(NewConsoleLines().size(), 1u);
    EXPECT_EQ(pxObject->GetBody()->GetHalfExtents().y, 0.0f);
    pxObject->SetCollisionObject(nullptr);
    EXPECT_EQ(pxObject->GetCollisionObject(), nullptr);

    // A proxy change recomputes the inertia and drops cached contact state.
    pxObject->SetCollisionObject(&m_xUnitBox);
    EXPECT_EQ(pxObject->GetCollisionProxy(), PO::COLLISION_PROXY_BOX);
    pxObject->SetCollisionProxy(PO::COLLISION_PROXY_SPHERE_STACK);
    EXPECT_EQ(pxObject->GetBody()->GetCollisionProxy(), 2u);
    // The box of a sphere proxy is the swept centre grown by the largest radius.
    EXPECT_EQ(pxObject->GetBoundingBox().fMaxX, 0.5f);
}

TEST_F(PhysicsObject, ALiftOwnsARestFrameWhileAskedTo)
{
    PO* pxLift = PO::Create(ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED);
    pxLift->SetUseAsRestFrame(true);
    ASSERT_NE(pxLift->GetOwnedRestFrame(), nullptr);
    EXPECT_TRUE(pxLift->GetBody()->HasOwnRestFrame());
    EXPECT_EQ(pxLift->GetOwnedRestFrame()->GetBody(), pxLift->GetBody());
    // It owns the frame; it does not stand on one.
    EXPECT_FALSE(pxLift->HasRestFrame());
    // Asked about its own body the lift answers yes, although HasRestFrame says no: that one
    // covers only a frame it stands on.
    EXPECT_TRUE(pxLift->GetBody()->HasRestFrameFrom(pxLift->GetBody()));
    pxLift->SetUseAsRestFrame(false);
    EXPECT_EQ(pxLift->GetOwnedRestFrame(), nullptr);
    EXPECT_FALSE(pxLift->GetBody()->HasRestFrameFrom(pxLift->GetBody()));
}
