#pragma once
// The simulated body behind every physics object: pose, Verlet state
// (current and previous centre of mass), per-step velocities, mass and
// inertia, material, flags, the caches collision uses, and the collision
// reports game code reads back. Bodies come from one handle pool and are
// walked through three lists: dynamic, static and externally controlled.
// Velocities here are per physics step; the physics object converts.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/physics/Orvan_Physics_Contact.h"
#include "engine/physics/Orvan_Physics_EnvironmentCache.h"

class Orvan_Physics_Island;
class Orvan_Physics_RestFrame;
class Orvan_Physics_RigidBodyDefinition;

// A body another body collided with, kept when asked for.
class Orvan_Physics_ObjectCollisionReport
{
public:
    int GetHandle() const { return m_iHandle; }
    u32 GetEntityGuid() const { return m_uEntityGuid; }
    const Orvan_Physics_ObjectCollisionReport* GetNextReport() const { return m_pxNext; }

    int m_iHandle;
    u32 m_uEntityGuid;
    Orvan_Physics_ObjectCollisionReport* m_pxNext;
};

// A face of the static world a body collided with, kept when asked for.
class Orvan_Physics_EnvironmentCollisionReport
{
public:
    // The face's poly flags with the bits its material adds.
    u16 GetPolyFlags() const;
    Orvan_AVector3 GetNormal() const { return Orvan_AVector3(m_xNormal); }
    u32 GetFaceId() const { return m_uFaceId; }
    const Orvan_Physics_EnvironmentCollisionReport* GetNextReport() const { return m_pxNext; }

    Orvan_Vector_3 m_xNormal; // from the face towards the body
    u32 m_uFaceId;
    Orvan_Physics_EnvironmentCollisionReport* m_pxNext;
};

// Cache-line aligned, so that the fields the broadphase reads of every body
// it passes share one line with the flag word.
class alignas(64) Orvan_Physics_RigidBodyInstance
{
public:
    // Collision proxies (the physics object's COLLISION_PROXY values).
    static constexpr u32 PROXY_BOX = 0, PROXY_SPHERE = 1, PROXY_SPHERE_STACK = 2, PROXY_POLYGONS = 3;

    Orvan_Physics_RigidBodyInstance();
    ~Orvan_Physics_RigidBodyInstance();
    Orvan_Physics_RigidBodyInstance(const Orvan_Physics_RigidBodyInstance&) = delete;
    Orvan_Physics_RigidBodyInstance& operator=(const Orvan_Physics_RigidBodyInstance&) = delete;

    // Lifetime of the pool and the lists.
    static void Initialise();
    static void Reset();
    static void Shutdown();
    // -1 when the pool cannot grow.
    static int CreateDynamicInstance();
    static int CreateStaticInstance();
    static int CreateExternallyControlledInstance();
    // -1 or a handle no body holds: nothing.
    static void Destroy(int iHandle);
    // Null for -1 or a handle no body holds.
    static Orvan_Physics_RigidBodyInstance* GetInstance(int iHandle);
    // Frees every report of every body (the lists must be emptied after).
    static void ResetAllCollisionReports();

    static Orvan_Physics_RigidBodyInstance* s_pxDynamicList;
    static Orvan_Physics_RigidBodyInstance* s_pxStaticList;
    static Orvan_Physics_RigidBodyInstance* s_pxExternallyControlledList;
    Orvan_Physics_RigidBodyInstance* GetNext() const { return m_pxNext; }
    // Moves the body to the head of another list.
    void MoveToList(Orvan_Physics_RigidBodyInstance** ppxHead);

    void InitialiseInstanceAfterCreation(int iHandle);
    // After the definition changed. False (and no definition kept) when its
    // world vertices cannot be had.
    bool InitialiseFromDefinition();
    // Takes the definition over, freeing the one it had; null only frees.
    void SetDefinition(Orvan_Physics_RigidBodyDefinition* pxDefinition);

    // Mass and inertia.
    float GetInvMass() const { return m_fInvMass; }
    // With bEffective, 0 for a body that collisions cannot move.
    float GetInvMass(bool bEffective) const { return bEffective && !IsDynamic() ? 0.0f : m_fInvMass; }
    // Neither static nor externally controlled.
    bool IsDynamic() const { return !m_bStatic && !m_bExternallyControlled; }
    void SetInvMass(float fInvMass);
    const Orvan_Physics_RigidBodyDefinition* GetDefinition() const { return m_pxDefinition; }
    // Zeros without a definition.
    Orvan_AVector3 GetHalfExtents() const;
    const Orvan_AVector3& GetCollisionMeshCentre() const { return m_xCentreOfMass; }
    const Orvan_AVector3& GetCentreOfMass() const { return m_xCentreOfMass; }
    const Orvan_AMatrix3x3& GetOrientation() const { return m_xOrientation; }
    // The world inverse inertia tensor, as the contact responses apply it.
    const Orvan_AMatrix3x3& GetInvInertiaTensorDiagonal() const { return m_xWorldInvInertiaTensor; }
    void CalculateInvInertiaTensorDiagonal();
    void CalculateWorldInvInertiaTensor();

