#include "engine/physics/Orvan_Physics_Broadphase_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Physics_Broadphase_System::Reset() {}

void Orvan_Physics_Broadphase_System::ResetDynamicBroadphase() {}

void Orvan_Physics_Broadphase_System::ResetStaticBroadphase() {}

void Orvan_Physics_Broadphase_System::AddObjectToStaticBroadphase(Orvan_Physics_RigidBodyInstance*, bool, bool) {}

void Orvan_Physics_Broadphase_System::AddObjectToDynamicBroadphase(Orvan_Physics_RigidBodyInstance*, bool, bool) {}

bool Orvan_Physics_Broadphase_System::DoesOBBIntersectDynamicObjects(const Orvan_OBB&, int) { return false; }

bool Orvan_Physics_Broadphase_System::DoesOBBIntersectStaticObjects(const Orvan_OBB&, int) { return false; }
