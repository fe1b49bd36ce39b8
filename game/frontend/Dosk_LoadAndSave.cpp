#include "game/frontend/Dosk_LoadAndSave.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Dosk_LoadAndSave::s_bIsLoadingSavedCheckpoint = false;

void Dosk_LoadAndSave::Initialise() {}

void Dosk_LoadAndSave::Shutdown() {}

bool Dosk_LoadAndSave::IsBusy() { return false; }
