#include "engine/render/Orvan_Shape_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"
#include "engine/render/Orvan_Material_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_TemplateHashTree<Orvan_Shape> Orvan_Shape_System::s_xHandler;

bool Orvan_Shape::Platform_IsOpaque() const
{
    const u32 uFlags = Orvan_Material_System::GetMaterialFlags(Platform_GetMaterialIdx());
    return (uFlags & (Orvan_Material::FLAG_TRANSPARENT | Orvan_Material::FLAG_NOT_OPAQUE_SHAPE)) == 0;
}

void Orvan_Shape_System::Initialise() {}

void Orvan_Shape_System::Reset() { s_xHandler.Reset(); }

void Orvan_Shape_System::Shutdown() { s_xHandler.Reset(); }

const Orvan_Shape* Orvan_Shape_System::FindShape(unsigned int uHash)
{
    return uHash ? s_xHandler.GetDataByHash(uHash, true) : nullptr;
}

int Orvan_Chunk_ShapeData::Process(int) const
{
    return 0;
}

int Orvan_Chunk_Shape::Process(int) const
{
    return 0;
}
