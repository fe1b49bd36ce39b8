#include "engine/physics/Orvan_Physics_ForceField.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Physics_ForceField::UpdateAll() {}

void Orvan_Physics_ForceField::ResetAll() {}
