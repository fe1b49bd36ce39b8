#pragma once
// What the console half of the particle system was handed since start-up.
#include "engine/core/Orvan_Types.h"

struct Orvan_PFX_Statistics
{
    u32 uRenderPasses = 0;
    u32 uBatches = 0;
    u32 uParticles = 0;

    static Orvan_PFX_Statistics s_xFrame;
};
