/*
 * Ties each pooled object to one rigid body and turns calls on the object into changes of that
 * body. Create takes a slot, makes the body that suits the type and puts both into a known
 * starting state; Destroy gives both back. In between, velocities are converted with the system's
 * time slice on their way in and out, and setters that alter the shape, type or polygon flags also
 * refresh what the body derived from them. The instance methods here go straight through m_pxBody,
 * except GetHandleToIgnore, which tests it, so an object must not be used after Destroy.
 */
#include "engine/physics/Orvan_Physics_Object.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_TrackingHandlePool.h"
#include "engine/physics/Orvan_Physics_Broadphase_System.h"
#include "engine/physics/Orvan_Physics_RigidBodyDefinition.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"
#include "engine/physics/Orvan_Physics_System.h"

#include <new>

// Defined above s_xFactory on purpose of order: objects in one source file are initialised from
// top to bottom, so this one comes first.
static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// While this is null, Create leaves the ignore flags of a new body as they are.
Orvan_Physics_Object::DefaultFlagsCallback Orvan_Physics_Object::s_pfnDefaultFlagsOfPolysToIgnore = nullptr;

namespace
{
typedef Orvan_Physics_RigidBodyInstance Body;

constexpr u32 OBJECTS_PER_BLOCK = 16;
Orvan_TrackingHandlePool<Orvan_Physics_Object> s_xFactory(OBJECTS_PER_BLOCK);

// Velocity per second to movement per step: with a time slice of 1/30, a speed of 3 becomes 0.1.
Orvan_AVector3 PerStep(const Orvan_Vector_3& v) { return Orvan_AVector3(v) * Orvan_Physics_System::GetTimeSlice(); }
// The inverse of PerStep, which needs a time slice other than zero.
Orvan_Vector_3 PerSecond(const Orvan_AVector3& v)
{
    return (v * (1.0f / Orvan_Physics_System::GetTimeSlice())).ToVector3();
}
// The kept fraction of a drag, clamped to [0, 1] (a NaN keeps nothing).
float KeptFraction(float fDrag) { return Orvan_Maths::Min(Orvan_Maths::Max(1.0f - fDrag, 0.0f), 1.0f); }
} // namespace

// Each failure after the slot is taken must release it again, or the pool would lose a slot with
// every failed call.
Orvan_Physics_Object* Orvan_Physics_Object::Create(ORVAN_PHYSICS_OBJECT_TYPE eType)
{
    const int iOwnHandle = s_xFactory.Allocate();
    Orvan_Physics_Object* pxObject = s_xFactory.GetPointer(iOwnHandle);
    if (pxObject == nullptr)
        return nullptr;
    pxObject->m_iOwnHandle = iOwnHandle;
    pxObject->m_eType = eType;
    pxObject->m_pxCollisionObject = nullptr;
    switch (eType)
    {
    case ORVAN_PHYSICS_OBJECT_TYPE_ACTOR:
    case ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC:
        pxObject->m_iBodyHandle = Body::CreateDynamicInstance();
        break;
    case ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED:
        pxObject->m_iBodyHandle = Body::CreateExternallyControlledInstance();
        break;
    case ORVAN_PHYSICS_OBJECT_TYPE_STATIC:
        pxObject->m_iBodyHandle = Body::CreateStaticInstance();
        break;
    // An unknown type gets no body, so the lookup below finds none and the call ends in the same
    // failure path as a body that could not be made.
    default:
        pxObject->m_iBodyHandle = -1;
        break;
    }
    pxObject->m_pxBody = Body::GetInstance(pxObject->m_iBodyHandle);
    // No object without a body: the callers already handle a missing object.
    if (pxObject->m_pxBody == nullptr)
    {
        s_xFactory.Release(iOwnHandle);
        return nullptr;
    }
    Body* pxBody = pxObject->m_pxBody;
    // Has to come before the orientation is set below, since that choice depends on
    // m_bConstrainNoRotation.
    if (eType == ORVAN_PHYSICS_OBJECT_TYPE_ACTOR)
    {
        pxBody->m_bActor = 1;
        pxBody->m_bConstrainNoRotation = 1;
        pxBody->m_fFriction = 0.0f;
    }
    pxBody->SetIgnore(false);
    const Orvan_AVector3 xOrigin(0.0f, 0.0f, 0.0f);
    if (eType == ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED)
        pxBody->SetPosition(xOrigin);
    else
        pxBody->TeleportTo(xOrigin);
    // A body that may not rotate is left alone and the object's own matrix holds the orientation,
    // as in SetOrientation and GetOrientation.
    if (pxBody->m_bConstrainNoRotation)
        pxObject->m_xCachedOrientation = Orvan_Maths::IdentityMatrix3x3;
    else
        pxBody->SetOrientation(Orvan_Maths::IdentityAMatrix3x3);
    // Runs last because SetFlagsOfPolysToIgnore writes through m_pxBody, which must be in place by
    // now.
    if (s_pfnDefaultFlagsOfPolysToIgnore != nullptr)
        pxObject->SetFlagsOfPolysToIgnore(s_pfnDefaultFlagsOfPolysToIgnore());
    return pxObject;
}

