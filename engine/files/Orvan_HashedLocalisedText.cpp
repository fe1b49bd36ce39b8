#include "engine/files/Orvan_HashedLocalisedText.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_HashedLocalisedText::Initialise() {}

void Orvan_HashedLocalisedText::Shutdown() {}

int Orvan_Chunk_HashedLocalisedText::Process(int) const
{
    return 0;
}
