#include "engine/sound/Orvan_ShapeSound_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_ShapeSound_Handler Orvan_ShapeSound_System::s_xHandler;

void Orvan_ShapeSound_System::Initialise() {}

void Orvan_ShapeSound_System::Reset() {}

void Orvan_ShapeSound_System::Shutdown() {}

int Orvan_Chunk_ShapeSound::Process(int) const
{
    return 0;
}
