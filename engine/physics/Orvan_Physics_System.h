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

class Orvan_OBB;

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
    static void NotifyOfChangeToStaticObjects() { s_bStaticObjectsChanged = true; }
    // Rebuilds the static broadphase when a static body has changed since.
    static void UpdateBroadphaseIfStaticObjectsHaveChanged();
    // True when the box overlaps a moving body other than the one with the handle.
    static bool DoesOBBIntersectDynamicObjects(const Orvan_OBB& xBox, int iHandleToIgnore);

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

// Chunk "RAGD": a ragdoll description. Until its reader is built the chunk is skipped.
class Orvan_Chunk_RagdollDescription : public Orvan_Chunk_Header
{
public:
    int Process(int iFile) const;
};
