#include "engine/files/Orvan_LocalisedText.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_LocalisedText::Shutdown() {}

int Orvan_Chunk_LocalText::Process(int) const
{
    return 0;
}

int Orvan_Chunk_LocalText_Page::Process(int) const
{
    return 0;
}
