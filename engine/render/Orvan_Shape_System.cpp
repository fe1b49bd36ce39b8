#include "engine/render/Orvan_Shape_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Shape_System::Initialise() {}

void Orvan_Shape_System::Reset() {}

void Orvan_Shape_System::Shutdown() {}

int Orvan_Chunk_ShapeData::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Shape::Process(int) const
{
    return 0;
}
