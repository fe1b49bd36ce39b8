#include "game/characters/Dosk_ServerEntity_HandOfOshan_SnapToPoint.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Dosk_ServerEntity_HandOfOshan_SnapToPoint* Dosk_ServerEntity_HandOfOshan_SnapToPoint::CreateFromChunkBuffer(
    unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerEntity_HandOfOshan_SnapToPoint::CreateFromChunkBuffer", uGUID,
                                          rxRecord);
    return nullptr;
}
