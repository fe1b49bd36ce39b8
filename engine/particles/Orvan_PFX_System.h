#pragma once
// Particle effects. Only what checkpoints need so far.

class Orvan_PFX_System
{
public:
    // Stops and removes every effect; there are none yet.
    static void ClearAllEffects() {}
};
