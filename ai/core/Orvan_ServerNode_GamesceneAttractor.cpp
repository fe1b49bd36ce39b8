/*
 * Sets up the attractor entity with its class id and holds the project's attraction hook. The
 * level-data factory makes no object: it passes the GUID and the record to RecordAndSkip and
 * returns null.
 */
#include "ai/core/Orvan_ServerNode_GamesceneAttractor.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// Null until something assigns it, so it needs a test before a call.
bool (*Orvan_ServerNode_GamesceneAttractor::s_pfnProjectAttractServerEntity)(
    unsigned int, const Orvan_ServerNode_GamesceneAttractor*) = nullptr;

Orvan_ServerNode_GamesceneAttractor::Orvan_ServerNode_GamesceneAttractor(unsigned int uGUID)
    : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
}

Orvan_ServerNode_GamesceneAttractor* Orvan_ServerNode_GamesceneAttractor::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                                Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerNode_GamesceneAttractor::CreateFromChunkBuffer", uGUID,
                                          rxRecord);
    return nullptr;
}
