#include "engine/render/Orvan_Font_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Font_System::s_bUsePlatformYScaleFactor = true;

void Orvan_Font_System::Initialise() {}

void Orvan_Font_System::Shutdown() {}

int Orvan_Chunk_Font_Kerning::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Font::Process(int) const
{
    return 0;
}
