#include "engine/entity/Orvan_ServerEntity_TeleportDestination.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_TeleportDestination* Orvan_ServerEntity_TeleportDestination::Create(unsigned int uGUID)
{
    Orvan_EntityFactoryLog::Record("Orvan_ServerEntity_TeleportDestination::Create", uGUID);
    return nullptr;
}

Orvan_ServerEntity_TeleportDestination::Orvan_ServerEntity_TeleportDestination(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
}
