#include "game/npc/Dosk_ServerActor_StubbornApe.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerActor_StubbornApe* Dosk_ServerActor_StubbornApe::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                  Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerActor_StubbornApe::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}
