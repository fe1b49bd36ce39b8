#include "engine/files/Orvan_FileAccess.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_FileAccess::Initialise() {}

void Orvan_FileAccess::Shutdown() {}
