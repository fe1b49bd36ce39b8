#include "engine/effects/Orvan_Environment_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Environment* Orvan_Environment_System::s_pxCurrentEnvironment = nullptr;

Orvan_Environment::~Orvan_Environment()
{
    delete[] m_pxModules;
    delete[] m_pxStartPositions;
}

void Orvan_Environment_System::Initialise() { s_pxCurrentEnvironment = nullptr; }

void Orvan_Environment_System::Reset() { s_pxCurrentEnvironment = nullptr; }

void Orvan_Environment_System::Shutdown() { s_pxCurrentEnvironment = nullptr; }

int Orvan_Chunk_Fog::Process(int) const
{
    return 0;
}

int Orvan_Chunk_RenderSettings::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Environment_ModuleList::Process(int)
{
    return 0;
}
