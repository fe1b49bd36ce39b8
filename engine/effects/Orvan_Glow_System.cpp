/*
 * Holds the glow's tint, level and camera levels, and passes tint and level on to the platform's
 * draw, which has an empty body here.
 */
#include "engine/effects/Orvan_Glow_System.h"

#include "engine/core/Orvan_MemoryManagement_System.h"

#include <cmath>

static Orvan_MemoryManagement_System Orvan_MMS_InitialiserObject;

float Orvan_Glow_System::s_afColorParams[4] = {0.5f, 0.5f, 0.5f, 0.605f};
float Orvan_Glow_System::s_afCameraLevel[4] = {1.0f, 1.0f, 1.0f, 1.0f};

void Orvan_Glow_System::Reset()
{
    for (float& f : s_afCameraLevel)
        f = 1.0f;
}

void Orvan_Glow_System::SetGlowTint(const Orvan_RGBA& xTint)
{
    // Rounds, then holds the result to one byte so that it cannot spill into its neighbours in the
    // word: 0.5 becomes 128 and is stored as 128/255, about 0.502.
    auto Byte = [](float f) {
        const long l = std::lround(f * 255.0f);
        return static_cast<u32>(l < 0 ? 0 : (l > 255 ? 255 : l));
    };
    const u32 uWord = Byte(xTint.a) << 24 | Byte(xTint.r) << 16 | Byte(xTint.g) << 8 | Byte(xTint.b);
    s_afColorParams[0] = static_cast<float>((uWord >> 16) & 0xFF) / 255.0f;
    s_afColorParams[1] = static_cast<float>((uWord >> 8) & 0xFF) / 255.0f;
    s_afColorParams[2] = static_cast<float>(uWord & 0xFF) / 255.0f;
}

void Orvan_Glow_System::Render()
{
    // A level this close to zero skips the draw.
    if (s_afColorParams[3] < 0.0001f)
        return;
    Platform_Render(s_afColorParams[0], s_afColorParams[1], s_afColorParams[2], s_afColorParams[3]);
}
