#include "engine/entity/Orvan_Teleport_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Teleport_System::Initialise() {}

void Orvan_Teleport_System::Reset() {}

void Orvan_Teleport_System::Shutdown() {}
