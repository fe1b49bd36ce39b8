/*
 * Defines the limit on remotes, which starts at four.
 */
#include "engine/platform/Orvan_Wii_Input.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Orvan_Wii_Input::s_uMaxAllowedControllers = 4;
