#include "engine/entity/Orvan_ServerEntity_LookAtTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_LookAtTrigger::Orvan_ServerEntity_LookAtTrigger(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_LookAtTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerEntity_LookAtTrigger", m_uGUID, rxRecord);
}
