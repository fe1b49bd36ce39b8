/*
 * Bodies live in a handle pool and hang on one of three lists, dynamic, static or externally
 * controlled. In a step the centre of mass leads: MoveBase advances it, and position and world
 * vertices are worked out from it. Velocities are distances and angles per step, not per second.
 * SetDefinition and then InitialiseFromDefinition must have run before vertices, inertia and test
 * box mean anything. Placements from outside pass through PrepareToMove, which drops contacts or
 * wakes the body, and CheckSleepStatus times stillness until FallAsleep stops it.
 */
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"

#include "engine/core/Orvan_CommandConsole.h"
#include "engine/core/Orvan_Maths.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_ResizingMempool.h"
#include "engine/core/Orvan_TrackingHandlePool.h"
#include "engine/physics/Orvan_Physics_Environment.h"
#include "engine/physics/Orvan_Physics_Broadphase_System.h"
#include "engine/physics/Orvan_Physics_Pairing.h"
#include "engine/physics/Orvan_Physics_RestFrame.h"
#include "engine/physics/Orvan_Physics_RigidBodyDefinition.h"
#include "engine/physics/Orvan_Physics_SphereGroup.h"
#include "engine/physics/Orvan_Physics_System.h"

#include <cmath>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Physics_RigidBodyInstance* Orvan_Physics_RigidBodyInstance::s_pxDynamicList = nullptr;
Orvan_Physics_RigidBodyInstance* Orvan_Physics_RigidBodyInstance::s_pxStaticList = nullptr;
Orvan_Physics_RigidBodyInstance* Orvan_Physics_RigidBodyInstance::s_pxExternallyControlledList = nullptr;

