#include "engine/input/Orvan_ControlManager.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_ControlManager::Initialise() {}

void Orvan_ControlManager::Reset() {}

void Orvan_ControlManager::Shutdown() {}
