#include "engine/render/Orvan_TextureAnimation_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_TextureAnimation_System::Initialise() {}

void Orvan_TextureAnimation_System::Reset() {}

void Orvan_TextureAnimation_System::Shutdown() {}

void Orvan_TextureAnimation_System::HandleMessage(const Orvan_Message*) {}

int Orvan_Chunk_TextureAnimation::Process(int) const
{
    return 0;
}
