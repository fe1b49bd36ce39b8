#include "engine/entity/Orvan_ClientEntity_ClientVolumeTrigger.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_ClientVolumeTrigger::Orvan_ClientEntity_ClientVolumeTrigger(unsigned int uGUID,
                                                                               const char*& rpcBuffer)
    : Orvan_Entity_Client(uGUID)
{
    SetClassification(CLASS_ID);
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ClientEntity_ClientVolumeTrigger", uGUID, rpcBuffer);
}
