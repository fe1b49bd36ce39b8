#include "engine/cutscene/Orvan_Dialogue_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Dialogue_System::HandleMessage(const Orvan_Message*) {}