// The body goes first and the slot last, because the object's fields are still read and cleared
// until then.
void Orvan_Physics_Object::Destroy(Orvan_Physics_Object* pxObject)
{
    if (pxObject == nullptr)
        return;
    if (pxObject->m_iBodyHandle != -1)
        Body::Destroy(pxObject->m_iBodyHandle);
    pxObject->m_iBodyHandle = -1;
    pxObject->m_pxBody = nullptr;
    if (pxObject->m_iOwnHandle != -1)
        s_xFactory.Release(pxObject->m_iOwnHandle);
}

void Orvan_Physics_Object::Reset() { s_xFactory.Clear(); }

// Turns the existing body into another type in place, keeping its handle. The type flags are
// written first because GetInvMass(true) below reads them: with m_bStatic still set it would
// report 0 for a body that is now free to move. An unchanged type or one above the last value does
// nothing.
void Orvan_Physics_Object::ChangeType(ORVAN_PHYSICS_OBJECT_TYPE eType)
{
    if (eType == m_eType || eType > ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED)
        return;
    const bool bStaticBefore = m_eType == ORVAN_PHYSICS_OBJECT_TYPE_STATIC;
    const bool bStaticAfter = eType == ORVAN_PHYSICS_OBJECT_TYPE_STATIC;
    m_eType = eType;
    Body* pxBody = m_pxBody;
    pxBody->m_bActor = eType == ORVAN_PHYSICS_OBJECT_TYPE_ACTOR;
    pxBody->m_bStatic = bStaticAfter;
    pxBody->m_bExternallyControlled = eType == ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED;
    pxBody->FlushCachedData();
    pxBody->m_xActorJumpVelocity.Zero();
    if (eType == ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED)
        pxBody->MoveToList(&Body::s_pxExternallyControlledList);
    else if (bStaticAfter)
        pxBody->MoveToList(&Body::s_pxStaticList);
    else
        pxBody->MoveToList(&Body::s_pxDynamicList);
    // A static body sleeps and other types are woken. An actor or dynamic body without inverse
    // mass gets 1, as 0 would leave it immovable; a body that already has 0.5 keeps it.
    if (bStaticAfter)
        pxBody->m_bAsleep = 1;
    else if (eType != ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED && GetInvMass(true) == 0.0f)
        pxBody->SetInvMass(1.0f);
    if (!bStaticAfter)
        pxBody->WakeUp();
    pxBody->CalculateInvInertiaTensorDiagonal();
    // Leaving the static type matters as much as entering it, so both are reported. A change from
    // dynamic to actor, for example, is not.
    if (bStaticBefore || bStaticAfter)
        Orvan_Physics_System::NotifyOfChangeToStaticObjects();
    // Comes last so that the broadphase sees the body with its final flags, list and mass.
    Orvan_Physics_Broadphase_System::RefreshObject(pxBody);
}

