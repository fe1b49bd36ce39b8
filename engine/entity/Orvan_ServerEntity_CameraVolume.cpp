#include "engine/entity/Orvan_ServerEntity_CameraVolume.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Chunk_Entity.h"
#include "engine/entity/Orvan_ClientEntity_CameraVolume.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_CameraVolume::Orvan_ServerEntity_CameraVolume(unsigned int uGUID)
    : Orvan_ServerEntity_Activatable(uGUID)
{
    SetClassification(CLASS_ID);
    SetNeverUpdates(true);
}

void Orvan_ServerEntity_CameraVolume::InitialiseFromChunkBuffer(const char*& rpcBuffer)
{
    m_bPartRead = ParseChunkBuffer(rpcBuffer, &m_bActive, this);
    SetNeverUpdates(true);
    if (m_bPartRead && !Orvan_CameraMultiVolume::SkipChunk(rpcBuffer))
    {
        Orvan_Chunk_Entity::RefuseRecord(m_uGUID, "camera volume block overruns its record");
        m_bPartRead = false;
    }
}

unsigned int Orvan_ServerEntity_CameraVolume::GetChunkBufferSize()
{
    const Orvan_ClientEntity_CameraVolume* pxClient = Orvan_ClientEntity_CameraVolume::s_xList.FindLive(m_uGUID);
    return Orvan_ServerEntity_Activatable::GetChunkBufferSize() +
           (pxClient ? pxClient->GetMultiVolume().GetChunkBufferSize() : Orvan_CameraMultiVolume::GetChunkBufferSize_V0());
}

void Orvan_ServerEntity_CameraVolume::FillInChunkBuffer(char*& rpcBuffer)
{
    Orvan_ServerEntity_Activatable::FillInChunkBuffer(rpcBuffer);
    const Orvan_ClientEntity_CameraVolume* pxClient = Orvan_ClientEntity_CameraVolume::s_xList.FindLive(m_uGUID);
    if (pxClient)
        pxClient->GetMultiVolume().FillInChunkBuffer(rpcBuffer);
    else
        Orvan_CameraMultiVolume::FillInChunkBuffer_V0(rpcBuffer);
}

void Orvan_ServerEntity_CameraVolume::OnActivation()
{
    m_bActive = true;
    SendToClient(MSG_ACTIVATE, true);
}

void Orvan_ServerEntity_CameraVolume::OnDeactivation()
{
    m_bActive = false;
    SendToClient(MSG_DEACTIVATE, true);
}

bool Orvan_ServerEntity_CameraVolume::HandleMessage(const Orvan_Message* pxMessage)
{
    if (!pxMessage)
        return false;
    if (IsDestroyed())
        return true;
    if (pxMessage->uType == MSG_ACTIVATE)
    {
        if (!m_bActive)
            OnActivation();
        return true;
    }
    if (pxMessage->uType == MSG_DEACTIVATE)
    {
        if (m_bActive)
            OnDeactivation();
        return true;
    }
    return false;
}
