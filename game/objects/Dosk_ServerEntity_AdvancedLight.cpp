#include "game/objects/Dosk_ServerEntity_AdvancedLight.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerEntity_AdvancedLight* Dosk_ServerEntity_AdvancedLight::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                        Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerEntity_AdvancedLight::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}
