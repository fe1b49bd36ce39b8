#include "engine/platform/Orvan_Wii_ROMFont.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Wii_ROMFont::Initialise() {}
