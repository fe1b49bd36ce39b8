/*
 * Holds the game's attraction hook, null at start, so a caller must test it first.
 */
#include "engine/entity/Orvan_ServerNode_GamesceneAttractor.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool (*Orvan_ServerNode_GamesceneAttractor::s_pfnProjectAttractServerEntity)(
    unsigned int, const Orvan_ServerNode_GamesceneAttractor*) = nullptr;