// The returned reference points at the object's own cache, which the next call on the same object
// overwrites. Copy it to compare two moments.
const Orvan_Vector_3& Orvan_Physics_Object::GetPosition() const
{
    m_pxBody->CalculateRenderingPosition();
    m_xCachedPosition = m_pxBody->m_xPosition.ToVector3();
    return m_xCachedPosition;
}

// For a body that may not rotate the cache is the orientation itself and is returned untouched;
// otherwise it is only a copy, refreshed from the body on each call.
const Orvan_Matrix_3x3& Orvan_Physics_Object::GetOrientation() const
{
    if (!m_pxBody->m_bConstrainNoRotation)
        m_xCachedOrientation = m_pxBody->m_xOrientation.ToMat3();
    return m_xCachedOrientation;
}

// Derived from how far the centre of mass moved between its previous and current place, with no
// mass involved: 0.1 in a step of 1/30 gives 3. Since the static vector is shared, comparing two
// objects needs a copy of the first result before the second call.
const Orvan_Vector_3& Orvan_Physics_Object::GetLinImpulse() const
{
    static Orvan_Vector_3 s_xImpulse;
    s_xImpulse = PerSecond(m_pxBody->m_xCentreOfMass - m_pxBody->m_xPreviousCentreOfMass);
    return s_xImpulse;
}

const Orvan_Bounding_Box& Orvan_Physics_Object::GetBoundingBox() const { return m_pxBody->GetCollisionTestBox(); }

// Externally controlled bodies are moved with SetPosition and the others are teleported, the same
// split that Create makes. TeleportTo below teleports whatever the type.
void Orvan_Physics_Object::SetPosition(const Orvan_Vector_3& xPosition)
{
    if (m_pxBody->m_bExternallyControlled)
        m_pxBody->SetPosition(Orvan_AVector3(xPosition));
    else
        m_pxBody->TeleportTo(Orvan_AVector3(xPosition));
}

void Orvan_Physics_Object::TeleportTo(const Orvan_Vector_3& xPosition) { m_pxBody->TeleportTo(Orvan_AVector3(xPosition)); }

// With rotation barred the matrix is only remembered for GetOrientation and the body does not
// learn of it.
void Orvan_Physics_Object::SetOrientation(const Orvan_Matrix_3x3& xOrientation)
{
    if (m_pxBody->m_bConstrainNoRotation)
        m_xCachedOrientation = xOrientation;
    else
        m_pxBody->SetOrientation(Orvan_AMatrix3x3(xOrientation));
}

// At most one of the three flags ends up set; AXIS_CONSTRAINT_NONE clears them all.
void Orvan_Physics_Object::SetAxisConstraint(AXIS_CONSTRAINT_ID eConstraint)
{
    m_pxBody->m_bConstrainUpright = eConstraint == AXIS_CONSTRAINT_UPRIGHT;
    m_pxBody->m_bConstrainNoRotation = eConstraint == AXIS_CONSTRAINT_NO_ROTATION;
    m_pxBody->m_bConstrainLimitedTilt = eConstraint == AXIS_CONSTRAINT_LIMITED_TILT;
}

// For an actor the velocity goes into m_xForceEffect rather than into the body's linear velocity.
// Both are per step.
void Orvan_Physics_Object::SetLinVelocity(const Orvan_Vector_3& xVelocity)
{
    if (m_pxBody->m_bActor)
        m_pxBody->m_xForceEffect = PerStep(xVelocity);
    else
        m_pxBody->SetLinearVelocityOfBody(PerStep(xVelocity));
    m_pxBody->WakeUp();
}

void Orvan_Physics_Object::SetAngVelocity(const Orvan_Vector_3& xVelocity)
{
    m_pxBody->SetAngularVelocityOfBody(PerStep(xVelocity));
    m_pxBody->WakeUp();
}

