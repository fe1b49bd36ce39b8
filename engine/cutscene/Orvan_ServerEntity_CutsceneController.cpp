#include "engine/cutscene/Orvan_ServerEntity_CutsceneController.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_CutsceneController::Orvan_ServerEntity_CutsceneController(unsigned int uGUID, const char*& rpcBuffer)
    : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerEntity_CutsceneController", uGUID, rpcBuffer);
}
