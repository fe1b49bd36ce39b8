#include "game/frontend/Dosk_StaticMessage_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_StaticMessage_System::MessageFilterCallback(const Orvan_StaticMessage*) { return true; }