    // Velocities, per step.
    void GetVelocitiesOfBody(Orvan_AVector3& xLinear, Orvan_AVector3& xAngular) const;
    void SetVelocitiesOfBody(const Orvan_AVector3& xLinear, const Orvan_AVector3& xAngular);
    void SetLinearVelocityOfBody(const Orvan_AVector3& xLinear) { m_xLinearVelocity = xLinear; }
    void SetAngularVelocityOfBody(const Orvan_AVector3& xAngular) { m_xAngularVelocity = xAngular; }
    void ZeroMomentum();
    Orvan_AVector3 CalculateVelocityOfPointOnBody(const Orvan_AVector3& xPoint) const;
    // The velocity of the point at the offset from the centre.
    void CalculateVelocityOfRelativePointOnBody(const Orvan_AVector3& r, Orvan_AVector3& xVelocity) const
    {
        xVelocity = m_xLinearVelocity + (m_xAngularVelocity ^ r);
    }
    // The impulse at the offset from the centre: the linear part scaled by
    // the effective inverse mass, the turn by the world inverse inertia.
    void ApplyImpulseAtRelativePosition(const Orvan_AVector3& r, const Orvan_AVector3& xImpulse)
    {
        m_xLinearVelocity += xImpulse * GetInvMass(true);
        m_xAngularVelocity += (r ^ xImpulse) * m_xWorldInvInertiaTensor;
    }
    float GetElasticity() const { return m_fElasticity; }
    float GetFriction() const { return m_fFriction; }

    float GetGravityScale() const { return m_fGravityScale; }
    void SetGravityScale(float fScale) { m_fGravityScale = fScale; }
    const Orvan_AVector3& GetOwnGravityDirection() const { return m_xOwnGravityDirection; }
    const Orvan_AVector3& GetGravityDirection() const;

    // Stored as the fraction kept per step.
    float GetDrag() const { return m_fDrag; }
    float GetAngularDrag() const { return m_fAngularDrag; }
    const Orvan_AVector3& GetForceEffect() const { return m_xForceEffect; }

    // Pose. SetPosition moves (the move becomes the velocity others see);
    // TeleportTo places without velocity.
    void SetPosition(const Orvan_AVector3& xPosition);
    void TeleportTo(const Orvan_AVector3& xPosition);
    void SetOrientation(const Orvan_AMatrix3x3& xOrientation);
    // Position = centre of mass less the turned centre offset.
    void CalculateRenderingPosition();
    // Clusters, environment cache and reports dropped.
    void FlushCachedData();
    // The box swept by the body in its last step.
    const Orvan_Bounding_Box& GetCollisionTestBox() const { return m_xCollisionTestBox; }

    // The face (4 points), edge (2) or corner (1) of the box furthest along -direction.
    int GetSupportFeature(Orvan_AVector3* pxOut, const Orvan_AVector3& xDirection) const;
    // Needs a definition.
    void GetCentreAndHalfExtentAlongAxis(const Orvan_AVector3& xAxis, float& fCentre, float& fHalfExtent) const;
    bool CollisionGroupsAllowCollision(const Orvan_Physics_RigidBodyInstance& xOther) const;
    bool HasContacts() const { return false; }

    int GetHandle() const { return m_iHandle; }
    int GetHandleToIgnore() const { return m_iHandleToIgnore; }
    u32 GetCollisionProxy() const { return m_uCollisionProxy; }
    bool IsAsleep() const { return m_bAsleep; }
    bool IsStatic() const { return m_bStatic; }
    bool IsExternallyControlled() const { return m_bExternallyControlled; }
    bool IsActor() const { return m_bActor; }
    bool GetActorsDontPushMe() const { return m_bActorsDontPushMe; }
    bool GetActorMoveAsVehicle() const { return m_bActorMoveAsVehicle; }
    bool GetActorDontPushActors() const { return m_bActorDontPushActors; }
    bool HasOwnRestFrame() const { return m_bUseAsRestFrame; }
    bool GetActorsSlideOffMe() const { return m_bActorsShouldSlideOffMe; }
    bool GetIgnoreDynamicObjects() const { return m_bIgnoreDynamicObjects; }
    bool GetActorIsSuperSlidy() const { return m_bActorIsSuperSlidy; }
    bool GetActorShouldTreatSteepSlopesAsVertical() const { return m_bActorShouldTreatSteepSlopesAsVertical; }
    void WakeUp();
    void SetIgnore(bool bIgnore);
    // The step loop's ignoring of a body without a definition, which lasts
    // until the body gets one.
    void SetIgnoredForNoDefinition()
    {
        m_bIgnore = 1;
        m_bIgnoredForNoDefinition = true;
    }
    bool IsWideAwake() const;

