/*
 * Sums an object's static and dynamic light at its stored position and copies the result over the
 * shared coefficients for the next draw. SetPosition decides whether cached parts still apply, and
 * RecalculateLighting refills what is missing, so the position has to be set first. The
 * coefficients are shared by all objects, so a later call for another object overwrites them.
 */
#include "engine/effects/Orvan_Lighting_Solution.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cstring>
#include <new>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

Orvan_Lighting_Solution::Orvan_Lighting_Solution(bool bStatic, bool bDynamic)
{
    // A cache that cannot be had is not kept: its part is worked out anew.
    if (bStatic)
        m_pxStatic = new (std::nothrow) Orvan_SphericalHarmonics_Order2_RGB();
    if (bDynamic)
        m_pxDynamic = new (std::nothrow) Orvan_SphericalHarmonics_Order2_RGB();
    m_uFlags = (m_pxStatic ? FLAG_KEEP_STATIC : 0) | (m_pxDynamic ? FLAG_KEEP_DYNAMIC : 0);
}

Orvan_Lighting_Solution::~Orvan_Lighting_Solution()
{
    delete m_pxStatic;
    delete m_pxDynamic;
}

void Orvan_Lighting_Solution::SetPosition(const Orvan_Vector_3& xPosition)
{
    // Distance is measured from the stored position, so small steps add up: after moves of 0.04
    // and 0.08 in total the caches stay, at 0.12 they go. Without a valid cache the new position
    // is taken however near it is.
    if (m_uFlags & (FLAG_STATIC_VALID | FLAG_DYNAMIC_VALID))
    {
        if ((xPosition - m_xPosition).LengthSquared() < MOVE_THRESHOLD_SQUARED)
            return;
        m_uFlags &= ~(FLAG_STATIC_VALID | FLAG_DYNAMIC_VALID);
    }
    m_xPosition = xPosition;
}

void Orvan_Lighting_Solution::RecalculateLighting(bool bStatic, bool bDynamic)
{
    Orvan_SphericalHarmonics_Order2_RGB xResult;
    const bool bStaticValid = (m_uFlags & FLAG_STATIC_VALID) != 0;
    const bool bDynamicValid = (m_uFlags & FLAG_DYNAMIC_VALID) != 0;
    // Equality means that the valid caches are exactly the parts asked for; asking for neither
    // with none valid leaves zeros.
    if (bStatic == bStaticValid && bDynamic == bDynamicValid)
    {
        if (bStaticValid)
            xResult += *m_pxStatic;
        if (bDynamicValid)
            xResult += *m_pxDynamic;
    }
    else
    {
        Orvan_GI_Solution_Handler& rxHandler = Orvan_GI_Solution::s_xHandler;
        if (bStatic)
        {
            if (bStaticValid)
                xResult += *m_pxStatic;
            else
            {
                Orvan_SphericalHarmonics_Order2_RGB s;
                rxHandler.GetStaticIrradiance(s, m_xPosition);
                // The valid bit is set only where a cache exists, so a valid bit implies a
                // non-null pointer; without a cache the part is worked out on each call.
                if (m_pxStatic)
                {
                    *m_pxStatic = s;
                    m_uFlags |= FLAG_STATIC_VALID;
                }
                xResult += s;
            }
        }
        if (bDynamic)
        {
            if (bDynamicValid)
                xResult += *m_pxDynamic;
            else
            {
                Orvan_SphericalHarmonics_Order2_RGB d;
                rxHandler.GetDynamicIrradiance(d, m_xPosition);
                if (m_pxDynamic)
                {
                    *m_pxDynamic = d;
                    m_uFlags |= FLAG_DYNAMIC_VALID;
                }
                xResult += d;
            }
        }
    }
    std::memcpy(Orvan_GI_Solution::s_xSHForCurrentRender, xResult.m_af, sizeof(xResult.m_af));
}
