#include "engine/input/Orvan_Rumble_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Rumble_System::s_bIsInitialised = false;
bool Orvan_Rumble_System::s_bPaused = false;

void Orvan_Rumble_System::Update() {}
