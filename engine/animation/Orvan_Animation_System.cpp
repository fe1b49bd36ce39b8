#include "engine/animation/Orvan_Animation_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_Animation_System::Initialise() {}

void Orvan_Animation_System::Reset() {}

void Orvan_Animation_System::Shutdown() {}

int Orvan_Chunk_Hierarchy_SectionBBs::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Hierarchy_Sounds::Process(int) const
{
    return 0;
}

int Orvan_Chunk_AnimationTable::Process(int)
{
    return 0;
}

int Orvan_Chunk_Hierarchy_SkinLOD::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Hierarchy_Anim::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Hierarchy_CompressedAnim::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Hierarchy_Skin::Process(int)
{
    return 0;
}

int Orvan_Chunk_Hierarchy_MarkerPoints::Process(int) const
{
    return 0;
}

int Orvan_Chunk_ExportedAnimationTable::Process(int) const
{
    return 0;
}
