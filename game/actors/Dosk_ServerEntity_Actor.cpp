#include "game/actors/Dosk_ServerEntity_Actor.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Dosk_ServerEntity_Actor> Dosk_ServerEntity_Actor::s_xList(32);

Dosk_ServerEntity_Actor::Dosk_ServerEntity_Actor(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_PhysicalObject(uGUID)
{
    s_xList.Insert(this);
}

Dosk_ServerEntity_Actor::~Dosk_ServerEntity_Actor() { s_xList.Remove(this); }

Dosk_ServerEntity_Actor* Dosk_ServerEntity_Actor::CreateFromChunkBuffer(unsigned int uGUID, Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Dosk_ServerEntity_Actor::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}

Dosk_ServerEntity_Actor* Dosk_ServerEntity_Actor::FindEntity(unsigned int uGUID)
{
    return uGUID == NO_PARENT ? nullptr : s_xList.FindLive(uGUID);
}
