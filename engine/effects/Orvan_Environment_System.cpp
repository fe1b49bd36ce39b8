#include "engine/effects/Orvan_Environment_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Environment_System::Initialise() {}

void Orvan_Environment_System::Reset() {}

void Orvan_Environment_System::Shutdown() {}
