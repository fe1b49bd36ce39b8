#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/core/Orvan_Time_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Time_System::Platform_GetCurrentDateAndTime() {}
