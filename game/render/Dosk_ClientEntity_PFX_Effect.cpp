#include "game/render/Dosk_ClientEntity_PFX_Effect.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"
#include "engine/files/Orvan_RecordCodec.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_PFX_Effect::Dosk_ClientEntity_PFX_Effect() {}

void Dosk_ClientEntity_PFX_Effect::DescribeRecord(Orvan_RecordCodec& rxRecord)
{
    Orvan_ClientEntity_PFX_Effect::DescribeRecord(rxRecord);
    if (rxRecord.IsReading())
        Orvan_EntityFactoryLog::Record("Dosk_ClientEntity_PFX_Effect", m_uGUID);
}
