#include "game/actors/Dosk_Player.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/input/Orvan_Rumble_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

#include <vector>

Orvan_Hashed_List<Dosk_Player> Dosk_Player::s_xList(4);

Dosk_Player::Dosk_Player(unsigned int uGUID) : Orvan_Entity_Player(uGUID, false) { s_xList.Insert(this); }

Dosk_Player::~Dosk_Player()
{
    if (m_bRumbleUser)
        Orvan_Rumble_System::RemovePlayer(int(m_uLocalPlayerIndex));
    s_xList.Remove(this);
}

void Dosk_Player::SetLocalPlayerIndex(unsigned int uIndex)
{
    m_uLocalPlayerIndex = uIndex;
    m_bRumbleUser = true;
    Orvan_Rumble_System::AddPlayer(int(uIndex), GetGUID());
}

void Dosk_Player::DeleteAll()
{
    std::vector<Dosk_Player*> apxPlayers;
    s_xList.ForEach([&](Dosk_Player* p) { apxPlayers.push_back(p); });
    for (Dosk_Player* p : apxPlayers)
        delete p;
}
