// Packed rotations: any word decodes to finite components, of unit length
// when its three stored squares leave room for the fourth; any old-form word converts to a packed word whose decoding is the
// old form's rotation (or its negation) within the packing's step.
#include "fuzz/driver/DoskFuzz.h"

#include "engine/animation/Orvan_Hierarchy_Anim.h"
#include "engine/core/Orvan_Endian.h"
#include "tools/HierarchyWriter.h"

#include <cmath>
#include <cstdlib>

namespace
{
// The old form's rotation, as the format defines it.
void OldRotation(u32 u, double q[4])
{
    const double kPi = 3.14159265358979323846;
    const double a1 = std::fmin(((u >> 20) & 0x1FF) * kPi / 512.0, 1.5708);
    const double a2 = std::fmin(((u >> 11) & 0x1FF) * kPi / 512.0, 1.5708);
    const double w = (u & 0x7FF) / 1024.0;
    if (w >= 1.0)
    {
        q[0] = q[1] = q[2] = 0.0;
        q[3] = 1.0;
        return;
    }
    const double s = std::sqrt(1.0 - w * w);
    q[0] = std::cos(a2) * std::sin(a1) * s * ((u & 0x80000000u) ? -1 : 1);
    q[1] = std::sin(a2) * s * ((u & 0x40000000u) ? -1 : 1);
    q[2] = std::cos(a2) * std::cos(a1) * s * ((u & 0x20000000u) ? -1 : 1);
    q[3] = w;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (size_t i = 0; i + 4 <= size; i += 4)
    {
        const u32 u = Orvan_BE_ReadU32(data + i);
        const Orvan_Quat q = Orvan_Hierarchy_Anim::DecodePackedRotation(u);
        const float fLength = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        // The stored three alone reach past 1 only when the fourth is 0.
        const float fFourth = std::fmin(std::fmin(std::fabs(q.x), std::fabs(q.y)), std::fmin(std::fabs(q.z), std::fabs(q.w)));
        if (!std::isfinite(fLength) || (fLength > 1.001f && fFourth != 0.0f) || fLength < 0.999f)
            std::abort();
        const Orvan_Quat r = Orvan_Hierarchy_Anim::DecodePackedRotation(Orvan_Hierarchy_Anim::ConvertOldPackedRotation(u));
        double e[4];
        OldRotation(u, e);
        const double d = e[0] * r.x + e[1] * r.y + e[2] * r.z + e[3] * r.w;
        const double fSign = d < 0 ? -1.0 : 1.0;
        // Stored components carry half a step (1/1445); the rebuilt one a few.
        const double afGot[4] = {r.x, r.y, r.z, r.w};
        for (int k = 0; k < 4; ++k)
        {
            if (std::fabs(afGot[k] * fSign - e[k]) > 0.004)
                std::abort();
        }
    }
    return 0;
}

std::vector<std::vector<uint8_t>> DoskFuzzSeeds()
{
    std::vector<uint8_t> x;
    for (u32 u : {0u, 0xFFFFFFFFu, (511u << 22) | (511u << 12) | (511u << 2), HierarchyWriter::OldPackedRotation(true, true, true, 511, 511, 0),
                  HierarchyWriter::OldPackedRotation(false, true, false, 100, 300, 1023), 0x7FF00000u, 0x12345678u})
    {
        x.resize(x.size() + 4);
        Orvan_BE_WriteU32(&x[x.size() - 4], u);
    }
    return {x};
}
