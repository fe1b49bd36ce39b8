#include "game/frontend/Dosk_PlayerUpgrades.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_PlayerUpgrades::Initialise() {}
