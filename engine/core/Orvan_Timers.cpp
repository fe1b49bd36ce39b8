#include "engine/core/Orvan_Timers.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Timers::Initialise() {}

void Orvan_Timers::Reset() {}

void Orvan_Timers::Shutdown() {}
