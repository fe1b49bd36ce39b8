#include "ai/core/Orvan_AI_Navigation_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_AI_Navigation_System::Initialise() {}

void Orvan_AI_Navigation_System::Reset() {}

void Orvan_AI_Navigation_System::Shutdown() {}
