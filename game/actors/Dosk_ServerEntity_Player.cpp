#include "game/actors/Dosk_ServerEntity_Player.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Dosk_ServerEntity_Player::s_uPlayer0LastCharacterType = 0;
u32 Dosk_ServerEntity_Player::s_uPlayer1LastCharacterType = 0;
