#include "game/render/Dosk_SpecialFX.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Dosk_SpecialFX::s_uTranslucentPass = 0;
u32 Dosk_SpecialFX::s_uDynamicIDCounter = 1;

u32 Dosk_SpecialFX::GetUniqueLineIDForPFX()
{
    const u32 c = s_uDynamicIDCounter;
    if (++s_uDynamicIDCounter > 255)
        s_uDynamicIDCounter = 1;
    return (c << 8) | 1u;
}
