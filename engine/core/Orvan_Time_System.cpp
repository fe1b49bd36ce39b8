#include "engine/core/Orvan_Time_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Time Orvan_Time_System::s_xTime = {};

Orvan_Time* Orvan_Time_System::GetCurrentDateAndTime()
{
    Platform_GetCurrentDateAndTime();
    return &s_xTime;
}
