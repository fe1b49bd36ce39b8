/*
 * Triggers on the client when an active camera is inside the volume. IsVolumeOccupied supplies the
 * answer that the inherited edge tests work from, and Update adds a release for a trigger that was
 * switched off while triggered.
 */
#include "engine/entity/Orvan_ClientEntity_ClientVolumeTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_ServerEntity_ClientVolumeTrigger.h"
#include "engine/files/Orvan_RecordCodec.h"
#include "engine/render/Orvan_Camera.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_ClientVolumeTrigger::Orvan_ClientEntity_ClientVolumeTrigger(unsigned int uGUID)
    : Orvan_ClientEntity_AdvancedVolumeTrigger(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ClientEntity_ClientVolumeTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ClientEntity_AdvancedVolumeTrigger::DescribeRecord(rxRecord);
    Orvan_ServerEntity_ClientVolumeTrigger::DescribeUnreadWord(rxRecord);
}

bool Orvan_ClientEntity_ClientVolumeTrigger::IsVolumeOccupied()
{
    for (int i = 0; i < Orvan_Camera::s_iNumberOfCameras; ++i)
    {
        // The camera queries are static and answer for the selected index, so the selection must
        // come before them.
        Orvan_Camera::SetCameraIndex(i);
        if (Orvan_Camera::IsCameraActive() && Contains(Orvan_Camera::GetPosition()))
            return true;
    }
    return false;
}

void Orvan_ClientEntity_ClientVolumeTrigger::Update()
{
    Orvan_ClientEntity_Trigger::Update();
    if ((m_xVolume.m_uSettings & Orvan_VolumeTriggerData::SETTING_TRIGGERED) && !m_bActive)
    {
        // Cleared before the call so that the release happens once; with m_bActive already false,
        // OnUnTrigger skips its deactivation step.
        m_xVolume.m_uSettings &= ~Orvan_VolumeTriggerData::SETTING_TRIGGERED;
        OnUnTrigger();
    }
}
