#include "engine/effects/Orvan_Lighting_Solution.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Lighting_Solution::Orvan_Lighting_Solution(bool bStatic, bool bDynamic)
{
    if (bStatic)
        m_pfStatic = new (std::nothrow) f32[COEFFICIENTS]();
    if (bDynamic)
        m_pfDynamic = new (std::nothrow) f32[COEFFICIENTS]();
}

Orvan_Lighting_Solution::~Orvan_Lighting_Solution()
{
    delete[] m_pfStatic;
    delete[] m_pfDynamic;
}

void Orvan_Lighting_Solution::SetPosition(const Orvan_Vector_3& xPosition)
{
    if ((xPosition - m_xPosition).LengthSquared() < MOVE_THRESHOLD_SQUARED)
        return;
    m_xPosition = xPosition;
    m_uFlags &= ~(FLAG_STATIC_VALID | FLAG_DYNAMIC_VALID);
}

void Orvan_Lighting_Solution::RecalculateLighting(bool bStatic, bool bDynamic)
{
    if (bStatic)
        m_uFlags |= FLAG_STATIC_VALID;
    if (bDynamic)
        m_uFlags |= FLAG_DYNAMIC_VALID;
}
