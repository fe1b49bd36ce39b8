#pragma once
// The front that draws one model: which cameras see it, its bones blended
// and laid out in shared arrays, then the rigid or the smooth-skin renderer.
// While a model draws, the statics describe it; renderers and the game's
// render hooks read its bones through GetWorldspaceBonePos/Ori.
#include "engine/core/Orvan_Matrix_3x3.h"
#include "engine/core/Orvan_Types.h"
#include "engine/core/Orvan_Vector.h"

class Orvan_Animation;
class Orvan_Hierarchy_Skin;
class Orvan_Hierarchy_Tween;

class Orvan_Hierarchy_System
{
public:
    static constexpr u32 MAX_BONES = 45;

    // Render flags passed down from the model.
    static constexpr u32 RENDER_BLEND_UNSEEN = 0x01000000u;
    static constexpr u32 RENDER_BLEND_ONLY = 0x02000000u;
    static constexpr u32 RENDER_WORLD_SPACE = 0x08000000u;
    static constexpr u32 RENDER_NO_FRUSTUM_TEST = 0x10000000u;
    static constexpr u32 RENDER_NO_MODULE_TEST = 0x20000000u;

    using RenderFunction = void (*)(const Orvan_Animation* pxModel, unsigned int uCameraMask, unsigned int uFlags,
                                    const Orvan_Vector_3& xCentre, float fRadius);

    static void Initialise();
    static void Reset();
    static void Shutdown();

    static void RenderAnimation(Orvan_Animation* pxModel, const Orvan_Vector_3& xPosition,
                                const Orvan_Matrix_3x3& xOrientation, unsigned int uRenderFlags);
    // Draws a model now, or queues it while sorted rendering collects;
    // sorted rendering calls it again with bSetCurrent when it draws the
    // queued model.
    static void Render(Orvan_Animation* pxModel, const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation,
                       unsigned int uCameraMask, unsigned int uFlags, const Orvan_Vector_3& xCentre, float fRadius,
                       bool bSetCurrent);
    // The current tween store's bones into the two arrays; false, with
    // nothing changed, without a skin, a store or bone records.
    static bool BonesToWorldspaceFromTweenStorage();
    // A bone of the current model in world space (the arrays' entry when
    // they already hold world space). Out-of-range bones read bone 0.
    static Orvan_Vector_3 GetWorldspaceBonePos(int iBone);
    static Orvan_Matrix_3x3 GetWorldspaceBoneOri(int iBone);

    // A new, empty skin of the game's skin class (a plain skin unless the
    // game installs its own maker).
    static Orvan_Hierarchy_Skin* Project_AllocateSkin();
    static Orvan_Hierarchy_Skin* (*s_pfnProjectAllocateSkin)();
    static void Project_RenderSkin(const Orvan_Animation* pxModel, unsigned int uCameraMask, unsigned int uFlags,
                                   const Orvan_Vector_3& xCentre, float fRadius);
    static void Project_RenderHierarchy(const Orvan_Animation* pxModel, unsigned int uCameraMask, unsigned int uFlags,
                                        const Orvan_Vector_3& xCentre, float fRadius);
    static void Platform_RenderSkin(const Orvan_Animation* pxModel, float fAlpha, int iTexture,
                                    unsigned int uCameraMask, unsigned int uFlags, const Orvan_Vector_3& xCentre,
                                    float fRadius, void* pUnused);
    static void Platform_RenderHierarchy(const Orvan_Animation* pxModel, unsigned int uCameraMask, unsigned int uFlags,
                                         const Orvan_Vector_3& xCentre, float fRadius, int iTexture, void* pUnused);

    static Orvan_Vector_3 s_axBonePos[MAX_BONES];
    static Orvan_Matrix_3x3 s_axBoneOri[MAX_BONES];
    // The arrays hold world-space bones; otherwise model space.
    static bool s_bBonesInWorldspace;
    static Orvan_Hierarchy_Skin* s_pxSkin;
    static Orvan_Hierarchy_Tween* s_pxTweenStorage;
    // The drawn model's place. Kept by value: callers hand temporaries.
    static const Orvan_Vector_3* s_pxPos;
    static const Orvan_Matrix_3x3* s_pxOri;
    // Set while a model draws for the current camera only.
    static bool s_bJustRenderForCurCam;
    // Skips the frustum and module tests (the GUI's model element).
    static bool s_bNoCulling;
    // The game's own draws; null until the game installs them.
    static RenderFunction s_pfnSkinRenderFunction;
    static RenderFunction s_pfnHierarchyRenderFunction;

    // The place the draw statics describe (copied).
    static void SetCurrentPlace(const Orvan_Vector_3& xPosition, const Orvan_Matrix_3x3& xOrientation);

private:
    static bool IsVisibleToCurrentCamera(const Orvan_Animation* pxModel, const Orvan_Vector_3& xPosition,
                                         const Orvan_Matrix_3x3& xOrientation, unsigned int uFlags,
                                         const Orvan_Vector_3& xCentre, float fRadius);
};