void Orvan_Physics_Object::SetVelocities(const Orvan_Vector_3& xLinear, const Orvan_Vector_3& xAngular)
{
    m_pxBody->SetVelocitiesOfBody(PerStep(xLinear), PerStep(xAngular));
    m_pxBody->WakeUp();
}

void Orvan_Physics_Object::GetVelocities(Orvan_Vector_3& xLinear, Orvan_Vector_3& xAngular) const
{
    Orvan_AVector3 xStepLinear, xStepAngular;
    m_pxBody->GetVelocitiesOfBody(xStepLinear, xStepAngular);
    xLinear = PerSecond(xStepLinear);
    xAngular = PerSecond(xStepAngular);
}

// Static and externally controlled bodies ignore impulses. An actor collects them in its jump
// velocity, which stays per second, while other bodies add a per-step change to their linear
// velocity. With an impulse of 6, an inverse mass of 0.5 and a time slice of 1/30, an actor gains
// 3 and a dynamic body 0.1 per step.
void Orvan_Physics_Object::ApplyImpulse(const Orvan_Vector_3& xImpulse, bool bUnscaled)
{
    Body* pxBody = m_pxBody;
    if (pxBody->m_bStatic || pxBody->m_bExternallyControlled)
        return;
    const Orvan_AVector3 j(xImpulse);
    if (pxBody->m_bActor)
    {
        pxBody->m_xActorJumpVelocity += bUnscaled ? j : j * pxBody->m_fInvMass;
        return;
    }
    const Orvan_AVector3 xStep = j * Orvan_Physics_System::GetTimeSlice();
    pxBody->m_xLinearVelocity += bUnscaled ? xStep : xStep * pxBody->m_fInvMass;
    pxBody->WakeUp();
}

// The jump velocity is kept per second, so neither this nor its setter converts it.
void Orvan_Physics_Object::GetActorJumpVelocity(Orvan_Vector_3& xVelocity) const
{
    xVelocity = m_pxBody->m_xActorJumpVelocity.ToVector3();
}

void Orvan_Physics_Object::SetActorJumpVelocity(const Orvan_Vector_3& xVelocity)
{
    m_pxBody->m_xActorJumpVelocity = xVelocity;
}

void Orvan_Physics_Object::ZeroMomentum() { m_pxBody->ZeroMomentum(); }

bool Orvan_Physics_Object::IsAsleep() const { return m_pxBody->m_bAsleep; }

void Orvan_Physics_Object::WakeUp() { m_pxBody->WakeUp(); }

bool Orvan_Physics_Object::IsIgnore() const { return m_pxBody->m_bIgnore; }

void Orvan_Physics_Object::SetIgnore(bool bIgnore) { m_pxBody->SetIgnore(bIgnore); }

bool Orvan_Physics_Object::FeelsGravity() const { return m_pxBody->m_bFeelsGravity; }

// Switching gravity off also drops any jump velocity in progress; switching it on leaves that
// value alone.
void Orvan_Physics_Object::SetFeelsGravity(bool bFeels)
{
    m_pxBody->m_bFeelsGravity = bFeels;
    if (!bFeels)
        m_pxBody->m_xActorJumpVelocity.Zero();
}

void Orvan_Physics_Object::SetActorIsSuperSlidy(bool b) { m_pxBody->m_bActorIsSuperSlidy = b; }

void Orvan_Physics_Object::SetActorMoveAsVehicle(bool b) { m_pxBody->m_bActorMoveAsVehicle = b; }

void Orvan_Physics_Object::SetActorDontPushActors(bool b) { m_pxBody->m_bActorDontPushActors = b; }

void Orvan_Physics_Object::SetActorsShouldSlideOffMe(bool b) { m_pxBody->m_bActorsShouldSlideOffMe = b; }

void Orvan_Physics_Object::SetActorsDontPushMe(bool b) { m_pxBody->m_bActorsDontPushMe = b; }

void Orvan_Physics_Object::SetReportObjectCollisions(bool b) { m_pxBody->m_bReportObjectCollisions = b; }

