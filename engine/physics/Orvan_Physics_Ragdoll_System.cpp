#include "engine/physics/Orvan_Physics_Ragdoll_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Physics_Ragdoll_System::Initialise() {}

void Orvan_Physics_Ragdoll_System::Reset() {}

void Orvan_Physics_Ragdoll_System::Shutdown() {}

void Orvan_Physics_Ragdoll_System::Update() {}
