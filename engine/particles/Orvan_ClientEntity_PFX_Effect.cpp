#include "engine/particles/Orvan_ClientEntity_PFX_Effect.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_PFX_Effect::Orvan_ClientEntity_PFX_Effect()
{
    SetClassification(CLASS_ID);
}

void Orvan_ClientEntity_PFX_Effect::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ClientEntity_PFX_Effect", m_uGUID, rxRecord);
}
