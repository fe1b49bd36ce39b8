#pragma once
// The game's effects and outline pass. Only the translucent pass number
// exists so far: what each translucent object draws in each pass is decided
// by the outline pass, which is not built yet.
#include "engine/core/Orvan_Types.h"

class Dosk_SpecialFX
{
public:
    // 0 during the translucent pass before the outline pass, 1 after it.
    static u32 s_uTranslucentPass;
};
