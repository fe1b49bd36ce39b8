#pragma once
// The game's effects and outline pass. Only the translucent pass number and
// the line ids exist so far: what each translucent object draws in each
// pass is decided by the outline pass, which is not built yet.
#include "engine/core/Orvan_Types.h"

class Orvan_GX_Env_Tristrip;
class Orvan_Module_Handler;

// Texture slot of the gradient that turns a world vertex colour's green and
// blue into a tag id and tag flags; -1 until the outline pass loads it.
extern int g_iGradientGBTexture;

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

    // The level's world geometry drawn as tags, for each active camera and
    // each module it sees: red is the texture's colour index, green and blue
    // the gradient's texel at the vertex colour's green and blue. Strips
    // whose material never takes part in the outline pass are left out.
    static void Platform_RenderEnvironment(const Orvan_Module_Handler* pxHandler);
    static void RenderTaggedModule(unsigned int uModule);
    // The world geometry's strip callback for strips without a display list.
    static void RenderTaggedStrip(const Orvan_GX_Env_Tristrip* pxStrip);
};
