#include "engine/entity/Orvan_ServerEntity_PhysicalObject.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_PhysicalObject> Orvan_ServerEntity_PhysicalObject::s_xList(32);

Orvan_ServerEntity_PhysicalObject::Orvan_ServerEntity_PhysicalObject(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    s_xList.Insert(this);
}

Orvan_ServerEntity_PhysicalObject::~Orvan_ServerEntity_PhysicalObject() { s_xList.Remove(this); }
