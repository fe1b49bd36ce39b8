#include "game/core/Dosk_Dynamic_Extents.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

const Orvan_Collision_Object* Dosk_Dynamic_Extents::GetCollisionObject_ExtentsHandler(int, unsigned int, unsigned int)
{
    return nullptr;
}
