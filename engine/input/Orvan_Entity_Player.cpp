/*
 * Gives each player a GUID, keeps it in a shared list for its lifetime and can announce it to the
 * server.
 */
#include "engine/input/Orvan_Entity_Player.h"

#include "engine/core/Orvan_Endian.h"
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Network.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_Entity_Player> Orvan_Entity_Player::s_xList(4);

Orvan_Entity_Player::Orvan_Entity_Player(unsigned int uGUID, bool bSendConnected)
{
    // Orvan_Entity is a virtual base and this class is abstract, so the concrete class constructs
    // the base; the GUID is assigned here, before the message that carries it.
    m_uGUID = uGUID == NO_GUID ? Orvan_Network::GetNewClientGuid(0) : uGUID;
    s_xList.Insert(this);
    if (bSendConnected)
        SendPlayerConnectedMsg();
}

Orvan_Entity_Player::~Orvan_Entity_Player() { s_xList.Remove(this); }

void Orvan_Entity_Player::SendPlayerConnectedMsg() const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(MSG_PLAYER_CONNECTED, 4, 0, nullptr);
    if (!pxMessage)
        return;
    Orvan_BE_WriteU32(pxMessage->pData, m_uGUID);
    pxMessage->uDestination = Orvan_Message::TO_SERVER;
    pxMessage->UseGuaranteedDelivery();
    Orvan_Network::Send(pxMessage, true, true);
}
