#include "game/frontend/Dosk_Player_HUD.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Dosk_Player_HUD::s_uTriggerGUID = 0;
bool Dosk_Player_HUD::s_bShowNoSwitchIcon = false;
i32 Dosk_Player_HUD::s_eCounterType = 0;
