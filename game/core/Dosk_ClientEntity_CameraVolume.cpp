#include "game/core/Dosk_ClientEntity_CameraVolume.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_CameraVolume::Dosk_ClientEntity_CameraVolume(unsigned int uGUID) : Orvan_Entity_Client(uGUID)
{
    SetClassification(CLASS_ID);
}

void Dosk_ClientEntity_CameraVolume::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ClientEntity_CameraVolume", m_uGUID, rxRecord);
}
