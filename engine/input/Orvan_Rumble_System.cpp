#include "engine/input/Orvan_Rumble_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Rumble_System::s_bIsInitialised = false;
bool Orvan_Rumble_System::s_bPaused = false;
bool (*Orvan_Rumble_System::s_pfnProjectIsRumbleActive)(unsigned int) = nullptr;
bool (*Orvan_Rumble_System::s_pfnProjectGetRumblerPosition)(unsigned int, Orvan_Vector_3&) = nullptr;

void Orvan_Rumble_System::Update() {}