const Orvan_Physics_ObjectCollisionReport* Orvan_Physics_Object::GetObjectCollisionReportList() const
{
    return m_pxBody->GetObjectCollisionReportList();
}

void Orvan_Physics_Object::SetReportEnvironmentCollisions(bool b) { m_pxBody->m_bReportEnvironmentCollisions = b; }

const Orvan_Physics_EnvironmentCollisionReport* Orvan_Physics_Object::GetEnvironmentCollisionReportList() const
{
    return m_pxBody->GetEnvironmentCollisionReportList();
}

void Orvan_Physics_Object::SetIgnoreDynamicObjects(bool b) { m_pxBody->m_bIgnoreDynamicObjects = b; }

void Orvan_Physics_Object::SetIgnoreExternalControlObjects(bool b) { m_pxBody->m_bIgnoreExternalControlObjects = b; }

bool Orvan_Physics_Object::IsInContactWithFloor() const { return m_pxBody->m_bInContactWithFloor; }

bool Orvan_Physics_Object::HasHitSomething() const { return m_pxBody->m_bHitSomething || m_pxBody->HasContacts(); }

bool Orvan_Physics_Object::IsSupported() const { return m_pxBody->m_bSupported; }

float Orvan_Physics_Object::GetGravityScale() const { return m_pxBody->m_fGravityScale; }

void Orvan_Physics_Object::SetGravityScale(float fScale) { m_pxBody->m_fGravityScale = fScale; }

float Orvan_Physics_Object::GetElasticity() const { return m_pxBody->m_fElasticity; }

void Orvan_Physics_Object::SetElasticity(float fElasticity)
{
    m_pxBody->m_fElasticity = Orvan_Maths::Min(Orvan_Maths::Max(fElasticity, 0.0f), 1.0f);
}

// The body stores the fraction of velocity kept, not the drag, so getter and setter both subtract
// from 1. A drag of 0.1 is stored as 0.9, and one of 1.5 is clamped to a stored 0 and reads back
// as 1.
float Orvan_Physics_Object::GetDrag() const { return 1.0f - m_pxBody->m_fDrag; }

void Orvan_Physics_Object::SetDrag(float fDrag) { m_pxBody->m_fDrag = KeptFraction(fDrag); }

float Orvan_Physics_Object::GetAngularDrag() const { return 1.0f - m_pxBody->m_fAngularDrag; }

void Orvan_Physics_Object::SetAngularDrag(float fDrag) { m_pxBody->m_fAngularDrag = KeptFraction(fDrag); }

float Orvan_Physics_Object::GetFriction() const { return m_pxBody->m_fFriction; }

// Negative friction becomes 0, but there is no upper limit.
void Orvan_Physics_Object::SetFriction(float fFriction) { m_pxBody->m_fFriction = Orvan_Maths::Max(fFriction, 0.0f); }

float Orvan_Physics_Object::GetInvMass(bool bEffective) const
{
    if (bEffective && (m_pxBody->m_bStatic || m_pxBody->m_bExternallyControlled))
        return 0.0f;
    return m_pxBody->m_fInvMass;
}

void Orvan_Physics_Object::SetInvMass(float fInvMass) { m_pxBody->SetInvMass(fInvMass); }

unsigned short Orvan_Physics_Object::GetFlagsOfPolysToIgnore() const
{
    return m_pxBody->m_xEnvironmentCache.GetFlagsOfPolysToIgnore();
}

// The flags live in the body's environment cache. A change flushes it, as its contents were chosen
// under the old flags, while setting the same flags again keeps them.
void Orvan_Physics_Object::SetFlagsOfPolysToIgnore(unsigned short uFlags)
{
    if (uFlags == m_pxBody->m_xEnvironmentCache.GetFlagsOfPolysToIgnore())
        return;
    m_pxBody->m_xEnvironmentCache.SetFlagsOfPolysToIgnore(uFlags);
    m_pxBody->m_xEnvironmentCache.Flush();
}

