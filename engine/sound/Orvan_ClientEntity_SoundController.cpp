#include "engine/sound/Orvan_ClientEntity_SoundController.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_SoundController::Orvan_ClientEntity_SoundController()
{
    SetClassification(CLASS_ID);
}

void Orvan_ClientEntity_SoundController::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ClientEntity_SoundController", m_uGUID, rxRecord);
}