    // Rest frames.
    void SetUseAsRestFrame(bool bUse);
    void LinkToRestFrame(Orvan_Physics_RestFrame* pxFrame);
    void UnlinkFromRestFrame();
    void MoveWithRestFrame();
    Orvan_Physics_RestFrame* GetOwnedRestFrame() const { return m_bUseAsRestFrame ? m_pxRestFrame : nullptr; }
    // Stands on a frame it does not own.
    bool HasRestFrame() const { return m_pxRestFrame != nullptr && !m_bUseAsRestFrame; }
    bool HasRestFrameFrom(const Orvan_Physics_RigidBodyInstance* pxOther) const;
    bool HasMatchingRestFrame(const Orvan_Physics_RestFrame* pxFrame) const
    {
        return pxFrame != nullptr && pxFrame == m_pxRestFrame;
    }

    // Reports.
    void ClearCollisionReports();
    void AddObjectCollisionReport(const Orvan_Physics_RigidBodyInstance& xOther);
    void AddEnvironmentCollisionReport(u32 uFaceId, const Orvan_AVector3& xNormal);
    const Orvan_Physics_ObjectCollisionReport* GetObjectCollisionReportList() const { return m_pxObjectReports; }
    const Orvan_Physics_EnvironmentCollisionReport* GetEnvironmentCollisionReportList() const
    {
        return m_pxEnvironmentReports;
    }

    // One step of a dynamic body.
    void MoveBase();
    // At the first step of a frame only.
    void ClearObstructionFlags();
    void HandleOrientationConstraints();
    void SetCollisionTestAABB(bool bUpdateEnvironmentCache);
    void CheckSleepStatus();
    // The two halves of CheckSleepStatus: the sleep timer grows by the time
    // slice after a still step and is cleared after any other; then an awake
    // body that is not wide awake falls asleep.
    void UpdateSleepTimer();
    void FallAsleep();
    // After the contacts of a step: a body standing on something (in contact
    // with a floor) and moving at no more than a resting speed keeps no more
    // speed than it moved in the step. Its velocity is a displacement per
    // step, and the contacts that held it back in place had not taken the
    // speed they stopped: it grew step by step until the body slid or
    // jumped out of its place.
    void LimitRestingSpeedToMove();
    // A speed per step at which contacts count as resting: five steps of
    // gravity (0.004 per step each).
    static constexpr float RESTING_SPEED = 0.02f;

    // One step of an actor body: swept along its requested move, sliding
    // along what it meets.
    void MoveActor();
    // Contacts with the static world found in the environment cache,
    // gathered into clusters, solved and relaxed.
    void TestForNewContacts();
    // The tests of the box proxies (the body's corners against the faces,
    // the world's corners inside the box, edges against edges) and of the
    // sphere proxies. They only add contacts.
    void TestForNewContacts_ObjectVertices();
    void TestForNewContacts_EnvironmentVertices();
    void TestForNewContacts_Edges();
    void TestForNewContacts_SphereStack();
    // Files a contact (normal from the world towards the body) into the
    // cluster of its normal.
    void AddContactPosition(const Orvan_AVector3& xPosition, const Orvan_AVector3& xNormal, float fDepth);
    // Sequential impulses on one cluster's contacts, with friction.
    void CalculateCollisionResponses(const Orvan_Physics_ContactCluster* pxCluster, bool bNoBounce);
    // A vehicle's clusters solved together, without friction.
    void CalculateAllCollisionResponses(bool bNoBounce);
    // Pushes the centre of mass out along the cluster normals.
    void RelaxPositionConstraints();

    // A body whose motion is no longer finite is put back where it last was,
    // stilled and put to sleep, with one report. True when that happened.
    bool StopIfNotFinite();

