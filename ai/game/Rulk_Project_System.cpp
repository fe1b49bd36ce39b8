/*
 * Holds one static memory-management object, constructed during static initialisation, and nothing
 * else.
 */
#include "ai/game/Rulk_Project_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;
