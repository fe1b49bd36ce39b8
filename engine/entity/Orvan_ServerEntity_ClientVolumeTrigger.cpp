#include "engine/entity/Orvan_ServerEntity_ClientVolumeTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_Network.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_ClientVolumeTrigger::Orvan_ServerEntity_ClientVolumeTrigger(unsigned int uGUID,
                                                                               const char*& rpcBuffer)
    : Orvan_ServerEntity_AdvancedVolumeTrigger(uGUID, rpcBuffer)
{
    SetClassification(CLASS_ID);
    if (m_bPartRead && Orvan_Chunk_Entity::HasBytes(rpcBuffer, 4))
        rpcBuffer += 4;
}

unsigned int Orvan_ServerEntity_ClientVolumeTrigger::GetChunkBufferSize()
{
    return Orvan_ServerEntity_AdvancedVolumeTrigger::GetChunkBufferSize() + 4;
}

void Orvan_ServerEntity_ClientVolumeTrigger::FillInChunkBuffer(char*& rpcBuffer)
{
    Orvan_ServerEntity_AdvancedVolumeTrigger::FillInChunkBuffer(rpcBuffer);
    for (int i = 0; i < 4; ++i)
        *rpcBuffer++ = 0;
}

void Orvan_ServerEntity_ClientVolumeTrigger::Relay(u16 uType) const
{
    Orvan_Message* pxMessage = Orvan_Network::CreateMessage(uType, 0, m_uClassification, nullptr);
    if (!pxMessage)
        return;
    pxMessage->uDestination = Orvan_Message::TO_SENDERS_CLIENT;
    pxMessage->uSender = m_uGUID;
    Orvan_Network::Send(pxMessage, true, true);
}

void Orvan_ServerEntity_ClientVolumeTrigger::OnActivation() { Relay(MSG_ACTIVATE); }

void Orvan_ServerEntity_ClientVolumeTrigger::OnDeactivation() { Relay(MSG_DEACTIVATE); }
