// The game's creation of client halves from messages. The game has not
// claimed any type yet: the engine's own table runs.
#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/entity/Orvan_Entity_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Entity_System::Project_ClientCreateEntity(const Orvan_Message*) { return false; }
