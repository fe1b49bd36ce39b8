#pragma once
// Line-of-sight query records. Only the records exist so far.
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_LOS_InputData
{
public:
    // The ray is start + delta * t for t up to the maximum fraction.
    void Initialise(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDelta, unsigned int uGuidToIgnore,
                    float fMaxFraction)
    {
        Initialise(xStart, xDelta, uGuidToIgnore, fMaxFraction, false, 8);
    }
    void Initialise(const Orvan_Vector_3& xStart, const Orvan_Vector_3& xDelta, unsigned int uGuidToIgnore,
                    float fMaxFraction, bool bOption, unsigned int uPolyFlagsToIgnore)
    {
        m_xStart = xStart;
        m_xDelta = xDelta;
        m_uGuidToIgnore = uGuidToIgnore;
        m_fMaxFraction = fMaxFraction;
        m_bOption = bOption;
        m_uPolyFlagsToIgnore = uPolyFlagsToIgnore;
    }

    Orvan_Vector_3 m_xStart{0.0f, 0.0f, 0.0f};
    Orvan_Vector_3 m_xDelta{0.0f, 0.0f, 0.0f};
    u32 m_uGuidToIgnore = 999;
    f32 m_fMaxFraction = 1.0f;
    bool m_bOption = false;
    u32 m_uPolyFlagsToIgnore = 8;
};

class Orvan_LOS_OutputData
{
public:
    u8 m_ucHit = 0;
    f32 m_fFraction = 1.0f;
    u32 m_uGUID = 999;
    u16 m_uMaterial = 0xFFFF;
};
