#include "game/characters/Dosk_ServerEntity_HandOfOshan_SnapToPoint.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_HandOfOshan_SnapToPoint> Dosk_ServerEntity_HandOfOshan_SnapToPoint::s_xList(4);

Dosk_ServerEntity_HandOfOshan_SnapToPoint::Dosk_ServerEntity_HandOfOshan_SnapToPoint(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID)
{
    s_xList.Insert(this);
}

Dosk_ServerEntity_HandOfOshan_SnapToPoint::~Dosk_ServerEntity_HandOfOshan_SnapToPoint() { s_xList.Remove(this); }

Dosk_ServerEntity_HandOfOshan_SnapToPoint* Dosk_ServerEntity_HandOfOshan_SnapToPoint::CreateFromChunkBuffer(
    unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerEntity_HandOfOshan_SnapToPoint::CreateFromChunkBuffer", uGUID,
                                          rxRecord);
    return nullptr;
}
