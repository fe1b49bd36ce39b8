#include "engine/entity/Orvan_ClientEntity_StartPoint.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ClientEntity_StartPoint* Orvan_ClientEntity_StartPoint::Create(unsigned int uGUID, Orvan_Chunk_Stream& rxStream)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ClientEntity_StartPoint::Create", uGUID, rxStream);
    return nullptr;
}
