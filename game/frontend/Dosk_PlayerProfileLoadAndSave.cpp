#include "game/frontend/Dosk_PlayerProfileLoadAndSave.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Dosk_PlayerProfileLoadAndSave::s_eResult = 0;
