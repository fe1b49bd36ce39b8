/*
 * Takes a material's game type from its project flags by keeping the low byte: flags of 0x1203
 * give 3.
 */
#include "game/render/Dosk_Material_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_Material_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

unsigned int Dosk_Material_System::GetMaterialTypeFromMaterialID(short sMaterial)
{
    return Orvan_Material_System::GetProjectFlags(static_cast<int>(sMaterial)) & 0xFFu;
}
