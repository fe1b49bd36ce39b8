#include "engine/entity/Orvan_Attractor_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Attractor_System* Orvan_Attractor_System::s_pxInstance = nullptr;

void Orvan_Attractor_System::Initialise() {}

void Orvan_Attractor_System::Reset() {}

void Orvan_Attractor_System::Shutdown() {}

void Orvan_Attractor_System::HandleMessage(const Orvan_Message*) {}

void Orvan_Attractor_System::CollectAttractors(const Orvan_Bounding_Box&,
                                               void (*)(void*, const Orvan_Attractor_Compiled*), void*)
{
}

int Orvan_Chunk_Attractors::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Attractors_InGame::Create(Orvan_ProtoSaveBlock*) { return 0; }

int Orvan_Chunk_Attractors_InGame::Process(const char*) const { return 0; }
