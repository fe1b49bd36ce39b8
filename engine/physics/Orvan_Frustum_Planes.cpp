/*
 * Allocates and frees the paired value and vector arrays of a plane set, whose count stays 0
 * unless both exist.
 */
#include "engine/physics/Orvan_Frustum_Planes.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Frustum_Planes::Orvan_Frustum_Planes(int iCount)
{
    // A negative count must stop here, because the cast to u32 would make -1 a request for
    // 4294967295 elements.
    if (iCount <= 0)
        return;
    m_pfValues = new (std::nothrow) f32[static_cast<u32>(iCount)];
    m_pxVectors = new (std::nothrow) Orvan_Vector_3[static_cast<u32>(iCount)];
    // Without both arrays there are no planes.
    if (m_pfValues && m_pxVectors)
        m_iCount = iCount;
}

Orvan_Frustum_Planes::~Orvan_Frustum_Planes()
{
    delete[] m_pfValues;
    m_pfValues = nullptr;
    delete[] m_pxVectors;
    m_pxVectors = nullptr;
    m_iCount = 0;
    m_ucChanged = 1;
}
