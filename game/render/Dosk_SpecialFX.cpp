#include "game/render/Dosk_SpecialFX.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

u32 Dosk_SpecialFX::s_uTranslucentPass = 0;
