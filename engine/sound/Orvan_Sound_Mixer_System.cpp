#include "engine/sound/Orvan_Sound_Mixer_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

int Orvan_Sound_Mixer_System::SetPreset(unsigned int, float) { return 0; }
