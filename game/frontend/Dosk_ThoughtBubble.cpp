#include "game/frontend/Dosk_ThoughtBubble.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_ThoughtBubble::SetupStatics() {}
