#include "engine/effects/Orvan_GI_Solution.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

f32 Orvan_GI_Solution::s_xSHForCurrentRender[3][4] = {};

void Orvan_GI_Solution::Initialise() {}

void Orvan_GI_Solution::Reset() {}

void Orvan_GI_Solution::Shutdown() {}

int Orvan_Chunk_GI_Solution::Process(int) const
{
    return 0;
}
