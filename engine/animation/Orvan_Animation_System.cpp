#include "engine/animation/Orvan_Animation_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Animation_System::Initialise() {}

void Orvan_Animation_System::Reset() {}

void Orvan_Animation_System::Shutdown() {}
