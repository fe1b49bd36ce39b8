#include "engine/sound/Orvan_StreamingBackgroundSound_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_StreamingBackgroundSound_System::HandleMessage(const Orvan_Message*) {}
