#include "engine/entity/Orvan_ClientEntity_ConsoleVar.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_EntityFactoryLog.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// No level entity owns a console variable yet, so there is nothing to hand over.
bool Orvan_ClientEntity_ConsoleVar::TransferConsoleVarToCode(const Orvan_WChar* pszName,
                                                             Orvan_CommandConsole_VarRepository::Var::TYPE eType,
                                                             const Orvan_CommandConsole_VarRepository::Var::Data& xData,
                                                             Orvan_CommandConsole::REMOVE eRemove)
{
    return false;
}

Orvan_ClientEntity_ConsoleVar* Orvan_ClientEntity_ConsoleVar::Create(unsigned int uGUID, Orvan_Chunk_Stream& rxStream)
{
    Orvan_EntityFactoryLog::RecordAndSkip("Orvan_ClientEntity_ConsoleVar::Create", uGUID, rxStream);
    return nullptr;
}