namespace
{
typedef Orvan_Physics_RigidBodyInstance Body;

constexpr u32 BODIES_PER_NODE = 8;
constexpr u32 REPORTS_PER_BLOCK = 16;
// Minus the cosine of 45 degrees: for unit vectors, a contact counts as floor when its normal
// leans less than 45 degrees from straight against gravity.
constexpr float FLOOR_LIMIT = -0.70710677f;
constexpr float SWEEP_MARGIN = 0.01f;
constexpr float CACHE_MARGIN = 0.1f;
// Both stillness limits are for one step, as the velocities are: the distance the centre moved and
// the radians turned.
constexpr float STILL_DISTANCE = 0.005f;
constexpr float STILL_ANGULAR_SPEED = 0.05f;
constexpr float SECONDS_BEFORE_SLEEP = 1.0f;
// sin 11.25 degrees: the largest vector part of the tilt quaternion.
constexpr float TILT_LIMIT = 0.19509029f;
// Smaller half extents count as this much in the inertia, so that a box with no thickness does not
// lead to a division by zero.
constexpr float MIN_INERTIA_EXTENT = 0.05f;

// The pools that bodies give records back to are made before the bodies'
// pool, so that bodies still alive at exit are destroyed while those pools
// remain.
Orvan_ResizingMempool g_xObjectCollisionReportsPool(REPORTS_PER_BLOCK, sizeof(Orvan_Physics_ObjectCollisionReport));
Orvan_ResizingMempool g_xEnvironmentCollisionReportsPool(REPORTS_PER_BLOCK,
                                                         sizeof(Orvan_Physics_EnvironmentCollisionReport));
const bool g_bClusterPoolMade = Orvan_Physics_ContactCluster::MakePool();
Orvan_TrackingHandlePool<Body> s_xInstancePool(BODIES_PER_NODE);

// m_ppxLink holds the address of the pointer that points at the body, be it a list head or a
// neighbour's m_pxNext, so Unlink needs neither the head nor a search. The body must not be on a
// list already.
void LinkAtHead(Body* pxBody, Body** ppxHead)
{
    pxBody->m_pxNext = *ppxHead;
    if (*ppxHead != nullptr)
        (*ppxHead)->m_ppxLink = &pxBody->m_pxNext;
    *ppxHead = pxBody;
    pxBody->m_ppxLink = ppxHead;
}

void Unlink(Body* pxBody)
{
    // A null link marks a body that is on no list, so a second Unlink does nothing.
    if (pxBody->m_ppxLink == nullptr)
        return;
    *pxBody->m_ppxLink = pxBody->m_pxNext;
    if (pxBody->m_pxNext != nullptr)
        pxBody->m_pxNext->m_ppxLink = pxBody->m_ppxLink;
    pxBody->m_pxNext = nullptr;
    pxBody->m_ppxLink = nullptr;
}

// The current world vertices (and the rendering position) from where the
// body stands now.
void PlaceCurrentWorldVertices(Body& rxBody)
{
    const Orvan_Physics_RigidBodyDefinition* pxDefinition = rxBody.GetDefinition();
    if (pxDefinition == nullptr)
        return;
    // Has to come first: the vertices are measured from m_xPosition, which lags behind when only
    // the centre of mass has moved.
    rxBody.CalculateRenderingPosition();
    const Orvan_Physics_RigidBody_ObjectMesh* pxMesh = pxDefinition->GetObjectMesh();
    for (u32 i = 0; i < rxBody.m_uNumberOfWorldVertices; ++i)
        rxBody.m_pxCurrentWorldVertices[i] =
            Orvan_AVector3(pxMesh->GetVertex(i)) * rxBody.m_xOrientation + rxBody.m_xPosition;
}

bool IsFinite(const Orvan_AVector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool IsFinite(const Orvan_AMatrix3x3& m)
{
    for (float f : m.m)
        if (!std::isfinite(f))
            return false;
    return true;
}
} // namespace

u16 Orvan_Physics_EnvironmentCollisionReport::GetPolyFlags() const
{
    return Orvan_Physics_Environment::GetFaceFlags(m_uFaceId);
}

Orvan_Physics_RigidBodyInstance::Orvan_Physics_RigidBodyInstance() { m_xEnvironmentCache.Reset(); }

// Gives back what the body holds in pools and on the heap. Lists, pairings, broadphase and rest
// frame are not touched here; Destroy sees to those.
Orvan_Physics_RigidBodyInstance::~Orvan_Physics_RigidBodyInstance()
{
    m_xContactClusters.Reset();
    m_xEnvironmentCache.Reset();
    FreeDefinitionAndVertices();
}

void Orvan_Physics_RigidBodyInstance::Initialise()
{
    s_pxDynamicList = nullptr;
    s_pxStaticList = nullptr;
    s_pxExternallyControlledList = nullptr;
}

void Orvan_Physics_RigidBodyInstance::Reset()
{
    s_xInstancePool.Clear();
    // The destructor does not unlink a body, so a head left standing would point into the emptied
    // pool.
    s_pxDynamicList = nullptr;
    s_pxStaticList = nullptr;
    s_pxExternallyControlledList = nullptr;
    g_xObjectCollisionReportsPool.FreeAll();
    g_xEnvironmentCollisionReportsPool.FreeAll();
}

void Orvan_Physics_RigidBodyInstance::Shutdown() { Reset(); }

int Orvan_Physics_RigidBodyInstance::CreateInstance(Body** ppxList)
{
    const int iHandle = s_xInstancePool.Allocate();
    Body* pxBody = s_xInstancePool.GetPointer(iHandle);
    // A failed allocation shows here as a null pointer. Nothing is linked yet, so nothing has to
    // be undone.
    if (pxBody == nullptr)
        return -1;
    // Linking can come before the initialisation because that leaves m_pxNext and m_ppxLink alone.
    LinkAtHead(pxBody, ppxList);
    pxBody->InitialiseInstanceAfterCreation(iHandle);
    return iHandle;
}

int Orvan_Physics_RigidBodyInstance::CreateDynamicInstance() { return CreateInstance(&s_pxDynamicList); }

int Orvan_Physics_RigidBodyInstance::CreateStaticInstance()
{
    const int iHandle = CreateInstance(&s_pxStaticList);
    if (iHandle != -1)
    {
        // Set after creation, since InitialiseInstanceAfterCreation clears the flag; the same
        // holds for m_bExternallyControlled below.
        GetInstance(iHandle)->m_bStatic = 1;
        Orvan_Physics_System::s_bStaticObjectsChanged = true;
    }
    return iHandle;
}

int Orvan_Physics_RigidBodyInstance::CreateExternallyControlledInstance()
{
    const int iHandle = CreateInstance(&s_pxExternallyControlledList);
    if (iHandle != -1)
        GetInstance(iHandle)->m_bExternallyControlled = 1;
    return iHandle;
}

Orvan_Physics_RigidBodyInstance* Orvan_Physics_RigidBodyInstance::GetInstance(int iHandle)
{
    return s_xInstancePool.GetPointer(iHandle);
}

// Takes the body out of the lists, pairings and broadphase while its address is still good, and
// releases the slot last. A handle that gives no body is ignored.
void Orvan_Physics_RigidBodyInstance::Destroy(int iHandle)
{
    Body* pxBody = GetInstance(iHandle);
    if (pxBody == nullptr)
        return;
    Unlink(pxBody);
    // An owner gives its frame up, and riders may go on using it; a rider only takes its own link
    // off the count.
    if (pxBody->m_bUseAsRestFrame)
        Orvan_Physics_RestFrame::Destroy(pxBody->m_pxRestFrame);
    else if (pxBody->m_pxRestFrame != nullptr)
        pxBody->m_pxRestFrame->Unlink();
    pxBody->m_pxRestFrame = nullptr;
    pxBody->m_bUseAsRestFrame = 0;
    Orvan_Physics_Pairing::DeleteAllUsing(pxBody);
    Orvan_Physics_Broadphase_System::RemoveObject(pxBody);
    pxBody->FreeDefinitionAndVertices();
    // Records go back to their pools now rather than when the slot is reused.
    pxBody->m_xContactClusters.Reset();
    pxBody->m_xEnvironmentCache.Reset();
    pxBody->ClearCollisionReports();
    // Tested before Release, while the slot still belongs to this body.
    if (pxBody->m_bStatic)
        Orvan_Physics_System::s_bStaticObjectsChanged = true;
    s_xInstancePool.Release(iHandle);
}

// Changes the list and nothing else: m_bStatic and m_bExternallyControlled keep their values.
void Orvan_Physics_RigidBodyInstance::MoveToList(Body** ppxHead)
{
    Unlink(this);
    LinkAtHead(this, ppxHead);
}

// Frees the records in one go without visiting the bodies. Their report lists still point at freed
// records until ClearCollisionReports has run on them.
void Orvan_Physics_RigidBodyInstance::ResetAllCollisionReports()
{
    g_xObjectCollisionReportsPool.FreeAll();
    g_xEnvironmentCollisionReportsPool.FreeAll();
}

// Slots are reused, so the fields are set here and not left to the constructor. Pointers are
// overwritten without freeing, which relies on Destroy having released definition and vertices
// before the slot went back.
void Orvan_Physics_RigidBodyInstance::InitialiseInstanceAfterCreation(int iHandle)
{
    m_iHandle = iHandle;
    m_uAssociatedEntityGuid = 999;
    m_fInvMass = 1.0f;
    const Orvan_AVector3 xZero(0.0f, 0.0f, 0.0f);
    m_xWorldInvInertiaTensor = Orvan_AMatrix3x3(0, 0, 0, 0, 0, 0, 0, 0, 0);
    m_xInvInertiaTensorDiagonal = xZero;
    m_xAngularVelocity = xZero;
    m_xLinearVelocity = xZero;
    m_xActorJumpVelocity = xZero;
    m_xPosition = xZero;
    m_xCentreOfMass = xZero;
    m_xPreviousCentreOfMass = xZero;
    m_xForceEffect = xZero;
    m_fSleepTimer = 0.0f;
    m_xOrientation.Identity();
    m_xCollisionTestBox.Reset();
    m_pxDefinition = nullptr;
    m_uNumberOfWorldVertices = 0;
    m_pxCurrentWorldVertices = nullptr;
    m_pxPreviousWorldVertices = nullptr;
    m_xEnvironmentCache.Reset();

    // These two flags are carried over from the slot; the other flags get fixed starting values.
    const bool bTouched = m_bTouchedByWideAwakeBody, bFloor = m_bInContactWithFloor;
    m_bUnused0 = 0;
    m_bActorShouldTreatSteepSlopesAsVertical = 0;
    m_bActorIsSuperSlidy = 1;
    m_bUseOwnGravityDirection = 0;
    m_bFeelsGravity = 1;
    m_bSupported = 0;
    m_bHitObject = 0;
    m_bHitSomething = 0;
    m_bInContactWithFloor = bFloor;
    m_bUnused12 = 0;
    m_bIgnoreDynamicObjects = 0;
    m_bIgnoreExternalControlObjects = 0;
    m_bConstrainLimitedTilt = 0;
    m_bConstrainUpright = 0;
    m_bConstrainNoRotation = 0;
    m_bActorsDontPushMe = 0;
    m_bActorsShouldSlideOffMe = 0;
    m_bReportEnvironmentCollisions = 0;
    m_bReportObjectCollisions = 0;
    m_bUseAsRestFrame = 0;
    m_bActorDontPushActors = 0;
    m_bActorMoveAsVehicle = 0;
    m_bActor = 0;
    m_bExternallyControlled = 0;
    m_bStatic = 0;
    m_bPreviousVerticesValid = 0;
    m_bTouchedByWideAwakeBody = bTouched;
    m_bIgnore = 0;
    // A new body starts asleep, so whoever creates a moving one has to wake it.
    m_bAsleep = 1;
    m_bIgnoredForNoDefinition = false;
    m_bReportedNotFinite = false;

    m_iHandleToIgnore = -1;
    m_xOwnGravityDirection = Orvan_AVector3(0.0f, 1.0f, 0.0f);
    m_fGravityScale = 1.0f;
    m_fElasticity = 0.5f;
    m_fFriction = 1.0f;
    // Factors applied at each step in MoveBase: after 100 steps about 90 percent of the linear
    // velocity is left, but only about 37 percent of the angular.
    m_fDrag = 0.999f;
    m_fAngularDrag = 0.99f;
    m_uCollisionProxy = PROXY_BOX;
    m_pxObjectReports = nullptr;
    m_pxEnvironmentReports = nullptr;
    m_pxRestFrame = nullptr;
    m_pxIsland = nullptr;
    // All bits set: the body belongs to every group and accepts every group until told otherwise.
    m_uCollisionGroups = 0xFFFFFFFFu;
    m_uCollisionGroupsToCollideWith = 0xFFFFFFFFu;
}

// Takes ownership of the definition. The old one is deleted first, so the new one must be a
// different object. The world vertices are gone until InitialiseFromDefinition makes new ones.
void Orvan_Physics_RigidBodyInstance::SetDefinition(Orvan_Physics_RigidBodyDefinition* pxDefinition)
{
    FreeDefinitionAndVertices();
    m_pxDefinition = pxDefinition;
}

void Orvan_Physics_RigidBodyInstance::FreeDefinitionAndVertices()
{
    delete m_pxDefinition;
    m_pxDefinition = nullptr;
    delete[] m_pxCurrentWorldVertices;
    delete[] m_pxPreviousWorldVertices;
    m_pxCurrentWorldVertices = nullptr;
    m_pxPreviousWorldVertices = nullptr;
    m_uNumberOfWorldVertices = 0;
}

// The offset is given in the body's frame and has to be turned first: with offset (0, 1, 0) and
// the body's y axis pointing along -x, a body at (5, 0, 0) has its centre at (4, 0, 0). Needs a
// definition.
Orvan_AVector3 Orvan_Physics_RigidBodyInstance::CentreOfMassAt(const Orvan_AVector3& xPosition) const
{
    return xPosition + Orvan_AVector3(m_pxDefinition->GetOBBCentreOffset()) * m_xOrientation;
}

// Makes a body usable once its definition, position and orientation are set. The definition must
// pass IsValid, as its object mesh is read without a check. Returns false without a definition;
// when memory runs out it also frees the definition.
bool Orvan_Physics_RigidBodyInstance::InitialiseFromDefinition()
{
    if (m_bStatic)
        Orvan_Physics_System::s_bStaticObjectsChanged = true;
    m_xContactClusters.Reset();
    if (m_pxDefinition == nullptr)
        return false;
    m_xCentreOfMass = CentreOfMassAt(m_xPosition);
    m_xPreviousCentreOfMass = m_xCentreOfMass;

    const Orvan_Physics_RigidBody_ObjectMesh* pxMesh = m_pxDefinition->GetObjectMesh();
    const u32 uCount = pxMesh->GetNumberOfVertices();
    delete[] m_pxCurrentWorldVertices;
    delete[] m_pxPreviousWorldVertices;
    m_pxCurrentWorldVertices = new (std::nothrow) Orvan_AVector3[uCount];
    m_pxPreviousWorldVertices = new (std::nothrow) Orvan_AVector3[uCount];
    if (m_pxCurrentWorldVertices == nullptr || m_pxPreviousWorldVertices == nullptr)
    {
        FreeDefinitionAndVertices();
        return false;
    }
    m_uNumberOfWorldVertices = uCount;
    // Both sets start equal, so the first test box covers the place where the body stands and no
    // path leading to it.
    for (u32 i = 0; i < uCount; ++i)
    {
        m_pxCurrentWorldVertices[i] = Orvan_AVector3(pxMesh->GetVertex(i)) * m_xOrientation + m_xPosition;
        m_pxPreviousWorldVertices[i] = m_pxCurrentWorldVertices[i];
    }
    m_bPreviousVerticesValid = 1;
    m_xEnvironmentCache.Flush();
    CalculateInvInertiaTensorDiagonal();
    SetCollisionTestAABB(false);
    // Lifts an ignore that was set just for the missing definition. One asked for through
    // SetIgnore stays, because SetIgnore clears this mark.
    if (m_bIgnoredForNoDefinition)
    {
        m_bIgnore = 0;
        m_bIgnoredForNoDefinition = false;
    }
    return true;
}

// Inertia scales with mass, so it is worked out again. An inverse mass of 0 makes the inverse
// inertia 0 too, and then no impulse can turn the body.
void Orvan_Physics_RigidBodyInstance::SetInvMass(float fInvMass)
{
    m_fInvMass = fInvMass;
    CalculateInvInertiaTensorDiagonal();
}

Orvan_AVector3 Orvan_Physics_RigidBodyInstance::GetHalfExtents() const
{
    if (m_pxDefinition == nullptr)
        return {0.0f, 0.0f, 0.0f};
    return {m_pxDefinition->GetOBBHalfExtentsX(), m_pxDefinition->GetOBBHalfExtentsY(),
            m_pxDefinition->GetOBBHalfExtentsZ()};
}

void Orvan_Physics_RigidBodyInstance::CalculateInvInertiaTensorDiagonal()
{
    if (m_pxDefinition == nullptr)
    {
        m_xInvInertiaTensorDiagonal.Zero();
    }
    else if (m_uCollisionProxy == PROXY_SPHERE)
    {
        // The sphere group's radius for one sphere: the largest half extent.
        const float r = Orvan_Maths::Max(m_pxDefinition->GetMaximumRadius(), MIN_INERTIA_EXTENT);
        // The inverse of a solid sphere's 2/5 m r^2: with inverse mass 1 and r 0.5 this gives 2.5
        // / 0.25 = 10.
        const float f = 2.5f * m_fInvMass / (r * r);
        m_xInvInertiaTensorDiagonal = Orvan_AVector3(f, f, f);
    }
    else
    {
        // A solid box has m/3 (b^2 + c^2) about x when a, b and c are half extents. For (1, 0.5,
        // 0.5) and inverse mass 1 the inverse is 3 / 0.5 = 6 about x and 3 / 1.25 = 2.4 about y
        // and z. A sphere stack is treated as a box here as well.
        const float a = Orvan_Maths::Max(m_pxDefinition->GetOBBHalfExtentsX(), MIN_INERTIA_EXTENT);
        const float b = Orvan_Maths::Max(m_pxDefinition->GetOBBHalfExtentsY(), MIN_INERTIA_EXTENT);
        const float c = Orvan_Maths::Max(m_pxDefinition->GetOBBHalfExtentsZ(), MIN_INERTIA_EXTENT);
        m_xInvInertiaTensorDiagonal = Orvan_AVector3(3.0f * m_fInvMass / (b * b + c * c),
                                                     3.0f * m_fInvMass / (a * a + c * c),
                                                     3.0f * m_fInvMass / (a * a + b * b));
    }
    CalculateWorldInvInertiaTensor();
}

// Has to run again after any change of orientation or of the diagonal, because the result is kept
// in world axes. Actors that do not move as vehicles, statics and externally controlled bodies get
// zeros, so contacts cannot spin them.
void Orvan_Physics_RigidBodyInstance::CalculateWorldInvInertiaTensor()
{
    if ((m_bActor && !m_bActorMoveAsVehicle) || m_bStatic || m_bExternallyControlled)
    {
        m_xWorldInvInertiaTensor = Orvan_AMatrix3x3(0, 0, 0, 0, 0, 0, 0, 0, 0);
        return;
    }
    // R diag(d) R^T, element (r, c) = sum over k of R(r, k) d(k) R(c, k).
    const float* R = m_xOrientation.m;
    // The matrix is stored by columns: element (r, k) sits at index 3 * k + r.
    const float d[3] = {m_xInvInertiaTensorDiagonal.x, m_xInvInertiaTensorDiagonal.y, m_xInvInertiaTensorDiagonal.z};
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m_xWorldInvInertiaTensor.m[3 * c + r] =
                (R[r] * d[0] * R[c] + R[3 + r] * d[1] * R[3 + c]) + R[6 + r] * d[2] * R[6 + c];
}

void Orvan_Physics_RigidBodyInstance::GetVelocitiesOfBody(Orvan_AVector3& xLinear, Orvan_AVector3& xAngular) const
{
    xLinear = m_xLinearVelocity;
    xAngular = m_xAngularVelocity;
}

void Orvan_Physics_RigidBodyInstance::SetVelocitiesOfBody(const Orvan_AVector3& xLinear,
                                                          const Orvan_AVector3& xAngular)
{
    m_xLinearVelocity = xLinear;
    m_xAngularVelocity = xAngular;
}

void Orvan_Physics_RigidBodyInstance::ZeroMomentum()
{
    m_xLinearVelocity.Zero();
    m_xAngularVelocity.Zero();
    m_xActorJumpVelocity.Zero();
}

// Linear velocity plus angular velocity cross arm. A spin of (0, 0, 0.1) gives a point 2 along x
// from the centre an extra (0, 0.2, 0) per step.
Orvan_AVector3 Orvan_Physics_RigidBodyInstance::CalculateVelocityOfPointOnBody(const Orvan_AVector3& xPoint) const
{
    return m_xLinearVelocity + (m_xAngularVelocity ^ (xPoint - m_xCentreOfMass));
}

const Orvan_AVector3& Orvan_Physics_RigidBodyInstance::GetGravityDirection() const
{
    return m_bUseOwnGravityDirection ? m_xOwnGravityDirection : *Orvan_Physics_System::GetGravityDirection();
}

// Contacts, cached environment and reports all describe the old place, so they go together when a
// body is put somewhere else, ignored or sent to sleep.
void Orvan_Physics_RigidBodyInstance::DropContactState()
{
    m_xContactClusters.Reset();
    m_xEnvironmentCache.Flush();
    ClearCollisionReports();
}

void Orvan_Physics_RigidBodyInstance::CopyCurrentVerticesToPrevious()
{
    for (u32 i = 0; i < m_uNumberOfWorldVertices; ++i)
        m_pxPreviousWorldVertices[i] = m_pxCurrentWorldVertices[i];
}

// A body placed by hand loses its contacts and pairings, since they no longer fit. An externally
// controlled one moves as a matter of course, so it keeps them and is woken instead, unless it is
// static.
void Orvan_Physics_RigidBodyInstance::PrepareToMove()
{
    if (m_bStatic)
        Orvan_Physics_System::s_bStaticObjectsChanged = true;
    if (!m_bExternallyControlled)
    {
        DropContactState();
        Orvan_Physics_Pairing::DeleteAllUsing(this);
    }
    else if (!m_bStatic)
    {
        m_bAsleep = 0;
        m_fSleepTimer = 0.0f;
    }
}

// A move with a path: the old centre and vertices are kept as the previous ones, so the test box
// spans the way between. A box of half extent 1 moved from x 0 to x 10 is tested from -1 to 11.
void Orvan_Physics_RigidBodyInstance::SetPosition(const Orvan_AVector3& xPosition)
{
    PrepareToMove();
    m_xPosition = xPosition;
    if (m_pxDefinition == nullptr)
        return;
    m_xPreviousCentreOfMass = m_xCentreOfMass;
    m_xCentreOfMass = CentreOfMassAt(xPosition);
    // Must precede SetCollisionTestAABB, which for a box proxy overwrites the current vertices
    // with the new place.
    CopyCurrentVerticesToPrevious();
    m_bPreviousVerticesValid = 1;
    SetCollisionTestAABB(false);
}

// A move without a path: previous and current become the same place, so nothing in between is
// tested. Going to the exact position already held returns early and keeps contacts and sleep as
// they are.
void Orvan_Physics_RigidBodyInstance::TeleportTo(const Orvan_AVector3& xPosition)
{
    if (xPosition.x == m_xPosition.x && xPosition.y == m_xPosition.y && xPosition.z == m_xPosition.z)
        return;
    PrepareToMove();
    m_xPosition = xPosition;
    if (m_pxDefinition == nullptr)
        return;
    m_xCentreOfMass = CentreOfMassAt(xPosition);
    m_xPreviousCentreOfMass = m_xCentreOfMass;
    // Keeps the vertices of the old place out of the box; they are valid again once the new ones
    // have been copied.
    m_bPreviousVerticesValid = 0;
    SetCollisionTestAABB(false);
    CopyCurrentVerticesToPrevious();
    m_bPreviousVerticesValid = 1;
}

// Turns the body about m_xPosition, not about its centre of mass, so a centre offset swings round
// with it.
void Orvan_Physics_RigidBodyInstance::SetOrientation(const Orvan_AMatrix3x3& xOrientation)
{
    if (m_bStatic)
        Orvan_Physics_System::NotifyOfChangeToStaticObjects();
    else if (m_bExternallyControlled)
        WakeUp();
    // Needs the old orientation. The centre of mass may have moved on since the position was last
    // worked out; for sphere proxies the box update does not refresh it.
    CalculateRenderingPosition();
    m_xOrientation = xOrientation;
    CalculateWorldInvInertiaTensor();
    if (m_pxDefinition == nullptr)
        return;
    // The gap between the two centres is kept across the turn, so the last step's movement still
    // reads the same to the sleep check.
    const Orvan_AVector3 d = m_xPreviousCentreOfMass - m_xCentreOfMass;
    m_xCentreOfMass = CentreOfMassAt(m_xPosition);
    m_xPreviousCentreOfMass = m_xCentreOfMass + d;
    SetCollisionTestAABB(false);
    // After the box here, unlike in SetPosition, so the box takes in the earlier previous
    // vertices; from now on both sets show the turned body.
    CopyCurrentVerticesToPrevious();
    m_bPreviousVerticesValid = 1;
}

// The reverse of CentreOfMassAt: with offset (0, 1, 0), no rotation and the centre at (5, 3, 0),
// the position is (5, 2, 0).
void Orvan_Physics_RigidBodyInstance::CalculateRenderingPosition()
{
    if (m_pxDefinition != nullptr)
        m_xPosition = m_xCentreOfMass - Orvan_AVector3(m_pxDefinition->GetOBBCentreOffset()) * m_xOrientation;
}

void Orvan_Physics_RigidBodyInstance::FlushCachedData() { DropContactState(); }

// Finds the part of the box that lies furthest against xDirection, a unit vector, and returns its
// number of points: 4 for a face, 2 for an edge, 1 for a corner. pxOut needs room for 4. For
// direction (0, 1, 0) an unturned box answers with its bottom face.
int Orvan_Physics_RigidBodyInstance::GetSupportFeature(Orvan_AVector3* pxOut, const Orvan_AVector3& xDirection) const
{
    const Orvan_AVector3 h = GetHalfExtents();
    const Orvan_AVector3& c = m_xCentreOfMass;
    const Orvan_AVector3 e1 = m_xOrientation.GetColumn1(), e2 = m_xOrientation.GetColumn2(),
                         e3 = m_xOrientation.GetColumn3();
    const Orvan_AVector3 A1 = e1 * h.x, A2 = e2 * h.y, A3 = e3 * h.z;
    const Orvan_AVector3 xAway = -xDirection;
    // Cosines of the angles between the wanted direction and the box axes; their signs pick the
    // side on each axis.
    const float d1 = xAway * e1, d2 = xAway * e2, d3 = xAway * e3;
    const float s1 = Orvan_Maths::Sign(d1), s2 = Orvan_Maths::Sign(d2), s3 = Orvan_Maths::Sign(d3);

    // The corners go round the face in order, so neighbours in the array share an edge.
    auto Face = [pxOut](const Orvan_AVector3& B, const Orvan_AVector3& P, const Orvan_AVector3& Q) {
        pxOut[0] = B + P + Q;
        pxOut[1] = B + P - Q;
        pxOut[2] = B - P - Q;
        pxOut[3] = B - P + Q;
        return 4;
    };
    auto Edge = [pxOut](const Orvan_AVector3& B, const Orvan_AVector3& P) {
        pxOut[0] = B + P;
        pxOut[1] = B - P;
        return 2;
    };
    // A face within 2.6 degrees of the direction answers with its four
    // corners: a box at rest on a box tilted a degree or two then stands on
    // a face, not on one edge that it rocked about at every step.
    const float fFace = 0.999f, fEdge = 0.0026f;
    // Faces are tried before edges: along a face normal the other two cosines are near 0 and would
    // pass for an edge.
    if (Orvan_Maths::Abs(d1) > fFace)
        return Face(c + A1 * s1, A2, A3);
    if (Orvan_Maths::Abs(d2) > fFace)
        return Face(c + A2 * s2, A1, A3);
    if (Orvan_Maths::Abs(d3) > fFace)
        return Face(c + A3 * s3, A2, A1);
    // An axis almost square to the direction has both its ends equally far out, so the answer is
    // the edge along it. The sign of that tiny cosine is not used.
    if (Orvan_Maths::Abs(d1) < fEdge)
        return Edge(c + A2 * s2 + A3 * s3, A1);
    if (Orvan_Maths::Abs(d2) < fEdge)
        return Edge(c + A1 * s1 + A3 * s3, A2);
    if (Orvan_Maths::Abs(d3) < fEdge)
        return Edge(c + A2 * s2 + A1 * s1, A3);
    pxOut[0] = c + A1 * s1 + A2 * s2 + A3 * s3;
    return 1;
}

// The box's shadow on an axis, as a separating axis test needs it. A cube of half extent 1 turned
// 45 degrees about z reaches 0.707 + 0.707 = 1.414 along x. With an axis that is not unit length
// both results scale by its length.
void Orvan_Physics_RigidBodyInstance::GetCentreAndHalfExtentAlongAxis(const Orvan_AVector3& a, float& fCentre,
                                                                      float& fHalfExtent) const
{
    const Orvan_AVector3 h = GetHalfExtents();
    fCentre = a * m_xCentreOfMass;
    fHalfExtent = Orvan_Maths::Abs(a * m_xOrientation.GetColumn1()) * h.x +
                  Orvan_Maths::Abs(a * m_xOrientation.GetColumn2()) * h.y +
                  Orvan_Maths::Abs(a * m_xOrientation.GetColumn3()) * h.z;
}

// Both sides have to agree. A in group 1 accepting 2 and B in group 2 accepting 4 do not collide:
// A accepts B, but B does not accept A.
bool Orvan_Physics_RigidBodyInstance::CollisionGroupsAllowCollision(const Body& xOther) const
{
    return (m_uCollisionGroupsToCollideWith & xOther.m_uCollisionGroups) != 0 &&
           (m_uCollisionGroups & xOther.m_uCollisionGroupsToCollideWith) != 0;
}

void Orvan_Physics_RigidBodyInstance::WakeUp()
{
    if (m_bStatic)
        return;
    m_bAsleep = 0;
    m_fSleepTimer = 0.0f;
}

void Orvan_Physics_RigidBodyInstance::SetIgnore(bool bIgnore)
{
    m_bIgnore = bIgnore;
    // An explicit choice replaces the automatic one, so InitialiseFromDefinition will not undo it.
    m_bIgnoredForNoDefinition = false;
    if (bIgnore)
        DropContactState();
    if (m_bStatic)
        Orvan_Physics_System::s_bStaticObjectsChanged = true;
}

// A rest frame, owned or linked, keeps a body from sleeping however still it is, and so does the
// touched flag. m_bAsleep is not looked at, so the answer tells whether a body may sleep, not
// whether it does.
bool Orvan_Physics_RigidBodyInstance::IsWideAwake() const
{
    if (m_bStatic)
        return false;
    return m_pxRestFrame != nullptr || m_bTouchedByWideAwakeBody || m_fSleepTimer < SECONDS_BEFORE_SLEEP;
}

// m_pxRestFrame has two meanings: with m_bUseAsRestFrame set it is the body's own frame, otherwise
// a counted link to another body's. Pointer and flag have to change together.
void Orvan_Physics_RigidBodyInstance::SetUseAsRestFrame(bool bUse)
{
    if (!bUse)
    {
        if (m_bUseAsRestFrame)
        {
            Orvan_Physics_RestFrame::Destroy(m_pxRestFrame);
            m_pxRestFrame = nullptr;
            m_bUseAsRestFrame = 0;
        }
        return;
    }
    if (m_bUseAsRestFrame)
        return;
    // Must come before the flag is set, because UnlinkFromRestFrame does nothing for an owner and
    // the old link would stay counted.
    UnlinkFromRestFrame();
    // A frame that cannot be made leaves the body without one.
    Orvan_Physics_RestFrame* pxFrame = Orvan_Physics_RestFrame::Create(this);
    if (pxFrame != nullptr)
    {
        m_pxRestFrame = pxFrame;
        m_bUseAsRestFrame = 1;
    }
}

// Null just lets go of the present frame. The frame already held returns early, so several
// contacts with one platform count as a single link.
void Orvan_Physics_RigidBodyInstance::LinkToRestFrame(Orvan_Physics_RestFrame* pxFrame)
{
    // A body keeps the frame it owns.
    if (pxFrame == m_pxRestFrame || m_bUseAsRestFrame)
        return;
    UnlinkFromRestFrame();
    if (pxFrame != nullptr)
        pxFrame->Link();
    m_pxRestFrame = pxFrame;
}

void Orvan_Physics_RigidBodyInstance::UnlinkFromRestFrame()
{
    if (m_pxRestFrame == nullptr || m_bUseAsRestFrame)
        return;
    m_pxRestFrame->Unlink();
    m_pxRestFrame = nullptr;
}

// Carries a rider by the platform's last step and then lets go. The link lasts for one move, so it
// has to be made again while the body still stands there.
void Orvan_Physics_RigidBodyInstance::MoveWithRestFrame()
{
    if (m_pxRestFrame == nullptr || m_bUseAsRestFrame)
        return;
    m_pxRestFrame->TransformPosition(m_xCentreOfMass);
    m_pxRestFrame->TransformOrientation(m_xOrientation);
    UnlinkFromRestFrame();
}

// True for a rider and the platform that owns its frame, not for two riders of the same platform.
// Asked about itself, a body answers whether it owns a frame.
bool Orvan_Physics_RigidBodyInstance::HasRestFrameFrom(const Body* pxOther) const
{
    if (pxOther == this)
        return m_bUseAsRestFrame;
    if (m_bUseAsRestFrame)
        return false;
    return m_pxRestFrame != nullptr && pxOther != nullptr && pxOther->m_bUseAsRestFrame &&
           pxOther->m_pxRestFrame == m_pxRestFrame;
}

// Only forgets the records; they return to their pools through the FreeAll calls.
void Orvan_Physics_RigidBodyInstance::ClearCollisionReports()
{
    m_pxObjectReports = nullptr;
    m_pxEnvironmentReports = nullptr;
}

// The hit flags are set before any early return, so they hold even when reports are off or their
// pool has no room.
void Orvan_Physics_RigidBodyInstance::AddObjectCollisionReport(const Body& xOther)
{
    m_bHitSomething = 1;
    m_bHitObject = 1;
    if (!m_bReportObjectCollisions || m_bStatic)
        return;
    // One report for each other body, however many contact points there are between the two.
    for (const Orvan_Physics_ObjectCollisionReport* px = m_pxObjectReports; px != nullptr; px = px->m_pxNext)
        if (px->m_iHandle == xOther.m_iHandle)
            return;
    void* p = g_xObjectCollisionReportsPool.Allocate();
    if (p == nullptr)
        return;
    m_pxObjectReports = new (p) Orvan_Physics_ObjectCollisionReport{xOther.m_iHandle, xOther.m_uAssociatedEntityGuid,
                                                                    m_pxObjectReports};
}

void Orvan_Physics_RigidBodyInstance::AddEnvironmentCollisionReport(u32 uFaceId, const Orvan_AVector3& xNormal)
{
    m_bHitSomething = 1;
    if (!m_bReportEnvironmentCollisions || m_bStatic)
        return;
    // A face already reported keeps the normal it was first reported with.
    for (const Orvan_Physics_EnvironmentCollisionReport* px = m_pxEnvironmentReports; px != nullptr; px = px->m_pxNext)
        if (px->m_uFaceId == uFaceId)
            return;
    void* p = g_xEnvironmentCollisionReportsPool.Allocate();
    if (p == nullptr)
        return;
    m_pxEnvironmentReports =
        new (p) Orvan_Physics_EnvironmentCollisionReport{xNormal.ToVector3(), uFaceId, m_pxEnvironmentReports};
}

void Orvan_Physics_RigidBodyInstance::ClearObstructionFlags()
{
    // A frame may hold several steps. Clearing in the first one alone lets a hit in any of them
    // show at the end of the frame.
    if (!Orvan_Physics_System::s_bFirstUpdateThisFrame)
        return;
    m_bInContactWithFloor = 0;
    m_bHitSomething = 0;
    m_bHitObject = 0;
    m_bSupported = 0;
}

// Advances the body by one step. The order matters: the contact responses have to act on the
// velocity before the sweep and the move use it. An externally controlled body is not moved here
// and just has its vertices, flags and box refreshed.
void Orvan_Physics_RigidBodyInstance::MoveBase()
{
    // The vertices the step starts from are where the body stands: contacts
    // and pairings may have moved it since its vertices were last placed,
    // and a corner's path from a stale place can miss the face it crosses.
    PlaceCurrentWorldVertices(*this);
    // Copied before the rest frame carries the body, so the corner paths include the ride.
    CopyCurrentVerticesToPrevious();
    m_bPreviousVerticesValid = 1;
    ClearObstructionFlags();
    if (!m_bExternallyControlled)
    {
        MoveWithRestFrame();
        // m_xForceEffect is a change of velocity per step and is not cleared here: velocity 1 with
        // drag 0.999 and an effect of 0.01 becomes 1.009.
        m_xLinearVelocity = m_xLinearVelocity * m_fDrag + m_xForceEffect;
        m_xAngularVelocity *= m_fAngularDrag;

        const Orvan_AVector3& xGravity = GetGravityDirection();
        for (const Orvan_Physics_ContactCluster* pxCluster = m_xContactClusters.GetFirstCluster(); pxCluster != nullptr;
             pxCluster = pxCluster->GetNextCluster())
        {
            const Orvan_AVector3& n = pxCluster->GetContactNormal();
            // Tested before the response to this contact, and only for a body heading into the
            // surface, so one that is leaving the floor does not count as supported.
            if (n * xGravity < FLOOR_LIMIT && n * m_xLinearVelocity < 0.0f)
            {
                m_bInContactWithFloor = 1;
                m_bSupported = 1;
            }
            CalculateCollisionResponses(pxCluster, true);
        }

        // A body that moves further than its smallest radius in a step is
        // swept against the world so that it cannot pass through.
        const float s = m_xLinearVelocity.Magnitude();
        float f = 1.0f;
        // No half extent of a valid definition is negative, so the speed is above 0 here and the
        // division below holds.
        if (m_pxDefinition != nullptr && s > m_pxDefinition->GetMinimumRadius())
        {
            const Orvan_AVector3 u = m_xLinearVelocity * (1.0f / s);
            // The test box is borrowed to bring the environment along the whole path into the
            // cache; SetCollisionTestAABB replaces it at the end.
            m_xCollisionTestBox.Reset();
            m_xCollisionTestBox.Set(m_xCentreOfMass);
            m_xCollisionTestBox.Set(m_xCentreOfMass + m_xLinearVelocity);
            m_xCollisionTestBox.Grow(m_pxDefinition->GetMaximumRadius());
            m_xEnvironmentCache.Update(m_xCollisionTestBox, CACHE_MARGIN);
            Orvan_AVector3 xNormal(0.0f, 0.0f, 0.0f);
            unsigned int uFaceId = 0xFFFFFFFFu;
            bool bEdge = false;
            const float t = Orvan_Physics_SphereGroup(*this).SweptSpheresVsEnvironment(u, s, m_xEnvironmentCache,
                                                                                     xNormal, uFaceId, bEdge);
            // Stops slightly past the hit. With speed 2 and a hit at 0.5, a is 0.51 and the centre
            // moves by 0.255 of the velocity. The velocity itself is not cut.
            const float a = Orvan_Maths::Min(t + SWEEP_MARGIN, s);
            if (a < s)
            {
                f = a / s;
                m_bHitSomething = 1;
            }
        }

        // Taken after the ride on a rest frame, so the sleep check does not count the platform's
        // motion as the body's own.
        m_xPreviousCentreOfMass = m_xCentreOfMass;
        m_xCentreOfMass += m_xLinearVelocity * f;

        Orvan_AMatrix3x3 xTilde;
        xTilde.Tilde(m_xAngularVelocity);
        // A first-order turn, which stretches the axes a little: 0.1 radians makes one about 1.005
        // long. Orthogonalise repairs that, or the error would grow with the steps.
        m_xOrientation.Add(m_xOrientation * xTilde);
        m_xOrientation.Orthogonalise();
        HandleOrientationConstraints();
        // Waits for the constraints, which may have replaced the orientation.
        CalculateWorldInvInertiaTensor();
    }
    SetCollisionTestAABB(false);
}

// The three constraints exclude one another, the strictest winning: no rotation, then upright,
// then limited tilt. The angular velocity is left alone.
void Orvan_Physics_RigidBodyInstance::HandleOrientationConstraints()
{
    if (m_bConstrainNoRotation)
    {
        m_xOrientation.Identity();
    }
    else if (m_bConstrainUpright)
    {
        const Orvan_AVector3 xUp(0.0f, 1.0f, 0.0f);
        Orvan_AVector3 f = m_xOrientation.GetColumn3();
        // Upright keeps the heading: a forward axis of (0, 0.6, 0.8) is flattened to (0, 0, 1),
        // and up cross forward then gives the side (1, 0, 0).
        f.y = 0.0f;
        Orvan_AVector3 xSide;
        if (f.NormaliseReturningMagnitude() > 0.0f)
        {
            xSide = xUp ^ f;
        }
        else
        {
            // Facing straight up or down: the side axis gives the heading.
            xSide = m_xOrientation.GetColumn1();
            xSide.y = 0.0f;
            xSide.Normalise();
            f = xSide ^ xUp;
        }
        m_xOrientation.SetColumn1(xSide);
        m_xOrientation.SetColumn2(xUp);
        m_xOrientation.SetColumn3(f);
    }
    else if (m_bConstrainLimitedTilt)
    {
        Orvan_Quat q;
        q.RotationFromAToB(Orvan_AVector3(0.0f, 1.0f, 0.0f), m_xOrientation.GetColumn2());
        Orvan_AMatrix3x3 U;
        q.ToMatrix(U);
        // The transpose undoes the tilt, so the orientation times U is the heading alone; C then
        // puts the limited tilt back on.
        U.Transpose();
        // A quaternion holds the sine of half the angle. A tilt of 40 degrees about x has x =
        // 0.342, which is cut to 0.195 and so to 22.5 degrees. The parts are cut one by one, so a
        // tilt about x and z together can reach about 32 degrees.
        q.x = Orvan_Maths::ClampToRange(q.x, -TILT_LIMIT, TILT_LIMIT);
        q.y = Orvan_Maths::ClampToRange(q.y, -TILT_LIMIT, TILT_LIMIT);
        q.z = Orvan_Maths::ClampToRange(q.z, -TILT_LIMIT, TILT_LIMIT);
        // Restores unit length. The root is of at least about 0.886, since each of the three
        // squares is at most 0.038.
        q.w = Orvan_Maths::Sqrt(1.0f - q.x * q.x - q.y * q.y - q.z * q.z);
        Orvan_AMatrix3x3 C;
        q.ToMatrix(C);
        m_xOrientation = (m_xOrientation * U) * C;
    }
}

// Bounds the body over its last move, from the previous place to the present one. Without a
// definition the box stays as Reset leaves it and the cache is not updated.
void Orvan_Physics_RigidBodyInstance::SetCollisionTestAABB(bool bUpdateEnvironmentCache)
{
    m_xCollisionTestBox.Reset();
    if (m_pxDefinition == nullptr)
        return;
    if (m_uCollisionProxy == PROXY_SPHERE || m_uCollisionProxy == PROXY_SPHERE_STACK)
    {
        // Spheres look the same however they are turned, so two centres and the largest radius are
        // enough and no vertices are placed.
        m_xCollisionTestBox.Set(m_xCentreOfMass);
        m_xCollisionTestBox.Set(m_xPreviousCentreOfMass);
        m_xCollisionTestBox.Grow(m_pxDefinition->GetMaximumRadius());
    }
    else
    {
        PlaceCurrentWorldVertices(*this);
        for (u32 i = 0; i < m_uNumberOfWorldVertices; ++i)
        {
            m_xCollisionTestBox.Set(m_pxCurrentWorldVertices[i]);
            if (m_bPreviousVerticesValid)
                m_xCollisionTestBox.Set(m_pxPreviousWorldVertices[i]);
        }
    }
    if (bUpdateEnvironmentCache)
        m_xEnvironmentCache.Update(m_xCollisionTestBox, CACHE_MARGIN);
}

// Belongs after the step's movement, since the timer compares the centre with the previous one.
// The body sleeps once nothing in IsWideAwake holds it up.
void Orvan_Physics_RigidBodyInstance::CheckSleepStatus()
{
    if (m_bAsleep)
        return;
    UpdateSleepTimer();
    if (!IsWideAwake())
        FallAsleep();
}

void Orvan_Physics_RigidBodyInstance::UpdateSleepTimer()
{
    if (m_bAsleep)
        return;
    const float d = (m_xCentreOfMass - m_xPreviousCentreOfMass).Magnitude();
    // Both limits have to hold, and a single step over either starts the count again. With steps
    // of 1/60 second that takes about 60 still steps in a row.
    if (d < STILL_DISTANCE && m_xAngularVelocity.Magnitude() < STILL_ANGULAR_SPEED)
        m_fSleepTimer += Orvan_Physics_System::GetTimeSlice();
    else
        m_fSleepTimer = 0.0f;
}

// When contacts have pushed a resting body back, its velocity claims more than it moved. The speed
// is cut to the distance covered: one that moved a quarter of its velocity keeps a quarter. fMoved
// < fSpeed also rules out a division by zero.
void Orvan_Physics_RigidBodyInstance::LimitRestingSpeedToMove()
{
    if (m_bAsleep || !m_bInContactWithFloor)
        return;
    const float fSpeed = m_xLinearVelocity.Magnitude();
    const float fMoved = (m_xCentreOfMass - m_xPreviousCentreOfMass).Magnitude();
    if (fSpeed <= RESTING_SPEED && fMoved < fSpeed)
        m_xLinearVelocity *= fMoved / fSpeed;
}

// Asks IsWideAwake itself, so a call from elsewhere cannot put a body to sleep too early. The
// sleep timer keeps its value; WakeUp sets it back to 0.
void Orvan_Physics_RigidBodyInstance::FallAsleep()
{
    if (m_bAsleep || IsWideAwake())
        return;
    m_xLinearVelocity.Zero();
    m_xAngularVelocity.Zero();
    m_xActorJumpVelocity.Zero();
    DropContactState();
    m_bAsleep = 1;
}

// Catches a NaN or an infinity in the motion before it spreads to other bodies through contacts.
// Returns true when the body had to be stopped. The console line comes once in a body's life,
// however often this happens.
bool Orvan_Physics_RigidBodyInstance::StopIfNotFinite()
{
    if (IsFinite(m_xCentreOfMass) && IsFinite(m_xPreviousCentreOfMass) && IsFinite(m_xLinearVelocity) &&
        IsFinite(m_xAngularVelocity) && IsFinite(m_xActorJumpVelocity) && IsFinite(m_xForceEffect) &&
        IsFinite(m_xOrientation))
        return false;
    if (!m_bReportedNotFinite)
    {
        m_bReportedNotFinite = true;
        Orvan_CommandConsole::Printf("Physics: body %d stopped and put to sleep: its motion is not a finite number",
                                     m_iHandle);
    }
    // Back to where it last stood, when that is known.
    if (!IsFinite(m_xCentreOfMass) && IsFinite(m_xPreviousCentreOfMass))
        m_xCentreOfMass = m_xPreviousCentreOfMass;
    // With equal centres a sphere's box covers one place and the movement reads as 0.
    m_xPreviousCentreOfMass = m_xCentreOfMass;
    if (!IsFinite(m_xOrientation))
        m_xOrientation.Identity();
    m_xLinearVelocity.Zero();
    m_xAngularVelocity.Zero();
    m_xActorJumpVelocity.Zero();
    m_xForceEffect.Zero();
    // Tensor and box were worked out from the bad values, so both are made again from the repaired
    // ones.
    CalculateWorldInvInertiaTensor();
    SetCollisionTestAABB(false);
    DropContactState();
    m_fSleepTimer = 0.0f;
    m_bAsleep = 1;
    return true;
}
