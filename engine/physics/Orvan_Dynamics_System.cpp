#include "engine/physics/Orvan_Dynamics_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Dynamics_System::Initialise() {}

void Orvan_Dynamics_System::Reset() {}

void Orvan_Dynamics_System::Shutdown() {}
