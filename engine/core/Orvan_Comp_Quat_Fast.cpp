/*
 * Packs a unit quaternion into 32 bits by leaving out its largest component, and rebuilds that one
 * from the other three. A matrix is first turned into a quaternion and then takes the same packing
 * path; GetMatrix unpacks through Get before it expands the products. Both directions share one
 * layout: three 10-bit codes downwards from bit 31, then the index of the first in bits 0 and 1.
 */
#include "engine/core/Orvan_Comp_Quat_Fast.h"

#include "engine/core/Orvan_Matrix_3x3.h"

#include <cmath>

namespace
{
constexpr float STEP = 0.0013837706f;
constexpr float HALF_RANGE = 0.70710677f;
constexpr float STEPS_PER_UNIT = 722.66315f;

u32 Pack10(float c)
{
    const float f = std::round((c + HALF_RANGE) * STEPS_PER_UNIT);
    // Components of a quaternion that is not of unit length may fall outside.
    return f <= 0.0f ? 0u : (f >= 1023.0f ? 1023u : static_cast<u32>(f));
}
} // namespace

void Orvan_Comp_Quat_Fast::Set(float x, float y, float z, float w)
{
    const float af[4] = {x, y, z, w};
    u32 uLargest = 0;
    for (u32 i = 1; i < 4; ++i)
        if (std::fabs(af[i]) > std::fabs(af[uLargest]))
            uLargest = i;
    // q and -q are the same rotation, so flipping every sign makes the left-out component positive
    // and its sign need not be stored.
    const float fSign = af[uLargest] < 0.0f ? -1.0f : 1.0f;
    // For (0, 0, 0, 1) the largest is index 3, so uFirst is 0 and all three codes are 511.
    const u32 uFirst = (uLargest + 1) & 3;
    m_uPacked = uFirst;
    for (u32 k = 0; k < 3; ++k)
        m_uPacked |= Pack10(fSign * af[(uFirst + k) & 3]) << (22 - 10 * k);
}

void Orvan_Comp_Quat_Fast::Set(const Orvan_Matrix_3x3& m)
{
    // Rows (1 - 2y^2 - 2z^2, 2xy - 2wz, 2xz + 2wy), ... from the largest of
    // the four diagonal sums, so that no division is by a small number.
    const float fTrace = m[0] + m[4] + m[8];
    float x, y, z, w;
    if (fTrace > 0.0f)
    {
        const float s = 0.5f / std::sqrt(fTrace + 1.0f);
        w = 0.25f / s;
        x = (m[7] - m[5]) * s;
        y = (m[2] - m[6]) * s;
        z = (m[3] - m[1]) * s;
    }
    else if (m[0] > m[4] && m[0] > m[8])
    {
        const float s = 2.0f * std::sqrt(1.0f + m[0] - m[4] - m[8]);
        w = (m[7] - m[5]) / s;
        x = 0.25f * s;
        y = (m[1] + m[3]) / s;
        z = (m[2] + m[6]) / s;
    }
    else if (m[4] > m[8])
    {
        const float s = 2.0f * std::sqrt(1.0f + m[4] - m[0] - m[8]);
        w = (m[2] - m[6]) / s;
        x = (m[1] + m[3]) / s;
        y = 0.25f * s;
        z = (m[5] + m[7]) / s;
    }
    else
    {
        const float s = 2.0f * std::sqrt(1.0f + m[8] - m[0] - m[4]);
        w = (m[3] - m[1]) / s;
        x = (m[2] + m[6]) / s;
        y = (m[5] + m[7]) / s;
        z = 0.25f * s;
    }
    Set(x, y, z, w);
}

void Orvan_Comp_Quat_Fast::Get(float afQuat[4]) const
{
    const u32 uFirst = m_uPacked & 3;
    float fSum = 0.0f;
    for (u32 k = 0; k < 3; ++k)
    {
        const float c = static_cast<float>((m_uPacked >> (22 - 10 * k)) & 1023u) * STEP - HALF_RANGE;
        afQuat[(uFirst + k) & 3] = c;
        fSum += c * c;
    }
    // Rounding can lift the sum above 1, where the square root would give NaN.
    const float fRest = 1.0f - fSum;
    afQuat[(uFirst + 3) & 3] = fRest > 0.0f ? std::sqrt(fRest) : 0.0f;
}

Orvan_Matrix_3x3 Orvan_Comp_Quat_Fast::GetMatrix() const
{
    float q[4];
    Get(q);
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    return Orvan_Matrix_3x3(1 - 2 * y * y - 2 * z * z, 2 * x * y - 2 * w * z, 2 * x * z + 2 * w * y,
                            2 * x * y + 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z - 2 * w * x,
                            2 * x * z - 2 * w * y, 2 * y * z + 2 * w * x, 1 - 2 * x * x - 2 * y * y);
}
