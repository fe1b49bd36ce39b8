#include "engine/particles/Orvan_PFX_Effect.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

void Orvan_PFX_Effect::SetPosition(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation, bool)
{
    m_xPosition = xPosition;
    m_xOrientation = xOrientation;
}

void Orvan_PFX_Effect::Start()
{
    ++m_uStarts;
}

unsigned int Orvan_PFX_Entity_Effect::Create(const Orvan_Vector_3&, const Orvan_Matrix_3x3&, unsigned int,
                                             const Orvan_PFX_Volume*, unsigned short)
{
    return 0;
}