// A movement query tests these bits against its own groups to collide with: groups 0x4 meet a mask
// of 0x6. A body with 0 here is passed through by such queries.
void Orvan_Physics_Object::SetCollisionGroups(unsigned int uGroups) { m_pxBody->m_uCollisionGroups = uGroups; }

unsigned int Orvan_Physics_Object::GetCollisionGroupsToCollideWith() const
{
    return m_pxBody->m_uCollisionGroupsToCollideWith;
}

// The other half of that test, matched against the query's own groups. Both halves must share a
// bit, so 0 here also hides the body from movement queries.
void Orvan_Physics_Object::SetCollisionGroupsToCollideWith(unsigned int uGroups)
{
    m_pxBody->m_uCollisionGroupsToCollideWith = uGroups;
}

int Orvan_Physics_Object::GetHandleToIgnore() const { return m_pxBody != nullptr ? m_pxBody->m_iHandleToIgnore : -1; }

void Orvan_Physics_Object::SetHandleToIgnore(int iHandle) { m_pxBody->m_iHandleToIgnore = iHandle; }

void Orvan_Physics_Object::SetAssociatedEntityGuid(unsigned int uGuid) { m_pxBody->m_uAssociatedEntityGuid = uGuid; }

// The cast relies on the body holding the numbers of COLLISION_PROXY, which SetCollisionProxy
// writes unchanged.
Orvan_Physics_Object::COLLISION_PROXY Orvan_Physics_Object::GetCollisionProxy() const
{
    return static_cast<COLLISION_PROXY>(m_pxBody->m_uCollisionProxy);
}

// The inertia, the test box and the cached data depend on the shape, so all are renewed after the
// new value is stored. Setting the same proxy again skips that work.
void Orvan_Physics_Object::SetCollisionProxy(COLLISION_PROXY eProxy)
{
    if (m_pxBody->m_uCollisionProxy == eProxy)
        return;
    m_pxBody->m_uCollisionProxy = eProxy;
    m_pxBody->CalculateInvInertiaTensorDiagonal();
    m_pxBody->SetCollisionTestAABB(false);
    m_pxBody->FlushCachedData();
}

// Objects are compared by address, so one edited in place and passed again is not rebuilt; passing
// null in between forces it. The old definition is dropped before the new one is tried, so null or
// a refusal leaves the body without one.
void Orvan_Physics_Object::SetCollisionObject(const Orvan_Collision_Object* pxObject)
{
    if (pxObject == m_pxCollisionObject)
        return;
    m_pxCollisionObject = pxObject;
    m_pxBody->SetDefinition(nullptr);
    if (pxObject == nullptr)
        return;
    Orvan_Physics_RigidBodyDefinition* pxDefinition = new (std::nothrow) Orvan_Physics_RigidBodyDefinition(pxObject);
    // A failed allocation takes this path as well; deleting null does nothing. The refused pointer
    // stays in m_pxCollisionObject, so passing it again returns early without a second report.
    if (pxDefinition == nullptr || !pxDefinition->IsValid())
    {
        delete pxDefinition;
        Orvan_CommandConsole::Printf("Physics: body %d refuses a collision box that is not finite or is inverted",
                                     m_iBodyHandle);
        return;
    }
    // Once handed to the body, the definition is no longer deleted here. It has to be set before
    // InitialiseFromDefinition, which works from it.
    m_pxBody->SetDefinition(pxDefinition);
    m_pxBody->InitialiseFromDefinition();
}

int Orvan_Physics_Object::GetSupportFeature(Orvan_AVector3* pxOut, const Orvan_AVector3& xDirection) const
{
    return m_pxBody->GetSupportFeature(pxOut, xDirection);
}

void Orvan_Physics_Object::SetUseAsRestFrame(bool bUse) { m_pxBody->SetUseAsRestFrame(bUse); }

bool Orvan_Physics_Object::HasRestFrame() const { return m_pxBody->HasRestFrame(); }

Orvan_Physics_RestFrame* Orvan_Physics_Object::GetOwnedRestFrame() const { return m_pxBody->GetOwnedRestFrame(); }
