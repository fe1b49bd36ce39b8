#pragma once
// The handle through which an entity owns and steers one rigid body. It
// takes and gives per-second velocities and the engine's row-stored
// matrices; the body keeps per-step velocities and column-stored matrices.
#include "engine/core/Orvan_Bounding_Box.h"
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Collision_Object;
class Orvan_Physics_EnvironmentCollisionReport;
class Orvan_Physics_ObjectCollisionReport;
class Orvan_Physics_RestFrame;
class Orvan_Physics_RigidBodyInstance;

enum ORVAN_PHYSICS_OBJECT_TYPE : u32
{
    ORVAN_PHYSICS_OBJECT_TYPE_STATIC = 0,
    ORVAN_PHYSICS_OBJECT_TYPE_ACTOR = 1,
    ORVAN_PHYSICS_OBJECT_TYPE_DYNAMIC = 2,
    ORVAN_PHYSICS_OBJECT_TYPE_EXTERNALLY_CONTROLLED = 3
};

class Orvan_Physics_Object
{
public:
    enum AXIS_CONSTRAINT_ID : u32
    {
        AXIS_CONSTRAINT_NONE = 0,
        AXIS_CONSTRAINT_UPRIGHT = 1,
        AXIS_CONSTRAINT_NO_ROTATION = 2,
        AXIS_CONSTRAINT_LIMITED_TILT = 3
    };
    enum COLLISION_PROXY : u32
    {
        COLLISION_PROXY_BOX = 0,
        COLLISION_PROXY_SPHERE = 1,
        COLLISION_PROXY_SPHERE_STACK = 2,
        COLLISION_PROXY_POLYGONS = 3
    };

    // A new object with its body; null for a type outside 0 to 3 or when
    // no slot or body can be had.
    static Orvan_Physics_Object* Create(ORVAN_PHYSICS_OBJECT_TYPE eType);
    // Null: nothing.
    static void Destroy(Orvan_Physics_Object* pxObject);
    // Every object gone at once (their bodies went with the body pool);
    // handles start again from the first.
    static void Reset();
    // The environment polygon flags every new physics object ignores.
    typedef unsigned short (*DefaultFlagsCallback)();
    static void SetDefaultFlagsOfPolysToIgnoreCallback(DefaultFlagsCallback pfnCallback)
    {
        s_pfnDefaultFlagsOfPolysToIgnore = pfnCallback;
    }
    static DefaultFlagsCallback s_pfnDefaultFlagsOfPolysToIgnore;

    void ChangeType(ORVAN_PHYSICS_OBJECT_TYPE eType);
    ORVAN_PHYSICS_OBJECT_TYPE GetType() const { return m_eType; }
    // The body's handle.
    int GetHandle() const { return m_iBodyHandle; }
    Orvan_Physics_RigidBodyInstance* GetBody() const { return m_pxBody; }

    // Placement and motion.
    const Orvan_Vector_3& GetPosition() const;
    const Orvan_Matrix_3x3& GetOrientation() const;
    // The last step's motion per second, in one vector shared by every caller.
    const Orvan_Vector_3& GetLinImpulse() const;
    const Orvan_Bounding_Box& GetBoundingBox() const;
    void SetPosition(const Orvan_Vector_3& xPosition);
    void TeleportTo(const Orvan_Vector_3& xPosition);
    void SetOrientation(const Orvan_Matrix_3x3& xOrientation);
    void SetAxisConstraint(AXIS_CONSTRAINT_ID eConstraint);
    void SetLinVelocity(const Orvan_Vector_3& xVelocity);
    void SetAngVelocity(const Orvan_Vector_3& xVelocity);
    void SetVelocities(const Orvan_Vector_3& xLinear, const Orvan_Vector_3& xAngular);
    void GetVelocities(Orvan_Vector_3& xLinear, Orvan_Vector_3& xAngular) const;
    // With bUnscaled the impulse is a change of velocity.
    void ApplyImpulse(const Orvan_Vector_3& xImpulse, bool bUnscaled);
    void GetActorJumpVelocity(Orvan_Vector_3& xVelocity) const;
    void SetActorJumpVelocity(const Orvan_Vector_3& xVelocity);
    void ZeroMomentum();

    // Sleep, state and contact flags.
    bool IsAsleep() const;
    void WakeUp();
    bool IsIgnore() const;
    void SetIgnore(bool bIgnore);
    bool FeelsGravity() const;
    void SetFeelsGravity(bool bFeels);
    void SetActorIsSuperSlidy(bool b);
    void SetActorMoveAsVehicle(bool b);
    void SetActorDontPushActors(bool b);
    void SetActorsShouldSlideOffMe(bool b);
    void SetActorsDontPushMe(bool b);
    void SetReportObjectCollisions(bool b);
    const Orvan_Physics_ObjectCollisionReport* GetObjectCollisionReportList() const;
    void SetReportEnvironmentCollisions(bool b);
    const Orvan_Physics_EnvironmentCollisionReport* GetEnvironmentCollisionReportList() const;
    void SetIgnoreDynamicObjects(bool b);
    void SetIgnoreExternalControlObjects(bool b);
    bool IsInContactWithFloor() const;
    bool HasHitSomething() const;
    bool IsSupported() const;

    // Material and collision properties.
    float GetGravityScale() const;
    void SetGravityScale(float fScale);
    float GetElasticity() const;
    void SetElasticity(float fElasticity);
    float GetDrag() const;
    void SetDrag(float fDrag);
    float GetAngularDrag() const;
    void SetAngularDrag(float fDrag);
    float GetFriction() const;
    void SetFriction(float fFriction);
    // With bEffective, 0 for static and externally controlled bodies.
    float GetInvMass(bool bEffective) const;
    void SetInvMass(float fInvMass);
    unsigned short GetFlagsOfPolysToIgnore() const;
    void SetFlagsOfPolysToIgnore(unsigned short uFlags);
    void SetCollisionGroups(unsigned int uGroups);
    unsigned int GetCollisionGroupsToCollideWith() const;
    void SetCollisionGroupsToCollideWith(unsigned int uGroups);
    // -1 when the object has no body.
    int GetHandleToIgnore() const;
    void SetHandleToIgnore(int iHandle);
    void SetAssociatedEntityGuid(unsigned int uGuid);
    COLLISION_PROXY GetCollisionProxy() const;
    void SetCollisionProxy(COLLISION_PROXY eProxy);
    // Rebuilds the body's definition from the object; the same object again
    // changes nothing. A box that is not finite, or inverted, is refused with
    // a report and leaves the body without a shape.
    void SetCollisionObject(const Orvan_Collision_Object* pxObject);
    const Orvan_Collision_Object* GetCollisionObject() const { return m_pxCollisionObject; }
    int GetSupportFeature(Orvan_AVector3* pxOut, const Orvan_AVector3& xDirection) const;

    // Rest frames.
    void SetUseAsRestFrame(bool bUse);
    bool HasRestFrame() const;
    Orvan_Physics_RestFrame* GetOwnedRestFrame() const;

    ORVAN_PHYSICS_OBJECT_TYPE m_eType = ORVAN_PHYSICS_OBJECT_TYPE_STATIC;
    int m_iOwnHandle = -1;
    int m_iBodyHandle = -1;
    Orvan_Physics_RigidBodyInstance* m_pxBody = nullptr;
    const Orvan_Collision_Object* m_pxCollisionObject = nullptr;
    mutable Orvan_Vector_3 m_xCachedPosition = {0.0f, 0.0f, 0.0f};
    mutable Orvan_Matrix_3x3 m_xCachedOrientation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
