#include "engine/render/Orvan_Render.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Render::Initialise() {}

void Orvan_Render::Reset() {}

void Orvan_Render::EarlyShutdown() {}

void Orvan_Render::LateShutdown() {}
