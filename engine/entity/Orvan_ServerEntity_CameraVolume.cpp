/*
 * Keeps the active flag of a camera volume and passes each change of it to the client half.
 * HandleMessage filters out requests that would change nothing, and OnActivation and
 * OnDeactivation store the flag and send the message. The volume itself isn't held here, so
 * DescribeRecord has to fetch it from the client half when writing.
 */
#include "engine/entity/Orvan_ServerEntity_CameraVolume.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_ClientEntity_CameraVolume.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_CameraVolume::Orvan_ServerEntity_CameraVolume(unsigned int uGUID)
    : Orvan_ServerEntity_Activatable(uGUID)
{
    SetClassification(CLASS_ID);
    SetNeverUpdates(true);
}

void Orvan_ServerEntity_CameraVolume::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ServerEntity_Activatable::DescribeRecord(rxRecord);
    if (rxRecord.IsReading())
    {
        SetNeverUpdates(true);
        // The block is read into a throwaway object only to move the codec past it.
        Orvan_CameraMultiVolume xDropped;
        xDropped.DescribeBlock(rxRecord);
        return;
    }
    Orvan_ClientEntity_CameraVolume* pxClient = Orvan_ClientEntity_CameraVolume::s_xList.FindLive(m_uGUID);
    if (pxClient)
        pxClient->DescribeVolumeBlock(rxRecord);
    else
        rxRecord.Version(0);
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

// A repeated activation or deactivation is consumed without a second message to the client. The
// filter sits here, so a direct call of OnActivation sends regardless.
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
