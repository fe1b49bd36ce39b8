#include "engine/sound/Orvan_Sound_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Sound_System::Initialise() {}

void Orvan_Sound_System::Reset() {}

void Orvan_Sound_System::Shutdown() {}
