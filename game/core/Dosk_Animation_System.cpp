/*
 * Points two engine hooks at static functions: one allocates a plain skin, giving null when memory
 * runs out, and the other ignores the hash it is handed and answers with state 0.
 */
#include "game/core/Dosk_Animation_System.h"

#include "engine/animation/Orvan_AnimTable.h"
#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/animation/Orvan_Hierarchy_System.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Dosk_Animation_System::InstallHooks()
{
    Orvan_Hierarchy_System::s_pfnProjectAllocateSkin = AllocateSkin;
    Orvan_AnimTable_System::s_pfnProjectConvertHashToAnimState = ConvertHashToAnimState;
}

Orvan_Hierarchy_Skin* Dosk_Animation_System::AllocateSkin()
{
    return new (std::nothrow) Orvan_Hierarchy_Skin;
}

int Dosk_Animation_System::ConvertHashToAnimState(unsigned int)
{
    return 0;
}
