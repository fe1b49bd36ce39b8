/*
 * Holds the storage of the actor list, one instance shared by all users.
 */
#include "engine/entity/Orvan_ServerEntity_Actor.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Hashed_List<Orvan_ServerEntity_Actor> Orvan_ServerEntity_Actor::s_xList(4);
