// A body's contacts with the static world, found and resolved. Only the
// entry points the step loop and the integration call so far: no contact
// is found yet.
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/physics/Orvan_Physics_RigidBodyInstance.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Physics_RigidBodyInstance::TestForNewContacts() {}

void Orvan_Physics_RigidBodyInstance::CalculateCollisionResponses(const Orvan_Physics_ContactCluster*, bool) {}
