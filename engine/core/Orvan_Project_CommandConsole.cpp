// The game's hooks into the command console.
#include "engine/core/Orvan_CommandConsole.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

// This game restricts nothing.
bool Orvan_CommandConsole::Project_CheckRestrictions(unsigned int uFlags, bool bIsCommand) { return true; }
