#include "game/frontend/Dosk_Menus.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_Menus::s_bDevMode = false;

const char* Dosk_Menus::GetLevelToGotoNext(const char*) { return "envs\\Frontend"; }


