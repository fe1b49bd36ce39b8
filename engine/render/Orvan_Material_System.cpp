#include "engine/render/Orvan_Material_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Material_System::Initialise() {}

void Orvan_Material_System::Reset() {}

void Orvan_Material_System::Shutdown() {}

int Orvan_Chunk_Material::Process(int) const
{
    return 0;
}

int Orvan_Chunk_MaterialNames::Process(int) const
{
    return 0;
}

int Orvan_Material_System::ConvertIndex(int)
{
    return -1;
}

unsigned int Orvan_Material_System::GetMaterialFlags(int)
{
    return 0;
}
