#include "engine/particles/Orvan_ClientEntity_PFX_Effect.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_PFX_Effect::Orvan_ClientEntity_PFX_Effect(const char*& rpcBuffer)
{
    SetClassification(CLASS_ID);
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ClientEntity_PFX_Effect", m_uGUID, rpcBuffer);
}
