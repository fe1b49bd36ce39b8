#pragma once
// Console variables owned by level entities. Only the hand-over to code
// exists so far.
#include "engine/core/Orvan_CommandConsole_VarRepository.h"

class Orvan_Chunk_Stream;

class Orvan_ClientEntity_ConsoleVar
{
public:
    // From a level's entity chunk. Not built yet: records the call, skips
    // the entity's part and makes nothing.
    static Orvan_ClientEntity_ConsoleVar* Create(unsigned int uGUID, Orvan_Chunk_Stream& rxStream);

    // Offered a code registration of a name that already exists: true when a
    // level entity's variable of that name now takes the caller's storage.
    static bool TransferConsoleVarToCode(const Orvan_WChar* pszName, Orvan_CommandConsole_VarRepository::Var::TYPE eType,
                                         const Orvan_CommandConsole_VarRepository::Var::Data& xData,
                                         Orvan_CommandConsole::REMOVE eRemove);
};
