#include "engine/entity/Orvan_ServerEntity_ConsoleVar.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ServerEntity_ConsoleVar::Orvan_ServerEntity_ConsoleVar(unsigned int uGUID) : Orvan_Entity_Server(uGUID)
{
    SetClassification(CLASS_ID);
}

void Orvan_ServerEntity_ConsoleVar::ReadFromChunkStream(Orvan_Chunk_Stream& rxStream)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ServerEntity_ConsoleVar::ReadFromChunkStream", m_uGUID, rxStream);
}
