#pragma once
// A per-object lighting record: a static and a dynamic spherical-harmonic
// block. The level's light solution is not built yet, so recalculating
// only marks both parts valid.
#include "engine/core/Orvan_Vector.h"

class Orvan_Lighting_Solution
{
public:
    static constexpr u32 FLAG_STATIC_VALID = 0x20000000u;
    static constexpr u32 FLAG_DYNAMIC_VALID = 0x10000000u;
    static constexpr u32 COEFFICIENTS = 12;

    Orvan_Lighting_Solution(bool bStatic, bool bDynamic);
    ~Orvan_Lighting_Solution();
    Orvan_Lighting_Solution(const Orvan_Lighting_Solution&) = delete;
    Orvan_Lighting_Solution& operator=(const Orvan_Lighting_Solution&) = delete;

    // A move of less than the threshold changes nothing; a larger one marks
    // both parts for recalculation.
    void SetPosition(const Orvan_Vector_3& xPosition);
    void RecalculateLighting(bool bStatic, bool bDynamic);

    f32* m_pfStatic = nullptr;
    f32* m_pfDynamic = nullptr;
    u32 m_uFlags = 0;
    Orvan_Vector_3 m_xPosition{0.0f, 0.0f, 0.0f};

private:
    static constexpr f32 MOVE_THRESHOLD_SQUARED = 0.01f;
};
