#include "engine/particles/Orvan_ServerEntity_PFX_Effect.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_PFX_Effect::Orvan_ServerEntity_PFX_Effect(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_PFX_Effect::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerEntity_PFX_Effect", m_uGUID, rxRecord);
}
