#include "engine/entity/Orvan_ClientEntity_AdvancedVolumeTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_AdvancedVolumeTrigger::Orvan_ClientEntity_AdvancedVolumeTrigger(unsigned int uGUID,
                                                                                   const char*& rpcBuffer)
    : Orvan_ClientEntity_Trigger(uGUID, rpcBuffer)
{
    if (m_bPartRead)
        m_bPartRead = m_xVolume.ReadBlock(rpcBuffer, uGUID, false);
}

void Orvan_ClientEntity_AdvancedVolumeTrigger::OnUnTrigger()
{
    Orvan_ClientEntity_Trigger::OnUnTrigger();
    if ((m_xVolume.m_uSettings & Orvan_VolumeTriggerData::SETTING_DEACTIVATE_ON_UNTRIGGER) && m_bActive)
    {
        OnDeactivation();
        m_bActive = false;
    }
}
