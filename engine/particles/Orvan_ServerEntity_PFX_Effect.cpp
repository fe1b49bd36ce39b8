#include "engine/particles/Orvan_ServerEntity_PFX_Effect.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_PFX_Effect::Orvan_ServerEntity_PFX_Effect(unsigned int uGUID, const char*& rpcBuffer)
    : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerEntity_PFX_Effect", uGUID, rpcBuffer);
}
