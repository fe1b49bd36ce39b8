#include "engine/sound/Orvan_Sound_Event_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Sound_Event_Handler Orvan_Sound_Event_System::s_xEventStorage;
