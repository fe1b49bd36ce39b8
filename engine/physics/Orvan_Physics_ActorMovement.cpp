// Actor bodies moved through the world by their wanted velocity and their
// jump velocity. Only the entry point the step loop calls so far: actors
// do not move yet.
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Physics_RigidBodyInstance::MoveActor() {}