    Orvan_AMatrix3x3 m_xOrientation;
    Orvan_AMatrix3x3 m_xWorldInvInertiaTensor;
    Orvan_AVector3 m_xOwnGravityDirection;
    Orvan_AVector3 m_xForceEffect;
    Orvan_AVector3 m_xInvInertiaTensorDiagonal;
    Orvan_AVector3 m_xAngularVelocity;
    Orvan_AVector3 m_xLinearVelocity;
    Orvan_AVector3 m_xActorJumpVelocity; // per second
    Orvan_AVector3 m_xPosition;
    Orvan_AVector3 m_xCentreOfMass;
    Orvan_AVector3 m_xPreviousCentreOfMass;

    Orvan_Physics_RigidBodyInstance* m_pxNext = nullptr;
    Orvan_Physics_RigidBodyInstance** m_ppxLink = nullptr;

    // The flag word, least significant bit first.
    u32 m_bUnused0 : 4 = 0;
    u32 m_bActorShouldTreatSteepSlopesAsVertical : 1 = 0;
    u32 m_bActorIsSuperSlidy : 1 = 0;
    u32 m_bUseOwnGravityDirection : 1 = 0;
    u32 m_bFeelsGravity : 1 = 0;
    u32 m_bSupported : 1 = 0;
    u32 m_bHitObject : 1 = 0;
    u32 m_bHitSomething : 1 = 0;
    u32 m_bInContactWithFloor : 1 = 0;
    u32 m_bUnused12 : 1 = 0;
    u32 m_bIgnoreDynamicObjects : 1 = 0;
    u32 m_bIgnoreExternalControlObjects : 1 = 0;
    u32 m_bConstrainLimitedTilt : 1 = 0;
    u32 m_bConstrainUpright : 1 = 0;
    u32 m_bConstrainNoRotation : 1 = 0;
    u32 m_bActorsDontPushMe : 1 = 0;
    u32 m_bActorsShouldSlideOffMe : 1 = 0;
    u32 m_bReportEnvironmentCollisions : 1 = 0;
    u32 m_bReportObjectCollisions : 1 = 0;
    u32 m_bUseAsRestFrame : 1 = 0;
    u32 m_bActorDontPushActors : 1 = 0;
    u32 m_bActorMoveAsVehicle : 1 = 0;
    u32 m_bActor : 1 = 0;
    u32 m_bExternallyControlled : 1 = 0;
    u32 m_bStatic : 1 = 0;
    u32 m_bPreviousVerticesValid : 1 = 0;
    u32 m_bTouchedByWideAwakeBody : 1 = 0;
    u32 m_bIgnore : 1 = 0;
    u32 m_bAsleep : 1 = 0;
    // What the broadphase and the pairings read of every body they pass,
    // kept with the flag word in one cache line.
    Orvan_Bounding_Box m_xCollisionTestBox;
    int m_iHandle = -1;
    int m_iHandleToIgnore = -1;
    u32 m_uCollisionGroups;
    u32 m_uCollisionGroupsToCollideWith;
    // The number of the last broadphase query that listed the body.
    u32 m_uBroadphaseQueryStamp = 0;
    float m_fInvMass;
    Orvan_Physics_Island* m_pxIsland = nullptr;

    float m_fGravityScale;
    float m_fElasticity;
    float m_fFriction;
    float m_fDrag;
    float m_fAngularDrag;
    u32 m_uCollisionProxy;
    Orvan_Physics_RigidBodyDefinition* m_pxDefinition = nullptr;
    u32 m_uNumberOfWorldVertices = 0;
    Orvan_AVector3* m_pxCurrentWorldVertices = nullptr;
    Orvan_AVector3* m_pxPreviousWorldVertices = nullptr;
    Orvan_Physics_EnvironmentCache m_xEnvironmentCache;
    float m_fSleepTimer;
    u32 m_uAssociatedEntityGuid;
    Orvan_Physics_ObjectCollisionReport* m_pxObjectReports = nullptr;
    Orvan_Physics_EnvironmentCollisionReport* m_pxEnvironmentReports = nullptr;
    Orvan_Physics_RestFrame* m_pxRestFrame = nullptr;
    Orvan_Physics_ContactCluster_List m_xContactClusters;
    bool m_bIgnoredForNoDefinition = false;
    // The report of a body stopped for motion that is not finite is made once.
    bool m_bReportedNotFinite = false;

private:
    static int CreateInstance(Orvan_Physics_RigidBodyInstance** ppxList);
    void FreeDefinitionAndVertices();
    // Position plus the centre offset turned by the orientation.
    Orvan_AVector3 CentreOfMassAt(const Orvan_AVector3& xPosition) const;
    void CopyCurrentVerticesToPrevious();
    // What a body placed anew loses: the static broadphase, or its contact
    // state and pairings; an externally controlled body is woken instead.
    void PrepareToMove();
    // Clusters, cache and reports, as putting to sleep or moving drops them.
    void DropContactState();
};
