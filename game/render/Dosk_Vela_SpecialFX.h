#pragma once
// The outline pass on the console: the frame cleared to the background tag,
// then one post-pass that copies the tagged frame, colours it through the
// game's palette, draws black lines where neighbouring tags differ and lays
// the glow over it. The game's frame runs it while the disc carries the
// game's gradient (see Dosk_SpecialFX).
#include "console/gx/Console_GX.h"
#include "engine/core/Orvan_Types.h"

class Orvan_GX_Env_Tristrip;
class Orvan_GX_Hierarchy;
class Orvan_GX_SmoothSkin;

class Dosk_Vela_SpecialFX
{
public:
    static constexpr u32 PALETTE_SIZE = 256;
    static constexpr u32 DEPTH_TABLE_SIZE = 65536;
    // Background tag: an outlined surface with tag id 254.
    static constexpr u8 BACKGROUND_G = 254;
    static constexpr u8 BACKGROUND_B = 0x74;

    // Tag colour (RGBA8, red in the top byte) of an id: green the id, blue
    // 0x0F with no lines around the surface, else 0x04 (outlined).
    static u32 GetEncodedTagColour(int iId, bool bNoLines)
    {
        return (static_cast<u32>(iId & 0xFF) << 16) | (bNoLines ? 0x0F00u : 0x0400u);
    }

    // Buffers, textures, palette, depth table, blur matrices, descriptors
    // and the pass's console variables; once.
    static void InitialiseOutlinePass();
    static void ShutdownOutlinePass();
    // The frame cleared to the background tag.
    static void ClearToBackgroundTag();
    // The post-pass over the tagged frame.
    static void RenderOutlinePass();

    // The game's palette (0xAARRGGBB) and its RGB565 form as loaded.
    static const u32 s_auPalette[PALETTE_SIZE];
    static u16 PaletteEntry565(u32 uIndex);
    // Fade of a line at a 16-bit depth: 0 near, 255 far.
    static u8 DepthFade(u32 uDepth16);
    static Console::GX::TlutObj g_xDoskinsPaletteTlutObj;
    // A model with the glow flag was drawn since the frame was cleared.
    static bool g_bRequireGlowPass;
    // True while the pass draws the late translucent list itself.
    static bool s_bEarlyTranslucentObjectRender;
    static bool IsInitialised();
    // "Rendering.DisableTranslucentObjects" and "Rendering.ForceFadeOutFlag".
    static bool AreTranslucentObjectsDisabled();
    static bool IsFadeOutForced();

    // ---- models and the filtered world -----------------------------------

    // The line id and glow flag of the model being drawn.
    static u32 s_uCurrentDynamicID;
    static bool s_bRenderWithGlow;
    // The descriptors of the models and the filtered world; once.
    static void Initialize();
    // The tagged descriptor for the model being drawn (glow, alpha texture).
    static void SetupEntityTevStages();
    // The tag colour a hierarchy vertex sends: its tag word's id in green,
    // no lines when the word's second byte is 0xFF.
    static u32 HierarchyVertexTag(const Orvan_GX_Hierarchy& rxMesh, u32 uVertex);
    // The model Orvan_Hierarchy_System is drawing, for the cameras of the
    // mask, highest first; a texture override of -1 uses the material's.
    static void RenderTaggedSmoothSkin(unsigned int uCameraMask, int iTextureOverride);
    static void RenderTaggedHierarchy(unsigned int uCameraMask, int iTextureOverride);
    // Pass 0 lays the model's tag over what is underneath; pass 1 draws its
    // true colours through the palette at its alpha.
    static void RenderTranslucentSmoothSkin(unsigned int uCameraMask, int iTextureOverride, unsigned int uPass,
                                            float fAlpha);
    static void RenderTranslucentHierarchy(unsigned int uCameraMask, unsigned int uPass, unsigned int uRenderFlags,
                                           float fAlpha, int iTextureOverride);
    static void RenderTaggedSkinStrip(const Orvan_GX_SmoothSkin* pxMesh);
    static void RenderTranslucentSkinStrip_FirstPass(const Orvan_GX_SmoothSkin* pxMesh);
    static void RenderTranslucentSkinStrip_SecondPass(const Orvan_GX_SmoothSkin* pxMesh, float fAlpha);
    static void RenderTranslucentHierarchyStrip_FirstPass(const Orvan_GX_Hierarchy* pxMesh, int iTextureOverride);
    static void RenderTranslucentHierarchyStrip_SecondPass(const Orvan_GX_Hierarchy* pxMesh, float fAlpha,
                                                           int iTextureOverride);
    // World strips marked filtered (material project flag 0x100) or
    // darkened (strip flag 1) drawn again in true colours, filtered through
    // the palette, for every active camera.
    static void RenderFilteredEnvironment();
    static void RenderFilteredModule(unsigned int uModule);
    static bool IsFilteredStrip(const Orvan_GX_Env_Tristrip& rxStrip);
};
