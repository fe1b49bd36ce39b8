#include "engine/core/Orvan_MemoryManagement_System.h"

Orvan_MemoryManagement_System::Orvan_MemoryManagement_System() {}

void Orvan_MemoryManagement_System::Platform_Initialise() {}

void Orvan_MemoryManagement_System::Platform_Shutdown() {}
