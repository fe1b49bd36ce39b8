#include "engine/entity/Orvan_ClassifiedList_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_ClassifiedList_System::Initialise() {}

void Orvan_ClassifiedList_System::Shutdown() {}
