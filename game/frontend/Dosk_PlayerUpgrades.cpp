#include "game/frontend/Dosk_PlayerUpgrades.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_PlayerUpgrades::Initialise() {}

u32 Dosk_PlayerUpgrades::s_uFlags = 0;
u32 Dosk_PlayerUpgrades::s_uTruneMobLevel = 1;
u32 Dosk_PlayerUpgrades::s_uPimmSlingshotLevel = 1;
u32 Dosk_PlayerUpgrades::s_uPimmGlideLevel = 1;
u32 Dosk_PlayerUpgrades::s_uYelaSaxaphoneStunLevel = 1;
