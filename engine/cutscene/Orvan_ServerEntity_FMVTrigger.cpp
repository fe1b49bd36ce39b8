#include "engine/cutscene/Orvan_ServerEntity_FMVTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_FMVTrigger::Orvan_ServerEntity_FMVTrigger(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_FMVTrigger::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerEntity_FMVTrigger", m_uGUID, rxRecord);
}
