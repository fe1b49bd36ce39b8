#include "engine/sound/Orvan_ServerEntity_MetaMusicTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_MetaMusicTrigger::Orvan_ServerEntity_MetaMusicTrigger(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_MetaMusicTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerEntity_MetaMusicTrigger", m_uGUID, rxRecord);
}
