#include "game/characters/Dosk_ServerEntity_Trune.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

f32 Dosk_ServerEntity_Trune::s_fMobRecruitRadius = 10.0f;
Orvan_Hashed_List<Dosk_ServerEntity_Trune> Dosk_ServerEntity_Trune::s_xList(4);

Dosk_ServerEntity_Trune::Dosk_ServerEntity_Trune(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID), Orvan_ServerEntity_PhysicalObject(uGUID, 0), Dosk_ServerEntity_Player(uGUID, CLASS_TRUNE)
{
    s_xList.Insert(this);
}

Dosk_ServerEntity_Trune::~Dosk_ServerEntity_Trune() { s_xList.Remove(this); }
