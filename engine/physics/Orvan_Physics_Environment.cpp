#include "engine/physics/Orvan_Physics_Environment.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_Material_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Physics_Environment::Initialise() {}

void Orvan_Physics_Environment::Reset() {}

void Orvan_Physics_Environment::Shutdown() {}

unsigned short Orvan_Physics_Environment::GetFaceFlags(unsigned int) { return 0; }

bool Orvan_Physics_Environment::FindPolyInLOS(const Orvan_LOS_InputData*, Orvan_LOS_OutputData*)
{
    return false;
}

unsigned short Orvan_Physics_Environment::AddMaterialFlags(unsigned short uFlags, int iMaterial)
{
    const unsigned int uMaterial = iMaterial == -1 ? 0 : Orvan_Material_System::GetMaterialFlags(iMaterial);
    if (uMaterial & 0x80000u)
        uFlags |= 0x2;
    if (uMaterial & 0x200000u)
        uFlags |= 0x4;
    if (uMaterial & 0x400000u)
        uFlags |= 0x8;
    return uFlags;
}
