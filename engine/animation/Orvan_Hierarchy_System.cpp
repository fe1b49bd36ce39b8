#include "engine/animation/Orvan_Hierarchy_System.h"

#include "engine/animation/Orvan_Hierarchy_Skin.h"
#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

bool Orvan_Hierarchy_System::s_bBonesInWorldspace = false;

static Orvan_Hierarchy_Skin* AllocatePlainSkin()
{
    return new (std::nothrow) Orvan_Hierarchy_Skin;
}

Orvan_Hierarchy_Skin* (*Orvan_Hierarchy_System::s_pfnProjectAllocateSkin)() = AllocatePlainSkin;

Orvan_Hierarchy_Skin* Orvan_Hierarchy_System::Project_AllocateSkin()
{
    return s_pfnProjectAllocateSkin ? s_pfnProjectAllocateSkin() : AllocatePlainSkin();
}

bool Orvan_Hierarchy_System::s_bJustRenderForCurCam = false;

void Orvan_Hierarchy_System::Render(Orvan_Animation*, const Orvan_Vector_3&, const Orvan_Matrix_3x3&, unsigned int,
                                    unsigned int, const Orvan_Vector_3&, float, bool)
{
}

void Orvan_Hierarchy_System::RenderAnimation(Orvan_Animation*, const Orvan_Vector_3&, const Orvan_Matrix_3x3&,
                                             unsigned int)
{
}
