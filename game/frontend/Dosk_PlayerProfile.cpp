#include "game/frontend/Dosk_PlayerProfile.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_PlayerProfile::SetToDefault(unsigned int, bool) {}
