#include "engine/physics/Orvan_Physics_Object.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Physics_Object::DefaultFlagsCallback Orvan_Physics_Object::s_pfnDefaultFlagsOfPolysToIgnore = nullptr;
