#include "engine/entity/Orvan_ServerEntity_ClientVolumeTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"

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

void Orvan_ServerEntity_ClientVolumeTrigger::OnActivation() { SendToClient(MSG_ACTIVATE, false); }

void Orvan_ServerEntity_ClientVolumeTrigger::OnDeactivation() { SendToClient(MSG_DEACTIVATE, false); }
