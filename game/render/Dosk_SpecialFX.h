#pragma once
// The game's effects and outline pass. Only the translucent pass number and
// the line ids exist so far: what each translucent object draws in each
// pass is decided by the outline pass, which is not built yet.
#include "engine/core/Orvan_Types.h"

class Dosk_SpecialFX
{
public:
    // 0 during the translucent pass before the outline pass, 1 after it.
    static u32 s_uTranslucentPass;

    // The line id of a new game particle effect: the next of the ids that
    // models and effects share (1 to 255, then 1 again), shifted left 8,
    // with the low byte 1.
    static u32 GetUniqueLineIDForPFX();
    static u32 s_uDynamicIDCounter;
};
