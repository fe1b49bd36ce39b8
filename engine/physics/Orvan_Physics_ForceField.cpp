#include "engine/physics/Orvan_Physics_ForceField.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Physics_ForceField* Orvan_Physics_ForceField::s_pxFirst = nullptr;
u32 Orvan_Physics_ForceField::s_uNextID = 0;

Orvan_Physics_ForceField::Orvan_Physics_ForceField() : m_uID(s_uNextID++), m_pxNext(s_pxFirst) { s_pxFirst = this; }

Orvan_Physics_ForceField::~Orvan_Physics_ForceField()
{
    for (Orvan_Physics_ForceField** ppx = &s_pxFirst; *ppx; ppx = &(*ppx)->m_pxNext)
    {
        if (*ppx == this)
        {
            *ppx = m_pxNext;
            return;
        }
    }
}

void Orvan_Physics_ForceField::UpdateAll() {}

// The fields belong to the entities that made them, which go at the reset.
void Orvan_Physics_ForceField::ResetAll() {}
