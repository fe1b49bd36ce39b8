#include "game/characters/Dosk_ClientEntity_PimmRing.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ClientEntity_PimmRing* Dosk_ClientEntity_PimmRing::CreateFromChunkBuffer(unsigned int uGUID,
                                                                              Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ClientEntity_PimmRing::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}
