#include "engine/effects/Orvan_Skybox.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Skybox::ClearSkyboxObjectList() {}

int Orvan_Chunk_SkyBox::Process(int)
{
    return 0;
}
