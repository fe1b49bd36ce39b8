#include "engine/physics/Orvan_Dynamic_Extents.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Dynamic_Extents::ExtentsHandler Orvan_Dynamic_Extents::s_pfnExtentsHandler = nullptr;
