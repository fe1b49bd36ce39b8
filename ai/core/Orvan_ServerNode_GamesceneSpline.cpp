/*
 * Answers a spline entry in the level data without making an object: the GUID and the record go to
 * RecordAndSkip, and the result is null.
 */
#include "ai/core/Orvan_ServerNode_GamesceneSpline.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerNode_GamesceneSpline* Orvan_ServerNode_GamesceneSpline::CreateFromChunkBuffer(unsigned int uGUID,
                                                                                          Orvan_RecordCodec& rxRecord)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerNode_GamesceneSpline::CreateFromChunkBuffer", uGUID, rxRecord);
    return nullptr;
}
