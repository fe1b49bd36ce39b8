#pragma once
// A moving object's lighting at its position: the light samples' static
// part and the dynamic photons' part, each optionally cached until the
// object moves by 0.1 or more. The result goes to the shared
// Orvan_GI_Solution::s_xSHForCurrentRender.
#include "engine/core/Orvan_Vector.h"
#include "engine/effects/Orvan_GI_Solution.h"

class Orvan_Lighting_Solution
{
public:
    static constexpr u32 FLAG_KEEP_STATIC = 0x80000000u;
    static constexpr u32 FLAG_KEEP_DYNAMIC = 0x40000000u;
    static constexpr u32 FLAG_STATIC_VALID = 0x20000000u;
    static constexpr u32 FLAG_DYNAMIC_VALID = 0x10000000u;
    static constexpr u32 COEFFICIENTS = 12;

    Orvan_Lighting_Solution(bool bStatic, bool bDynamic);
    ~Orvan_Lighting_Solution();
    Orvan_Lighting_Solution(const Orvan_Lighting_Solution&) = delete;
    Orvan_Lighting_Solution& operator=(const Orvan_Lighting_Solution&) = delete;

    // A move of less than 0.1 from the position the caches belong to
    // changes nothing; a larger one drops both caches.
    void SetPosition(const Orvan_Vector_3& xPosition);
    // The asked parts summed at the stored position, from the caches where
    // they hold it.
    void RecalculateLighting(bool bStatic, bool bDynamic);

    Orvan_SphericalHarmonics_Order2_RGB* m_pxStatic = nullptr;
    Orvan_SphericalHarmonics_Order2_RGB* m_pxDynamic = nullptr;
    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};
    u32 m_uFlags = 0;

private:
    static constexpr f32 MOVE_THRESHOLD_SQUARED = 0.01f;
};
