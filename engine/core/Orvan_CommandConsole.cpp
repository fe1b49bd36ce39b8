#include "engine/core/Orvan_CommandConsole.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_CommandConsole::EarlyInitialise() {}

void Orvan_CommandConsole::LateInitialise() {}

void Orvan_CommandConsole::Reset() {}

void Orvan_CommandConsole::Shutdown() {}
