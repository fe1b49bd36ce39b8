#include "game/npc/Dosk_ServerActor_Hollack.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerActor_Hollack* Dosk_ServerActor_Hollack::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerActor_Hollack::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}
