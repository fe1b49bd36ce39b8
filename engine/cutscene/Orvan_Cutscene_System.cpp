#include "engine/cutscene/Orvan_Cutscene_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Cutscene_System::Initialise() {}

void Orvan_Cutscene_System::Reset() {}

void Orvan_Cutscene_System::Shutdown() {}
