/*
 * Returns one fixed 16-bit mask with bits 2, 8, 13 and 14 set.
 */
#include "game/core/Dosk_Physics.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

unsigned short Dosk_Physics::GetDefaultFlagsOfPolysToIgnore() { return 0x6104; }
