#pragma once
// The game's effects and outline pass: line ids kept in each model's project
// word, the tag colours that tagged drawing writes, and the pass's entry
// points. The pass runs when the disc carries the game's gradient
// ("gradientgb.tpl"), the mark of content whose textures hold colour indices
// and whose vertex colours hold tags; without it the world and the models
// are drawn by the engine in true colours.
#include "engine/core/Orvan_RGBA.h"
#include "engine/core/Orvan_Types.h"
#include "game/render/Dosk_Vela_SpecialFX.h"

class Orvan_Animation;
class Orvan_GX_Env_Mesh;
class Orvan_GX_Env_Tristrip;
class Orvan_Module_Handler;
class Orvan_Vector_3;

// Texture slot of the gradient that turns a world vertex colour's green and
// blue into a tag id and tag flags; -1 until the outline pass loads it.
extern int g_iGradientGBTexture;

class Dosk_SpecialFX
{
public:
    // Project word bits of a model.
    static constexpr u32 LINE_ID_MASK = 0xFF;
    static constexpr u32 FLAG_GLOW = 0x100;
    static constexpr u32 FLAG_FADING = 0x200;
    static constexpr u32 FLAG_PHYSICS_OBJECT = 0x400;

    // "Rendering.EnableLines": the outline post-pass runs only when set.
    static bool s_bLineRenderingEnabled;
    // The hand power's glow colour and opacity.
    static Orvan_RGBA s_xGlowColour;

    // Registers the console variable, starts the console half, installs the
    // world, hierarchy and skin draw hooks, and has every model take a line
    // id when it is initialised.
    static void Initialise();
    static void Shutdown();
    static void BeginGeometryLineRendering();
    // The outline post-pass when enabled, then the pass's closing step.
    static void RenderLines();
    static void RenderEnvironment(const Orvan_Module_Handler* pxHandler);

    // Stores the next line id (1 to 255, then 1 again) as the model's whole
    // project word and returns it.
    static u32 GenerateUniqueLineID(Orvan_Animation* pxModel);
    static void GenerateLineIDCallback(Orvan_Animation* pxModel) { GenerateUniqueLineID(pxModel); }
    static u32 GetLineID(const Orvan_Animation* pxModel);
    // The whole project word (id and flags), so that a model and its
    // attachments are not outlined from each other.
    static void CopyLineID(Orvan_Animation* pxModel, const Orvan_Animation* pxFrom);
    static void SetAnimationProjectFlag(Orvan_Animation* pxModel, u32 uMask, bool bSet);
    static bool GetAnimationProjectFlag(const Orvan_Animation* pxModel, u32 uMask);

    // Console halves: the pass's buffers, descriptors and gradient; the
    // frame cleared to the background tag; the post-pass.
    static void Platform_Initialise();
    static void Platform_Shutdown();
    static void Platform_BeginGeometryLineRendering();
    static void Platform_RenderLines();
    static void Platform_PostLineRender() {}
    // The pass is built and the gradient loaded: the frame is drawn as tags
    // and resolved by the pass (which also draws the skybox); otherwise the
    // hooks hand every draw to the engine's own true-colour drawing.
    static bool IsOutlinePassActive();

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
    // For each active camera (made current, its settings applied), each
    // module of the level it sees.
    static void ForEachVisibleModule(void (*pfnModule)(unsigned int));
    // The module's mesh with its lights and arrays set up; null beyond the
    // level's meshes.
    static const Orvan_GX_Env_Mesh* PrepareModuleMesh(unsigned int uModule);
    // The world geometry's strip callback for strips without a display list.
    static void RenderTaggedStrip(const Orvan_GX_Env_Tristrip* pxStrip);

    // The engine's hierarchy and skin draw hooks: each model drawn tagged
    // when opaque (alpha exactly 1), else translucent in the pass the
    // frame's translucent passes give it, or not at all.
    static void RenderHierarchy(const Orvan_Animation* pxModel, unsigned int uCameraMask, unsigned int uFlags,
                                const Orvan_Vector_3& xCentre, float fRadius);
    static void RenderSkin(const Orvan_Animation* pxModel, unsigned int uCameraMask, unsigned int uFlags,
                           const Orvan_Vector_3& xCentre, float fRadius);
    static void Platform_RenderHierarchy(const Orvan_Animation* pxModel, unsigned int uCameraMask, unsigned int uFlags,
                                         const Orvan_Vector_3& xCentre, float fRadius);
    static void Platform_RenderSkin(const Orvan_Animation* pxModel, unsigned int uCameraMask, unsigned int uFlags,
                                    const Orvan_Vector_3& xCentre, float fRadius);
    enum ModelDraw
    {
        MODEL_TAGGED,
        MODEL_TRANSLUCENT_PASS_0,
        MODEL_TRANSLUCENT_PASS_1,
        MODEL_NOT_DRAWN,
    };
    static ModelDraw ChooseModelDraw(const Orvan_Animation* pxModel);
    // The model's line id and glow flag for the drawing that follows; a
    // glowing model asks for the glow pass.
    static void BeginModel(const Orvan_Animation* pxModel);
};
