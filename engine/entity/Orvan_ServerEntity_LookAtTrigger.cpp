#include "engine/entity/Orvan_ServerEntity_LookAtTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_LookAtTrigger::Orvan_ServerEntity_LookAtTrigger(unsigned int uGUID, const char*& rpcBuffer)
    : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerEntity_LookAtTrigger", uGUID, rpcBuffer);
}
