#include "game/frontend/Dosk_Score_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_Score_System::AddConsoleVars() {}
