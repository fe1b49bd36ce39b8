#include "engine/entity/Orvan_ServerEntity_Teleporter.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_Teleporter* Orvan_ServerEntity_Teleporter::Create(unsigned int uGUID)
{
    Orvan_EntityFactoryLog::Record("Orvan_ServerEntity_Teleporter::Create", uGUID);
    return nullptr;
}

Orvan_ServerEntity_Teleporter::Orvan_ServerEntity_Teleporter(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
}
