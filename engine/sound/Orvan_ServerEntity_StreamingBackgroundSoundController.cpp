#include "engine/sound/Orvan_ServerEntity_StreamingBackgroundSoundController.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_StreamingBackgroundSoundController* Orvan_ServerEntity_StreamingBackgroundSoundController::Create(
    unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerEntity_StreamingBackgroundSoundController::Create", uGUID,
                                          rxRecord);
    return nullptr;
}
