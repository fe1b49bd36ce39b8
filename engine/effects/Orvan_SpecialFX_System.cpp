#include "engine/effects/Orvan_SpecialFX_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_TextureAnimation_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_SpecialFX_System::Initialise() {}

void Orvan_SpecialFX_System::Update() { Orvan_TextureAnimation_System::s_xHandler.Update(); }

void Orvan_SpecialFX_System::Reset() {}

void Orvan_SpecialFX_System::Shutdown() {}

int Orvan_Chunk_WeatherSystem::Process(int) const
{
    return 0;
}
