#pragma once
// Physics and collision: the world's start, reset and shutdown, its clock and
// gravity, and the fixed-step loop that moves every rigid body, finds their
// pairings, groups them into islands and resolves their contacts. The game
// core calls Update once per frame; it runs the fixed 0.02 s steps the
// frame's game time has earned, at most four.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"
#include "engine/files/Orvan_Chunk_Header.h"
#include "engine/physics/Orvan_LBAABB_Tree.h"
#include "engine/physics/Orvan_Physics_Environment.h"

class Orvan_Bounding_Box;
class Orvan_Collision_Object;
class Orvan_Matrix_3x3;
class Orvan_OBB;
class Orvan_Vector_3;

class Orvan_Physics_System
{
public:
    static void Initialise();
    static void Reset();
    static void Shutdown();
    // The frame's entry: owes the frame's game time and runs the steps.
    static void Update();
    // Runs the owed steps; called only by Update.
    static void UpdateThread();

    static float GetGravityScalar() { return 10.0f; }
    static const Orvan_AVector3* GetGravityDirection() { return &s_xGravityDirection; }
    static float GetTimeSlice() { return s_fPhysicsTime; }
    // How far gravity moves a body in one step from rest, per unit of its
    // gravity scale.
    static float GetStepOfGravity() { return s_fPhysicsTime * (GetGravityScalar() * s_fPhysicsTime); }
    static void NotifyOfChangeToStaticObjects() { s_bStaticObjectsChanged = true; }
    // Rebuilds the static broadphase when a static body has changed since.
    static void UpdateBroadphaseIfStaticObjectsHaveChanged();
    // True when the box overlaps a moving body other than the one with the handle.
    static bool DoesOBBIntersectDynamicObjects(const Orvan_OBB& xBox, int iHandleToIgnore);

    // Placement: true when the shape fits at the position without meeting
    // the bodies asked for (moving ones in the dynamic broadphase, static
    // ones), leaving out the body with the handle, or a face of the static
    // world that carries none of the flags to ignore. With blocking flags
    // 0xFFFF any face blocks; otherwise only faces sharing a bit with them.
    // The collision object's box, unturned:
    static bool CanPlaceObjectAt(const Orvan_Vector_3& xPosition, const Orvan_Collision_Object& rxObject,
                                 unsigned short uFlagsOfPolysToIgnore, int iHandleToIgnore,
                                 unsigned short uBlockingPolyFlags, bool bTestStatic, bool bTestMoving);
    // ... turned by the orientation (row-major, the object's axes as columns).
    static bool CanPlaceObjectAt(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                                 const Orvan_Collision_Object& rxObject, unsigned short uFlagsOfPolysToIgnore,
                                 int iHandleToIgnore, unsigned short uBlockingPolyFlags, bool bTestStatic,
                                 bool bTestMoving);
    // A stack of spheres filling the box (its sphere group) at the position,
    // turned by the orientation when one is given: it fits unless a sphere,
    // or the stack's long axis, reaches into a face or past an edge of the
    // static world by more than the allowed penetration.
    static bool CanPlaceSphereStackAt(const Orvan_Bounding_Box& xLocalBox, const Orvan_Vector_3& xPosition,
                                      unsigned short uFlagsOfPolysToIgnore, float fAllowedPenetration,
                                      int iHandleToIgnore, bool bTestStatic, bool bTestMoving,
                                      const Orvan_Matrix_3x3* pxOrientation);

    // The line origin + t direction against triangle abc (Moller-Trumbore),
    // its barycentric limits widened by the tolerance: t of either sign, and
    // front when it meets the side (b - a) x (c - a) points to. False for a
    // line in the triangle's plane.
    static bool RayIntersectsTri(const Orvan_AVector3& xOrigin, const Orvan_AVector3& xDirection,
                                 const Orvan_AVector3& a, const Orvan_AVector3& b, const Orvan_AVector3& c,
                                 bool& rbFront, float& rfT, float fTolerance);
    // Closest points of the lines through P0-P1 and Q0-Q1 at the parameters
    // s and t (written unless the lines are parallel): true when both lie
    // strictly inside their segments.
    static bool SmallestVectorBetweenTwoLines(const Orvan_AVector3& P0, const Orvan_AVector3& P1,
                                              const Orvan_AVector3& Q0, const Orvan_AVector3& Q1, float& rfS,
                                              float& rfT);
    // A sphere of radius R whose centre moves from c to c + v as t goes
    // from 0 to 1. Against a point: true when it touches the point no later
    // than the t passed in, which becomes the time of touching.
    static bool SweptSphereVsPoint(float R, const Orvan_AVector3& c, const Orvan_AVector3& v,
                                   const Orvan_AVector3& xPoint, Orvan_AVector3& rxContact, float& rfT);
    // Against segment a-b, its ends left out: the time and point of first
    // touch within the sweep. A sphere touching at the start and moving away
    // is not reported.
    static bool SweptSphereVsLineSegment(float R, const Orvan_AVector3& c, const Orvan_AVector3& v,
                                         const Orvan_AVector3& a, const Orvan_AVector3& b, Orvan_AVector3& rxContact,
                                         float& rfT);
    // Against the segment and its two ends: the earliest touch.
    static bool SweptSphereVsEdge(float R, const Orvan_AVector3& c, const Orvan_AVector3& v, const Orvan_AVector3& a,
                                  const Orvan_AVector3& b, Orvan_AVector3& rxContact, float& rfT);

    static float s_fPhysicsTime;
    static float s_fPreviousPhysicsTime;
    static float s_fTimeCorrectionScale;
    static u32 s_uPhysicsUpdateCount;
    static bool s_bFirstUpdateThisFrame;
    static bool s_bStaticObjectsChanged;
    static Orvan_AVector3 s_xGravityDirection;

private:
    static void ResetClock();
    static void RunStep(float dt);
};

// Simulated time owed to the world, in seconds.
extern float g_fTimeLeft;
// Gravity's velocity change over one step, per step.
extern Orvan_AVector3 g_xRagdollForceEffect;

// "Physics.WakeAllObjects": true prints its help; false wakes every body.
bool ConsoleCmd_Physics_WakeAllObjects(bool bHelp);

// Chunk "RAGD": a ragdoll description, filed in the ragdoll system's store.
class Orvan_Chunk_Stream;

class Orvan_Chunk_RagdollDescription : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
    // The body through a stream positioned after the header: 1 when read,
    // 0 when refused (version, a name held already, a body that does not
    // hold what it announces).
    int Process(Orvan_Chunk_Stream& rxStream) const;
};
