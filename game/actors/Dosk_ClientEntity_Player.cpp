#include "game/actors/Dosk_ClientEntity_Player.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ClientEntity_Player> Dosk_ClientEntity_Player::s_xList(4);
