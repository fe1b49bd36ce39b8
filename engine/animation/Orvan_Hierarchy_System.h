#pragma once
// The hierarchy renderer's front: start, level drop and stop, the draw of
// one model, and the game's hook that makes skins. The renderer is not
// built yet: drawing a model only stores nothing and draws nothing.
#include "engine/core/Orvan_Matrix_3x3.h"

class Orvan_Animation;
class Orvan_Hierarchy_Skin;

class Orvan_Hierarchy_System
{
public:
    static void Initialise() {}
    static void Reset() {}
    static void Shutdown() {}

    static void RenderAnimation(Orvan_Animation* pxModel, const Orvan_Vector_3& xPosition,
                                const Orvan_Matrix_3x3& xOrientation, unsigned int uRenderFlags);
    // Draws a model now, or queues it while sorted rendering collects;
    // sorted rendering calls it again with bSetCurrent when it draws the
    // queued model. Draws nothing yet.
    static void Render(Orvan_Animation* pxModel, const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                       unsigned int uCameraMask, unsigned int uFlags, const Orvan_Vector_3& xCentre, float fRadius,
                       bool bSetCurrent);
    // Set while a model draws for the current camera only.
    static bool s_bJustRenderForCurCam;

    // A new, empty skin of the game's skin class (a plain skin unless the
    // game installs its own maker).
    static Orvan_Hierarchy_Skin* Project_AllocateSkin();
    static Orvan_Hierarchy_Skin* (*s_pfnProjectAllocateSkin)();

    // The bones already stand in world space (a ragdoll wrote them).
    static bool s_bBonesInWorldspace;
};
