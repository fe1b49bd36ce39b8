#include "engine/entity/Orvan_ServerEntity_AttractorController.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_AttractorController* Orvan_ServerEntity_AttractorController::Create(unsigned int uGUID,
                                                                                       Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerEntity_AttractorController::Create", uGUID, rxRecord);
    return nullptr;
}
