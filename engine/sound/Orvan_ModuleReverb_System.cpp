#include "engine/sound/Orvan_ModuleReverb_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

const i32* Orvan_ModuleReverb_System::GetReverbSettings(const Orvan_Vector_3* pxPosition)
{
    static const i32 s_iDefault = 0;
    return pxPosition ? &s_iDefault : nullptr;
}

void Orvan_ModuleReverb_System::Initialise() {}

void Orvan_ModuleReverb_System::Reset() {}

void Orvan_ModuleReverb_System::Shutdown() {}

int Orvan_Chunk_ModuleReverb::Process(int) const
{
    return 0;
}
