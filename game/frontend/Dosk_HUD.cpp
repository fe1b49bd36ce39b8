#include "game/frontend/Dosk_HUD.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "game/frontend/Dosk_Menus.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_HUD::Initialise() { Dosk_Menus::Initialise(); }

void Dosk_HUD::Update() { Dosk_Menus::Update(); }

void Dosk_HUD::Shutdown() { Dosk_Menus::Shutdown(); }
